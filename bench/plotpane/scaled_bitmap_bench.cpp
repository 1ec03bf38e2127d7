// The overlay view's scaled bitmap against Qt in the same run: a 2048 x 2048
// view with an overlay image and 20 objects, at scale -2 into 1024 x 1024,
// against QImage::scaled (Qt::FastTransformation) of the view's RGB32 image
// surface to that size: scaled_vs_qimage (Qt's time over ours) >= 0.2.
// Times are the best runs, the statistic least disturbed by other work.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <chrono>
#include <memory>
#include <string>

#include "bench_store.h"
#include "pixel/plane_view.h"
#include "plotpane/ZQImageViewWithOverlay.h"
#include "screenout/screenout.h"

namespace scaledbench {

// The script-like steps below depend on this side in two forms: the named constant and the literal
// 1024 used as the target, which is kSide / 2 and belongs to scale -2. Change one and the others
// must follow.
constexpr std::uint32_t kSide = 2048;

double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// An 8-bit grey image with an identity map and a grey LUT.
MM_IMAGE_HANDLE GreyImage(int seed) {
    const MM_IMAGE_HANDLE image =
        bench_support::PrivateStore::createStack(kSide, kSide, 1, MM_8_BIT_GREY);
    if (image == 0)
        return 0;
    std::string plane(std::size_t(kSide) * kSide, '\0');
    // The pattern wraps at 256: with seed 0, x = 100 and y = 10 give 300 + 50 = 350, stored as 94.
    // Seed 77 gives 171 at the same place, so the two images made by the benchmark differ at every
    // pixel.
    for (std::uint32_t y = 0; y < kSide; ++y)
        for (std::uint32_t x = 0; x < kSide; ++x)
            plane[y * kSide + x] = char((x * 3 + y * 5 + seed) & 0xFF);
    MM_WriteBufferToLeaf(image, MM_VECTOR{}, plane.data(), std::uint32_t(plane.size()));
    // One map entry for each 8-bit value, set up before the lock below asks for the same 256
    // bytes.
    MM_SetChannelMap(image, MM_VECTOR{}, 256);
    {
        // The inner block ends the lock's life before the LUT is set and the handle is handed
        // back.
        const pixel::StoreLock map(MM_GetChannelMap(image, MM_VECTOR{}), 256,
                                   pixel::PlaneAccess::ReadWrite);
        auto* table = map.as<std::uint8_t>();
        for (int i = 0; i < 256; ++i)
            table[i] = std::uint8_t(i);
    }
    MM_LUT lut{};
    for (int i = 0; i < 256; ++i)
        lut.Entry[i] = RGBQUAD{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
    MM_SetChannelLUT(image, MM_VECTOR{}, lut.Entry);
    return image;
}

void BM_ScaledBitmap(benchmark::State& state) {
    // Declared before the view, so the store is still there when the view goes, also on the early
    // return in the loop.
    bench_support::PrivateStore store("plotpane_scaled_bench");
    if (!store.ready()) {
        state.SkipWithError("no image store");
        return;
    }
    auto view = std::make_unique<TZQImageViewWithOverlay>();
    view->resize(512, 512);
    view->CreateWnd();
    if (view->WinStruct && view->WinStruct->Dmm != 0)
        DMM_ShowDialog(view->WinStruct->Dmm, 0);
    view->RecreateWindowSurface();
    view->SetMMImage(long(GreyImage(0)));
    view->SetMMOverlayImage(long(GreyImage(77)));
    view->SetOverlayVisible(true);
    view->show();
    // Handles the events that show() has queued now, so that they do not wait until the timed
    // part.
    QApplication::processEvents();
    TTarvineOverlayHandler& handler = *view->GetOverlayHandler();
    platform::Surface* overlay = view->GetOverlay();
    // The type cycles through text, rectangle and ellipse: 7, 7 and 6 of them. The last object, i
    // = 19, runs from (1710, 1520) to (1910, 1670), still inside the 2048 x 2048 view.
    for (int i = 0; i < 20; ++i) {
        const ZQOverlayType type = i % 3 == 0 ? otText : i % 3 == 1 ? otRectangle : otEllipse;
        handler.CreateRegion(overlay, {i * 90, i * 80}, type, int(kSide), int(kSide), false);
        handler.SetLastPoint(overlay, {i * 90 + 200, i * 80 + 150}, false);
    }
    const RECT size{0, 0, 1024, 1024};
    double best = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const HGLOBAL dib = view->ScaledBitmap(nullptr, -2, &size);
        // The clock is read before the check and GlobalFree, so freeing the bitmap is not part of
        // our time.
        const double s = Seconds(start);
        if (dib == 0) {
            state.SkipWithError("no bitmap");
            return;
        }
        GlobalFree(dib);
        best = std::min(best, s);
        state.SetIterationTime(s);
    }
    // A reference into the view's own surface, so the Qt runs have to come before view.reset().
    const QImage& surface = view->WinStruct->ImageSurface->image();
    double bestQt = 1e30;
    for (int i = 0; i < 10; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const QImage scaled =
            surface.scaled(1024, 1024, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        benchmark::DoNotOptimize(scaled.constBits());
        bestQt = std::min(bestQt, Seconds(start));
    }
    // Qt's time is on top, so larger is better for us: 1 ms for Qt and 4 ms for ours give 0.25,
    // which meets the target of 0.2.
    state.counters["scaled_vs_qimage"] = bestQt / best;
    view.reset();
    QApplication::processEvents();
}

} // namespace scaledbench

// Manual time makes the library report what SetIterationTime receives, so each completed iteration
// has to call it.
BENCHMARK(scaledbench::BM_ScaledBitmap)->UseManualTime()->Unit(benchmark::kMillisecond);
