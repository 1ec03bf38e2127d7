// Directory set-up of a plane by pixel type, and the MMExtra payload.
#include "tiff_directory_setup.h"

#include "pixel/pixel_types.h"

#include <array>

#include <cstring>

namespace imgio {
namespace {

// Fills a TIFF directory from an image's size, pixel type and colour table, and packs channel map
// ranges and names into the payload of tag 34363. SetDirectoryFields and SetDirectoryFieldsAt
// gather a PlaneLayout for setDirectoryFieldsFor, whose steps run in a fixed order because later
// ones test what earlier ones have set. The SetMMExtra functions differ in the channels they
// collect through recordOf. Success is 1 from the two directory functions but 0 from the
// SetMMExtra ones.
bool present(const TifHandle& h, uint16_t bit) {
    return TIFFieldIsSet(h, bit);
}

void rows(TifHandle& h, uint32_t bytesPerPixel, uint32_t width, bool onlyIfUnset) {
    if (onlyIfUnset && present(h, kFieldRowsPerStrip))
        return;
    const uint64_t rowBytes = uint64_t{bytesPerPixel} * width;
    // Aims at strips of up to 8192 bytes: 1000 pixels of 2 bytes give 8192 / 2000 = 4 rows. A
    // longer row gets a strip of its own, and a width of zero also gives 1 instead of dividing by
    // zero.
    const uint64_t n = rowBytes == 0 ? 1 : 8192 / rowBytes;
    TIFSetTag(&h, 278, static_cast<uint32_t>(n == 0 ? 1 : n));
}

// The first grey layout step of each pixel type, indexed by type: 0 8-bit
// binary, 1 8-bit grey, 2 12- and 16-bit grey, 3 32-bit grey, 4 float; -1
// for the types without a grey layout.
constexpr std::array<int, pixel::kPixelTypeCount> kGreyFirstStep = [] {
    std::array<int, pixel::kPixelTypeCount> t{};
    t.fill(-1);
    t[MM_8_BIT_BINARY] = 0;
    t[MM_8_BIT_GREY] = 1;
    t[MM_12_BIT_GREY] = 2;
    t[MM_16_BIT_GREY] = 2;
    t[MM_32_BIT_GREY] = 3;
    t[MM_32_BIT_FLOAT] = 4;
    return t;
}();

} // namespace

void setColorMapFrom(TifHandle& h, const RGBQUAD* lut) {
    if (!lut)
        return;
    uint16_t r[256], g[256], b[256];
    for (int i = 0; i < 256; ++i) {
        // Widens 8-bit colour to the 16-bit entries of the TIFF colour map: 255 becomes 65280.
        r[i] = static_cast<uint16_t>(lut[i].rgbRed << 8);
        g[i] = static_cast<uint16_t>(lut[i].rgbGreen << 8);
        b[i] = static_cast<uint16_t>(lut[i].rgbBlue << 8);
    }
    TIFSetTag(&h, 320, r, g, b);
}

void setDirectoryFieldsFor(TifHandle& h, const PlaneLayout& p) {
    const bool lzw = tifLzwFlag() != 0;
    TIFSetTag(&h, 254, 0);
    TIFSetTag(&h, 256, p.width);
    TIFSetTag(&h, 257, p.height);
    TIFSetTag(&h, 339, 1);
    TIFSetTag(&h, 282, 0.0001);
    TIFSetTag(&h, 283, 0.0001);
    TIFSetTag(&h, 296, 3);
    // The range is checked before the table is indexed; an unknown type becomes -1 and falls
    // through to the colour test.
    const int step = p.type >= 0 && p.type < pixel::kPixelTypeCount ? kGreyFirstStep[p.type] : -1;
    if (step >= 0) {
        // The grey layouts run from the narrowest the type needs to the
        // widest; each wider step sets its fields only where a narrower one
        // has not.
        if (step <= 0) {
            rows(h, 1, p.width, false);
            TIFSetTag(&h, 284, 1);
            TIFSetTag(&h, 277, 1u);
            TIFSetTag(&h, 258, 8);
        }
        if (step <= 1) {
            TIFSetTag(&h, 262, 3);
            rows(h, 1, p.width, true);
            if (!present(h, kFieldBitsPerSample))
                TIFSetTag(&h, 258, 8);
        }
        // 16-bit grey enters here and sets depth 16; the wider steps below then find rows and
        // depth present and change nothing. This relies on a directory whose depth is still unset
        // on entry, or a value left from another plane would stay.
        if (step <= 2) {
            rows(h, 2, p.width, true);
            if (!present(h, kFieldBitsPerSample)) {
                TIFSetTag(&h, 258, 16);
                TIFSetTag(&h, 262, 1);
            }
        }
        if (step <= 3) {
            rows(h, 4, p.width, true);
            if (!present(h, kFieldBitsPerSample)) {
                TIFSetTag(&h, 258, 32);
                TIFSetTag(&h, 262, 1);
            }
        }
        rows(h, 4, p.width, true);
        // Of the grey types only float arrives without a depth, so only float replaces the sample
        // format 1 set above with 3.
        if (!present(h, kFieldBitsPerSample)) {
            TIFSetTag(&h, 258, 32);
            TIFSetTag(&h, 339, 3);
            TIFSetTag(&h, 262, 1);
        }
        TIFSetTag(&h, 284, 1);
        TIFSetTag(&h, 277, 1u);
        if (lzw) {
            TIFSetTag(&h, 259, 5);
            // Differencing exists for 8- and 16-bit samples only: 32-bit
            // grey and float strips are stored undifferenced.
            TIFSetTag(&h, 317, h.dir.bitsPerSample == 32 ? 1 : 2);
        } else {
            TIFSetTag(&h, 259, 1);
            TIFSetTag(&h, 317, 1);
        }
        // Handed over for every grey depth, not only for those with photometric 3.
        setColorMapFrom(h, p.lut);
    } else if (pixel::IsColourType(p.type)) {
        const uint32_t bytes = pixel::PixelBytes(p.type);
        rows(h, bytes, p.width, false);
        // Each byte of a colour pixel is a sample of 8 bits, so the byte count serves as samples
        // per pixel.
        TIFSetTag(&h, 277, bytes);
        TIFSetTag(&h, 258, 8);
        TIFSetTag(&h, 284, 1);
        TIFSetTag(&h, 259, lzw ? 5 : 1);
        // Colour strips are not differenced, even when they are LZW-compressed.
        TIFSetTag(&h, 317, 1);
        TIFSetTag(&h, 262, 2);
    }
}

std::vector<uint8_t> buildMMExtra(const std::vector<ChannelMapRecord>& records) {
    // A 32-bit record count comes first, then records of fixed size. The zero fill matters: bytes
    // 2 to 3 and 36 to 55 of a record are not written below and stay zero.
    std::vector<uint8_t> out(4 + kMMExtraRecordSize * records.size(), 0);
    const auto n = static_cast<uint32_t>(records.size());
    std::memcpy(out.data(), &n, 4);
    for (size_t i = 0; i < records.size(); ++i) {
        uint8_t* p = out.data() + 4 + kMMExtraRecordSize * i;
        const ChannelMapRecord& r = records[i];
        std::memcpy(p, &r.mapType, 2);
        std::memcpy(p + 4, &r.mapMin, 8);
        std::memcpy(p + 12, &r.mapMax, 8);
        std::memcpy(p + 20, &r.histoMin, 8);
        std::memcpy(p + 28, &r.histoMax, 8);
        // At most 31 bytes of the name are kept, so a 40-character name loses its last 9.
        std::memcpy(p + 56, r.name.data(), std::min<size_t>(r.name.size(), 31));
    }
    return out;
}

namespace {

PlaneLayout layoutOf(MM_IMAGE_HANDLE image, const RGBQUAD* lut) {
    PlaneLayout p;
    p.type = MM_GetImageType(image);
    p.width = MM_GetWidth(image);
    p.height = MM_GetHeight(image);
    p.lut = lut;
    return p;
}

int channelDimOf(MM_IMAGE_HANDLE image) {
    // Dimensions 0 and 1 span the plane itself, so a channel dimension outside 2 to 9 counts as
    // none.
    const int32_t dim = MM_GetChannelDim(image);
    return dim >= 2 && dim <= 9 ? dim : -1;
}

ChannelMapRecord recordOf(MM_IMAGE_HANDLE image, int channelDim, uint32_t channel) {
    MM_VECTOR at{};
    // Without a channel dimension the position stays at the origin, and the record describes the
    // image's first plane.
    if (channelDim >= 2)
        at.Position[channelDim] = channel;
    ChannelMapRecord r;
    r.mapType = static_cast<int16_t>(MM_GetChannelMapType(image, at));
    MM_GetChannelMapMin(image, at, &r.mapMin);
    MM_GetChannelMapMax(image, at, &r.mapMax);
    MM_GetChannelHistoMin(image, at, &r.histoMin);
    MM_GetChannelHistoMax(image, at, &r.histoMax);
    char name[64] = {};
    MM_GetChannelName(image, static_cast<int32_t>(channel), name);
    r.name = name;
    return r;
}

int setMMExtra(TifHandle* h, const std::vector<ChannelMapRecord>& records) {
    const std::vector<uint8_t> payload = buildMMExtra(records);
    TIFSetTag(h, 34363, static_cast<const void*>(payload.data()),
              static_cast<uint32_t>(payload.size()));
    return 0;
}

} // namespace

int SetDirectoryFields(MM_IMAGE_HANDLE image, TifHandle* h) {
    if (!h)
        return 0;
    RGBQUAD lut[256] = {};
    MM_GetLUT(image, lut);
    setDirectoryFieldsFor(*h, layoutOf(image, lut));
    return 1;
}

int SetDirectoryFieldsAt(MM_IMAGE_HANDLE image, TifHandle* h, MM_VECTOR position) {
    if (!h)
        return 0;
    // With no channel dimension there is no colour table per position, so the image-wide one is
    // used.
    if (channelDimOf(image) < 0)
        return SetDirectoryFields(image, h);
    RGBQUAD lut[256] = {};
    MM_GetChannelLUT(image, position, lut);
    setDirectoryFieldsFor(*h, layoutOf(image, lut));
    return 1;
}

int SetColorMapAt(TifHandle* h, MM_IMAGE_HANDLE image, MM_VECTOR position) {
    if (!h)
        return 0;
    RGBQUAD lut[256] = {};
    MM_GetChannelLUT(image, position, lut);
    setColorMapFrom(*h, lut);
    return 0;
}

int SetMMExtraAll(TifHandle* h, MM_IMAGE_HANDLE image) {
    if (!h)
        return 1;
    const int dim = channelDimOf(image);
    // A size of zero is raised to 1, so the payload holds at least one record.
    const uint32_t n = dim >= 0 ? std::max<uint32_t>(MM_GetSize(image, dim), 1) : 1;
    std::vector<ChannelMapRecord> records;
    for (uint32_t c = 0; c < n; ++c)
        records.push_back(recordOf(image, dim, c));
    return setMMExtra(h, records);
}

int SetMMExtraRange(TifHandle* h, MM_IMAGE_HANDLE image, int32_t firstChannel) {
    const int dim = channelDimOf(image);
    if (!h || dim < 0 || firstChannel < 0)
        return 1;
    const uint32_t size = MM_GetSize(image, dim);
    const uint32_t first = static_cast<uint32_t>(firstChannel);
    // Runs from the first channel to the last: size 3 and first 1 give channels 1 and 2. A first
    // channel at or past the size still yields one record.
    const uint32_t n = size > first ? size - first : 1;
    std::vector<ChannelMapRecord> records;
    for (uint32_t c = first; c < first + n; ++c)
        records.push_back(recordOf(image, dim, c));
    return setMMExtra(h, records);
}

int SetMMExtraAt(TifHandle* h, MM_IMAGE_HANDLE image, MM_VECTOR position) {
    if (!h)
        return 1;
    const int dim = channelDimOf(image);
    // Only the coordinate along the channel dimension counts; the position's other coordinates do
    // not affect the record.
    const uint32_t channel = dim >= 0 ? position.Position[dim] : 0;
    return setMMExtra(h, {recordOf(image, dim, channel)});
}

} // namespace imgio
