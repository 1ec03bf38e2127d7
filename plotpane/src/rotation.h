// Turning an overlay plane about its centre by whole degrees in 16.16
// fixed point: the turn's cosine and sine, the inverse mapping of a point
// of the turned square to its source pixel, the turned square as DIB rows,
// and the turned, moved overlay written into another plane.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/plane_rows.h"
#include "imagestore/images.h"
#include "platform/global_memory.h"

namespace plotpane {

struct Turn {
    std::int32_t degrees = 0; // -359..359
    std::int32_t cos = 65536; // 16.16
    std::int32_t sin = 0;
};

// The turn of `degrees` (C remainder by 360, keeping the sign): the angle
// formed with pi/180 in single precision, cosine and sine times 65536
// truncated toward zero.
Turn TurnFor(std::int64_t degrees);

// The source pixel of point (x, y) of a destination of dw x dh turned from
// a source of sw x sh, every halving truncating toward zero; products in 64
// bits, shifted right arithmetically by 16.
void RotatePoints(const Turn& turn, int x, int y, int dw, int dh, int sw, int sh, int* sx, int* sy);

// The side of the turned square: the integer part of sqrt(W x W + H x H).
std::uint32_t TurnedSide(std::uint32_t width, std::uint32_t height);

// The turned square of side `side` of the frame as DIB rows (row y of the
// square at DIB row side - 1 - y): each pixel converted from its nearest
// source pixel, grey types as in the view's conversion, colour types copied
// (reversed 24-bit colour as blue, green, red; 32-bit colour with a 0 fourth
// byte); pixels whose source falls outside the frame are 0. `job` gives the
// frame (its width and height), the map and the DIB rows; false for a type
// without a conversion.
bool ConvertTurnedRows(const display::PlaneRowsJob& job, const Turn& turn, std::uint32_t side);

// The turned DIB of the frame of the image: d x d, d = TurnedSide, reusing
// `dib` when it fits, else freeing it; 0 (dib freed) as ConvertFrame.
HGLOBAL ConvertTurnedFrame(MM_IMAGE_HANDLE image, const void* bits, HGLOBAL dib, const Turn& turn,
                           std::uint32_t* side);

// A plane as the paste sees it.
struct PastePlane {
    int type = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::byte* pixels = nullptr; // rows without padding
};

// Writes the turned overlay, its square's top-left at (dx, dy), over the
// target: pixels whose colour bytes are all 0 are transparent; 12-bit grey
// writes value AND 0x0FFF, 32-bit colour its three colour bytes and a 0.
// False, nothing written, when the two planes have different pixel types
// or the type is not pasted.
bool PasteTurned(const PastePlane& overlay, const PastePlane& target, const Turn& turn, int dx,
                 int dy);

} // namespace plotpane
