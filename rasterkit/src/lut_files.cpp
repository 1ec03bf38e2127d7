// The ASCII LUT file is palettefile's, reached through its exports; the raw
// file is read here, as bytes: a text-mode read would take 0x1A for the end
// of the file and fold CR LF into one byte, and so shift every later colour.
#include <cstdio>
#include <memory>

#include "lut_tables.h"
#include "palettefile/palettefile.h"

namespace rasterkit {

std::int32_t SaveLutFile(const char* path, const LUT_INT16_RGB& lut) {
    const LUT_RGB rgb = ToLutRgb(lut);
    return LUT_WriteASCIILUT(path, &rgb) ? 0 : -1;
}

std::int32_t ReadLutFile(const char* path, LUT_INT16_RGB& out) {
    if (path == nullptr)
        return -1;
    LUT_RGB ascii{};
    if (LUT_ReadASCIILUT(path, &ascii)) {
        for (int i = 0; i < 256; ++i) {
            const LUT_RGB_ENTRY& e = ascii.Entry[i];
            out.Entry[i] = {std::int16_t(e.Red), std::int16_t(e.Green), std::int16_t(e.Blue)};
        }
        return 0;
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"),
                                                               &std::fclose);
    if (!file)
        return -1;
    const auto colour = [&file]() -> std::int16_t {
        if (std::fgetc(file.get()) == EOF)
            return 0;
        return std::int16_t(std::fgetc(file.get()));
    };
    for (LUT_INT16_RGB_ENTRY& entry : out.Entry) {
        entry.Blue = colour();
        entry.Green = colour();
        entry.Red = colour();
    }
    return 0;
}

} // namespace rasterkit
