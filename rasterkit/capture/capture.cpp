/*
 * Copies what a widget or a paint device shows into a new 24-bit DIB. Both entry points refuse
 * sizes below 1, resolve the handle to a Qt object and obtain a QImage, grabbing a widget first.
 * DibOfPicture then allocates the block and copies the part that picture and DIB share.
 */
#include "capture.h"

#include <QImage>
#include <QPaintDevice>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cstring>

#include "dib_blocks.h"
#include "platform/window_handles.h"

namespace rasterkit {

namespace {

HGLOBAL DibOfPicture(int width, int height, const QImage& picture) {
    const HGLOBAL dib = NewDib24(width, height, false);
    if (dib == 0)
        return 0;
    // One fixed format lets each scan line be read as QRgb, whatever the source used.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    const LockedBlock block(dib);
    const auto rows = ReadDib24(block);
    // A 60-pixel-wide picture in a 100-pixel-wide DIB fills columns 0 to 59 only.
    const int columns = std::min(width, rgb.width());
    const int lines = std::min(height, rgb.height());
    for (int y = 0; rows && y < lines; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        std::uint8_t* out = rows->topRow(y);
        for (int x = 0; x < columns; ++x) {
            // DIB pixels are stored blue, green, red.
            out[3 * x] = std::uint8_t(qBlue(in[x]));
            out[3 * x + 1] = std::uint8_t(qGreen(in[x]));
            out[3 * x + 2] = std::uint8_t(qRed(in[x]));
        }
    }
    return dib;
}

// The widget as it paints itself, at one device pixel per pixel.
QImage GrabWidget(QWidget& widget) {
    QPixmap shot = widget.grab();
    shot.setDevicePixelRatio(1.0);
    return shot.toImage();
}

} // namespace

HGLOBAL CaptureWindow(int width, int height, HWND window) {
    if (width < 1 || height < 1)
        return 0;
    // The cast gives null both for no object and for one that is not a widget.
    auto* widget = qobject_cast<QWidget*>(platform::ObjectOf(window));
    if (widget == nullptr)
        return 0;
    return DibOfPicture(width, height, GrabWidget(*widget));
}

HGLOBAL CaptureDeviceContext(int width, int height, HDC dc) {
    if (width < 1 || height < 1)
        return 0;
    QPaintDevice* device = platform::DeviceOf(dc);
    if (device == nullptr)
        return 0;
    // The device type must be known before the static_cast; a pixmap or printer ends in the
    // default branch.
    switch (device->devType()) {
    case QInternal::Image:
        return DibOfPicture(width, height, *static_cast<QImage*>(device));
    case QInternal::Widget:
        return DibOfPicture(width, height, GrabWidget(*static_cast<QWidget*>(device)));
    default:
        return 0;
    }
}

} // namespace rasterkit
