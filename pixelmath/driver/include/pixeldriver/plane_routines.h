// Plane routines of the image drivers: the sizes and whole-image region of
// an image, the extent of a caller's region, and copies of one plane into
// another image.
#pragma once

#include "imagestore/imagestore.h"
#include "pixelfamily/timage.h"

namespace pixelmath {

// v_Size entry d = the image's size in dimension d, and a region from 0 to
// size - 1 in every dimension.
void InitBoundaries(MM_IMAGE_HANDLE hSourceImage, MM_VECTOR* v_Size, MM_NDROI* ImageBoundingVector);

// The region's extent in dimension d: end - start + 1, or 1 when the end
// lies below the start (compared as unsigned).
std::uint32_t RegionExtent(const MM_NDROI& region, int d);

// The region with every end below its start moved up to the start.
MM_NDROI NormalisedRegion(const MM_NDROI& region);

// Copies the source plane's bytes into the destination plane (width x
// height x the source's pixel size), a plane of a new image never written
// before; 1, or 0 when a plane is missing, cannot be read or stored, or
// the destination plane is smaller.
int CopyImageLeaf(MM_IMAGE_HANDLE hSourceImage, MM_VECTOR* v_SourceIndex,
                  MM_IMAGE_HANDLE hDestinationImage, MM_VECTOR* v_DestinationIndex);

// A plane copied unchanged into the result: byte for byte between images of
// one pixel type, else value by value through the pixel objects, stored as
// the Clipped mode stores (the objects are moved to the two planes).
int CopyPlaneUnchanged(pixelfamily::TImage& source, MM_VECTOR sourceIndex,
                       pixelfamily::TImage& result, MM_VECTOR destinationIndex);

} // namespace pixelmath
