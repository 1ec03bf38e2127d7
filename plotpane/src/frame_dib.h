// A raw frame of an image (one plane of its pixel type, rows top first
// without padding) as a packed DIB in movable global memory, through
// channel 0's display map and LUT: 8 bits with a 256-colour table for the
// grey types, 24 or 32 bits for the colour types (byte masks for reversed
// 32-bit colour).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "display/plane_rows.h"
#include "imagestore/images.h"
#include "platform/packed_dib.h"

namespace plotpane {

using display::ColourRule;

// Channel 0's lookup data: its map padded to the type's index range (a
// stored table shorter than the range repeats its last entry), map range
// and LUT.
struct FrameMaps {
    std::vector<std::uint8_t> map;
    double min = 0;
    double max = 0;
    RGBQUAD lut[256] = {};
};

// The lookup data of the image, the map built by the mapping library when
// the channel has none; nothing when no map can be had.
std::optional<FrameMaps> LoadFrameMaps(MM_IMAGE_HANDLE image, int type);

// Writes a grey DIB's colour table: LUT[map[i]] for the 8-bit types (whose
// pixels stay raw), the LUT for the others.
void WriteColourTable(RGBQUAD* table, int type, const FrameMaps& maps);

// Locks `dib` for reuse when it is a DIB of the layout, else frees it and
// makes a new zero-filled one with its header. The guard holds nothing (the
// old DIB freed) when no memory can be had.
platform::GlobalLockGuard ReuseOrMakeDib(HGLOBAL dib, const platform::PackedDibLayout& layout);

// Fills a DIB for a frame of the image (at `bits`, width x height pixels
// of the image's type): `side` x `side` (0: the frame's size), reusing
// `dib` when it fits, else freeing it, with the colour table of grey types
// written; `fill` then writes the rows from the job (the frame's plane and
// size, the DIB's rows, the map). Copied colour takes no map. 0 for image
// 0, no frame, a type without a conversion, no map, or no memory; `dib` is
// then freed.
using FillRows = std::function<void(const display::PlaneRowsJob&)>;
HGLOBAL FillFrameDib(MM_IMAGE_HANDLE image, const void* bits, HGLOBAL dib, ColourRule colour,
                     std::uint32_t side, const FillRows& fill);

// The frame as a DIB of its own size, through display::ConvertPlaneRows.
HGLOBAL ConvertFrame(MM_IMAGE_HANDLE image, const void* bits, HGLOBAL dib, ColourRule colour);

} // namespace plotpane
