/*
 * Asks the image store for names, types, sizes and stamps and turns the answers into display text.
 * The list of images is walked by index until the store returns handle 0, a description is built
 * line by line from one image, and the dimension entries come from one pass over the planes.
 * Nothing is kept between calls, so a result shows the store as it was at the time of the call.
 */
#include "source/image_listing.h"

#include "source/float_text.h"

#include <string_view>

namespace quotient {

namespace {

struct TypeLine {
    int type;
    std::string_view text;
};

// The REVCOLOUR types share the text of their plain counterparts. A type without a row here
// matches nothing in ImageDescription and gets no line.
constexpr TypeLine kTypeLines[] = {
    {MM_8_BIT_BINARY, "Type : Binary image"},
    {MM_8_BIT_GREY, "Type : 8 bit image"},
    {MM_12_BIT_GREY, "Type : 12 bit image"},
    {MM_16_BIT_GREY, "Type : 16 bit image"},
    {MM_32_BIT_GREY, "Type : 32 bit image"},
    {MM_64_BIT_GREY, "Type : 64 bit image"},
    {MM_24_BIT_COLOUR, "Type : 24 bit colour image"},
    {MM_24_BIT_REVCOLOUR, "Type : 24 bit colour image"},
    {MM_32_BIT_FLOAT, "Type : float pt image"},
    {MM_64_BIT_FLOAT, "Type : double float pt image"},
    {MM_32_BIT_COLOUR, "Type : 32 bit colour image"},
    {MM_32_BIT_REVCOLOUR, "Type : 32 bit colour image"},
};

// The buffer starts zeroed, so the name is empty if the store writes nothing into it.
std::string NameOf(MM_IMAGE_HANDLE image) {
    char name[256] = {};
    MM_GetName(image, name);
    return name;
}

} // namespace

std::vector<ListedImage> ListedImages(std::size_t limit) {
    std::vector<ListedImage> images;
    for (std::size_t i = 0; i < limit; ++i) {
        const MM_IMAGE_HANDLE image = MM_GetImageHandle(std::uint32_t(i));
        // Handle 0 marks the end of the list: with three images and a limit of 10 the loop stops
        // at index 3.
        if (image == 0)
            break;
        images.push_back({image, NameOf(image)});
    }
    return images;
}

std::string ShortName(const std::string& name) {
    return MM_NameFromPath(name.c_str());
}

std::vector<std::string> ImageDescription(MM_IMAGE_HANDLE image) {
    std::vector<std::string> lines;
    if (image == 0)
        return lines;
    lines.push_back("Name : " + ShortName(NameOf(image)));
    const int type = MM_GetImageType(image);
    for (const TypeLine& line : kTypeLines)
        if (line.type == type)
            lines.emplace_back(line.text);
    char units[64] = {};
    MM_GetGunits(image, units);
    lines.push_back("Intensity : " + FloatToStr(MM_GetGres(image)) + units);
    for (int d = 0; d < 10; ++d) {
        const std::uint32_t size = MM_GetSize(image, d);
        // Applies to width and height too, so a single-pixel, single-plane image has no dimension
        // lines.
        if (size <= 1)
            continue;
        char name[16] = {};
        MM_GetDimName(image, d, name);
        char unit[64] = {};
        MM_GetUnits(image, d, unit);
        std::string line = std::string(name) + " : " + std::to_string(size);
        if (d < 2)
            line += " * " + FloatToStr(MM_GetResolution(image, d));
        lines.push_back(line + " : " + unit);
    }
    return lines;
}

std::vector<std::string> DimensionEntries(RatioSourceMode mode, MM_IMAGE_HANDLE image,
                                          int dimension) {
    std::vector<std::string> entries;
    // Also catches mode values outside the enum, before the store is asked for a size.
    if (mode != ND && mode != Self)
        return entries;
    const std::uint32_t size = MM_GetSize(image, dimension);
    for (std::uint32_t p = 0; p < size; ++p) {
        if (mode == Self) {
            entries.push_back(std::to_string(p));
            continue;
        }
        // The other dimensions stay at position 0, so the stamps are those of the planes at their
        // first positions. Planes with equal stamps give equal entries; the list keeps one entry
        // per plane, so an entry's index is its plane number.
        MM_VECTOR at{};
        at.Position[dimension] = p;
        MM_STAMP stamp{};
        MM_GetStamp(image, &stamp, at);
        entries.push_back(FloatToStr(MM_GetStampPosition(&stamp, dimension)));
    }
    return entries;
}

} // namespace quotient
