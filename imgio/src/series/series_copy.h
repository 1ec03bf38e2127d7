// Reading one file of a series and copying its planes, stamps, LUTs and
// names into the image a series builds.
#pragma once

#include "imagestore/imagestore.h"
#include "owned_image.h"
#include "tiff_readers.h"

#include <array>
#include <cstdint>
#include <string>

namespace imgio {

// Per dimension: 0 or 1, index 0 of the file at the position's entry; 2,
// the file's whole extent from the position's entry on.
using SeriesRoles = std::array<int32_t, 10>;

// The file read by its own format's reader; 0 when it cannot be read or
// its path is longer than a file record holds.
MM_IMAGE_HANDLE ReadFileByName(const std::string& path);

// A file of one plane of the destination's plane shape and type, of a type
// whose reader puts it straight into the destination's leaf at `to`, with
// the stamp and progress steps its own read gives: Stored, or Failed when
// it counted as read in vain (its error recorded). Declined, with nothing
// done, for every other file: the caller reads it whole and copies it.
TiffLeafRead ReadFilePlaneInto(MM_IMAGE_HANDLE destination, const MM_VECTOR& to,
                               const std::string& path);

// 0 when every leaf of the source went to the destination with the
// dimension's entry set to index; 1 otherwise.
int CopyImageAlongDim(MM_IMAGE_HANDLE destination, int32_t dimension, uint32_t index,
                      MM_IMAGE_HANDLE source);
// 0 when every leaf of the source went to the destination at position plus
// its own index along the dimensions of role 2; 1 otherwise.
int CopyImageAtPosition(MM_IMAGE_HANDLE destination, MM_VECTOR position, MM_IMAGE_HANDLE source,
                        const SeriesRoles& roles);

int StampIsZero(const MM_STAMP& stamp);
// Every leaf's stamp position for the dimension (2..9) becomes its index.
void NumberStampsAlongDim(MM_IMAGE_HANDLE image, int32_t dimension);
// Every leaf of the channel gets value as its channel-dimension position.
void SetChannelStampValue(MM_IMAGE_HANDLE image, int32_t channel, int32_t value);

// Copies one channel's LUT and name.
void copySeriesChannel(MM_IMAGE_HANDLE destination, uint32_t toChannel, MM_IMAGE_HANDLE source,
                       uint32_t fromChannel);
// Copies one channel's LUT and gives the channel a name.
void setSeriesChannel(MM_IMAGE_HANDLE destination, uint32_t toChannel, MM_IMAGE_HANDLE source,
                      const std::string& name);
// Header, LUTs and map settings; the comment too when asked.
void copySeriesSettings(MM_IMAGE_HANDLE destination, MM_IMAGE_HANDLE source, bool comment);
// The units of the source's channel dimension, to the same dimension.
void copySeriesChannelUnits(MM_IMAGE_HANDLE destination, MM_IMAGE_HANDLE source);
// Every channel's LUT and name when the source's channel dimension is at
// least minDim.
void copySeriesAllChannels(MM_IMAGE_HANDLE destination, MM_IMAGE_HANDLE source, int32_t minDim);

std::string seriesDimName(MM_IMAGE_HANDLE image, int32_t dim);
MM_VECTOR seriesSizesOf(MM_IMAGE_HANDLE image);

} // namespace imgio
