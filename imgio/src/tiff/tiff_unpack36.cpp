// The 12-bit RGB unpacking kernel: six samples from each nine-byte group.
#include "tiff_unpack36.h"
#include "tiff_unpack36_rows.h"

#include <cstring>

namespace imgio {

namespace unpack36_rows {

// Splits packed rows into three 16-bit rows with a kernel chosen once for the processor.
// rowPortable takes two pixels at a time and also finishes the pixels that a wider kernel leaves
// over, while unpack36BitRow is the entry that runs the chosen kernel.
void rowPortable(const uint8_t* row, uint32_t width, uint16_t* red, uint16_t* green,
                 uint16_t* blue) {
    const uint32_t pairs = width / 2;
    for (uint32_t p = 0; p < pairs; ++p) {
        // The group's first eight bytes as one big-endian word: five samples
        // and the high nibble of the sixth.
        const uint8_t* b = row + size_t{9} * p;
        uint64_t word;
        std::memcpy(&word, b, 8);
        // The swap puts b[0] at the top, so the samples follow at shifts 52, 40, 28, 16 and 4.
        word = __builtin_bswap64(word);
        red[2 * p] = static_cast<uint16_t>(word >> 52);
        green[2 * p] = static_cast<uint16_t>((word >> 40) & 0x0FFF);
        blue[2 * p] = static_cast<uint16_t>((word >> 28) & 0x0FFF);
        red[2 * p + 1] = static_cast<uint16_t>((word >> 16) & 0x0FFF);
        green[2 * p + 1] = static_cast<uint16_t>((word >> 4) & 0x0FFF);
        blue[2 * p + 1] = static_cast<uint16_t>((word & 0x0F) << 8 | b[8]);
    }
    // A last single pixel has only five bytes, where an eight-byte load would run past the row.
    if (width & 1) {
        const uint8_t* b = row + size_t{9} * pairs;
        const uint32_t x = width - 1;
        red[x] = static_cast<uint16_t>(b[0] << 4 | b[1] >> 4);
        green[x] = static_cast<uint16_t>((b[1] & 0x0F) << 8 | b[2]);
        blue[x] = static_cast<uint16_t>(b[3] << 4 | b[4] >> 4);
    }
}

namespace {

constexpr instruction_set::Variant<Row> kRows[] = {
    {instruction_set::InstructionSet::Baseline, rowPortable},
    {instruction_set::InstructionSet::Avx2, rowAvx2}};

} // namespace

std::vector<instruction_set::Variant<Row>> variants() {
    return instruction_set::RunnableVariants(kRows);
}

} // namespace unpack36_rows

void unpack36BitRow(const uint8_t* row, uint32_t width, uint16_t* red, uint16_t* green,
                    uint16_t* blue) {
    // Chosen on the first call and kept, so later rows cost only an indirect call.
    static const unpack36_rows::Row best = instruction_set::BestVariant(unpack36_rows::kRows);
    best(row, width, red, green, blue);
}

} // namespace imgio
