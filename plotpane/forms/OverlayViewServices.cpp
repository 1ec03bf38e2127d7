// The overlay view's services that are not mouse tools: the pixel
// read-out, the scaled bitmap, blinking of the overlay image and the
// user-defined zoom.
#include <QTimer>

#include <cstdint>
#include <utility>

#include "pixel/pixel_types.h"
#include "pixel/plane_view.h"
#include "pixel_readout.h"
#include "plotpane/EditZoomPercentage.h"
#include "plotpane/ZQImageViewWithOverlay.h"
#include "scaled_dib.h"

namespace {

plotpane::ZoomEntryAsk& ZoomEntrySeam() {
    static plotpane::ZoomEntryAsk ask;
    return ask;
}

} // namespace

void plotpane::SetZoomEntryAsk(ZoomEntryAsk ask) {
    ZoomEntrySeam() = std::move(ask);
}

bool TZQImageViewWithOverlay::GetPixelString(int x, int y, std::string* text) {
    if (x < DestRect.left || x >= DestRect.right || y < DestRect.top || y >= DestRect.bottom)
        return false;
    const MM_IMAGE_HANDLE image = MM_IMAGE_HANDLE(MMImage());
    if (image == 0)
        return false;
    TranslateImagePoint(&x, &y);
    const int type = MM_GetImageType(image);
    const std::uint64_t width = MM_GetWidth(image);
    const std::uint32_t bytes = pixel::PixelBytes(type);
    if (x < 0 || y < 0 || bytes == 0)
        return false;
    // The lock asks for the block to reach past the pixel read, so a point
    // beyond the plane reads nothing.
    const std::uint64_t offset = (std::uint64_t(y) * width + std::uint64_t(x)) * bytes;
    const pixel::StoreLock plane(MM_GetData(image, ViewPosition), offset + bytes);
    if (!plane)
        return false;
    const auto readout =
        plotpane::PixelReadoutText(type, plane.as<const std::uint8_t>() + offset, x, y);
    if (readout && text != nullptr)
        *text = *readout;
    return true;
}

int TZQImageViewWithOverlay::OverlayImageToggleStart(int interval) {
    if (BlinkTimer_ == nullptr) {
        BlinkTimer_ = new QTimer(this);
        connect(BlinkTimer_, &QTimer::timeout, this, [this] { WMTimer(); });
    }
    BlinkTimer_->start(interval);
    return 0;
}

int TZQImageViewWithOverlay::OverlayImageToggleStop() {
    if (BlinkTimer_ != nullptr)
        BlinkTimer_->stop();
    return 0;
}

void TZQImageViewWithOverlay::WMTimer() {
    SetOverlayImageVisible(GetOverlayImageVisible() == 0 ? 1 : 0);
}

LRESULT TZQImageViewWithOverlay::MessageHandler(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        WMTimer();
        return 0;
    }
    return TZQImageView::MessageHandler(message, wParam, lParam);
}

int TZQImageViewWithOverlay::SetOverlayImageVisible(int visible) {
    if (!WinStruct)
        return 1;
    WinStruct->ShowOverlayImage = visible;
    NeedFullPaint();
    return 0;
}

int TZQImageViewWithOverlay::GetOverlayImageVisible() {
    return WinStruct ? WinStruct->ShowOverlayImage : 0;
}

void TZQImageViewWithOverlay::UserDefinedZoom(QObject*) {
    TfrmEditZoomPercentage dialog(this);
    dialog.SetCaption(QStringLiteral("Edit Zoom"));
    dialog.SetPrompt(QString::fromStdString(plotpane::ZoomEntryPrompt()));
    for (;;) {
        dialog.SetText(QString::number(ImageZoomFactor()));
        const int result = ZoomEntrySeam() ? ZoomEntrySeam()(dialog) : dialog.exec();
        if (result == TfrmEditZoomPercentage::mrCancel)
            return;
        const auto percent = plotpane::ZoomPercentOfText(dialog.GetText().toStdString());
        if (!percent)
            continue;
        const ZoomEvent saved = std::move(OnZoom);
        OnZoom = nullptr;
        UpdateImageZoomPercentage(*percent);
        OnZoom = saved;
        if (OnZoom)
            OnZoom(this, ImageZoomFactor(), ImageScrollRangeX(), ImageScrollRangeY(),
                   ImageScrollPosX(), ImageScrollPosY());
        return;
    }
}

std::unique_ptr<platform::Surface> TZQImageViewWithOverlay::ComposeAtImageScale(bool objects,
                                                                                bool plane) {
    if (!WinStruct || !WinStruct->DDrawObject || !WinStruct->OverlaySurface)
        return nullptr;
    ZQDDraw_WinStruct& w = *WinStruct;
    const int width = int(ImageWidth()), height = int(ImageHeight());
    auto surface = w.DDrawObject->CreateSurface(width, height);
    if (!surface)
        return nullptr;
    const RECT whole{0, 0, width, height};
    BlankSurf(surface.get());
    const auto blitWhole = [&](const platform::Surface& from, bool key) {
        surface->Blit(whole, from, RECT{0, 0, from.width(), from.height()}, key);
    };
    if (plane && w.ImageSurface)
        blitWhole(*w.ImageSurface, false);
    if (plane && w.ShowOverlayImage != 0 && MMOverlayImage() != 0 && w.OverlayImageSurface)
        blitWhole(*w.OverlayImageSurface, true);
    // The overlay copy draws the objects whether the overlay is shown or not.
    if (objects && (OverlayVisible() || !plane)) {
        const HDC dc = surface->GetDC();
        if (dc == 0)
            return nullptr;
        // The objects drawn with the image's own pixels as the screen.
        const RECT saved = DestRect;
        DestRect = SourceRect;
        w.DestWidth = DestRect.right - DestRect.left;
        w.DestHeight = DestRect.bottom - DestRect.top;
        RenderOverlay(dc);
        DestRect = saved;
        w.DestWidth = DestRect.right - DestRect.left;
        w.DestHeight = DestRect.bottom - DestRect.top;
        surface->ReleaseDC(dc);
    }
    return surface;
}

HGLOBAL TZQImageViewWithOverlay::MakeNewBitmap(int width, int height) {
    return plotpane::MakeScaledDib(width, height);
}

HGLOBAL TZQImageViewWithOverlay::ScaledBitmap(const RECT* source, int scale, const RECT* size) {
    if (size == nullptr)
        return 0;
    const HGLOBAL dib = MakeNewBitmap(size->right, size->bottom);
    if (dib == 0)
        return 0;
    const auto surface = ComposeAtImageScale(true);
    if (!surface) {
        GlobalFree(dib);
        return 0;
    }
    {
        const platform::GlobalLockGuard lock(dib);
        if (!lock) {
            GlobalFree(dib);
            return 0;
        }
        std::size_t pitch = 0;
        const std::uint32_t* pixels = surface->Lock(&pitch);
        const RECT from =
            source != nullptr ? *source : RECT{0, 0, LONG(ImageWidth()), LONG(ImageHeight())};
        plotpane::SampleScaled(lock.as<std::uint8_t>() + sizeof(BITMAPINFOHEADER), size->right,
                               size->bottom, from, scale,
                               {pixels, pitch, surface->width(), surface->height()});
        surface->Unlock();
    }
    return dib;
}

HGLOBAL TZQImageViewWithOverlay::GetScaledBitmap(void** display, const RECT* source, int scale,
                                                 const RECT* size) {
    if (display != nullptr)
        *display = reinterpret_cast<void*>(std::uintptr_t(WinStruct ? WinStruct->Dmm : 0));
    return ScaledBitmap(source, scale, size);
}

TTarvineOverlayObject* TZQImageViewWithOverlay::DefaultsSource(ZQOverlayType type) {
    TTarvineOverlayObject* current = OverlayHandler ? OverlayHandler->CurrentRegion : nullptr;
    if (!OverlayOptions || current == nullptr || current->GetOverlayType() != type)
        return nullptr;
    return current;
}

namespace {

template <class Defaults> void TakeFontAndColour(Defaults& d, const TTarvineOverlayObject& o) {
    if (const OverlayFontRecord* font = o.GetFont())
        d.Font = *font;
    d.OverlayColour = o.GetOverlayColour();
}

} // namespace

void TZQImageViewWithOverlay::UpdateDefaultScaleBar() {
    const TTarvineOverlayObject* o = DefaultsSource(otScaleBar);
    if (o == nullptr)
        return;
    ScaleBarDefaults& d = AnnotationDefaultsRecord.ScaleBar;
    d.ScaleBarType = o->ScaleBarType;
    if (o->ScaleBarType == 1)
        d.ScaleBarWidth = o->ScaleBarWidth;
    else
        d.ScaleBarHeight = o->ScaleBarHeight;
    d.LineWidth = o->LineWidth;
    TakeFontAndColour(d, *o);
}

void TZQImageViewWithOverlay::UpdateDefaultStamp() {
    const TTarvineOverlayObject* o = DefaultsSource(otStamp);
    if (o == nullptr)
        return;
    StampDefaults& d = AnnotationDefaultsRecord.Stamp;
    bool value = false, name = false, units = false;
    o->GetStampSelection(&value, &name, &units);
    d.StampFlags = std::uint8_t((value ? 1 : 0) | (name ? 2 : 0) | (units ? 4 : 0));
    TakeFontAndColour(d, *o);
}

void TZQImageViewWithOverlay::UpdateDefaultText() {
    if (const TTarvineOverlayObject* o = DefaultsSource(otText))
        TakeFontAndColour(AnnotationDefaultsRecord.Text, *o);
}

void TZQImageViewWithOverlay::UpdateDefaultScaleLine() {
    if (const TTarvineOverlayObject* o = DefaultsSource(otScaleLine))
        TakeFontAndColour(AnnotationDefaultsRecord.ScaleLine, *o);
}

void TZQImageViewWithOverlay::RefreshOverlays(QObject*) {
    UpdateDefaultScaleBar();
    UpdateDefaultStamp();
    UpdateDefaultText();
    UpdateDefaultScaleLine();
    NeedFullPaint();
}
