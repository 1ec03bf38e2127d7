/*
 * Locks several source planes at the frame's current position and keeps their start addresses,
 * starts_[i] belonging to planes_[i]; it also passes piecewise work to the band threads.
 */
#include "source_planes.h"

#include "rowbands/row_bands.h"

namespace stackxform {

// With first 5 and count 3 the planes 5, 6 and 7 are locked. When a Lock throws, the destruction
// of planes_ releases those locked before it.
SourcePlanes::SourcePlanes(TImage& source, const OperationFrame& frame, std::uint32_t first,
                           std::uint32_t count)
    : planes_(count) {
    starts_.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        starts_.push_back(planes_[i].Lock(source.ImageHandle, frame.At(first + i), source.Type,
                                          source.BytesPerPixel));
}

SourcePlanes::SourcePlanes(TImage& source, const OperationFrame& frame,
                           std::initializer_list<std::uint32_t> indices)
    : planes_(indices.size()) {
    starts_.reserve(indices.size());
    std::size_t i = 0;
    for (const std::uint32_t index : indices)
        starts_.push_back(planes_[i++].Lock(source.ImageHandle, frame.At(index), source.Type,
                                            source.BytesPerPixel));
}

void RunPieces(std::size_t pieces, void (*band)(const void*, std::uint32_t, std::uint32_t),
               const void* context) {
    rowbands::RunInBands(std::uint32_t(pieces), rowbands::AllBandThreads(), band, context);
}

} // namespace stackxform
