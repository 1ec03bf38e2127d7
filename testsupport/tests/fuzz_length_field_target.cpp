// A target that fails only when its first four bytes hold 0xFFFFFFFF, which
// a zero seed reaches only through the driver's interesting integers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint32_t length = 0;
    if (size >= 4)
        std::memcpy(&length, data, 4);
    if (length == 0xFFFFFFFF)
        throw std::length_error("length field not checked");
    return 0;
}
