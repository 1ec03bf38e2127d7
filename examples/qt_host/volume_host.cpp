// A Qt host of the volume viewers: a stack with a box inside, shown in an
// orthogonal viewer and in a 3-D viewer, each frame a child of the host's
// window, sized by the host, its picture grabbed once the viewer has
// finished drawing it.
//
//   volume_host <folder>
//
// writes ortho.png and viewer3d.png into <folder>.
#include <imagestore/imagestore.h>
#include <platform/window_handles.h>
#include <platform/winmsg.h>
#include <volrender/volrender.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <QWidget>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kWidth = 40, kHeight = 32, kDepth = 16;
// The box: x 0..19, y 0..11, z 0..5, so that the orthogonal viewer's first
// sections (through the origin) cut it, at a level the LUT shows in a colour
// no part of a window has, so a judge finds exactly the volume's pixels.
constexpr std::uint8_t kBoxLevel = 173;
constexpr RGBQUAD kBoxColour = {210, 40, 173, 0}; // blue, green, red

MM_VECTOR VectorOf(std::uint32_t value) {
    MM_VECTOR v;
    MM_InitVector(&v, value);
    return v;
}

// A new image's leaves are allocated after MM_CreateNDIM returns.
bool WritePlane(MM_IMAGE_HANDLE image, const MM_VECTOR& at, std::vector<std::uint8_t>& plane) {
    for (int attempt = 0; attempt < 2000; ++attempt) {
        if (MM_WriteBufferToLeaf(image, at, plane.data(), std::uint32_t(plane.size())) == 1)
            return true;
        QThread::msleep(1);
    }
    return false;
}

MM_IMAGE_HANDLE MakeVolume() {
    MM_VECTOR sizes = VectorOf(1);
    sizes.Position[0] = kWidth;
    sizes.Position[1] = kHeight;
    sizes.Position[2] = kDepth;
    const MM_IMAGE_HANDLE image = MM_CreateNDIM(sizes, MM_8_BIT_GREY, 256);
    if (image == 0)
        return 0;
    MM_SetDimName(image, 2, "z");
    for (std::uint32_t z = 0; z < kDepth; ++z) {
        std::vector<std::uint8_t> plane(kWidth * kHeight, 0);
        for (std::uint32_t y = 0; y < 12; ++y)
            for (std::uint32_t x = 0; x < 20; ++x)
                if (z < 6)
                    plane[y * kWidth + x] = kBoxLevel;
        MM_VECTOR at = VectorOf(0);
        at.Position[2] = z;
        if (!WritePlane(image, at, plane))
            return 0;
    }
    // Identity display map and a grey LUT with the box's level in colour.
    const MM_VECTOR origin = VectorOf(0);
    if (MM_SetChannelMap(image, origin, 256) != 1)
        return 0;
    auto* map = static_cast<std::uint8_t*>(MM_Lock(MM_GetChannelMap(image, origin), 0));
    if (map == nullptr)
        return 0;
    for (int i = 0; i < 256; ++i)
        map[i] = std::uint8_t(i);
    MM_Unlock(MM_GetChannelMap(image, origin), MM_UNLOCK_WRITTEN_NOW);
    RGBQUAD lut[256];
    for (int i = 0; i < 256; ++i)
        lut[i] = RGBQUAD{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
    lut[kBoxLevel] = kBoxColour;
    MM_SetChannelLUT(image, origin, lut);
    return image;
}

// The viewers draw on timers of their own as the event loop turns: the
// picture is there once it stops changing.
QImage SteadyPicture(QWidget* frame) {
    QImage last;
    int steady = 0;
    QElapsedTimer timer;
    timer.start();
    while (steady < 5 && timer.elapsed() < 30000) {
        QElapsedTimer turn;
        turn.start();
        while (turn.elapsed() < 100)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        const QImage now = frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
        steady = now == last ? steady + 1 : 0;
        last = now;
    }
    return last;
}

// Opens the viewer `code` under the host, sizes it (frames are made at
// 0 x 0), loads the volume with `load` and saves its picture.
bool ShowAndGrab(HWND host, std::uint32_t code, UINT load, SharedPosition& shared,
                 MM_IMAGE_HANDLE volume, const std::string& file) {
    const HWND frame = VolrenderMessage(0, code, host);
    auto* widget = qobject_cast<QWidget*>(platform::ObjectOf(frame));
    if (widget == nullptr)
        return false;
    widget->setGeometry(0, 0, 640, 480);
    SendMessage(frame, VRM_SET_HOST, WPARAM(&shared), LPARAM(host));
    SendMessage(frame, load, 0, LPARAM(volume));
    const bool saved = SteadyPicture(widget).save(QString::fromStdString(file));
    delete widget;
    return saved;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: volume_host <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    QWidget window;
    window.resize(640, 480);
    window.show();
    // The viewers tell the host of position changes; this host keeps the
    // shared position as it is.
    const HWND host =
        platform::RegisterWindow(&window, [](UINT, WPARAM, LPARAM) { return LRESULT(0); });
    VolrenderMessage(0, VRM_INITIALISE, 0);
    const MM_IMAGE_HANDLE volume = MakeVolume();
    if (volume == 0) {
        std::fprintf(stderr, "volume_host: the volume could not be made\n");
        return 1;
    }
    // The position of the stack's other dimensions (it has none here); the
    // viewers place their own cursor within the volume.
    SharedPosition shared{};
    shared.image = volume;
    const bool ortho = ShowAndGrab(host, VRM_CREATE_ORTHO_VIEWER, VRM_LOAD_ORTHO, shared, volume,
                                   folder + "/ortho.png");
    const bool viewer3d = ShowAndGrab(host, VRM_CREATE_3D_VIEWER, VRM_LOAD_3D, shared, volume,
                                      folder + "/viewer3d.png");
    MM_DeleteImage(volume);
    if (!ortho || !viewer3d) {
        std::fprintf(stderr, "volume_host: a viewer could not be shown\n");
        return 1;
    }
    return 0;
}
