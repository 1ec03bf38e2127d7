// JPEG sizes read from the header alone, judged by PIL on the same files.
#include "core/gallery/jpeg_size.h"

#include <gtest/gtest.h>
#include <testsupport/testsupport.h>

#include <sstream>

using namespace slidebank;

namespace jpeg_size_test {

TEST(JpegSize, HeaderSizesAgreeWithPil) {
    TARVINE_REQUIRE_PYTHON_MODULE("PIL");
    testsupport::TempDir dir;
    // Baseline grey, progressive colour, and one with a 60 KB application
    // segment before its frame header (beyond the first read of a file).
    const auto made = testsupport::runPython(R"(
import sys, io
from PIL import Image
d = sys.argv[1]
Image.new('L', (37, 11), 90).save(d + '/grey.jpg', quality=60)
Image.new('RGB', (5, 640), (9, 200, 30)).save(d + '/progressive.jpg', progressive=True)
Image.new('RGB', (300, 2), (1, 2, 3)).save(d + '/big_app.jpg', icc_profile=bytes(60000))
for name in ('grey', 'progressive', 'big_app'):
    w, h = Image.open(d + '/' + name + '.jpg').size
    print(name, w, h)
)",
                                             {dir.path().string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    std::istringstream lines(made.out);
    std::string name;
    int width = 0, height = 0;
    int seen = 0;
    while (lines >> name >> width >> height) {
        SCOPED_TRACE(name);
        const auto file = dir / (name + ".jpg");
        const std::string bytes = testsupport::readFile(file);
        const auto fromMemory =
            JpegSize(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ASSERT_TRUE(fromMemory.has_value());
        EXPECT_EQ(fromMemory->width, width);
        EXPECT_EQ(fromMemory->height, height);
        const auto fromFile = JpegFileSize(file);
        ASSERT_TRUE(fromFile.has_value());
        EXPECT_EQ(fromFile->width, width);
        EXPECT_EQ(fromFile->height, height);
        ++seen;
    }
    EXPECT_EQ(seen, 3);
}

TEST(JpegSize, RefusesWhatIsNoJpegHeader) {
    const std::uint8_t png[] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    EXPECT_FALSE(JpegSize(png, sizeof png));
    // Start of image, then an APP0 segment whose length runs past the end.
    const std::uint8_t cut[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x40, 0x00, 'J', 'F'};
    EXPECT_FALSE(JpegSize(cut, sizeof cut));
    // A frame header with a zero width.
    const std::uint8_t zero[] = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 8, 0, 10, 0, 0, 1, 1, 0x11, 0};
    EXPECT_FALSE(JpegSize(zero, sizeof zero));
    EXPECT_FALSE(JpegSize(nullptr, 0));
    EXPECT_FALSE(JpegFileSize("/nonexistent/x.jpg"));
}

} // namespace jpeg_size_test
