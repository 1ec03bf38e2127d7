/*
 * Shows one plane of an image beside its stored thumbnail and can turn that plane into the new
 * thumbnail. The constructor takes the current image, or else the first entry, and loads the
 * thumbnail and the plane into two global memory blocks. DrawItem paints from these blocks, Step
 * exchanges the plane, and Set samples it into the thumbnail block and the store. colour_ decides
 * the layout of the thumbnail block, so it has to be known before the block is made.
 */
#include "ReviewIconDialog.h"

#include <array>
#include <cstring>
#include <vector>

#include "command_buttons.h"
#include "image_walk.h"
#include "imagestore/imagestore.h"
#include "owner_drawn_item.h"
#include "screenout/screenout.h"
#include "thumbnail.h"

namespace imagelists {

namespace {

// A COLORREF is laid out as 0x00BBGGRR, so the high colour byte is blue.
constexpr COLORREF kBlue = 0x00FF0000;

void FillBlue(HDC dc, const RECT& r) {
    const HBRUSH blue = CreateSolidBrush(kBlue);
    const HGDIOBJ old = SelectObject(dc, blue);
    PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY);
    // GDI does not delete a brush that is still selected, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(blue);
}

// Pixels follow the 40-byte header directly for colour; 8-bit levels come after 256 palette
// entries of 4 bytes, at 40 + 1024 = 1064.
std::size_t PixelOffset(bool colour) {
    return colour ? 40 : 40 + 256 * sizeof(RGBQUAD);
}

} // namespace

ReviewIconDialog::ReviewIconDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Review Icon");
    resize(330, 230);
    const auto drawnItem = [this](int id) {
        auto* item = new OwnerDrawnItem(this, id, [this, id](HDC dc, int width, int height) {
            DrawItem(id, dc, RECT{0, 0, width, height});
        });
        // DrawItem covers the whole item, so Qt need not erase the background first.
        item->setAttribute(Qt::WA_OpaquePaintEvent);
        return item;
    };
    planeItem_ = drawnItem(301);
    planeItem_->setGeometry(10, 10, 180, 160);
    thumbItem_ = drawnItem(302);
    thumbItem_->setGeometry(200, 10, 120, 120);
    const CommandButton buttons[] = {{101, "Prev", {10, 185, 70, 26}},
                                     {102, "Next", {90, 185, 70, 26}},
                                     {103, "Set", {170, 185, 70, 26}},
                                     {1, "OK", {250, 185, 70, 26}}};
    for (const CommandButton& b : buttons)
        AddCommandButton(this, *this, b);
    handle_ = platform::RegisterWindow(this);

    image_ = CurrentImage();
    if (image_ == 0) {
        const auto entries = ImageEntries();
        image_ = entries.empty() ? 0 : entries.front().image;
    }
    // Nothing is loaded without an image, and WindowMessage then turns every command down.
    if (image_ == 0)
        return;
    // A colour image's thumbnail is 12288 bytes of colour pixels: it gets a
    // block of that size, never the 8-bit one.
    colour_ = pixel::IsColourType(MM_GetImageType(image_));
    thumb_ = NewDrawingBlock(colour_);
    if (auto* block = static_cast<std::uint8_t*>(GlobalLock(thumb_))) {
        if (!colour_)
            MM_GetLUT(image_, reinterpret_cast<RGBQUAD*>(block + 40));
        std::array<std::uint8_t, kColourThumbBytes> scratch{};
        // The read goes to a buffer of the colour size first, and only the bytes of this image's
        // kind are copied on. A failed read leaves the block's pixels untouched.
        if (MM_ReadThumbNail(image_, scratch.data()) != nullptr)
            std::memcpy(block + PixelOffset(colour_), scratch.data(),
                        colour_ ? kColourThumbBytes : kGreyThumbBytes);
        GlobalUnlock(thumb_);
    }
    plane_ = DM_UpdateCurrentDIB(image_, position_, 0);
}

ReviewIconDialog::~ReviewIconDialog() {
    GlobalFree(thumb_);
    GlobalFree(plane_);
}

void ReviewIconDialog::DrawItem(int id, HDC dc, const RECT& item) {
    const int width = item.right - item.left;
    const int height = item.bottom - item.top;
    if (id == 301) {
        if (plane_ == 0) {
            FillBlue(dc, item);
            return;
        }
        // The whole plane is stretched to the item, so its proportions follow the item and not the
        // image.
        DM_StretchDibBlt(dc, item.left, item.top, width, height, plane_, 0, 0,
                         int32_t(MM_GetWidth(image_)), int32_t(MM_GetHeight(image_)), SRCCOPY);
        return;
    }
    auto* block = thumb_ ? static_cast<const std::uint8_t*>(GlobalLock(thumb_)) : nullptr;
    // Covers both a missing block and a failed lock.
    if (block == nullptr) {
        FillBlue(dc, item);
        return;
    }
    StretchDIBits(dc, item.left, item.top, width, height, 0, 0, kThumbSide, kThumbSide,
                  block + PixelOffset(colour_), reinterpret_cast<const BITMAPINFO*>(block),
                  DIB_RGB_COLORS, SRCCOPY);
    GlobalUnlock(thumb_);
}

void ReviewIconDialog::Step(int delta) {
    // Signed 64-bit arithmetic makes a step back from plane 0 give -1 instead of wrapping round.
    // With 10 planes, a step from 9 gives 10 and is refused as well.
    const std::int64_t next = std::int64_t(position_.Position[2]) + delta;
    if (next < 0 || next >= std::int64_t(MM_GetSize(image_, 2)))
        return;
    position_.Position[2] = uint32_t(next);
    // The returned handle takes the old one's place in plane_, which is what the destructor frees.
    plane_ = DM_UpdateCurrentDIB(image_, position_, plane_);
    planeItem_->update();
}

void ReviewIconDialog::Set() {
    if (plane_ == 0 || thumb_ == 0)
        return;
    std::vector<std::uint8_t> sampled;
    std::array<RGBQUAD, 256> colours{};
    // Pixels and palette are copied out, so the plane can be unlocked before the thumbnail block
    // is touched.
    if (const auto* dib = static_cast<const std::uint8_t*>(GlobalLock(plane_))) {
        sampled = SampleThumbnail(dib, GlobalSize(plane_));
        const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
        // The palette starts right after the header, whose length is biSize; only an 8-bit plane
        // supplies one here.
        if (!colour_ && header->biBitCount == 8)
            std::memcpy(colours.data(), dib + header->biSize, sizeof colours);
        GlobalUnlock(plane_);
    }
    // The sampled bitmap must be of the thumbnail's kind (8-bit levels or
    // colour pixels), so the store reads as many bytes as there are.
    if (sampled.size() != (colour_ ? kColourThumbBytes : kGreyThumbBytes))
        return;
    auto* block = static_cast<std::uint8_t*>(GlobalLock(thumb_));
    if (block == nullptr)
        return;
    // The new levels index the plane's palette, so it has to replace the old one in the block.
    if (!colour_)
        std::memcpy(block + 40, colours.data(), sizeof colours);
    std::memcpy(block + PixelOffset(colour_), sampled.data(), sampled.size());
    // The store gets the pixels alone, without header or palette.
    MM_WriteThumbNail(image_, block + PixelOffset(colour_));
    GlobalUnlock(thumb_);
    thumbItem_->update();
}

LRESULT ReviewIconDialog::WindowMessage(UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_COMMAND || image_ == 0)
        return 0;
    switch (LOWORD(wParam)) {
    case 101:
        Step(-1);
        return 1;
    case 102:
        Step(1);
        return 1;
    case 103:
        Set();
        return 1;
    case 1:
        done(1);
        return 1;
    case 2:
        done(0);
        return 1;
    default:
        return 0;
    }
}

} // namespace imagelists
