// Packed DIBs in movable global memory as this library makes and reads
// them: the 24-bit picture (40-byte header, no colour table, bottom-up rows
// padded to 4 bytes) and the 8-bit bitmap with its 256-entry colour table.
// Every size is worked out in 64 bits, and a block is only read as far as
// its header promises and its GlobalSize holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/dib.h"
#include "platform/global_memory.h"
#include "platform/packed_dib.h"

namespace rasterkit {

// One lock of a global block, undone on every path out, its bytes as the
// pixel loops read them.
class LockedBlock {
public:
    explicit LockedBlock(HGLOBAL block) : lock_(block) {}

    explicit operator bool() const { return bool(lock_); }
    std::uint8_t* data() const { return lock_.as<std::uint8_t>(); }
    std::size_t size() const { return lock_.size(); }

private:
    platform::GlobalLockGuard lock_;
};

// A zero-filled 24-bit DIB of width x height (both 1 or more) with its
// header written and biSizeImage as given; 0 when the size cannot be had.
HGLOBAL NewDib24(std::int64_t width, std::int64_t height, bool fillSizeImage);

// A zero-filled 8-bit DIB with a 256-entry colour table (left black) and
// the header written (biClrUsed and biClrImportant as given); 0 when the
// size cannot be had.
HGLOBAL NewDib8(std::int64_t width, std::int64_t height, std::uint32_t coloursUsed);

// Where the rows of a 24-bit DIB lie inside its locked block.
struct Dib24Rows {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::size_t stride = 0;
    std::uint8_t* bits = nullptr; // the bottom row first
    // Row y counted from the top of the picture.
    std::uint8_t* topRow(std::int32_t y) const {
        return bits + std::size_t(height - 1 - y) * stride;
    }
};

// The rows of an uncompressed 24-bit DIB with a 40-byte header and a
// positive width and height, when all of them lie inside the block (and,
// with biSizeImage not 0, inside what it states); else nothing.
std::optional<Dib24Rows> ReadDib24(const LockedBlock& block);

} // namespace rasterkit
