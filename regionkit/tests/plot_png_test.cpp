#include "plot_test_support.h"

#include "testsupport/testsupport.h"

#include <QImage>

namespace plottest {

using regionkit::TracePoint;

// The plots painted through QPainter on an offscreen picture, saved as PNG
// and read back: the curves and the ramp in their colours.
class PlotPictures : public PlotTest {
protected:
    // Paints with `draw` on a 500 x 400 picture, round trip through a PNG
    // file.
    template <class Draw> QImage Paint(Draw&& draw) {
        QImage image(500, 400, QImage::Format_RGB32);
        image.fill(qRgb(255, 255, 255));
        const HDC dc = platform::CreatePaintDC(&image);
        EXPECT_EQ(draw(dc), 1);
        DeleteDC(dc);
        const QString path = QString::fromStdString((dir_ / "plot.png").string());
        EXPECT_TRUE(image.save(path, "PNG"));
        return QImage(path).convertToFormat(QImage::Format_RGB32);
    }
    static int Count(const QImage& image, QRgb colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        return n;
    }
    testsupport::TempDir dir_;
};

TEST_F(PlotPictures, CurvesAndRamp) {
    std::vector<TracePoint> a, b;
    for (int i = 0; i <= 100; ++i) {
        a.push_back({double(i), double(i)});
        b.push_back({double(i), double(100 - i)});
    }
    ROI_PROFILE p = Profile(a), q = Profile(b);
    ROI_CALIBRATION c = Calibration();
    const QImage profile =
        Paint([&](HDC dc) { return regionkit::ROI_PlotLargeProfile(window_, dc, &p, &q, &c); });
    // The red profile's diagonal spans about 400 columns.
    EXPECT_GT(Count(profile, qRgb(255, 0, 0)), 300);
    EXPECT_GT(Count(profile, qRgb(0, 0, 0)), 300) << "the black profile and the axes";

    ROI_TRACE t = Trace({a, b}, {RGB(0, 128, 255), RGB(200, 100, 0)});
    ROI_TRACE none{};
    const QImage trace = Paint([&](HDC dc) {
        return regionkit::ROI_PlotLargeAverageIntensity(window_, dc, &t, &none, &c);
    });
    EXPECT_GT(Count(trace, qRgb(0, 128, 255)), 300);
    EXPECT_GT(Count(trace, qRgb(200, 100, 0)), 300);

    ROI_ISOPLOT iso{};
    iso.Large.x = iso.Large.y = 8;
    iso.Large.zMax = 50;
    iso.Large.hData = Block(std::vector<std::uint16_t>(64, 50));
    const QImage surface =
        Paint([&](HDC dc) { return regionkit::IsometricPlot(window_, dc, iso, c, 30, 40, true); });
    // Cells at the top of the ramp cover far more than the legend's box.
    EXPECT_GT(Count(surface, qRgb(255, 196, 0)), 2000);
    // The legend's last box, index 255, at the bottom of the ramp.
    EXPECT_EQ(surface.pixel(24, 365) & 0xFFFFFF, qRgb(0, 196, 255) & 0xFFFFFF);
    EXPECT_EQ(surface.pixel(24, 30) & 0xFFFFFF, qRgb(255, 196, 0) & 0xFFFFFF);
}

} // namespace plottest
