#include "data_list.h"

#include <array>
#include <cstdarg>
#include <cstdio>

#include "imagestore/imagestore.h"

namespace imagelists {

namespace {

// Long enough for any header text (names hold 256 characters).
constexpr std::size_t kTextBuffer = 1024;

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
    std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
    va_end(arguments);
    return std::string(buffer.data());
}

std::string TypeText(std::int32_t type) {
    switch (type) {
    case MM_8_BIT_BINARY:
        return "Binary image";
    case MM_8_BIT_GREY:
        return "8 bit image";
    case MM_12_BIT_GREY:
        return "12 bit image";
    case MM_16_BIT_GREY:
        return "16 bit image";
    case MM_32_BIT_GREY:
        return "32 bit image";
    case MM_64_BIT_GREY:
        return "64 bit image";
    case MM_24_BIT_COLOUR:
    case MM_24_BIT_REVCOLOUR:
        return "24 bit colour image";
    case MM_32_BIT_FLOAT:
        return "float pt image";
    case MM_64_BIT_FLOAT:
        return "double float pt image";
    case MM_32_BIT_COLOUR:
    case MM_32_BIT_REVCOLOUR:
        return "32 bit colour image";
    default:
        return {};
    }
}

std::vector<std::string> DataListLines(MM_IMAGE_HANDLE image) {
    std::vector<std::string> lines;
    std::array<char, kTextBuffer> name{};
    MM_GetName(image, name.data());
    const char* plain = MM_NameFromPath(name.data());
    lines.push_back(Printf("Name : %s", plain ? plain : name.data()));
    const std::string type = TypeText(MM_GetImageType(image));
    if (!type.empty())
        lines.push_back("Type : " + type);
    std::array<char, kTextBuffer> gunits{};
    MM_GetGunits(image, gunits.data());
    lines.push_back(Printf("Intensity : %f %s", MM_GetGres(image), gunits.data()));
    for (std::int32_t dim = 0; dim < 10; ++dim) {
        const std::uint32_t size = MM_GetSize(image, dim);
        if (size <= 1)
            continue;
        const std::string dimName = Text(MM_GetDimName, image, dim);
        const std::string units = Text(MM_GetUnits, image, dim);
        if (dim < 2)
            lines.push_back(Printf("%s : %d * %f : %s", dimName.c_str(), int(size),
                                   MM_GetResolution(image, dim), units.c_str()));
        else
            lines.push_back(Printf("%s : %d : %s", dimName.c_str(), int(size), units.c_str()));
    }
    return lines;
}

} // namespace imagelists
