// Filling the records and text buffers the callers pass: the whole record
// is zeroed first, then the fields the callers read are put at their byte
// offsets; texts are cut to their field and always end in a zero byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mtbstandin {

// Every text buffer the libraries fill (names, firmware) is this long.
inline constexpr std::size_t kTextBuffer = 128;

class RecordFill {
public:
    RecordFill(void* record, std::size_t size);

    void Int32(std::size_t offset, std::int32_t value);
    void Double(std::size_t offset, double value);
    void Text(std::size_t offset, std::size_t field, std::string_view text);

private:
    unsigned char* bytes_;
    std::size_t size_;
};

// A caller's char[128]: zeroed, then the text cut to 127 bytes.
void FillText(char* buffer, std::string_view text);

} // namespace mtbstandin
