// A picture decoded by two decoders at once (the second passing over the
// rows before its own): every row as djpeg decodes it, whatever row the
// second starts at and however the picture is coded; the sink hears of the
// rows as one run, on the caller's thread; and a broken stream fails as it
// fails for one decoder, with the same message.
#include "jpeg_codec.h"
#include "jpeg_pnm.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace jpegfiles {
namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::run;
using testsupport::testData;
using testsupport::writeFile;

// What a decode delivered, and what the sink was told on which thread.
struct Decoded {
    bool ok = false;
    std::string message;
    Pnm picture;
    std::vector<uint32_t> told;
    bool toldOnCaller = true;
};

struct SplitSink {
    Decoded* decoded;
    std::thread::id caller;
};

uint8_t* splitBegin(void* self, uint32_t width, uint32_t height, int components,
                    size_t* rowStride) noexcept {
    Pnm& p = static_cast<SplitSink*>(self)->decoded->picture;
    p.width = width;
    p.height = height;
    p.channels = components;
    p.pixels.assign(size_t{width} * height * unsigned(components), '\0');
    *rowStride = size_t{width} * unsigned(components);
    return reinterpret_cast<uint8_t*>(p.pixels.data());
}

void splitRows(void* self, uint32_t rows) noexcept {
    auto& sink = *static_cast<SplitSink*>(self);
    sink.decoded->told.push_back(rows);
    sink.decoded->toldOnCaller =
        sink.decoded->toldOnCaller && std::this_thread::get_id() == sink.caller;
}

// Decodes the stream from its position, colour turned red first as djpeg
// writes it.
Decoded decodeStream(std::FILE* file, uint32_t splitRow) {
    Decoded d;
    SplitSink sink{&d, std::this_thread::get_id()};
    imgio::JpegMessage message;
    d.ok = imgio::jpegDecodeStream(file, imgio::JpegSink{splitBegin, &sink, splitRows}, message,
                                   splitRow);
    d.message = message.text;
    if (d.picture.channels == 3)
        for (size_t i = 0; i + 2 < d.picture.pixels.size(); i += 3)
            std::swap(d.picture.pixels[i], d.picture.pixels[i + 2]);
    return d;
}

Decoded decodeFile(const fs::path& path, uint32_t splitRow, long offset = 0) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr) << path;
    if (!file)
        return {};
    std::fseek(file, offset, SEEK_SET);
    Decoded d = decodeStream(file, splitRow);
    std::fclose(file);
    return d;
}

// Rows told one run from row 0 on: rising, ending at the last row.
void expectOneRun(const Decoded& d) {
    ASSERT_FALSE(d.told.empty());
    for (size_t i = 1; i < d.told.size(); ++i)
        EXPECT_LT(d.told[i - 1], d.told[i]) << i;
    EXPECT_EQ(d.told.back(), d.picture.height);
    EXPECT_TRUE(d.toldOnCaller);
}

class JpegSplitDecodeTest : public ::testing::Test {
protected:
    // cjpeg's file of a smooth picture with noise (chroma that changes
    // from row to row, where upsampling needs the rows around), of an odd
    // size that leaves part of a row of coded blocks at the bottom.
    fs::path cjpegFile(const std::string& name, const std::vector<std::string>& options) {
        constexpr uint32_t width = 203, height = 181;
        std::string pixels(size_t{width} * height * 3, '\0');
        uint32_t seed = 5;
        for (size_t i = 0; i < pixels.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            const size_t pixel = i / 3, x = pixel % width, y = pixel / width;
            pixels[i] = char((x * (i % 3 + 1) + y * 2 + ((seed >> 16) & 0x1F)) & 0xFF);
        }
        const fs::path in = dir_ / "source.ppm";
        writeFile(in, pnmBytes(width, height, 3, pixels));
        const fs::path out = dir_ / (name + ".jpg");
        std::vector<std::string> argv{"cjpeg", "-quality", "90"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {"-outfile", out.string(), in.string()});
        const auto made = run(argv);
        EXPECT_EQ(made.exitCode, 0) << made.err;
        return out;
    }

    testsupport::TempDir dir_;
};

TEST_F(JpegSplitDecodeTest, EveryStartingRowGivesDjpegsDecode) {
    TARVINE_REQUIRE_TOOL("cjpeg");
    TARVINE_REQUIRE_TOOL("djpeg");
    // Interleaved pictures of every subsampling, grey ones, restart
    // markers; pictures in several scans or with arithmetic codes, which
    // one decoder makes whatever row is asked.
    const std::pair<const char*, std::vector<std::string>> made[] = {
        {"s420", {"-sample", "2x2"}},
        {"s422", {"-sample", "2x1"}},
        {"s440", {"-sample", "1x2"}},
        {"s444", {"-sample", "1x1"}},
        {"grey", {"-grayscale"}},
        {"grey22", {"-grayscale", "-sample", "2x2"}},
        {"restart", {"-sample", "2x2", "-restart", "1"}},
        {"progressive", {"-progressive"}},
        {"arithmetic", {"-arithmetic"}},
    };
    std::vector<fs::path> files;
    for (const auto& [name, options] : made)
        files.push_back(cjpegFile(name, options));
    for (const char* sample : {"jpeg-decoder/restarts.jpg", "jpeg-decoder/non-interleaved-mcu.jpg",
                               "libjpeg-turbo/testorig.jpg", "pillow/hopper.jpg"})
        files.push_back(testData(std::string("jpeg/") + sample));
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const Pnm want = djpeg(file);
        // Every band boundary, and rows between them, which round down.
        for (uint32_t row = 0; row < want.height; row += row < 16 ? 1 : 8) {
            SCOPED_TRACE(row);
            const Decoded got = decodeFile(file, row);
            ASSERT_TRUE(got.ok) << got.message;
            EXPECT_EQ(got.picture.width, want.width);
            ASSERT_EQ(got.picture.height, want.height);
            EXPECT_TRUE(got.picture.pixels == want.pixels);
            expectOneRun(got);
        }
    }
}

// The stream need not start the file: the second decoder reads from where
// the caller's stream stood. A stream with no file under it (in memory) is
// made by one decoder.
TEST_F(JpegSplitDecodeTest, AStreamPartWayIntoAFileOrInMemoryDecodesWhole) {
    TARVINE_REQUIRE_TOOL("djpeg");
    const fs::path sample = testData("jpeg/libjpeg-turbo/testorig.jpg");
    const Pnm want = djpeg(sample);
    std::string bytes = std::string(777, '\x5A') + readFile(sample);
    const fs::path file = dir_ / "behind.bin";
    writeFile(file, bytes);
    const Decoded behind = decodeFile(file, 64, 777);
    ASSERT_TRUE(behind.ok) << behind.message;
    EXPECT_TRUE(behind.picture.pixels == want.pixels);

    std::FILE* memory = fmemopen(bytes.data() + 777, bytes.size() - 777, "rb");
    ASSERT_NE(memory, nullptr);
    const Decoded inMemory = decodeStream(memory, 64);
    std::fclose(memory);
    ASSERT_TRUE(inMemory.ok) << inMemory.message;
    EXPECT_TRUE(inMemory.picture.pixels == want.pixels);
    expectOneRun(inMemory);
}

// Broken streams, before the second decoder's first row, after it and cut
// short: the decode fails with the message one decoder gives.
TEST_F(JpegSplitDecodeTest, ABrokenStreamFailsAsItDoesForOneDecoder) {
    TARVINE_REQUIRE_TOOL("cjpeg");
    const std::string whole = readFile(cjpegFile("whole", {"-sample", "2x2"}));
    const size_t scan = whole.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    const size_t data = scan + 2 + (uint8_t(whole[scan + 2]) << 8 | uint8_t(whole[scan + 3]));
    const size_t coded = whole.size() - 2 - data;
    // An end-of-image marker in the entropy codes at a fraction of them.
    auto markerAt = [&](double fraction) {
        std::string broken = whole;
        broken.replace(data + size_t(coded * fraction), 2, "\xFF\xD9");
        return broken;
    };
    const std::pair<const char*, std::string> cases[] = {
        {"marker early", markerAt(0.15)},
        {"marker late", markerAt(0.85)},
        {"cut short", whole.substr(0, data + coded * 9 / 10)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const fs::path file = dir_ / "broken.jpg";
        writeFile(file, bytes);
        const Decoded one = decodeFile(file, 0);
        const Decoded two = decodeFile(file, 96);
        EXPECT_FALSE(one.ok);
        EXPECT_FALSE(two.ok);
        EXPECT_NE(one.message, "");
        EXPECT_EQ(two.message, one.message);
    }
}

} // namespace
} // namespace jpegfiles
