/*
 * Reads headers, palettes and contents of packed DIBs held in global memory. LockedDib pairs the
 * lock with the parsed layout, and DibInfo relies on that layout before it copies a header. The
 * colour count from DibNumColors feeds the palette size, the completed header and the palette
 * entries.
 */
#include "dib_helpers.h"

#include <cstring>

namespace screenout {

LockedDib::LockedDib(HGLOBAL dib) : lock_(dib) {
    if (lock_)
        layout_ = platform::ReadDibLayout(lock_.bytes(), lock_.size());
}

WORD DibNumColors(const void* header) {
    if (!header)
        return 0;
    BITMAPINFOHEADER h{};
    DWORD size;
    std::memcpy(&size, header, sizeof size);
    // A core header is only 12 bytes, so copying the full 40 could read past its block.
    std::memcpy(&h, header, size == sizeof(BITMAPCOREHEADER) ? sizeof(BITMAPCOREHEADER) : sizeof h);
    return WORD(platform::DibColourCount(h));
}

WORD PaletteSize(const void* header) {
    if (!header)
        return 0;
    DWORD size;
    std::memcpy(&size, header, sizeof size);
    // Core tables hold 3-byte entries, others 4-byte: 256 colours take 768 or 1024 bytes.
    return WORD(DibNumColors(header) * (size == sizeof(BITMAPCOREHEADER) ? 3 : 4));
}

std::optional<BITMAPINFOHEADER> DibInfo(HGLOBAL dib) {
    const LockedDib locked(dib);
    if (!locked.layout())
        return std::nullopt;
    BITMAPINFOHEADER h{};
    std::memcpy(&h, locked.data(), std::min(sizeof h, locked.size()));
    // A core header has 16-bit sizes and no such fields, so its bytes are returned unfilled.
    if (!locked.layout()->core) {
        if (h.biSizeImage == 0)
            h.biSizeImage = DWORD(locked.layout()->imageBytes);
        if (h.biClrUsed == 0)
            h.biClrUsed = DibNumColors(&h);
    }
    return h;
}

std::optional<std::vector<PALETTEENTRY>> PaletteEntriesFor(const BITMAPINFOHEADER* header,
                                                           std::size_t available) {
    // The length is tested before biSize is read.
    if (!header || available < sizeof(BITMAPINFOHEADER) ||
        header->biSize != sizeof(BITMAPINFOHEADER))
        return std::nullopt;
    const std::uint64_t colours = DibNumColors(header);
    std::vector<PALETTEENTRY> entries;
    if (colours > 0) {
        if (colours > 256 || sizeof(BITMAPINFOHEADER) + colours * 4 > available)
            return std::nullopt;
        const auto* table =
            reinterpret_cast<const std::uint8_t*>(header) + sizeof(BITMAPINFOHEADER);
        // The table stores blue first, a palette entry red first.
        for (std::uint64_t i = 0; i < colours; ++i)
            entries.push_back(PALETTEENTRY{table[4 * i + 2], table[4 * i + 1], table[4 * i], 0});
        return entries;
    }
    if (header->biBitCount != 24 && header->biBitCount != 32)
        return std::nullopt;
    // Red steps fastest, then green, then blue: entry 77 is red 32 x 5 = 160, green 32 x 1 = 32,
    // blue 64 x 1 = 64.
    for (int i = 0; i < 256; ++i)
        entries.push_back(
            PALETTEENTRY{BYTE(32 * (i % 8)), BYTE(32 * ((i / 8) % 8)), BYTE(64 * (i / 64)), 0});
    return entries;
}

HGLOBAL CopyBlock(HGLOBAL block) {
    const platform::GlobalLockGuard from(block);
    if (!from)
        return 0;
    const HGLOBAL copy = GlobalAlloc(GHND, from.size());
    if (const platform::GlobalLockGuard to(copy); to)
        std::memcpy(to.bytes(), from.bytes(), from.size());
    return copy;
}

} // namespace screenout
