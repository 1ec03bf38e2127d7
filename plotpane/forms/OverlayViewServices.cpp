// The overlay view's services that are not mouse tools: the pixel
// read-out, the scaled bitmap, blinking of the overlay image and the
// user-defined zoom.
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "pixel_readout.h"
#include "plotpane/EditZoomPercentage.h"
#include "plotpane/ZQImageViewWithOverlay.h"
#include "row_split.h"
#include "scaled_dib.h"

namespace {

// The function-local static is built on first use, so the handler is ready whatever order static
// objects are initialised in. The reference lets SetZoomEntryAsk replace what UserDefinedZoom
// reads.
plotpane::ZoomEntryAsk& ZoomEntrySeam() {
    static plotpane::ZoomEntryAsk ask;
    return ask;
}

} // namespace

// One handler serves every view in the program. While it tests false, UserDefinedZoom runs the
// dialog itself.
void plotpane::SetZoomEntryAsk(ZoomEntryAsk ask) {
    ZoomEntrySeam() = std::move(ask);
}

// The right and bottom edges lie outside: with left 10 and right 110, x from 10 to 109 is
// accepted. The result says whether a pixel was read; the caller's text changes only if the
// read-out also holds a text.
bool TZQImageViewWithOverlay::GetPixelString(int x, int y, std::string* text) {
    if (x < DestRect.left || x >= DestRect.right || y < DestRect.top || y >= DestRect.bottom)
        return false;
    const MM_IMAGE_HANDLE image = MM_IMAGE_HANDLE(MMImage());
    if (image == 0)
        return false;
    // The local x and y are passed by address to be changed in place, so the test against DestRect
    // has to come before this call.
    TranslateImagePoint(&x, &y);
    const plotpane::PlaneReadout readout = plotpane::ReadPlanePixel(image, ViewPosition, x, y);
    if (readout.read && readout.text && text != nullptr)
        *text = *readout.text;
    return readout.read;
}

// The timer is made and connected once, so repeated starts add no second connection. Starting it
// while it runs restarts it with the new interval. As a child of the view it is deleted with it.
int TZQImageViewWithOverlay::OverlayImageToggleStart(int interval) {
    if (BlinkTimer_ == nullptr) {
        BlinkTimer_ = new QTimer(this);
        connect(BlinkTimer_, &QTimer::timeout, this, [this] { WMTimer(); });
    }
    BlinkTimer_->start(interval);
    return 0;
}

// The overlay image stays in the phase the last tick left it in, shown or hidden, and the timer is
// kept for the next start.
int TZQImageViewWithOverlay::OverlayImageToggleStop() {
    if (BlinkTimer_ != nullptr)
        BlinkTimer_->stop();
    return 0;
}

// Reached from the QTimer and from a WM_TIMER message alike. Without a record the getter answers 0
// and the setter returns early, so a tick changes nothing.
void TZQImageViewWithOverlay::WMTimer() {
    SetOverlayImageVisible(GetOverlayImageVisible() == 0 ? 1 : 0);
}

// WM_TIMER is taken here whatever timer id wParam holds. The base class sees only messages that
// neither branch took, among them the display object's redraw requests.
LRESULT TZQImageViewWithOverlay::MessageHandler(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        WMTimer();
        return 0;
    }
    if (message == WM_EDITREGION) {
        WMEditRegion();
        return 0;
    }
    return TZQImageView::MessageHandler(message, wParam, lParam);
}

// Returns 0 when set and 1 without a record. Only a flag changes, not the surface's pixels; Render
// and ComposeInto both read it, so a bitmap composed during blinking follows the current phase.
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

// Asks until the dialog is cancelled or its text gives a percentage. Text that gives none brings
// the dialog back with the current zoom filled in again.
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
        // UpdateImageZoomPercentage ends in FireZoom, so the handler is taken out meanwhile and
        // put back before the one explicit call below. Otherwise it would hear the same change
        // twice.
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

// The caller owns the surface, which has the image's size whatever the view's zoom. The null row
// list asks for every row to be composed.
std::unique_ptr<platform::Surface> TZQImageViewWithOverlay::ComposeAtImageScale(bool objects,
                                                                                bool plane) {
    if (!WinStruct || !WinStruct->DDrawObject || !WinStruct->OverlaySurface)
        return nullptr;
    auto surface = WinStruct->DDrawObject->CreateSurface(int(ImageWidth()), int(ImageHeight()));
    if (!surface || !ComposeInto(*surface, objects, plane, nullptr))
        return nullptr;
    return surface;
}

namespace {

// A row of a surface's 32-bit pixels, read without taking the surface.
const std::uint32_t* RowOf(const platform::Surface& surface, int y) {
    return reinterpret_cast<const std::uint32_t*>(surface.image().constScanLine(y));
}

// A missing layer counts as matching, since nothing will be copied from it.
bool SameSize(const platform::Surface* a, const platform::Surface& b) {
    return a == nullptr || (a->width() == b.width() && a->height() == b.height());
}

} // namespace

// WinStruct is dereferenced untested, so callers check it first. A row list limits the work to the
// rows it marks; null composes the whole surface.
bool TZQImageViewWithOverlay::ComposeInto(platform::Surface& surface, bool objects, bool plane,
                                          const std::vector<char>* rows) {
    ZQDDraw_WinStruct& w = *WinStruct;
    platform::Surface* const planeSurface = plane ? w.ImageSurface.get() : nullptr;
    platform::Surface* const keyed = plane && w.ShowOverlayImage != 0 && MMOverlayImage() != 0
                                         ? w.OverlayImageSurface.get()
                                         : nullptr;
    const int width = surface.width(), height = surface.height();
    // The row path reads the same y and the same width from each layer, so it needs equal sizes.
    // Anything else takes the blits, which are given a rectangle for each side.
    if (rows != nullptr && SameSize(planeSurface, surface) && SameSize(keyed, surface)) {
        // Row by row, as the blits below would do: blank, the plane, then
        // the overlay image where it is not black.
        std::size_t pitch = 0;
        auto* pixels = reinterpret_cast<std::uint8_t*>(surface.Lock(&pitch));
        const auto composeRows = [&](std::uint32_t first, std::uint32_t end) {
            for (std::uint32_t y = first; y < end; ++y) {
                // An unmarked row keeps whatever the surface held before, so a caller passing a
                // list may read only the rows it marked.
                if (y >= rows->size() || (*rows)[y] == 0)
                    continue;
                auto* d = reinterpret_cast<std::uint32_t*>(pixels + std::size_t(y) * pitch);
                if (planeSurface == nullptr)
                    std::fill_n(d, width, 0xFF000000u);
                // Without a plane the row just filled with black serves as its own source, and the
                // test p != d then saves a copy onto itself.
                const std::uint32_t* p = planeSurface != nullptr ? RowOf(*planeSurface, int(y)) : d;
                if (keyed != nullptr)
                    plotpane::KeyRow(d, p, RowOf(*keyed, int(y)), std::size_t(width));
                else if (p != d)
                    std::memcpy(d, p, std::size_t(width) * 4);
            }
        };
        // Each call writes only rows first to end - 1, so two bands share no destination row.
        plotpane::BandSplit(std::uint32_t(width))(std::uint32_t(height), composeRows);
        surface.Unlock();
    } else {
        const RECT whole{0, 0, width, height};
        BlankSurf(&surface);
        for (platform::Surface* from : {planeSurface, keyed})
            if (from != nullptr)
                surface.Blit(whole, *from, RECT{0, 0, from->width(), from->height()},
                             from == keyed);
    }
    // The overlay copy draws the objects whether the overlay is shown or not.
    if (objects && (OverlayVisible() || !plane)) {
        const HDC dc = surface.GetDC();
        if (dc == 0)
            return false;
        // The objects drawn with the image's own pixels as the screen.
        const RECT saved = DestRect;
        DestRect = SourceRect;
        w.DestWidth = DestRect.right - DestRect.left;
        w.DestHeight = DestRect.bottom - DestRect.top;
        RenderOverlay(dc);
        // Painting, scrolling and GetPixelString work with DestRect in view coordinates, so it and
        // the two sizes derived from it are put back before returning.
        DestRect = saved;
        w.DestWidth = DestRect.right - DestRect.left;
        w.DestHeight = DestRect.bottom - DestRect.top;
        surface.ReleaseDC(dc);
    }
    return true;
}

HGLOBAL TZQImageViewWithOverlay::MakeNewBitmap(int width, int height) {
    return plotpane::MakeScaledDib(width, height);
}

// On success the caller owns the returned memory. The bitmap is allocated first, so the failure
// exits after it go through fail, which frees it.
HGLOBAL TZQImageViewWithOverlay::ScaledBitmap(const RECT* source, int scale, const RECT* size) {
    if (size == nullptr)
        return 0;
    const HGLOBAL dib = MakeNewBitmap(size->right, size->bottom);
    if (dib == 0)
        return 0;
    const auto fail = [dib] {
        GlobalFree(dib);
        return HGLOBAL(0);
    };
    if (!WinStruct || !WinStruct->DDrawObject || !WinStruct->OverlaySurface)
        return fail();
    const int width = int(ImageWidth()), height = int(ImageHeight());
    // The scratch surface is kept between calls and made again only when the image size changes.
    if (!ScaledScratch_ || ScaledScratch_->width() != width || ScaledScratch_->height() != height) {
        ScaledScratch_ = WinStruct->DDrawObject->CreateSurface(width, height);
        if (!ScaledScratch_)
            return fail();
    }
    platform::Surface& surface = *ScaledScratch_;
    const RECT from = source != nullptr ? *source : RECT{0, 0, width, height};
    const plotpane::ScaledSampling plan = plotpane::PlanScaledSampling(
        size->right, size->bottom, from, scale, surface.width(), surface.height());
    // Only rows the plan will sample are composed. With a height of 6 and plan rows 0, 2, 4 and -1
    // the flags become 1 0 1 0 1 0; a negative entry marks nothing.
    std::vector<char> sampledRows(std::size_t(surface.height()), 0);
    for (const std::int32_t y : plan.rows)
        if (y >= 0)
            sampledRows[std::size_t(y)] = 1;
    if (!ComposeInto(surface, true, true, &sampledRows))
        return fail();
    const platform::GlobalLockGuard lock(dib);
    if (!lock)
        return fail();
    std::size_t pitch = 0;
    const std::uint32_t* pixels = surface.Lock(&pitch);
    // The pixels start right after the BITMAPINFOHEADER, with no colour table between.
    plotpane::SampleScaled(lock.as<std::uint8_t>() + sizeof(BITMAPINFOHEADER), plan,
                           {pixels, pitch, surface.width(), surface.height()});
    surface.Unlock();
    return dib;
}

// The display object's handle is widened to a pointer-sized value, not an address to read through.
// It is handed out even when the bitmap then fails.
HGLOBAL TZQImageViewWithOverlay::GetScaledBitmap(void** display, const RECT* source, int scale,
                                                 const RECT* size) {
    if (display != nullptr)
        *display = reinterpret_cast<void*>(std::uintptr_t(WinStruct ? WinStruct->Dmm : 0));
    return ScaledBitmap(source, scale, size);
}

// The pointer is borrowed from the overlay handler. As the current region has one type, at most
// one of the four update methods gets an object in a RefreshOverlays call.
TTarvineOverlayObject* TZQImageViewWithOverlay::DefaultsSource(ZQOverlayType type) {
    TTarvineOverlayObject* current = OverlayHandler ? OverlayHandler->CurrentRegion : nullptr;
    if (!OverlayOptions || current == nullptr || current->GetOverlayType() != type)
        return nullptr;
    return current;
}

namespace {

// An object without a font leaves the default font as it was, while the colour is taken either
// way.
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
    // Only the dimension belonging to the bar's type is taken; the other default keeps its earlier
    // value.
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
    // One bit for each choice: value and units without the name give 1 | 4 = 5.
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
