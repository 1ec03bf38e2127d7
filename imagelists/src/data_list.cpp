/*
 * Builds the lines of text that describe an image from the store's header values. DataListLines
 * gathers the values, formats them with Printf and takes the wording of the pixel type from a
 * table indexed by type number.
 */
#include "data_list.h"

#include <array>
#include <cstdarg>
#include <cstdio>

#include "imagestore/imagestore.h"
#include "pixel/pixel_types.h"

namespace imagelists {

namespace {

// Long enough for any header text (names hold 256 characters).
constexpr std::size_t kTextBuffer = 1024;

// The getter is not told the buffer's size, so kTextBuffer must exceed its longest text. A null
// result becomes an empty string.
std::string Text(char* (*get)(MM_IMAGE_HANDLE, std::int32_t, char*), MM_IMAGE_HANDLE image,
                 std::int32_t dim) {
    std::array<char, kTextBuffer> buffer{};
    return get(image, dim, buffer.data()) ? std::string(buffer.data()) : std::string();
}

} // namespace

std::string Printf(const char* format, ...) {
    std::array<char, kTextBuffer> buffer{};
    va_list arguments;
    va_start(arguments, format);
    // Longer results are cut to 1023 characters; vsnprintf still ends them with a zero.
    std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
    va_end(arguments);
    return std::string(buffer.data());
}

// The text of each pixel type, by its number; empty for the types
// without one.
constexpr std::array<const char*, pixel::kPixelTypeCount> kTypeTexts = {
    "",
    "",
    "Binary image",          // 8-bit binary
    "8 bit image",           //
    "12 bit image",          //
    "16 bit image",          //
    "32 bit image",          //
    "64 bit image",          //
    "24 bit colour image",   //
    "float pt image",        // 32-bit float
    "double float pt image", // 64-bit float
    "32 bit colour image",   //
    "24 bit colour image",   // reversed colour
    "32 bit colour image",   // reversed colour
    "",
    "",
    "",
    "",
    "",
};

// The range test comes before the indexing, so negative numbers and numbers past the table give an
// empty text.
std::string TypeText(std::int32_t type) {
    return type >= 0 && type < pixel::kPixelTypeCount ? kTypeTexts[std::size_t(type)] : "";
}

std::vector<std::string> DataListLines(MM_IMAGE_HANDLE image) {
    std::vector<std::string> lines;
    std::array<char, kTextBuffer> name{};
    MM_GetName(image, name.data());
    const char* plain = MM_NameFromPath(name.data());
    // Falls back to the full stored name when no plain name can be taken from it.
    lines.push_back(Printf("Name : %s", plain ? plain : name.data()));
    const std::string type = TypeText(MM_GetImageType(image));
    // The line is left out for a type without text, so the intensity line is second or third:
    // readers cannot rely on fixed positions.
    if (!type.empty())
        lines.push_back("Type : " + type);
    std::array<char, kTextBuffer> gunits{};
    MM_GetGunits(image, gunits.data());
    lines.push_back(Printf("Intensity : %f %s", MM_GetGres(image), gunits.data()));
    for (std::int32_t dim = 0; dim < 10; ++dim) {
        const std::uint32_t size = MM_GetSize(image, dim);
        // A dimension of size 0 or 1 has no extent worth a line.
        if (size <= 1)
            continue;
        const std::string dimName = Text(MM_GetDimName, image, dim);
        const std::string units = Text(MM_GetUnits, image, dim);
        // Dimensions 0 and 1 also show their resolution. A name X, size 512, resolution 0.5 and
        // unit mm give "X : 512 * 0.500000 : mm"; from dimension 2 on it would be "X : 512 : mm".
        if (dim < 2)
            lines.push_back(Printf("%s : %d * %f : %s", dimName.c_str(), int(size),
                                   MM_GetResolution(image, dim), units.c_str()));
        else
            lines.push_back(Printf("%s : %d : %s", dimName.c_str(), int(size), units.c_str()));
    }
    return lines;
}

} // namespace imagelists
