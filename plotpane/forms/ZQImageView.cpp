/*
 * Shows one plane of an image in a Qt widget, with an overlay image, drawn objects and a border
 * over it. The display object makes a DIB for ViewPosition, BitmapToSurface copies it to the image
 * surface, and Render builds the layers in the back surface that paintEvent draws. The surfaces
 * and the display object hang on WinStruct, which CreateWnd makes, so an image can be set only
 * after that. Image and position changes, from callers or messages, meet in the two
 * FromInternalCall methods. Live frames instead pass through LiveFrames and queue their repaint to
 * the widget's thread.
 */
#include "plotpane/ZQImageView.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame_dib.h"
#include "live_frames.h"
#include "palettes.h"
#include "platform/gdi.h"
#include "platform/window_handles.h"
#include "positions.h"
#include "row_split.h"
#include "screenout/screenout.h"
#include "tonescale/tonescale.h"
#include "view_geometry.h"

namespace {

constexpr COLORREF kBrushColour = 0x800000;
constexpr COLORREF kBorderColour = 0x634F01;

// Right and bottom are exclusive, so no 1 is added: left 10 and right 110 give 100.
long Width(const RECT& r) {
    return r.right - r.left;
}
long Height(const RECT& r) {
    return r.bottom - r.top;
}

// The display object's channel callback: the user data is the view's
// window handle.
int32_t DmmCallbackThunk(int32_t view, int32_t reason, int32_t channel) {
    // The handle is looked up at each call, and one that leads to no view answers 1 instead of
    // reaching an object.
    auto* v = qobject_cast<TZQImageView*>(platform::ObjectOf(HWND(view)));
    if (!v)
        return 1;
    return v->DmmCallback(reason, channel);
}

} // namespace

// Defined here, where live_frames.h is included, because destroying the record's LiveFrames
// pointer needs the complete type.
ZQDDraw_WinStruct::ZQDDraw_WinStruct() = default;
ZQDDraw_WinStruct::~ZQDDraw_WinStruct() = default;

TZQImageView::TZQImageView(QWidget* owner) : QWidget(owner) {
    // Qt then does not clear the widget before a paint, so paintEvent has to fill the area itself,
    // even without a record.
    setAttribute(Qt::WA_OpaquePaintEvent);
    ViewPalette = new RGBQUAD[256];
    plotpane::FillPalette(0, ViewPalette);
}

// The record goes first: its LiveFrames hook and the display callback lead back into this view, so
// they must end while its members still exist.
TZQImageView::~TZQImageView() {
    freeZQWinStruct(WinStruct.get());
    delete[] ViewPalette;
    if (OverlayDib != 0)
        GlobalFree(OverlayDib);
}

long TZQImageView::MMImage() const {
    return image_;
}
long TZQImageView::MMOverlayImage() const {
    return overlayImage_;
}
long TZQImageView::CurrentDimension() const {
    return currentDimension_;
}
bool TZQImageView::OverlayVisible() const {
    return overlayVisible_;
}
long TZQImageView::ImageScrollPosX() const {
    return scrollPosX_;
}
long TZQImageView::ImageScrollPosY() const {
    return scrollPosY_;
}
long TZQImageView::ImageScrollRangeX() const {
    return scrollRangeX_;
}
long TZQImageView::ImageScrollRangeY() const {
    return scrollRangeY_;
}
long TZQImageView::ImageZoomFactor() const {
    return zoomFactor_;
}
long TZQImageView::ImageWidth() const {
    return imageWidth_;
}
long TZQImageView::ImageHeight() const {
    return imageHeight_;
}

// ---- window and surfaces ----

void TZQImageView::CreateWnd() {
    // The handle is registered once and kept when the window is made again, so whoever holds it
    // can go on sending messages to it.
    if (handle_ == 0)
        handle_ = platform::RegisterWindow(
            this, [this](UINT m, WPARAM w, LPARAM l) { return MessageHandler(m, w, l); });
    // A window made again starts from a new record; the old one goes.
    if (WinStruct)
        freeZQWinStruct(WinStruct.get());
    // initDirectDraw returns at once while this flag is set, so it is cleared to get a new record.
    DDrawReady = false;
    if (initDirectDraw() == 0)
        DDrawReady = true;
}

// Returns 0 for success and 1 for failure, the reverse of a bool.
int TZQImageView::initDirectDraw() {
    if (DDrawReady)
        return 0;
    WinStruct = std::make_unique<ZQDDraw_WinStruct>();
    WinStruct->ShowOverlayImage = 1;
    WinStruct->ZoomExponent = 0.0;
    WinStruct->DDrawObject = platform::DirectDraw::Create();
    // The comma runs initFail for its clean-up, drops its 0 and returns 1.
    if (!WinStruct->DDrawObject)
        return initFail(WinStruct.get()), 1;
    // Render only tests that this surface exists; the picture is built in BackSurface.
    WinStruct->PrimarySurface = WinStruct->DDrawObject->CreateSurface(1, 1);
    if (!WinStruct->PrimarySurface)
        return initFail(WinStruct.get()), 1;
    WinStruct->Clipper = true;
    WinStruct->Dmm = DMM_New();
    // Comes after DMM_New because the margins that size the back surface are read from the display
    // object.
    RecreateWindowSurface();
    if (WinStruct->Dmm != 0) {
        // The window handle travels as user data, and DmmCallbackThunk turns it back into the
        // view.
        DMM_SetCallback(WinStruct->Dmm, DmmCallbackThunk, int32_t(handle_));
        DMM_SetParentWnd(WinStruct->Dmm, handle_);
        DMM_ShowDialog(WinStruct->Dmm, 1);
        WinStruct->DialogWnd = DMM_GetDialogHwnd(WinStruct->Dmm);
    }
    WinStruct->PixelFormat = DDPIXELFORMAT{};
    SetBorderColour(int(kBorderColour));
    // LiveFrames gets three hooks: is the image valid, convert a frame to a DIB, and put that DIB
    // on the image surface. The last one captures this view, so LiveFrames must not outlive it.
    WinStruct->ViewMutex = std::make_unique<plotpane::LiveFrames>(plotpane::LiveFrames::Hooks{
        [](MM_IMAGE_HANDLE image) { return MM_IsValidImageHandle(image) != 0; },
        [](MM_IMAGE_HANDLE image, const void* bits, HGLOBAL dib) {
            return plotpane::ConvertFrame(image, bits, dib, plotpane::ColourRule::Mapped);
        },
        [this](HGLOBAL dib) { Present(dib); }});
    WinStruct->CenterView = true;
    WinStruct->NotifyThreadId = 0;
    WinStruct->NotifyMessage = 0;
    return 0;
}

// The order matters: LiveFrames ends before the surfaces its hook fills, and the callback is taken
// off before the display object is deleted, so deletion cannot call into the view. A null record
// only clears the ready flag.
void TZQImageView::freeZQWinStruct(ZQDDraw_WinStruct* record) {
    DDrawReady = false;
    if (!record)
        return;
    record->ViewMutex.reset();
    if (record->Dmm != 0) {
        DMM_SetCallback(record->Dmm, nullptr, 0);
        DMM_Delete(record->Dmm);
    }
    if (record == WinStruct.get())
        WinStruct.reset();
}

int TZQImageView::initFail(ZQDDraw_WinStruct* record) {
    // Without a display driver the view keeps no record: every operation
    // then answers its failure value and the view paints its background.
    freeZQWinStruct(record);
    return 0;
}

// Sizes the back surface to the widget less its margins: a width of 800 with a right margin of 20
// gives 780. Returns 0 on success. SourceRect and DestRect are left alone.
int TZQImageView::RecreateWindowSurface() {
    if (!WinStruct)
        return 1;
    ZQDDraw_WinStruct& w = *WinStruct;
    w.Margin = RECT{};
    if (w.Dmm != 0)
        DMM_GetMargin(w.Dmm, &w.Margin);
    w.ViewRect = RECT{0, 0, LONG(width() - (w.Margin.left + w.Margin.right)),
                      LONG(height() - (w.Margin.top + w.Margin.bottom))};
    w.BackSurface.reset();
    // A widget smaller than its margins gives a size of 0 or less, so each side is raised to at
    // least 1.
    if (w.DDrawObject)
        w.BackSurface = w.DDrawObject->CreateSurface(std::max<int>(w.ViewRect.right, 1),
                                                     std::max<int>(w.ViewRect.bottom, 1));
    return w.BackSurface ? 0 : 1;
}

void TZQImageView::resizeEvent(QResizeEvent*) {
    RecreateWindowSurface();
    if (WinStruct && WinStruct->DialogWnd != 0) {
        // The display object's form sits along the bottom edge at its own height: in a view 600
        // high, a form of 40 starts at y 560.
        if (auto* form = qobject_cast<QWidget*>(platform::ObjectOf(WinStruct->DialogWnd)))
            form->setGeometry(0, height() - form->height(), width(), form->height());
    }
}

// The record is made at the first show, not in the constructor. Until then SetMMImage returns
// without storing its image.
void TZQImageView::showEvent(QShowEvent*) {
    if (handle_ == 0)
        CreateWnd();
}

void TZQImageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!WinStruct || !WinStruct->BackSurface) {
        painter.fillRect(rect(), QColor(platform::QRgbOfColorref(kBrushColour)));
        return;
    }
    Render();
    // The back surface has its origin inside the margins, so it is drawn offset by the left and
    // top margin.
    painter.drawImage(QPoint(WinStruct->Margin.left, WinStruct->Margin.top),
                      WinStruct->BackSurface->image());
}

// Layers go from back to front: plane, overlay image, drawn objects, border. The border comes last
// so that it covers whatever the objects drew outside DestRect.
int TZQImageView::Render() {
    if (!WinStruct || !WinStruct->PrimarySurface || !WinStruct->BackSurface)
        return 1;
    ZQDDraw_WinStruct& w = *WinStruct;
    // The DIB is not used here. The blit goes through WithDib because the code that replaces or
    // refills the image surface does so too.
    w.ViewMutex->WithDib([&](HGLOBAL&) {
        if (w.ImageSurface)
            w.BackSurface->Blit(DestRect, *w.ImageSurface, SourceRect);
        return 0;
    });
    // The last argument keys on black, so black overlay pixels let the plane show through.
    // ShowOverlayImage governs this image, overlayVisible_ the drawn objects below.
    if (w.ShowOverlayImage != 0 && overlayImage_ != 0 && w.OverlayImageSurface)
        w.BackSurface->Blit(DestRect, *w.OverlayImageSurface, SourceRect, true);
    if (overlayVisible_) {
        if (const HDC dc = w.BackSurface->GetDC()) {
            RenderOverlay(dc);
            RenderCreate(dc);
            w.BackSurface->ReleaseDC(dc);
        }
    }
    RenderBorders();
    return 0;
}

// Fills the view around DestRect with four strips. In a view of 800 by 600 with DestRect from
// 100,50 to 700,550, the top covers y 0 to 50, the bottom 550 to 600, and the sides x 0 to 100 and
// 700 to 800 between them.
int TZQImageView::RenderBorders() {
    if (!WinStruct || !WinStruct->BackSurface)
        return 1;
    ZQDDraw_WinStruct& w = *WinStruct;
    const std::uint32_t colour = platform::QRgbOfColorref(w.BorderColour) & 0x00FFFFFFu;
    const RECT& v = w.ViewRect;
    const RECT& d = DestRect;
    w.BackSurface->ColourFill(RECT{v.left, v.top, v.right, d.top}, colour);
    w.BackSurface->ColourFill(RECT{v.left, d.bottom, v.right, v.bottom}, colour);
    w.BackSurface->ColourFill(RECT{v.left, d.top, d.left, d.bottom}, colour);
    w.BackSurface->ColourFill(RECT{d.right, d.top, v.right, d.bottom}, colour);
    return 0;
}

// Qt merges several update calls into one later paintEvent, so calling this after each small
// change is cheap.
void TZQImageView::NeedFullPaint() {
    update();
}

// The same as a full paint, since each paintEvent composes the whole view again.
void TZQImageView::NeedPartialPaint() {
    update();
}

// Composes the back surface at once but asks for no paint, so the screen changes only with the
// next paintEvent.
void TZQImageView::DoPartialPaint() {
    Render();
}

void TZQImageView::ZQDDraw_Redraw(bool) {}

bool TZQImageView::ClearControl(platform::Surface*, int, int) {
    return true;
}

void TZQImageView::FormKeyDown(int) {}

// ---- image and position ----

void TZQImageView::SetMMImage(long image) {
    if (!WinStruct)
        return;
    // Clearing an empty view does nothing. Setting the image already shown does load it again, but
    // newImage is then false and OnNewImage stays quiet.
    if (image == 0 && image_ == 0)
        return;
    const bool newImage = image != image_;
    image_ = image;
    SetMMImageFromInternalCall(newImage);
}

int TZQImageView::SetMMImageFromInternalCall(bool newImage) {
    if (!WinStruct)
        return 1;
    ZQDDraw_WinStruct& w = *WinStruct;
    const long image = image_;
    DMM_SetImage(w.Dmm, MM_IMAGE_HANDLE(image));
    RecreateWindowSurface();
    // A load starts at position zero, and the view, LiveFrames and the display object each keep a
    // copy that has to agree.
    MM_InitVector(&ViewPosition, 0);
    w.ViewMutex->SetPosition(ViewPosition);
    DMM_SetVector(w.Dmm, &ViewPosition);
    // With no image the old surface is kept and filled with black, and the last image size still
    // serves for the draw region.
    if (image == 0) {
        InitialiseOverlay(w.ImageSurface.get(), int(imageWidth_), int(imageHeight_));
        CalculateDrawRegion();
        TONESCALE_ImageUpdate(0, &ViewPosition);
        NeedFullPaint();
        return 1;
    }
    // Surface and DIB are dropped together. The handle is a reference to the stored one, so it is
    // set to 0 after the free to keep a freed handle from being used again.
    w.ViewMutex->WithDib([&](HGLOBAL& dib) {
        w.ImageSurface.reset();
        if (dib != 0)
            GlobalFree(dib);
        dib = 0;
        return 0;
    });
    w.OverlayImageSurface.reset();
    w.OverlaySurface.reset();
    w.ComposeSurface.reset();
    // The mapping is settled before the bitmap is made, the same order as for a change of
    // position.
    AutoMapData(image, ViewPosition, false);
    const bool made = w.ViewMutex->WithDib([&](HGLOBAL& dib) {
        dib = DMM_UpdateBitmap(w.Dmm, 0);
        if (dib == 0)
            return false;
        const platform::GlobalLockGuard block(dib, sizeof(BITMAPINFOHEADER));
        if (!block) {
            GlobalFree(dib);
            dib = 0;
            return false;
        }
        const auto* header = block.as<const BITMAPINFOHEADER>();
        imageWidth_ = header->biWidth;
        // A DIB stored top row first has a negative height, so -512 stands for 512 rows.
        imageHeight_ = std::abs(header->biHeight);
        w.ImageSurface = w.DDrawObject->CreateSurface(int(imageWidth_), int(imageHeight_));
        if (w.ImageSurface)
            BitmapToSurface(w.ImageSurface.get(), dib);
        return bool(w.ImageSurface);
    });
    if (!made)
        return 1;
    // The overlay surfaces take the size just read from the bitmap, so they can be made only now.
    // A failure here returns before the draw region and the events.
    w.OverlayImageSurface = w.DDrawObject->CreateSurface(int(imageWidth_), int(imageHeight_));
    if (!w.OverlayImageSurface)
        return 1;
    w.OverlaySurface = w.DDrawObject->CreateSurface(int(imageWidth_), int(imageHeight_));
    if (!w.OverlaySurface)
        return 1;
    w.ComposeSurface = w.DDrawObject->CreateSurface(int(imageWidth_), int(imageHeight_));
    if (!w.ComposeSurface)
        return 1;
    DDSetColorKey(w.ComposeSurface.get(), 0);
    DDSetColorKey(w.OverlayImageSurface.get(), 0);
    DDSetColorKey(w.OverlaySurface.get(), 0);
    // Black is the colour the keyed blits leave out, so a new image starts with nothing over it.
    // Each call also raises OnUpdateOverlay, so one load raises it twice.
    InitialiseOverlay(w.OverlayImageSurface.get(), int(imageWidth_), int(imageHeight_));
    InitialiseOverlay(w.OverlaySurface.get(), int(imageWidth_), int(imageHeight_));
    CalculateDrawRegion();
    // Raised after the surfaces and draw region are set, so a handler can already ask for the new
    // size, zoom and overlay surface.
    if (newImage && OnNewImage)
        OnNewImage(this);
    FireZoom();
    NeedFullPaint();
    return 1;
}

// The position is stored before the second step, which reads it from ViewPosition and not from an
// argument.
int TZQImageView::SetMMVector(MM_VECTOR position) {
    if (!WinStruct)
        return 1;
    ViewPosition = position;
    WinStruct->ViewMutex->SetPosition(position);
    SetMMVectorFromInternalCall();
    return 1;
}

int TZQImageView::GetMMVector(MM_VECTOR* out) {
    if (out)
        *out = ViewPosition;
    return 1;
}

// When the length worked out from the ten sizes is above 1, the overlay image follows the view's
// position. Otherwise it stays at position zero, so a single overlay lies over each plane the view
// steps to.
MM_VECTOR TZQImageView::OverlayPosition() const {
    MM_VECTOR sizes{};
    for (int d = 0; d < 10; ++d)
        sizes.Position[d] = MM_GetSize(MM_IMAGE_HANDLE(overlayImage_), d);
    if (MM_CalculateVectorLength(sizes) > 1)
        return ViewPosition;
    return MM_VECTOR{};
}

// Converts the plane and any overlay image for ViewPosition. Returns 0 if either gives no DIB, and
// then neither OnVectorChange nor a repaint follows.
int TZQImageView::SetMMVectorFromInternalCall() {
    if (!WinStruct)
        return 0;
    ZQDDraw_WinStruct& w = *WinStruct;
    DMM_SetVector(w.Dmm, &ViewPosition);
    AutoMapData(image_, ViewPosition, false);
    const bool shown = w.ViewMutex->WithDib([&](HGLOBAL& dib) {
        // The old DIB is handed in and the stored handle replaced by the result, so the old handle
        // must not be used after this.
        dib = DMM_UpdateBitmap(w.Dmm, dib);
        if (dib == 0)
            return false;
        BitmapToSurface(w.ImageSurface.get(), dib);
        return true;
    });
    if (!shown)
        return 0;
    if (overlayImage_ != 0) {
        OverlayDib =
            DM_UpdateCurrentDIB(MM_IMAGE_HANDLE(overlayImage_), OverlayPosition(), OverlayDib);
        if (OverlayDib == 0)
            return 0;
        BitmapToSurface(w.OverlayImageSurface.get(), OverlayDib);
    }
    if (OnVectorChange)
        OnVectorChange(this);
    NeedFullPaint();
    return 1;
}

void TZQImageView::SetCurrentDimension(long d) {
    // Dimensions 0 and 1 cannot be chosen for stepping, and 9 is the last of a position's ten
    // entries. Any other value leaves the current dimension as it was.
    if (d >= 2 && d <= 9)
        currentDimension_ = d;
}

// Each of the four moves works out a new position and hands it to SetMMVector, so the overlay
// image and OnVectorChange follow as for any position change.
void TZQImageView::MoveToStart() {
    SetMMVector(plotpane::SteppedPosition(ViewPosition, MM_IMAGE_HANDLE(image_), currentDimension_,
                                          plotpane::Step::Start));
}

void TZQImageView::MoveToPrevious() {
    SetMMVector(plotpane::SteppedPosition(ViewPosition, MM_IMAGE_HANDLE(image_), currentDimension_,
                                          plotpane::Step::Previous));
}

// Next and End stop at the last plane of the dimension.
void TZQImageView::MoveToNext() {
    SetMMVector(plotpane::SteppedPosition(ViewPosition, MM_IMAGE_HANDLE(image_), currentDimension_,
                                          plotpane::Step::Next));
}

void TZQImageView::MoveToEnd() {
    SetMMVector(plotpane::SteppedPosition(ViewPosition, MM_IMAGE_HANDLE(image_), currentDimension_,
                                          plotpane::Step::End));
}

// Returns 0 until an image is loaded, because the surface it fills is made by that load.
int TZQImageView::SetMMOverlayImage(long image) {
    if (!WinStruct || !WinStruct->OverlayImageSurface)
        return 0;
    if (OverlayDib != 0)
        GlobalFree(OverlayDib);
    OverlayDib = 0;
    // Set before the conversion below, since OverlayPosition reads this member to choose the
    // plane.
    overlayImage_ = image;
    platform::Surface* surface = WinStruct->OverlayImageSurface.get();
    if (image != 0) {
        OverlayDib = DM_UpdateCurrentDIB(MM_IMAGE_HANDLE(image), OverlayPosition(), 0);
        if (OverlayDib == 0)
            return 0;
        DDSetColorKey(surface, 0);
        BitmapToSurface(surface, OverlayDib);
    } else {
        // Filling with black makes the layer transparent, which is how image 0 removes the
        // overlay.
        InitialiseOverlay(surface, int(imageWidth_), int(imageHeight_));
    }
    NeedFullPaint();
    return 1;
}

// ---- zoom, scroll and options ----

void TZQImageView::ApplyRegion(const RECT& source, const RECT& dest, long rangeX, long rangeY,
                               long posX, long posY) {
    SourceRect = source;
    DestRect = dest;
    scrollRangeX_ = rangeX;
    scrollRangeY_ = rangeY;
    scrollPosX_ = posX;
    scrollPosY_ = posY;
    // The record keeps widths and heights worked out from the two rectangles, so they are set in
    // the same place to stay in step.
    if (WinStruct) {
        WinStruct->SourceWidth = int(Width(source));
        WinStruct->SourceHeight = int(Height(source));
        WinStruct->DestWidth = int(Width(dest));
        WinStruct->DestHeight = int(Height(dest));
    }
}

int TZQImageView::CalculateDrawRegion() {
    if (!WinStruct)
        return 1;
    ZQDDraw_WinStruct& w = *WinStruct;
    const RECT r{0, 0, LONG(width() - (w.Margin.left + w.Margin.right)),
                 LONG(height() - (w.Margin.top + w.Margin.bottom))};
    // Has to run first: auto zoom writes the ZoomExponent that the draw region is then worked out
    // from.
    if (w.AutoZoom) {
        int z = int(zoomFactor_);
        CalculateAutoZoomFactor(int(imageWidth_), int(imageHeight_), r, &z);
        zoomFactor_ = z;
    }
    // The scroll positions go in and come back in the result, so ApplyRegion stores them together
    // with the range they belong to.
    const plotpane::DrawRegion d = plotpane::ImageDrawRegion(
        r, imageWidth_, imageHeight_, w.ZoomExponent, w.CenterView, scrollPosX_, scrollPosY_);
    ClearControl(nullptr, 0, 0);
    ApplyRegion(d.source, d.dest, d.rangeX, d.rangeY, d.posX, d.posY);
    return 0;
}

bool TZQImageView::CalculateAutoZoomFactor(int width, int height, RECT area, int* zoom) {
    double e = 0;
    // If no exponent can be found for these sizes, the view's zoom and the caller's value both
    // stay as they were.
    if (plotpane::AutoZoomExponent(width, height, Width(area), Height(area), &e)) {
        SetArbitraryImageZoomFactor(e);
        *zoom = int(zoomFactor_);
    }
    return true;
}

double TZQImageView::GetArbitraryImageZoomFactor() {
    return WinStruct ? WinStruct->ZoomExponent : 0.0;
}

double TZQImageView::SetArbitraryImageZoomFactor(double e) {
    // An exponent that is no number (the percentage of a zoom entry below
    // 0, say) names no scale: the view keeps its zoom.
    if (std::isnan(e))
        return e;
    // The clamped exponent is stored and the percentage derived from it, while the caller gets
    // back the value it passed in. GetArbitraryImageZoomFactor tells what took effect.
    const double clamped = plotpane::ClampZoomExponent(e);
    if (WinStruct)
        WinStruct->ZoomExponent = clamped;
    zoomFactor_ = plotpane::ZoomPercent(clamped);
    return e;
}

// Goes to the next whole exponent: 1.4 becomes floor 1 plus 1 = 2, and 2 becomes 3, as far as the
// clamp allows.
double TZQImageView::IncrementImageZoomFactor() {
    SetArbitraryImageZoomFactor(std::floor(GetArbitraryImageZoomFactor()) + 1);
    // The percentage is already right; the call is made for its recalculation, repaint and zoom
    // event.
    SetImageZoomFactor(zoomFactor_);
    return GetArbitraryImageZoomFactor();
}

// Rounds down before subtracting: 2 becomes 1, while 1.4 becomes floor 1 less 1 = 0, as far as the
// clamp allows.
double TZQImageView::DecrementImageZoomFactor() {
    SetArbitraryImageZoomFactor(std::floor(GetArbitraryImageZoomFactor()) - 1);
    SetImageZoomFactor(zoomFactor_);
    return GetArbitraryImageZoomFactor();
}

double TZQImageView::UpdateImageZoomPercentage(int percent) {
    SetArbitraryImageZoomFactor(plotpane::ExponentOfPercent(percent));
    SetImageZoomFactor(zoomFactor_);
    return GetArbitraryImageZoomFactor();
}

// Stores only the percentage; the scale drawn comes from ZoomExponent, so the callers here set the
// exponent first. With auto zoom on, CalculateDrawRegion replaces both.
void TZQImageView::SetImageZoomFactor(long percent) {
    zoomFactor_ = percent;
    CalculateDrawRegion();
    NeedFullPaint();
    FireZoom();
}

void TZQImageView::FireZoom() {
    if (OnZoom)
        OnZoom(this, zoomFactor_, scrollRangeX_, scrollRangeY_, scrollPosX_, scrollPosY_);
}

// Returns the position after clamping, which may differ from the one asked for. Scrolling changes
// neither the size nor the range, so only SourceRect moves and the draw region is not
// recalculated.
long TZQImageView::SetImageScrollPosX(long x) {
    x = plotpane::ClampScroll(x, scrollRangeX_);
    scrollPosX_ = x;
    plotpane::ScrollSource(SourceRect, x, true);
    NeedPartialPaint();
    FireZoom();
    return x;
}

long TZQImageView::SetImageScrollPosY(long y) {
    y = plotpane::ClampScroll(y, scrollRangeY_);
    scrollPosY_ = y;
    plotpane::ScrollSource(SourceRect, y, false);
    NeedPartialPaint();
    FireZoom();
    return y;
}

// Only stores the flag; it takes effect the next time the draw region is calculated. A false
// result means either off or no record.
bool TZQImageView::SetAutoZoom(bool on) {
    if (!WinStruct)
        return false;
    WinStruct->AutoZoom = on;
    return on;
}

bool TZQImageView::GetAutoZoom() {
    return WinStruct && WinStruct->AutoZoom;
}

// Takes effect at once, unlike SetAutoZoom, and returns true for success even when centring is
// turned off.
bool TZQImageView::SetCenterView(bool on) {
    if (!WinStruct)
        return false;
    WinStruct->CenterView = on;
    CalculateDrawRegion();
    NeedFullPaint();
    return true;
}

bool TZQImageView::GetCenterView() {
    return WinStruct && WinStruct->CenterView;
}

int TZQImageView::SetBorderColour(int colour) {
    if (!WinStruct)
        return 1;
    WinStruct->BorderColour = COLORREF(colour);
    NeedFullPaint();
    return 0;
}

// The surface is borrowed. Loading an image replaces it, so the pointer must not be kept across a
// load.
platform::Surface* TZQImageView::GetOverlay() {
    return WinStruct ? WinStruct->OverlaySurface.get() : nullptr;
}

void TZQImageView::SetOverlayVisible(bool visible) {
    overlayVisible_ = visible;
    // repaint draws straight away, where update would wait for the event loop.
    repaint();
}

// ---- display object, mapping and palette ----

int TZQImageView::SetMultiChannel(int multi) {
    if (!WinStruct || WinStruct->Dmm == 0)
        return 1;
    return DMM_SetMultiChannel(WinStruct->Dmm, multi);
}

// Without a display object the answer is 0, so AutoMapDataWithRegion takes its single-channel
// path.
int TZQImageView::GetMultiChannel() {
    if (!WinStruct || WinStruct->Dmm == 0)
        return 0;
    return DMM_GetMultiChannel(WinStruct->Dmm);
}

int TZQImageView::IsChannelSelected(int channel) {
    if (!WinStruct || WinStruct->Dmm == 0)
        return 0;
    return DMM_IsChannelSelected(WinStruct->Dmm, channel);
}

bool TZQImageView::SetAutoMapMode(bool on) {
    if (!WinStruct)
        return false;
    WinStruct->AutoMap = on;
    TONESCALE_SetAutoMapState(on ? 1 : 0);
    return true;
}

bool TZQImageView::GetAutoMapMode() {
    return WinStruct && WinStruct->AutoMap;
}

bool TZQImageView::AutoMapData(unsigned long image, MM_VECTOR position, bool force) {
    return AutoMapDataWithRegion(image, position, nullptr, force);
}

// With force set the data is mapped even when auto mapping is off, but a record is still needed.
// AutoMapData passes a null region.
bool TZQImageView::AutoMapDataWithRegion(unsigned long image, MM_VECTOR position, void* region,
                                         bool force) {
    const auto h = MM_IMAGE_HANDLE(image);
    const auto rgn = HRGN(reinterpret_cast<std::uintptr_t>(region));
    if (WinStruct && (WinStruct->AutoMap || force)) {
        if (GetMultiChannel() != 0) {
            const int c = MM_GetChannelDim(h);
            // A channel dimension outside 0 to 9 cannot index the position, so no channel is
            // mapped then.
            if (c >= 0 && c <= 9) {
                const std::uint32_t n = MM_GetSize(h, c);
                // Each selected channel is mapped at its own place along the channel dimension: of
                // three channels with 0 and 2 selected, entries 0 and 2 are mapped. The kept value
                // goes back so the update below reports the caller's position.
                const std::uint32_t kept = position.Position[c];
                for (std::uint32_t i = 0; i < n; ++i) {
                    if (IsChannelSelected(int(i)) == 0)
                        continue;
                    position.Position[c] = i;
                    TONESCALE_AutoMapWithRegion(h, position, rgn);
                }
                position.Position[c] = kept;
            }
        } else {
            TONESCALE_AutoMapWithRegion(h, position, rgn);
        }
    }
    // Called even when nothing was mapped, so the tone scale side still learns which image and
    // position are shown.
    TONESCALE_ImageUpdate(h, &position);
    return true;
}

void TZQImageView::SetPalette(int kind) {
    plotpane::FillPalette(kind, ViewPalette);
    if (image_ == 0)
        return;
    MM_SetLUT(MM_IMAGE_HANDLE(image_.load()), ViewPalette);
    // Setting the same position again makes a fresh bitmap, which is what brings the new table to
    // the screen.
    SetMMVector(ViewPosition);
}

// Reason 0 moves the view to the given channel: with channel dimension 3, channel 2 sets
// Position[3] to 2. Other reasons answer 1 and change nothing.
int TZQImageView::DmmCallback(int reason, int channel) {
    if (reason != 0)
        return 1;
    const int c = MM_GetChannelDim(MM_IMAGE_HANDLE(image_.load()));
    if (c >= 0 && c <= 9) {
        MM_VECTOR v = ViewPosition;
        v.Position[c] = std::uint32_t(channel);
        SetMMVector(v);
    }
    return 0;
}

LRESULT TZQImageView::MessageHandler(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && wParam == DMM_LUT_NOTIFY_CHANGED) {
        // Always swallowed; acted on for the shown image only.
        const long image = long(std::uint32_t(lParam));
        if (MM_IsValidImageHandle(MM_HANDLE(image)) != 0 && image == image_)
            SetMMVector(ViewPosition);
        return 0;
    }
    if (message == DMM_NOTIFY_REDRAW) {
        WMDmm(wParam, lParam);
        return 0;
    }
    return platform::DefaultWindowMessage(this, message, wParam, lParam);
}

// wParam 1 reloads the image, with the low word of lParam as the new-image flag, and 2 shows the
// position again. Any other value only refreshes the bitmap, with no mapping and no
// OnVectorChange.
void TZQImageView::WMDmm(WPARAM wParam, LPARAM lParam) {
    if (!WinStruct)
        return;
    if (wParam == 1) {
        SetMMImageFromInternalCall(LOWORD(std::uintptr_t(lParam)) != 0);
        UpdatePixelString();
    } else if (wParam == 2) {
        SetMMVectorFromInternalCall();
        UpdatePixelString();
    } else {
        ZQDDraw_WinStruct& w = *WinStruct;
        w.ViewMutex->WithDib([&](HGLOBAL& dib) {
            dib = DMM_UpdateBitmap(w.Dmm, dib);
            BitmapToSurface(w.ImageSurface.get(), dib);
            return 0;
        });
        NeedFullPaint();
    }
}

// ---- surface routines ----

std::uint32_t TZQImageView::DDColorMatch(platform::Surface* surface, unsigned long colour) {
    // All ones means no colour and is passed through unchanged, as is the answer for a missing
    // surface.
    if (!surface || colour == 0xFFFFFFFFul)
        return 0xFFFFFFFFu;
    // A COLORREF holds blue in its high byte and a QRgb red, so 0x800000 becomes 0x000080. The
    // mask drops the alpha byte.
    return platform::QRgbOfColorref(COLORREF(colour)) & 0x00FFFFFFu;
}

long TZQImageView::DDSetColorKey(platform::Surface* surface, unsigned long colour) {
    // The surfaces' blits key on black, the only colour the views use.
    return surface && DDColorMatch(surface, colour) == 0 ? 0 : 1;
}

bool TZQImageView::BitmapToSurface(platform::Surface* surface, HGLOBAL dib) {
    if (!surface || dib == 0)
        return false;
    return surface->SetDibBits(dib, plotpane::BandSplit(std::uint32_t(surface->width())));
}

bool TZQImageView::InitialiseOverlay(platform::Surface* surface, int width, int height) {
    if (surface)
        surface->ColourFill(RECT{0, 0, width, height}, 0);
    // Raised even when the surface is null, as it may be when a view is cleared.
    if (OnUpdateOverlay)
        OnUpdateOverlay(this);
    return true;
}

// Called by LiveFrames with a converted frame. It asks for no repaint; SetMMBitsWithVector queues
// that.
void TZQImageView::Present(HGLOBAL dib) {
    if (WinStruct)
        BitmapToSurface(WinStruct->ImageSurface.get(), dib);
}

// The caller owns the copy and frees it. Copying inside WithDib keeps the stored DIB from being
// exchanged meanwhile; 0 means no record, no bitmap or no memory.
HGLOBAL TZQImageView::ViewDibCopy() {
    if (!WinStruct)
        return 0;
    return WinStruct->ViewMutex->WithDib([](HGLOBAL& dib) -> HGLOBAL {
        const platform::GlobalLockGuard block(dib);
        if (!block)
            return 0;
        const HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, block.size());
        if (copy == 0)
            return 0;
        const platform::GlobalLockGuard to(copy);
        std::memcpy(to.bytes(), block.bytes(), block.size());
        return copy;
    });
}

// ---- live frames ----

bool TZQImageView::SetMMBits(void* bits) {
    return SetMMBitsWithVector(bits, MM_VECTOR{});
}

bool TZQImageView::SetMMBitsWithVector(void* bits, MM_VECTOR position) {
    // The frame thread touches no widget: the record is made and released
    // on the window's thread while no frames arrive.
    ZQDDraw_WinStruct* w = WinStruct.get();
    if (!w)
        return false;
    // The position goes in first because AutoMapCurrentBits reads it back from LiveFrames, and the
    // mapping comes before ShowFrame converts the bits.
    w->ViewMutex->SetPosition(position);
    AutoMapCurrentBits(image_, bits);
    if (!w->ViewMutex->ShowFrame(MM_IMAGE_HANDLE(image_.load()), bits))
        return false;
    // ViewPosition is written only in this queued call, on the widget's thread. It reads the
    // position when it runs, so after several quick frames it takes the newest. Qt drops the call
    // if the view is destroyed first, and the record is tested again because it may have gone
    // meanwhile.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!WinStruct)
                return;
            ViewPosition = WinStruct->ViewMutex->Position();
            NeedFullPaint();
            UpdatePixelString();
        },
        Qt::QueuedConnection);
    return true;
}

// Unlike SetMMBitsWithVector this asks for the repaint directly, so it belongs on the widget's
// thread. The old DIB is handed in and replaced by the result.
int TZQImageView::SetMMOverlayBits(void* bits) {
    OverlayDib = UpdateCurrentDIBBits(overlayImage_, bits, OverlayDib);
    if (OverlayDib == 0)
        return 0;
    if (WinStruct)
        BitmapToSurface(WinStruct->OverlayImageSurface.get(), OverlayDib);
    NeedFullPaint();
    return 1;
}

// The thread and message are stored in the record, so a window made again starts with both at 0
// and needs them set anew.
bool TZQImageView::Set_SetMMBitsMessageHandler(int threadId, unsigned message) {
    if (!WinStruct)
        return false;
    WinStruct->NotifyThreadId = DWORD(threadId);
    WinStruct->NotifyMessage = message;
    WinStruct->ViewMutex->SetNotice(DWORD(threadId), message);
    return true;
}

bool TZQImageView::AutoMapCurrentBits(unsigned long image, void* bits) {
    return AutoMapCurrentBitsWithRegion(image, bits, nullptr);
}

bool TZQImageView::AutoMapCurrentBitsWithRegion(unsigned long image, void* bits, void* region) {
    ZQDDraw_WinStruct* w = WinStruct.get();
    // During live frames LiveFrames may be ahead of ViewPosition, which catches up only in the
    // queued call, so its position is preferred when there is a record.
    MM_VECTOR position = w ? w->ViewMutex->Position() : ViewPosition;
    if (w && w->AutoMap)
        TONESCALE_AutoMapDataBufer(MM_IMAGE_HANDLE(image), position, bits,
                                   HRGN(reinterpret_cast<std::uintptr_t>(region)), 1);
    TONESCALE_ImageUpdate(MM_IMAGE_HANDLE(image), &position);
    return true;
}

// Uses the same colour rule as the LiveFrames hook, so overlay frames and image frames are
// converted alike.
HGLOBAL TZQImageView::UpdateCurrentDIBBits(unsigned long image, void* bits, HGLOBAL dib) {
    return plotpane::ConvertFrame(MM_IMAGE_HANDLE(image), bits, dib, plotpane::ColourRule::Mapped);
}

// The plain view has no objects to draw, so Render gets nothing from this step or from
// RenderCreate.
int TZQImageView::RenderOverlay(HDC) {
    return 0;
}
int TZQImageView::RenderCreate(HDC) {
    return 0;
}
// Called after a redraw message or a live frame has changed the shown pixels; the plain view has
// no read-out to renew.
void TZQImageView::UpdatePixelString() {}
