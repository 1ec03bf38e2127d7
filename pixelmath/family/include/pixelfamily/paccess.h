// The pixel classes: one template over the family's row of each pixel type,
// giving random pixel access, the stream and value texts in that type's
// storage. The named classes are its instantiations; objects are made only
// as Derived<class> (derived.h).
//
// Another library's family plugs in its own base class and its own table of
// ranges: Base is that library's TImage over TPixelPlane, with a
// constructor taking (image handle or name, bytes, bits, type, minimum,
// maximum); RowOf<T> provides kBits, kMinValue and kMaxValue.
#pragma once

#include "pixelfamily/timage.h"

#include <cstddef>
#include <cstdio>

namespace pixelfamily {

template <ImageType T, class Base = TImage, template <ImageType> class RowOf = FamilyRow>
class TPixelImage : public Base {
public:
    using Pixel = StoredPixel<T>;
    using Row = RowOf<T>;
    static constexpr ImageType kType = T;

    double GetPixel(int x, int y) override { return ReadDouble(At(x, y)); }
    void SetPixel(int x, int y, double newValue) override {
        StoreDouble(At(x, y), newValue);
        this->Clean = 0;
    }
    const char* GetPixelValueString(int x, int y) override {
        if constexpr (T == MM_24_BIT_COLOUR) {
            const Pixel& p = At(x, y);
            std::snprintf(this->ValueString, sizeof this->ValueString, "R%01d G%01d B%01d",
                          int(p.rgbtRed), int(p.rgbtGreen), int(p.rgbtBlue));
        } else if constexpr (T == MM_32_BIT_FLOAT) {
            std::snprintf(this->ValueString, sizeof this->ValueString, "%.6g", GetPixel(x, y));
        } else {
            std::snprintf(this->ValueString, sizeof this->ValueString, "%6.4g", GetPixel(x, y));
        }
        return this->ValueString;
    }

    void LocatePixelStream(long x, long y) override {
        this->InternalPixelPointer = reinterpret_cast<std::uint8_t*>(&At(x, y));
    }
    Base& operator>>(double& value) override {
        value = ReadDouble(*Take());
        return *this;
    }
    Base& operator<<(double value) override {
        StoreDouble(*Take(), value);
        return *this;
    }
    Base& operator>>(float& value) override {
        value = ReadFloat(*Take());
        return *this;
    }
    Base& operator<<(float value) override {
        StoreDouble(*Take(), double(value));
        return *this;
    }
    Base& operator>>(std::uint32_t& value) override {
        value = ReadUnsigned(*Take());
        return *this;
    }
    Base& operator<<(std::uint32_t value) override {
        StoreUnsigned(*Take(), value);
        return *this;
    }

    void ReadRow(long y, long count, double* out) override {
        const Pixel* row = RowPixels(y);
        for (long x = 0; x < count; ++x)
            out[x] = ReadDouble(row[x]);
    }
    void ReadRow(long y, long count, float* out) override {
        const Pixel* row = RowPixels(y);
        for (long x = 0; x < count; ++x)
            out[x] = ReadFloat(row[x]);
    }
    void ReadRow(long y, long count, std::uint32_t* out) override {
        const Pixel* row = RowPixels(y);
        for (long x = 0; x < count; ++x)
            out[x] = ReadUnsigned(row[x]);
    }

    // The locked plane as typed pixels, row after row.
    Pixel* Pixels() const { return reinterpret_cast<Pixel*>(this->DataStart); }
    Pixel* RowPixels(long y) const { return Pixels() + std::ptrdiff_t(y) * this->Width; }

protected:
    explicit TPixelImage(MM_IMAGE_HANDLE theImage)
        : Base(theImage, int(sizeof(Pixel)), Row::kBits, T, Row::kMinValue, Row::kMaxValue) {}
    explicit TPixelImage(const char* theImageName)
        : Base(theImageName, int(sizeof(Pixel)), Row::kBits, T, Row::kMinValue, Row::kMaxValue) {}

private:
    Pixel& At(long x, long y) const { return RowPixels(y)[x]; }
    // The pixel under the cursor; the cursor moves on.
    Pixel* Take() {
        auto* p = reinterpret_cast<Pixel*>(this->InternalPixelPointer);
        this->InternalPixelPointer += sizeof(Pixel);
        return p;
    }
};

static_assert(sizeof(StoredPixel<MM_24_BIT_COLOUR>) == 3);

using T8BitBinaryImage = TPixelImage<MM_8_BIT_BINARY>;
using T8BitGreyImage = TPixelImage<MM_8_BIT_GREY>;
using T12BitImage = TPixelImage<MM_12_BIT_GREY>;
using T16BitImage = TPixelImage<MM_16_BIT_GREY>;
using T32BitGreyImage = TPixelImage<MM_32_BIT_GREY>;
using T24BitColourImage = TPixelImage<MM_24_BIT_COLOUR>;
using T32BitFloatImage = TPixelImage<MM_32_BIT_FLOAT>;
using T64BitFloatImage = TPixelImage<MM_64_BIT_FLOAT>;

} // namespace pixelfamily
