/*
 * Shows one plane of an image, with an optional turned overlay on top, by converting planes to
 * DIBs, copying those to off-screen surfaces and blitting the surfaces together. SetMMImage has to
 * come first, since it creates WinStruct and the surfaces that the other methods test for.
 * ZQDDraw_Redraw builds the picture in the primary surface, and paintEvent just copies that to the
 * widget. SourceRect is in image pixels and DestRect in control pixels; changes to zoom, scroll or
 * size recompute them before the redraw.
 */
#include "plotpane/ZQRTImageView.h"

#include <QPainter>

#include <cmath>

#include "frame_dib.h"
#include "palettes.h"
#include "pixel/plane_view.h"
#include "platform/gdi.h"
#include "positions.h"
#include "rotation.h"
#include "row_split.h"
#include "view_geometry.h"

namespace {

// The three channels are equal, so the value is the same grey in RGB and in BGR order.
constexpr std::uint32_t kClearColour = 0xC0C0C0;

// Bundles the angle with its stored cosine and sine, so that converting, pasting and mapping
// points all use the same turn.
plotpane::Turn TurnOf(const TZQRTImageView& v) {
    return plotpane::Turn{std::int32_t(v.Rotation()), v.RotationCos, v.RotationSin};
}

// The leaf of the image at the position, locked for reading; null when
// there is none.
std::unique_ptr<pixel::LockedPlane>
LockLeaf(long image, const MM_VECTOR& at,
         pixel::PlaneAccess access = pixel::PlaneAccess::ReadOnly) {
    // A PlaneError becomes null, which callers treat as an ordinary failure; other exceptions pass
    // through. The lock lasts as long as the returned object, so bytes() may be used only while
    // that is held.
    try {
        return std::make_unique<pixel::LockedPlane>(MM_IMAGE_HANDLE(image), at, access);
    } catch (const pixel::PlaneError&) {
        return nullptr;
    }
}

} // namespace

TZQRTImageView::ZQDDraw_WinStruct::ZQDDraw_WinStruct() = default;
TZQRTImageView::ZQDDraw_WinStruct::~ZQDDraw_WinStruct() = default;

// No surfaces are made here; they wait for the first SetMMImage, when the control's size is used.
TZQRTImageView::TZQRTImageView(QWidget* owner) : QWidget(owner) {
    DegToRad = float(3.14159265358979323846 / 180.0);
    ViewPalette = new RGBQUAD[256];
    plotpane::FillPalette(0, ViewPalette);
}

// The two DIBs are plain global handles with no owner object, so they are freed by hand, and zero
// means there is none. The palette came from new[] and needs delete[].
TZQRTImageView::~TZQRTImageView() {
    freeZQWinStruct(WinStruct.get());
    delete[] ViewPalette;
    if (ViewDib != 0)
        GlobalFree(ViewDib);
    if (OverlayDib != 0)
        GlobalFree(OverlayDib);
}

// Returns 0 on success and 1 on failure. A failure drops WinStruct again, so a null WinStruct is
// what tells the other methods that there is nothing to draw on.
int TZQRTImageView::initDirectDraw() {
    WinStruct = std::make_unique<ZQDDraw_WinStruct>();
    WinStruct->DDrawObject = platform::DirectDraw::Create();
    // The comma makes the result 1; initFail's own 0 is discarded.
    if (!WinStruct->DDrawObject)
        return initFail(WinStruct.get()), 1;
    // A control that has no size yet still gets a surface of at least 1 by 1.
    WinStruct->PrimarySurface =
        WinStruct->DDrawObject->CreateSurface(std::max(width(), 1), std::max(height(), 1));
    if (!WinStruct->PrimarySurface)
        return initFail(WinStruct.get()), 1;
    WinStruct->Clipper = true;
    return 0;
}

// Releases the record only if it is the one this view owns; null or a foreign record is ignored.
// The caller's pointer is dangling afterwards.
void TZQRTImageView::freeZQWinStruct(ZQDDraw_WinStruct* record) {
    if (record && record == WinStruct.get())
        WinStruct.reset();
}

int TZQRTImageView::initFail(ZQDDraw_WinStruct* record) {
    freeZQWinStruct(record);
    return 0;
}

// Lets the overlay follow the view's plane only when the length worked out from its ten sizes is
// above 1. Otherwise the zero position is used, whichever plane the view is on.
MM_VECTOR TZQRTImageView::OverlayPosition() const {
    MM_VECTOR sizes{};
    for (int d = 0; d < 10; ++d)
        sizes.Position[d] = MM_GetSize(MM_IMAGE_HANDLE(overlayImage_), d);
    return MM_CalculateVectorLength(sizes) > 1 ? ViewPosition : MM_VECTOR{};
}

// Locks the overlay's plane, turns it and keeps the result in OverlayDib; the lock is held until
// the conversion is done. RotatedWidth and RotatedHeight change with it, so a caller that shows
// the result under a new angle recomputes the overlay rectangles afterwards. If the plane can't be
// locked, OverlayDib is left alone.
bool TZQRTImageView::ConvertOverlayPlane() {
    const auto leaf = LockLeaf(overlayImage_, OverlayPosition());
    if (!leaf)
        return false;
    OverlayDib = UpdateRotatedDIBBits(overlayImage_, leaf->bytes(), OverlayDib);
    return OverlayDib != 0;
}

// Sends the zoom with the scroll ranges and positions, since a zoom can change all of them at
// once.
void TZQRTImageView::FireZoom() {
    if (OnZoom)
        OnZoom(this, zoom_, scrollRangeX_, scrollRangeY_, scrollPosX_, scrollPosY_);
}

// Loads a new image at its zero position: old surfaces and DIB go, the plane is converted, and
// four surfaces of the image's size are made and filled. Returns 1 on success and 0 on failure.
// Zero as the image blanks the view and also counts as success.
int TZQRTImageView::SetMMImage(long image) {
    // The flag is set even if the setup fails, so it is tried once and later calls stop at the
    // WinStruct test.
    if (!DDrawReady) {
        initDirectDraw();
        DDrawReady = true;
    }
    if (!WinStruct)
        return 0;
    ZQDDraw_WinStruct& w = *WinStruct;
    image_ = image;
    ViewPosition = MM_VECTOR{};
    if (image == 0) {
        // The surfaces and the last image size are kept; the picture is just filled with black.
        InitialiseOverlay(w.ImageSurface.get(), int(imageWidth_), int(imageHeight_));
        CalculateDrawRegion();
        ZQDDraw_Redraw();
        return 1;
    }
    // The surfaces have the old image's size, so they can't be reused. Should a later step fail,
    // they stay null, which ZQDDraw_Redraw and BitmapToSurface accept.
    w.ImageSurface.reset();
    w.OverlayImageSurface.reset();
    w.OverlaySurface.reset();
    w.ComposeSurface.reset();
    if (ViewDib != 0)
        GlobalFree(ViewDib);
    // Cleared at once, because the early returns below would otherwise leave a freed handle for
    // the destructor to free again.
    ViewDib = 0;
    {
        const auto leaf = LockLeaf(image, ViewPosition);
        if (!leaf)
            return 0;
        ViewDib = UpdateCurrentDIBBits(image, leaf->bytes(), 0);
    }
    if (ViewDib == 0)
        return 0;
    {
        // The size is read from the DIB header, so the surfaces match the converted frame. The
        // guard asks for at least a whole header.
        const platform::GlobalLockGuard block(ViewDib, sizeof(BITMAPINFOHEADER));
        if (!block) {
            GlobalFree(ViewDib);
            ViewDib = 0;
            return 0;
        }
        imageWidth_ = w.ImageWidth = block.as<const BITMAPINFOHEADER>()->biWidth;
        // A top-down DIB has a negative height: -480 here still means 480 rows.
        imageHeight_ = w.ImageHeight = std::abs(block.as<const BITMAPINFOHEADER>()->biHeight);
    }
    for (auto* s :
         {&w.ImageSurface, &w.OverlayImageSurface, &w.OverlaySurface, &w.ComposeSurface}) {
        *s = w.DDrawObject->CreateSurface(int(imageWidth_), int(imageHeight_));
        if (!*s)
            return 0;
    }
    BitmapToSurface(w.ImageSurface.get(), ViewDib);
    InitialiseOverlay(w.OverlayImageSurface.get(), int(imageWidth_), int(imageHeight_));
    // The overlay surface is filled before the callback inside InitialiseOverlay draws on it, so
    // the regions end up on an empty layer.
    InitialiseOverlay(w.OverlaySurface.get(), int(imageWidth_), int(imageHeight_));
    CalculateDrawRegion();
    // Listeners run once the surfaces and rectangles are valid but before the redraw, so what they
    // change is included in it.
    if (OnNewImage)
        OnNewImage(this);
    FireZoom();
    ZQDDraw_Redraw();
    return 1;
}

// Shows another plane of the same image. The existing DIB is passed in for the conversion and the
// surfaces are kept, unlike in SetMMImage. The overlay is converted again too, because its plane
// may follow the position.
int TZQRTImageView::SetMMVector(MM_VECTOR position) {
    if (!WinStruct)
        return 0;
    ViewPosition = position;
    {
        const auto leaf = LockLeaf(image_, ViewPosition);
        if (!leaf)
            return 0;
        ViewDib = UpdateCurrentDIBBits(image_, leaf->bytes(), ViewDib);
    }
    BitmapToSurface(WinStruct->ImageSurface.get(), ViewDib);
    if (overlayImage_ != 0) {
        if (!ConvertOverlayPlane())
            return 0;
        BitmapToSurface(WinStruct->OverlayImageSurface.get(), OverlayDib);
    }
    if (OnVectorChange)
        OnVectorChange(this);
    ZQDDraw_Redraw();
    return 1;
}

int TZQRTImageView::GetMMVector(MM_VECTOR* out) {
    if (out)
        *out = ViewPosition;
    return 1;
}

// Sets or removes the overlay image. Zero removes it and blanks its surface, which stays allocated
// for the next overlay.
void TZQRTImageView::SetMMOverlayImage(long image) {
    if (!WinStruct)
        return;
    if (OverlayDib != 0)
        GlobalFree(OverlayDib);
    // Zero makes the conversion start without an old block and keeps the freed handle from being
    // used again.
    OverlayDib = 0;
    overlayImage_ = image;
    if (image != 0) {
        if (!ConvertOverlayPlane())
            return;
        DDSetColorKey(WinStruct->OverlayImageSurface.get(), 0);
        BitmapToSurface(WinStruct->OverlayImageSurface.get(), OverlayDib);
        // Needed after the conversion, as the rectangles depend on the new RotatedWidth.
        CalculateOverlayDrawRegion();
    } else {
        InitialiseOverlay(WinStruct->OverlayImageSurface.get(), int(imageWidth_),
                          int(imageHeight_));
    }
    ZQDDraw_Redraw();
}

// Positions have ten dimensions, 0 to 9, and only 2 to 9 can be stepped through. Other values are
// ignored and the previous choice stays.
void TZQRTImageView::SetCurrentDimension(long d) {
    if (d >= 2 && d <= 9)
        currentDimension_ = d;
}

// The Move methods differ only in the step. Each goes through SetMMVector, so the plane is loaded
// and drawn again even if the position stays the same.
void TZQRTImageView::MoveToStart() {
    SetMMVector(plotpane::SteppedPosition(ViewPosition, MM_IMAGE_HANDLE(image_), currentDimension_,
                                          plotpane::Step::Start));
}

void TZQRTImageView::MoveToPrevious() {
    SetMMVector(plotpane::SteppedPosition(ViewPosition, MM_IMAGE_HANDLE(image_), currentDimension_,
                                          plotpane::Step::Previous));
}

// Next and End stop at the last plane of the dimension.
void TZQRTImageView::MoveToNext() {
    SetMMVector(plotpane::SteppedPosition(ViewPosition, MM_IMAGE_HANDLE(image_), currentDimension_,
                                          plotpane::Step::Next));
}

void TZQRTImageView::MoveToEnd() {
    SetMMVector(plotpane::SteppedPosition(ViewPosition, MM_IMAGE_HANDLE(image_), currentDimension_,
                                          plotpane::Step::End));
}

// Turns the overlay only; the image keeps its orientation. The angle kept and returned is the one
// TurnFor gives back, which need not be the one passed in. Without an overlay the turn is just
// stored and applies to the next conversion.
long TZQRTImageView::SetRotation(long degrees) {
    const plotpane::Turn turn = plotpane::TurnFor(degrees);
    rotation_ = turn.degrees;
    RotationCos = turn.cos;
    RotationSin = turn.sin;
    if (!WinStruct || overlayImage_ == 0 || !ConvertOverlayPlane())
        return rotation_;
    BitmapToSurface(WinStruct->OverlayImageSurface.get(), OverlayDib);
    CalculateOverlayDrawRegion();
    ZQDDraw_Redraw();
    return rotation_;
}

// The result is ApplyTranslation's 1 or 0, not the new offset.
long TZQRTImageView::SetTranslationX(long x) {
    translationX_ = x;
    return ApplyTranslation();
}

long TZQRTImageView::SetTranslationY(long y) {
    translationY_ = y;
    return ApplyTranslation();
}

// Moving the overlay changes its rectangles, which CalculateOverlayDrawRegion derives from the
// offsets. Without an overlay the view is still redrawn and the result is 1.
long TZQRTImageView::ApplyTranslation() {
    if (!WinStruct || (overlayImage_ != 0 && !ConvertOverlayPlane()))
        return 0;
    BitmapToSurface(WinStruct->ImageSurface.get(), ViewDib);
    CalculateOverlayDrawRegion();
    ZQDDraw_Redraw();
    return 1;
}

// Works out which part of the image goes where for the current size, zoom and scroll position.
// Returns 1 if there are no surfaces, else 0. The scroll positions are taken back from the result,
// so they fit the new ranges.
int TZQRTImageView::CalculateDrawRegion() {
    if (!WinStruct)
        return 1;
    const plotpane::DrawRegion d = plotpane::PowerDrawRegion(
        width(), height(), imageWidth_, imageHeight_, zoom_, scrollPosX_, scrollPosY_);
    // At a small zoom the image may not cover the control, and the old picture would stay visible
    // around it.
    ClearControl(WinStruct->PrimarySurface.get(), width(), height());
    SourceRect = d.source;
    DestRect = d.dest;
    OverlayDestRect = RECT{0, 0, width(), height()};
    scrollRangeX_ = d.rangeX;
    scrollRangeY_ = d.rangeY;
    scrollPosX_ = d.posX;
    scrollPosY_ = d.posY;
    return 0;
}

// Reads SourceRect, so after a zoom or a resize it has to run after CalculateDrawRegion.
int TZQRTImageView::CalculateOverlayDrawRegion() {
    plotpane::OverlayRegion(SourceRect, RotatedWidth, translationX_, translationY_,
                            &OverlayDestRect, &OverlaySourceRect);
    return 0;
}

// The zoom is a power of two: 2 shows an image pixel as 4 by 4 control pixels, -1 halves the
// image. The listener is called last and so sees the new scroll ranges.
void TZQRTImageView::SetImageZoomFactor(long z) {
    zoom_ = plotpane::ClampPowerZoom(z);
    CalculateDrawRegion();
    CalculateOverlayDrawRegion();
    ZQDDraw_Redraw();
    FireZoom();
}

// Scrolling only shifts SourceRect; the size and place on the control stay, so nothing needs
// clearing. Returns the position after clamping, which callers should use instead of their own.
long TZQRTImageView::SetImageScrollPosX(long x) {
    x = plotpane::ClampScroll(x, scrollRangeX_);
    scrollPosX_ = x;
    plotpane::ScrollSource(SourceRect, x, true);
    ZQDDraw_Redraw();
    FireZoom();
    return x;
}

long TZQRTImageView::SetImageScrollPosY(long y) {
    y = plotpane::ClampScroll(y, scrollRangeY_);
    scrollPosY_ = y;
    plotpane::ScrollSource(SourceRect, y, false);
    ZQDDraw_Redraw();
    FireZoom();
    return y;
}

// The handle returned replaces the one passed in, so callers must store it over the old one.
HGLOBAL TZQRTImageView::UpdateCurrentDIBBits(unsigned long image, void* bits, HGLOBAL dib) {
    return plotpane::ConvertFrame(MM_IMAGE_HANDLE(image), bits, dib, plotpane::ColourRule::Copied);
}

// The turned frame is square, so one side length gives both RotatedWidth and RotatedHeight. As
// with the plain conversion, the returned handle replaces dib.
HGLOBAL TZQRTImageView::UpdateRotatedDIBBits(unsigned long image, void* bits, HGLOBAL dib) {
    std::uint32_t side = 0;
    const HGLOBAL made =
        plotpane::ConvertTurnedFrame(MM_IMAGE_HANDLE(image), bits, dib, TurnOf(*this), &side);
    RotatedWidth = RotatedHeight = int(side);
    return made;
}

void TZQRTImageView::RotatePoints(int x, int y, int destWidth, int destHeight, int sourceWidth,
                                  int sourceHeight, int* sourceX, int* sourceY) {
    plotpane::RotatePoints(TurnOf(*this), x, y, destWidth, destHeight, sourceWidth, sourceHeight,
                           sourceX, sourceY);
}

// Shows pixels supplied by the caller in place of a locked plane. They are converted with image_'s
// handle, so they must have that image's layout.
bool TZQRTImageView::SetMMBits(void* bits) {
    ViewDib = UpdateCurrentDIBBits(image_, bits, ViewDib);
    if (ViewDib == 0 || !WinStruct)
        return false;
    BitmapToSurface(WinStruct->ImageSurface.get(), ViewDib);
    ZQDDraw_Redraw();
    return true;
}

bool TZQRTImageView::SetMMOverlayBits(void* bits) {
    OverlayDib = UpdateRotatedDIBBits(overlayImage_, bits, OverlayDib);
    if (OverlayDib == 0 || !WinStruct)
        return false;
    BitmapToSurface(WinStruct->OverlayImageSurface.get(), OverlayDib);
    ZQDDraw_Redraw();
    return true;
}

// Writes the turned overlay into the image's own plane at the current offset. The view's DIB is
// not converted again here.
void TZQRTImageView::PasteOverlayIntoImage() {
    if (overlayImage_ == 0)
        return;
    const std::uint32_t w = MM_GetWidth(MM_IMAGE_HANDLE(overlayImage_));
    const std::uint32_t h = MM_GetHeight(MM_IMAGE_HANDLE(overlayImage_));
    RotatedWidth = RotatedHeight = int(plotpane::TurnedSide(w, h));
    const auto overlay = LockLeaf(overlayImage_, OverlayPosition());
    if (!overlay)
        return;
    // The write happens when this lock ends, so switching it to ReadOnly before then is enough to
    // cancel it.
    const auto shown = LockLeaf(image_, ViewPosition, pixel::PlaneAccess::ReadWriteLater);
    if (!shown)
        return;
    // Another pixel type is refused: nothing is written back.
    if (!plotpane::PasteTurned(
            {overlay->type(), overlay->width(), overlay->height(), overlay->bytes()},
            {shown->type(), shown->width(), shown->height(), shown->bytes()}, TurnOf(*this),
            int(translationX_), int(translationY_)))
        shown->setAccess(pixel::PlaneAccess::ReadOnly);
}

// Builds the picture and asks for a paint. Image, overlay image and overlay surface are stacked in
// that order at image scale, and only the last blit stretches to the control, so the layers zoom
// together. With nothing to lay over the image, it is blitted directly.
void TZQRTImageView::ZQDDraw_Redraw() {
    if (!DDrawReady || !WinStruct)
        return;
    ZQDDraw_WinStruct& w = *WinStruct;
    platform::Surface* primary = w.PrimarySurface.get();
    if (!primary || !w.ImageSurface) {
        update();
        return;
    }
    if (overlayVisible_ && w.ComposeSurface && w.OverlayImageSurface && w.OverlaySurface &&
        (overlayImage_ != 0 || ShowOverlaySurface)) {
        w.ComposeSurface->Blit(SourceRect, *w.ImageSurface, SourceRect);
        if (overlayImage_ != 0)
            w.ComposeSurface->Blit(OverlayDestRect, *w.OverlayImageSurface, OverlaySourceRect,
                                   true);
        if (ShowOverlaySurface)
            w.ComposeSurface->Blit(SourceRect, *w.OverlaySurface, SourceRect, true);
        primary->Blit(DestRect, *w.ComposeSurface, SourceRect);
    } else {
        primary->Blit(DestRect, *w.ImageSurface, SourceRect);
    }
    update();
}

void TZQRTImageView::paintEvent(QPaintEvent*) {
    if (!WinStruct || !WinStruct->PrimarySurface)
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), WinStruct->PrimarySurface->image());
}

// The primary surface must match the control, so it is replaced first; CalculateDrawRegion then
// clears the new one and ZQDDraw_Redraw fills it. Before the first image there is nothing to
// resize.
void TZQRTImageView::resizeEvent(QResizeEvent*) {
    if (WinStruct && WinStruct->DDrawObject) {
        WinStruct->PrimarySurface =
            WinStruct->DDrawObject->CreateSurface(std::max(width(), 1), std::max(height(), 1));
        CalculateDrawRegion();
        CalculateOverlayDrawRegion();
        ZQDDraw_Redraw();
    }
}

// A null surface or a zero DIB gives false, so callers needn't test for them first.
bool TZQRTImageView::BitmapToSurface(platform::Surface* surface, HGLOBAL dib) {
    return surface && dib != 0 &&
           surface->SetDibBits(dib, plotpane::BandSplit(std::uint32_t(surface->width())));
}

// Returns 0 when the colour matches as black on an existing surface and 1 otherwise; nothing is
// stored in the surface.
long TZQRTImageView::DDSetColorKey(platform::Surface* surface, unsigned long colour) {
    return surface && DDColorMatch(surface, colour) == 0 ? 0 : 1;
}

// A COLORREF has red in its low byte, so 0x0000FF becomes 0xFF0000. The mask drops alpha, leaving
// 24 bits, and so 0xFFFFFFFF can stand for no match without clashing with a colour.
std::uint32_t TZQRTImageView::DDColorMatch(platform::Surface* surface, unsigned long colour) {
    if (!surface || colour == 0xFFFFFFFFul)
        return 0xFFFFFFFFu;
    return platform::QRgbOfColorref(COLORREF(colour)) & 0x00FFFFFFu;
}

// The surface belongs to WinStruct and SetMMImage replaces it, so fetch it for each use and don't
// keep it.
platform::Surface* TZQRTImageView::GetOverlay() {
    return WinStruct ? WinStruct->OverlaySurface.get() : nullptr;
}

void TZQRTImageView::SetPalette(int kind) {
    plotpane::FillPalette(kind, ViewPalette);
    if (image_ == 0)
        return;
    MM_SetLUT(MM_IMAGE_HANDLE(image_), ViewPalette);
    // A full reload, which also takes the view back to the zero position.
    SetMMImage(image_);
}

void TZQRTImageView::SetOverlayVisible(bool visible) {
    overlayVisible_ = visible;
    ZQDDraw_Redraw();
    repaint();
}

// Fills the layer with zero and then lets the owner draw on it; the other order would wipe the
// drawing. The callback runs even without a surface, so it must cope with that, and it must not
// come back here, or the two would call each other without end.
bool TZQRTImageView::InitialiseOverlay(platform::Surface* surface, int width, int height) {
    if (surface)
        surface->ColourFill(RECT{0, 0, width, height}, 0);
    if (OnUpdateOverlay)
        OnUpdateOverlay(this);
    return true;
}

bool TZQRTImageView::ClearControl(platform::Surface* surface, int width, int height) {
    if (surface)
        surface->ColourFill(RECT{0, 0, width, height}, kClearColour);
    if (OnUpdateOverlay)
        OnUpdateOverlay(this);
    return true;
}
