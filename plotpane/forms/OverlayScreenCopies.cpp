// The overlay view's copies of what it shows into device-dependent bitmaps.
#include "platform/gdi.h"
#include "plotpane/ZQImageViewWithOverlay.h"

namespace {

int& FailingStep() {
    static int step = 0;
    return step;
}

// True when the test asked this step to fail (once).
bool StepFails(int step) {
    if (FailingStep() != step)
        return false;
    FailingStep() = 0;
    return true;
}

} // namespace

void plotpane::FailNextScreenCopyStep(int step) {
    FailingStep() = step;
}

int TZQImageViewWithOverlay::BlankSurf(platform::Surface* surface) {
    if (surface == nullptr)
        return 1;
    surface->ColourFill(RECT{0, 0, surface->width(), surface->height()}, 0);
    return 0;
}

int TZQImageViewWithOverlay::CopyScreenToBitmap(HDC source, int width, int height, HBITMAP* out) {
    const HDC memory = StepFails(1) ? HDC(0) : CreateCompatibleDC(source);
    if (memory == 0)
        return 1;
    *out = CreateCompatibleBitmap(source, width, height);
    if (*out == 0) {
        DeleteDC(memory);
        return 2;
    }
    // A fresh memory context has no bitmap to give back, so the selection
    // is judged by the context painting on the bitmap afterwards.
    const HGDIOBJ previous = StepFails(3) ? HGDIOBJ(0) : SelectObject(memory, *out);
    if (platform::DeviceOf(memory) == nullptr) {
        DeleteDC(memory);
        DeleteObject(*out);
        *out = 0;
        return 3;
    }
    if (!BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY)) {
        SelectObject(memory, previous);
        // The context lets go of the bitmap before it can be deleted.
        DeleteDC(memory);
        DeleteObject(*out);
        *out = 0;
        return 4;
    }
    SelectObject(memory, previous);
    DeleteDC(memory);
    return 0;
}

HBITMAP TZQImageViewWithOverlay::CopySurfaceToBitmap(platform::Surface* surface) {
    const HDC dc = surface != nullptr ? surface->GetDC() : HDC(0);
    if (dc == 0) {
        FailureBeep();
        return 0;
    }
    HBITMAP bitmap = 0;
    CopyScreenToBitmap(dc, int(ImageWidth()), int(ImageHeight()), &bitmap);
    surface->ReleaseDC(dc);
    return bitmap;
}

HBITMAP TZQImageViewWithOverlay::CopyOverlayScreenToBitmap() {
    const auto surface = ComposeAtImageScale(true, false);
    if (!surface)
        FailureBeep();
    return surface ? CopySurfaceToBitmap(surface.get()) : HBITMAP(0);
}

HBITMAP TZQImageViewWithOverlay::CopyMixScreenToBitmap() {
    const auto surface = ComposeAtImageScale(true);
    if (!surface)
        FailureBeep();
    return surface ? CopySurfaceToBitmap(surface.get()) : HBITMAP(0);
}

HBITMAP TZQImageViewWithOverlay::CopyOverlayPictureScreenToBitmap() {
    return CopySurfaceToBitmap(WinStruct ? WinStruct->OverlayImageSurface.get() : nullptr);
}

HBITMAP TZQImageViewWithOverlay::CopyPictureScreenToBitmap() {
    return CopySurfaceToBitmap(WinStruct ? WinStruct->ImageSurface.get() : nullptr);
}
