/*
 * Offers the Win32 clipboard calls on top of Qt's clipboard, for bitmaps and palettes.
 * OpenClipboard loads the known formats into one process-wide state, SetClipboardData adds to that
 * state and publishes it, and GetClipboardData makes new handles from it. Those handles last until
 * the clipboard is emptied or closed. Apart from OpenClipboard, the calls return 0 unless the
 * clipboard is open.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>

#include <cstring>

#include "gdi_objects.h"

namespace {

// Formats the program exchanges with itself, byte for byte; "image/bmp"
// lets other programs paste the bitmap too.
const QString kDibMime = QStringLiteral("application/x-tarvine-dib");
const QString kPaletteMime = QStringLiteral("application/x-tarvine-palette");
const QString kBmpMime = QStringLiteral("image/bmp");

struct ClipboardState {
    bool open = false;
    std::map<QString, QByteArray> formats; // set since the clipboard was emptied
    QImage image;                          // the DIB's picture, for other programs
    // These blocks belong to the clipboard: callers copy what they need before closing and do not
    // free them.
    std::vector<HGLOBAL> blocks;           // handed out by GetClipboardData
    std::vector<HPALETTE> palettes;
};

ClipboardState& state() {
    // Allocated once and not deleted, so its Qt members are not destroyed during static teardown.
    static ClipboardState* s = new ClipboardState;
    return *s;
}

QClipboard* clipboard() {
    // Qt's clipboard may be used only from the GUI thread. Null here makes OpenClipboard fail on
    // other threads or before the application object exists.
    if (!qGuiApp || QThread::currentThread() != qGuiApp->thread())
        return nullptr;
    return QGuiApplication::clipboard();
}

// setMimeData replaces everything on the clipboard, so each publish sends all the formats held,
// not just the newest. Qt takes ownership of the QMimeData, hence no delete.
void Publish() {
    auto* data = new QMimeData;
    for (const auto& [format, bytes] : state().formats)
        data->setData(format, bytes);
    if (!state().image.isNull())
        data->setImageData(state().image);
    clipboard()->setMimeData(data);
}

void ReleaseHandedOut() {
    for (HGLOBAL h : state().blocks)
        GlobalFree(h);
    for (HPALETTE p : state().palettes)
        DeleteObject(p);
    state().blocks.clear();
    state().palettes.clear();
}

// Copies the block and leaves it with the caller, so a refused SetClipboardData has not consumed
// the handle.
QByteArray BlockBytes(HGLOBAL block) {
    const std::size_t size = GlobalSize(block);
    const void* p = GlobalLock(block);
    if (!p)
        return {};
    QByteArray bytes(static_cast<const char*>(p), qsizetype(size));
    GlobalUnlock(block);
    return bytes;
}

} // namespace

extern "C" {

BOOL OpenClipboard(HWND) {
    if (!clipboard() || state().open)
        return 0;
    state().open = true;
    state().formats.clear();
    state().image = QImage();
    // Formats already on the clipboard are taken into the state, so they can be read and are sent
    // again when one more is set.
    if (const QMimeData* now = clipboard()->mimeData())
        for (const QString& format : {kDibMime, kPaletteMime, kBmpMime})
            if (now->hasFormat(format))
                state().formats[format] = now->data(format);
    return 1;
}

BOOL EmptyClipboard() {
    if (!state().open)
        return 0;
    ReleaseHandedOut();
    state().formats.clear();
    state().image = QImage();
    clipboard()->clear();
    return 1;
}

std::uint32_t SetClipboardData(UINT format, std::uint32_t data) {
    if (!state().open || data == 0)
        return 0;
    if (format == CF_DIB) {
        const QByteArray dib = BlockBytes(data);
        // The layout is checked before anything is stored; on refusal the caller still owns the
        // block.
        const auto layout = platform::ReadDibLayout(dib.constData(), std::size_t(dib.size()));
        if (!layout)
            return 0;
        // A BMP file is a 14-byte file header followed by the DIB. With a 40-byte info header and
        // no colour table the pixels start at 14 + 40 = 54.
        BITMAPFILEHEADER file{kBitmapFileType, DWORD(sizeof(BITMAPFILEHEADER) + dib.size()), 0, 0,
                              DWORD(sizeof(BITMAPFILEHEADER) + layout->bitsOffset)};
        QByteArray bmp(reinterpret_cast<const char*>(&file), sizeof file);
        state().formats[kDibMime] = dib;
        state().formats[kBmpMime] = bmp + dib;
        const auto* header = reinterpret_cast<const std::byte*>(dib.constData());
        state().image = platform::gdi::DibRowsToImage(*layout, header, header + layout->bitsOffset,
                                                      layout->height);
        // On success the clipboard takes the handle over, as in Win32. It is freed because the
        // bytes are already copied, so the returned value only signals success.
        GlobalFree(data);
    } else if (format == CF_PALETTE) {
        // A null buffer asks only for the number of entries.
        const UINT count = GetPaletteEntries(data, 0, 0, nullptr);
        if (count == 0)
            return 0;
        // Only the bare entries are stored; GetClipboardData rebuilds the palette header around
        // them.
        QByteArray entries(qsizetype(count * sizeof(PALETTEENTRY)), '\0');
        GetPaletteEntries(data, 0, count, reinterpret_cast<PALETTEENTRY*>(entries.data()));
        state().formats[kPaletteMime] = entries;
        DeleteObject(data);
    } else {
        return 0;
    }
    Publish();
    return data;
}

std::uint32_t GetClipboardData(UINT format) {
    if (!state().open)
        return 0;
    if (format == CF_DIB) {
        const auto it = state().formats.find(kDibMime);
        if (it == state().formats.end())
            return 0;
        const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, std::size_t(it->second.size()));
        void* p = GlobalLock(h);
        if (!p)
            return 0;
        std::memcpy(p, it->second.constData(), std::size_t(it->second.size()));
        GlobalUnlock(h);
        state().blocks.push_back(h);
        return h;
    }
    if (format == CF_PALETTE) {
        const auto it = state().formats.find(kPaletteMime);
        if (it == state().formats.end())
            return 0;
        const auto count = std::size_t(it->second.size()) / sizeof(PALETTEENTRY);
        // The entry count must fit the 16-bit palNumEntries field.
        if (count == 0 || count > 0xFFFF)
            return 0;
        std::vector<std::byte> log(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
        auto* palette = reinterpret_cast<LOGPALETTE*>(log.data());
        palette->palVersion = 0x300;
        palette->palNumEntries = WORD(count);
        std::memcpy(palette->palPalEntry, it->second.constData(), count * sizeof(PALETTEENTRY));
        const HPALETTE h = CreatePalette(palette);
        if (h)
            state().palettes.push_back(h);
        return h;
    }
    return 0;
}

BOOL CloseClipboard() {
    if (!state().open)
        return 0;
    // Handles given out end here, while the published data stays with Qt's clipboard for later
    // pastes.
    ReleaseHandedOut();
    state().open = false;
    return 1;
}

} // extern "C"
