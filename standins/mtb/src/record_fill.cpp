/*
 * Writes fields into memory that the caller owns and must keep alive. Construction zeroes the
 * whole record, and each setter then copies its value with memcpy, which works at any alignment. A
 * field that would cross the end is skipped silently and stays zero.
 */
#include "record_fill.h"

#include <algorithm>
#include <cstring>

namespace mtbstandin {

RecordFill::RecordFill(void* record, std::size_t size)
    : bytes_(static_cast<unsigned char*>(record)), size_(size) {
    std::memset(bytes_, 0, size_);
}

void RecordFill::Int32(std::size_t offset, std::int32_t value) {
    if (offset + sizeof value <= size_)
        std::memcpy(bytes_ + offset, &value, sizeof value);
}

void RecordFill::Double(std::size_t offset, double value) {
    if (offset + sizeof value <= size_)
        std::memcpy(bytes_ + offset, &value, sizeof value);
}

void RecordFill::Text(std::size_t offset, std::size_t field, std::string_view text) {
    if (field == 0 || offset + field > size_)
        return;
    // The byte held back keeps the constructor's zero as terminator.
    const std::size_t length = std::min(text.size(), field - 1);
    std::memcpy(bytes_ + offset, text.data(), length);
}

void FillText(char* buffer, std::string_view text) {
    RecordFill(buffer, kTextBuffer).Text(0, kTextBuffer, text);
}

} // namespace mtbstandin
