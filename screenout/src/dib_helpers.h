// Describing packed DIBs in global memory: every header, colour table,
// masks and rows checked against the block's real size before use.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/dib.h"
#include "platform/global_memory.h"

namespace screenout {

// A packed DIB locked for reading while the object lives; layout() is
// empty for a block whose header does not describe it.
class LockedDib {
public:
    explicit LockedDib(HGLOBAL dib);

    bool locked() const { return bool(lock_); }
    const std::byte* data() const { return lock_.bytes(); }
    std::size_t size() const { return lock_.size(); }
    const std::optional<platform::DibLayout>& layout() const { return layout_; }
    const BITMAPINFO* info() const { return lock_.as<const BITMAPINFO>(); }
    const std::byte* bits() const { return data() + layout_->bitsOffset; }

private:
    platform::GlobalLockGuard lock_;
    std::optional<platform::DibLayout> layout_;
};

// Colour count and colour table bytes of a header, as the system counts them.
WORD DibNumColors(const void* header);
WORD PaletteSize(const void* header);

// The header of the DIB with a zero image size and colour count filled in;
// nothing for a block that does not hold the DIB it describes.
std::optional<BITMAPINFOHEADER> DibInfo(HGLOBAL dib);

// Entries of the palette for a 40-byte header whose colour table lies in the
// `available` bytes from the header: the table's colours, or for 24 and
// 32-bit headers without a table a 256-colour spread. Nothing otherwise.
std::optional<std::vector<PALETTEENTRY>> PaletteEntriesFor(const BITMAPINFOHEADER* header,
                                                           std::size_t available);

// A zero-filled copy of the block; 0 for an unknown block or no memory.
HGLOBAL CopyBlock(HGLOBAL block);

} // namespace screenout
