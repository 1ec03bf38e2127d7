// A target with a one-byte over-read on a three-byte input: the replay driver
// must hand each input over in a buffer of exactly its size, or the
// sanitizer cannot see it.
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    volatile std::uint8_t sink = 0;
    if (size == 3 && data[0] == 'a')
        sink = data[3];
    return sink;
}
