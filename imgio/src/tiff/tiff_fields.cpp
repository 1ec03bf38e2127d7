// The tags the engine knows: one row per accepted (tag, type) pair.
#include "tiff_engine.h"

namespace imgio {
namespace {

// Marks rows whose tag is recognised but whose value has no presence bit, such as CellWidth.
constexpr uint16_t X = kFieldIgnored;

// Rows of the same tag must keep their order, because a lookup without a type returns the first:
// long for 254, short for 256. The sort check does not notice if two such rows change places. The
// fourth column repeats the numbers of TifFieldBit as literals, so both must change together. Some
// tags share a bit: 282 and 283 both use 2, so the bit alone does not say which resolution was
// set.
constexpr std::array<TifField, 65> kFields = {{
    {254, 1, 4, 4, 1, "SubfileType"},
    {254, 1, 3, 4, 0, "SubfileType"},
    {255, 1, 3, 4, 0, "OldSubfileType"},
    {256, 1, 3, 0, 0, "ImageWidth"},
    {256, 1, 4, 0, 0, "ImageWidth"},
    {257, 1, 3, 0, 1, "ImageLength"},
    {257, 1, 4, 0, 1, "ImageLength"},
    {258, 1, 3, 5, 0, "BitsPerSample"},
    {258, 1, 4, 5, 0, "BitsPerSample"},
    {259, 1, 3, 6, 0, "Compression"},
    {262, 1, 3, 7, 1, "PhotometricInterpretation"},
    {263, 1, 3, 8, 1, "Threshholding"},
    {264, 1, 3, X, 1, "CellWidth"},
    {265, 1, 3, X, 1, "CellLength"},
    {266, 1, 3, 9, 0, "FillOrder"},
    {269, -1, 2, 10, 1, "DocumentName"},
    {270, -1, 2, 11, 1, "ImageDescription"},
    {271, -1, 2, 12, 1, "Make"},
    {272, -1, 2, 13, 1, "Model"},
    {273, -1, 4, 31, 0, "StripOffsets"},
    {273, -1, 3, 31, 0, "StripOffsets"},
    {274, 1, 3, 14, 1, "Orientation"},
    {277, 1, 3, 15, 0, "SamplesPerPixel"},
    {277, 1, 4, 15, 0, "SamplesPerPixel"},
    {278, 1, 4, 16, 0, "RowsPerStrip"},
    {278, 1, 3, 16, 0, "RowsPerStrip"},
    {279, -1, 4, 29, 0, "StripByteCounts"},
    {279, -1, 3, 29, 0, "StripByteCounts"},
    {280, -1, 3, 17, 1, "MinSampleValue"},
    {281, -1, 3, 18, 1, "MaxSampleValue"},
    {282, 1, 5, 2, 1, "XResolution"},
    {283, 1, 5, 2, 1, "YResolution"},
    {284, 1, 3, 19, 0, "PlanarConfiguration"},
    {285, -1, 2, 20, 1, "PageName"},
    {286, 1, 5, 3, 1, "XPosition"},
    {287, 1, 5, 3, 1, "YPosition"},
    {288, -1, 4, X, 0, "FreeOffsets"},
    {289, -1, 4, X, 0, "FreeByteCounts"},
    {290, 1, 3, 21, 1, "GrayResponseUnit"},
    {291, -1, 3, 22, 1, "GrayResponseCurve"},
    {292, 1, 4, 23, 0, "Group3Options"},
    {293, 1, 4, 24, 0, "Group4Options"},
    {296, 1, 3, 25, 1, "ResolutionUnit"},
    {297, 2, 3, 26, 1, "PageNumber"},
    {300, 1, 3, 27, 1, "ColorResponseUnit"},
    {301, -1, 3, 28, 1, "ColorResponseCurve"},
    {305, -1, 2, 37, 1, "Software"},
    {306, -1, 2, 35, 1, "DateTime"},
    {315, -1, 2, 34, 1, "Artist"},
    {316, -1, 2, 36, 1, "HostComputer"},
    {317, 1, 3, 33, 0, "Predictor"},
    {318, 2, 5, X, 1, "WhitePoint"},
    {319, 6, 5, X, 1, "PrimaryChromaticities"},
    {320, 1, 3, 32, 1, "ColorMap"},
    {326, 1, 4, 39, 1, "BadFaxLines"},
    {326, 1, 3, 39, 1, "BadFaxLines"},
    {327, 1, 3, 40, 1, "CleanFaxData"},
    {328, 1, 4, 41, 1, "ConsecutiveBadFaxLines"},
    {328, 1, 3, 41, 1, "ConsecutiveBadFaxLines"},
    {339, 1, 3, 42, 0, "SampleFormat"},
    {32995, 1, 3, 38, 0, "Matteing"},
    {34361, -1, 1, 43, 0, "MMHeader"},
    {34362, -1, 1, 44, 1, "MMStamp"},
    {34363, -1, 1, 46, 1, "MMExtra"},
    {34386, -1, 1, 45, 1, "MMUserDefinedBlock"},
}};

// Equal neighbours pass, since a tag may have a row per type. If a row were removed without
// changing the array size, the zero-filled last row would have tag 0 and fail here.
constexpr bool sortedByTag() {
    for (size_t i = 1; i < kFields.size(); ++i)
        if (kFields[i].tag < kFields[i - 1].tag)
            return false;
    return true;
}
static_assert(sortedByTag(), "the field table is searched in tag order");

} // namespace

const std::array<TifField, 65>& TIF_FIELD_TABLE() {
    return kFields;
}

// A known tag with an unlisted type gives null: 273 with type 0 finds the long row, with 3 the
// short row, and with 5 nothing.
const TifField* TIFFindField(uint16_t tag, uint16_t type) {
    for (const TifField& f : kFields) {
        // Relies on the tag order: a search for 260 ends at the row of 262.
        if (f.tag > tag)
            break;
        if (f.tag == tag && (type == 0 || f.type == type))
            return &f;
    }
    return nullptr;
}

uint32_t tifTypeSize(uint16_t type) {
    // Indexed by the type number, so a rational, type 5, takes 8 bytes. Types above 12 give 0,
    // which the fetches treat as an unreadable value.
    static constexpr uint32_t kSizes[13] = {1, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return type < 13 ? kSizes[type] : 0;
}

} // namespace imgio
