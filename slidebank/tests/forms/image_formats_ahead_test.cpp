// Images read and written while the image-format plug-ins load on their own
// thread: a JPEG (a plug-in format) and a PNG (built in) come back as they
// were written, with the loading still running or done.
#include "forms/ImageFormatsAhead.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

namespace image_formats_ahead_test {

// A smooth grey ramp, which JPEG keeps within a few levels.
QImage Pattern() {
    QImage image(16, 8, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int v = 40 + x * 8 + y * 4;
            image.setPixel(x, y, qRgb(v, v, v));
        }
    return image;
}

TEST(ImageFormatsAhead, ImagesReadWhileThePlugInsLoad) {
    const QImage pattern = Pattern();
    for (const char* format : {"png", "jpeg"}) {
        QByteArray bytes;
        {
            const ImageFormatsAhead ahead;
            QBuffer out(&bytes);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            ASSERT_TRUE(pattern.save(&out, format, 100)) << format;
        }
        const ImageFormatsAhead ahead;
        QImage back = QImage::fromData(bytes, format).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(back.size(), pattern.size()) << format;
        for (int y = 0; y < back.height(); ++y)
            for (int x = 0; x < back.width(); ++x) {
                const QRgb a = back.pixel(x, y), b = pattern.pixel(x, y);
                EXPECT_NEAR(qRed(a), qRed(b), 8) << format << " at " << x << "," << y;
                EXPECT_NEAR(qGreen(a), qGreen(b), 8) << format << " at " << x << "," << y;
                EXPECT_NEAR(qBlue(a), qBlue(b), 8) << format << " at " << x << "," << y;
            }
    }
    EXPECT_TRUE(QImageReader::supportedImageFormats().contains("jpeg"));
}

} // namespace image_formats_ahead_test
