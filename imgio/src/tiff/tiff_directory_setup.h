// The directory fields of one plane of an image, by pixel type, and the
// per-channel map records of MMExtra.
#pragma once

#include "tiff_engine.h"

#include "imagestore/imagestore.h"

#include <string>
#include <vector>

namespace imgio {

struct PlaneLayout {
    int32_t type = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    const RGBQUAD* lut = nullptr; // 256 entries, for the ColorMap
};

// Sets the fields of a plane of that layout (NewSubfileType 0, geometry,
// samples, compression under the LZW flag, predictor, ColorMap).
void setDirectoryFieldsFor(TifHandle& h, const PlaneLayout& plane);
// ColorMap: three tables of 256 values, each LUT byte shifted left by 8.
void setColorMapFrom(TifHandle& h, const RGBQUAD* lut);

struct ChannelMapRecord {
    int16_t mapType = 0;
    double mapMin = 0, mapMax = 0, histoMin = 0, histoMax = 0;
    std::string name;
};
// uint32 n, then n 88-byte records.
std::vector<uint8_t> buildMMExtra(const std::vector<ChannelMapRecord>& records);

// The same from an image of the store.
int SetDirectoryFields(MM_IMAGE_HANDLE image, TifHandle* h);
int SetDirectoryFieldsAt(MM_IMAGE_HANDLE image, TifHandle* h, MM_VECTOR position);
int SetColorMapAt(TifHandle* h, MM_IMAGE_HANDLE image, MM_VECTOR position);
int SetMMExtraAll(TifHandle* h, MM_IMAGE_HANDLE image);
int SetMMExtraRange(TifHandle* h, MM_IMAGE_HANDLE image, int32_t firstChannel);
int SetMMExtraAt(TifHandle* h, MM_IMAGE_HANDLE image, MM_VECTOR position);

} // namespace imgio
