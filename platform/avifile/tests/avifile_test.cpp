/*
 * Checks the AVI calls by writing small uncompressed videos through them and comparing the bytes
 * with what ffmpeg, ffprobe and the same calls give back. A Written goes into writeFile, readFile
 * turns the file into a ReadBack with one header-table-pixels block per frame, and ffmpegBgr
 * supplies an independent decode. Stored rows may be padded and bottom-up while ffmpeg's output is
 * packed and top-down, so the comparisons pick rows by height and step over the padding.
 */
#include "platform/avifile.h"

#include "testsupport/testsupport.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace avifile_test {

using testsupport::run;

// Each frame must hold rowBytes(width, bits) * height bytes, since writeFile passes the vectors on
// unchecked; an empty palette means a bare 40-byte format.
struct Written {
    int width = 0, height = 0, bits = 0;
    std::vector<std::vector<std::uint8_t>> frames; // as stored: bottom-up, padded rows
    std::vector<RGBQUAD> palette;
};

// Rounds a row up to a whole number of 32-bit words: 101 pixels of 8 bits are 808 bits, (808 + 31)
// / 32 = 26 words, so 104 bytes with 3 of padding. The division has to come before the
// multiplication by 4, or the rounding is lost.
std::size_t rowBytes(int width, int bits) {
    return static_cast<std::size_t>((width * bits + 31) / 32 * 4);
}

// A frame of the given geometry whose bytes depend on the frame, row and
// column, the row padding left zero.
std::vector<std::uint8_t> patternFrame(int width, int height, int bits, int frame) {
    const std::size_t stride = rowBytes(width, bits);
    std::vector<std::uint8_t> f(stride * static_cast<std::size_t>(height));
    // Bytes of a row that carry pixels, 18 of the 20 for 6 pixels of 24 bits; exact because the
    // tests use whole-byte pixels.
    const std::size_t used = static_cast<std::size_t>(width * bits / 8);
    // The sum wraps at 256. Neighbouring columns, rows and frames differ by 7, 13 and 31, so a
    // shifted row or a frame taken for its neighbour shows up in the comparison.
    for (int y = 0; y < height; ++y)
        for (std::size_t x = 0; x < used; ++x)
            f[static_cast<std::size_t>(y) * stride + x] =
                static_cast<std::uint8_t>(x * 7 + static_cast<std::size_t>(y) * 13 + frame * 31);
    return f;
}

// Writes a file through the calls, as the image file library does.
HRESULT writeFile(const std::string& path, Written& w, DWORD rate, DWORD scale) {
    AVIFileInit();
    PAVIFILE file = nullptr;
    HRESULT r = AVIFileOpenA(&file, path.c_str(), OF_CREATE | OF_WRITE, nullptr);
    if (r != AVIERR_OK)
        return r;
    AVISTREAMINFOA info{};
    info.fccType = streamtypeVIDEO;
    info.dwScale = scale;
    info.dwRate = rate;
    info.dwSuggestedBufferSize = static_cast<DWORD>(w.width * w.height * w.bits / 8);
    info.rcFrame = {0, 0, w.width, w.height};
    PAVISTREAM stream = nullptr, compressed = nullptr;
    // Zeroed options name no compressor, which keeps the frames uncompressed; the refusal test
    // sets MJPG in this structure and gets AVIERR_NOCOMPRESSOR.
    AVICOMPRESSOPTIONS options{};
    // From here on each step runs only while r is AVIERR_OK, so r keeps the first failure while
    // the releases at the end still run.
    r = AVIFileCreateStreamA(file, &stream, &info);
    if (r == AVIERR_OK)
        r = AVIMakeCompressedStream(&compressed, stream, &options, nullptr);
    if (r == AVIERR_OK) {
        std::vector<std::uint8_t> format(40 + w.palette.size() * 4);
        BITMAPINFOHEADER h{};
        h.biSize = 40;
        h.biWidth = w.width;
        // A positive height declares the rows bottom-up, as Written holds them.
        h.biHeight = w.height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(w.bits);
        // Counts the padding, 20 * 5 = 100 bytes for a 6 by 5 frame of 24 bits; readFile relies on
        // the same field in the getter's header.
        h.biSizeImage = static_cast<DWORD>(rowBytes(w.width, w.bits) * w.height);
        h.biClrUsed = static_cast<DWORD>(w.palette.size());
        std::memcpy(format.data(), &h, 40);
        if (!w.palette.empty())
            std::memcpy(format.data() + 40, w.palette.data(), w.palette.size() * 4);
        r = AVIStreamSetFormat(compressed, 0, format.data(), static_cast<LONG>(format.size()));
    }
    // Stops at the first failed write, so frames before it stay in the file; the size limit test
    // counts on that.
    for (std::size_t i = 0; r == AVIERR_OK && i < w.frames.size(); ++i)
        r = AVIStreamWrite(compressed, static_cast<LONG>(i), 1, w.frames[i].data(),
                           static_cast<LONG>(w.frames[i].size()), AVIIF_KEYFRAME, nullptr, nullptr);
    // The results of the releases are not stored, so a failed write is still what the caller sees.
    // The tests open the file only after these calls.
    AVIStreamRelease(stream);
    AVIStreamRelease(compressed);
    AVIFileRelease(file);
    AVIFileExit();
    return r;
}

// One read file's first video stream and its frames as the getter gives them.
struct ReadBack {
    HRESULT open = AVIERR_OK;
    bool getter = false;
    BITMAPINFOHEADER format{};
    LONG formatBytes = 0;
    AVISTREAMINFOA info{};
    std::vector<std::vector<std::uint8_t>> dibs; // header, table, pixels
};

// Makes no assertion about the opening, so a test can expect a failure: the cause is left in open
// and the fields not reached keep their defaults.
ReadBack readFile(const std::string& path) {
    ReadBack out;
    PAVIFILE file = nullptr;
    out.open = AVIFileOpenA(&file, path.c_str(), OF_READ | OF_SHARE_DENY_WRITE, nullptr);
    if (out.open != AVIERR_OK)
        return out;
    PAVISTREAM stream = nullptr;
    out.open = AVIFileGetStream(file, &stream, streamtypeVIDEO, 0);
    if (out.open == AVIERR_OK) {
        AVIStreamReadFormat(stream, 0, nullptr, &out.formatBytes);
        std::vector<std::uint8_t> format(static_cast<std::size_t>(out.formatBytes));
        LONG n = out.formatBytes;
        AVIStreamReadFormat(stream, 0, format.data(), &n);
        std::memcpy(&out.format, format.data(), std::min<std::size_t>(40, format.size()));
        AVIStreamInfoA(stream, &out.info, sizeof out.info);
        if (PGETFRAME g = AVIStreamGetFrameOpen(stream, nullptr)) {
            out.getter = true;
            for (LONG i = 0; i < AVIStreamLength(stream); ++i) {
                const auto* dib = static_cast<const std::uint8_t*>(AVIStreamGetFrame(g, i));
                // A null frame ends the loop early, so dibs.size() is the number of frames
                // delivered and may be below the stream length.
                if (!dib)
                    break;
                BITMAPINFOHEADER h;
                std::memcpy(&h, dib, 40);
                // Sizes come from the frame's own header: 40 + 256 * 4 + 104 * 7 = 1792 bytes for
                // 101 by 7 at 8 bits. The copy outlives the getter, which is closed below.
                out.dibs.emplace_back(dib, dib + 40 + h.biClrUsed * 4 + h.biSizeImage);
            }
            EXPECT_EQ(AVIStreamGetFrame(g, AVIStreamLength(stream)), nullptr);
            AVIStreamGetFrameClose(g);
        }
        AVIStreamRelease(stream);
    }
    AVIFileRelease(file);
    return out;
}

// With -count_frames ffprobe decodes the stream so that nb_read_frames is filled in; the output
// has one key=value line per entry.
std::string probe(const std::string& path, const std::string& entries) {
    return run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames",
                "-show_entries", entries, "-of", "default=noprint_wrappers=1", path})
        .out;
}

// Top-down BGR bytes of every frame as ffmpeg decodes the file.
std::string ffmpegBgr(const std::string& path) {
    return run({"ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "bgr24", "-"})
        .out;
}

class AviFileTest : public ::testing::Test {
protected:
    testsupport::TempDir dir_;
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
};

TEST_F(AviFileTest, WrittenFilesOpenInFfmpegWithTheirRateSizeAndPixels) {
    TARVINE_REQUIRE_TOOL("ffprobe");
    TARVINE_REQUIRE_TOOL("ffmpeg");
    struct Case {
        int width, height, bits;
        DWORD rate, scale;
        // The rate reduced to lowest terms, as ffprobe prints it: 125 over 10 becomes 25/2.
        const char* fraction;
    };
    // A 101-wide 8-bit and a 6-wide 24-bit frame need row padding.
    for (const Case c : {Case{101, 7, 8, 2997, 100, "2997/100"}, Case{6, 5, 24, 20, 1, "20/1"},
                         Case{8, 4, 32, 125, 10, "25/2"}}) {
        SCOPED_TRACE(c.bits);
        Written w{c.width, c.height, c.bits, {}, {}};
        for (int i = 0; i < 3; ++i)
            w.frames.push_back(patternFrame(c.width, c.height, c.bits, i));
        // Blue rises, green falls and red rises at half speed, so swapped channels give other
        // colours: entry 200 is blue 200, green 55, red 100.
        if (c.bits == 8)
            for (int i = 0; i < 256; ++i)
                w.palette.push_back({static_cast<BYTE>(i), static_cast<BYTE>(255 - i),
                                     static_cast<BYTE>(i / 2), 0});
        const std::string file = path(std::string("w") + std::to_string(c.bits) + ".avi");
        ASSERT_EQ(writeFile(file, w, c.rate, c.scale), AVIERR_OK);
        const std::string p =
            probe(file, "stream=codec_name,width,height,r_frame_rate,nb_read_frames");
        EXPECT_NE(p.find("codec_name=rawvideo"), std::string::npos) << p;
        // The newline closes the number; without it a width of 6 would also match 64.
        EXPECT_NE(p.find("width=" + std::to_string(c.width) + "\n"), std::string::npos) << p;
        EXPECT_NE(p.find("height=" + std::to_string(c.height) + "\n"), std::string::npos) << p;
        EXPECT_NE(p.find(std::string("r_frame_rate=") + c.fraction), std::string::npos) << p;
        EXPECT_NE(p.find("nb_read_frames=3"), std::string::npos) << p;

        // ffmpeg's pixels, top-down, against the frames as written.
        const std::string decoded = ffmpegBgr(file);
        // Must stop the test on a mismatch, since the loops read decoded by offset: 3 * 101 * 7 *
        // 3 = 6363 bytes in the first case.
        ASSERT_EQ(decoded.size(), static_cast<std::size_t>(3 * c.width * c.height * 3));
        // Runs on over rows and frames without a reset, because ffmpeg's output has no gaps.
        std::size_t at = 0;
        bool same = true;
        for (int f = 0; f < 3; ++f)
            for (int y = 0; y < c.height; ++y) {
                // Row y from the top is stored row height - 1 - y: with 7 rows of 104 bytes, y = 0
                // starts at 6 * 104 = 624.
                const std::uint8_t* row =
                    w.frames[static_cast<std::size_t>(f)].data() +
                    rowBytes(c.width, c.bits) * static_cast<std::size_t>(c.height - 1 - y);
                for (int x = 0; x < c.width; ++x, at += 3) {
                    std::uint8_t bgr[3];
                    if (c.bits == 8) {
                        const RGBQUAD q = w.palette[row[x]];
                        bgr[0] = q.rgbBlue, bgr[1] = q.rgbGreen, bgr[2] = q.rgbRed;
                    } else {
                        std::memcpy(bgr, row + x * (c.bits / 8), 3);
                    }
                    same = same && std::memcmp(bgr, decoded.data() + at, 3) == 0;
                }
            }
        EXPECT_TRUE(same);

        // Our reader gives back what was written.
        const ReadBack back = readFile(file);
        ASSERT_EQ(back.open, AVIERR_OK);
        ASSERT_TRUE(back.getter);
        ASSERT_EQ(back.dibs.size(), 3u);
        EXPECT_EQ(back.info.dwRate, c.rate);
        EXPECT_EQ(back.info.dwScale, c.scale);
        const std::size_t table = w.palette.size() * 4;
        if (table) {
            EXPECT_EQ(std::memcmp(back.dibs[1].data() + 40, w.palette.data(), table), 0);
        }
        // Everything after header and table is compared, row padding included.
        EXPECT_EQ(std::vector<std::uint8_t>(back.dibs[2].begin() + 40 + static_cast<long>(table),
                                            back.dibs[2].end()),
                  w.frames[2]);
    }
}

TEST_F(AviFileTest, ReadsFfmpegFilesOfEveryBitmapKindTopDownAndBottomUp) {
    TARVINE_REQUIRE_TOOL("ffmpeg");
    struct Case {
        std::string file;
        int bits;
        // Expected sign of the height: true for a negative biHeight, rows stored from the top.
        bool topDown;
    };
    std::vector<Case> cases = {
        {testsupport::testData("avi/generated-ffmpeg/rgb24_bottomup_64x48x5.avi"), 24, false},
        {testsupport::testData("avi/generated-ffmpeg/rgb24_topdown_64x48x5.avi"), 24, true},
        {testsupport::testData("avi/generated-ffmpeg/pal8_bottomup_64x48x5.avi"), 8, false},
    };
    for (const auto& [fmt, bits] : {std::pair{"rgb555le", 16}, std::pair{"bgra", 32}}) {
        const std::string file = path(std::string(fmt) + ".avi");
        ASSERT_EQ(run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=30x20:rate=5",
                       "-frames:v", "4", "-c:v", "rawvideo", "-pix_fmt", fmt, file})
                      .exitCode,
                  0);
        cases.push_back({file, bits, true});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ReadBack back = readFile(c.file);
        ASSERT_EQ(back.open, AVIERR_OK);
        ASSERT_TRUE(back.getter);
        ASSERT_FALSE(back.dibs.empty());
        EXPECT_EQ(int{back.format.biBitCount}, c.bits);
        EXPECT_EQ(back.format.biHeight < 0, c.topDown);
        // ffmpeg's decode of the same file, in BGR, against the getter's
        // frames turned the right way up.
        const std::string decoded = ffmpegBgr(c.file);
        BITMAPINFOHEADER h;
        std::memcpy(&h, back.dibs[0].data(), 40);
        const int width = h.biWidth, height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
        // Also ties the frame counts together: 64 by 48 frames are 9216 bytes each, so a frame the
        // getter lost would fail here.
        ASSERT_EQ(decoded.size(), back.dibs.size() * static_cast<std::size_t>(width * height * 3));
        bool same = true;
        std::size_t at = 0;
        for (const auto& dib : back.dibs) {
            const std::uint8_t* table = dib.data() + 40;
            const std::uint8_t* pixels = table + h.biClrUsed * 4;
            for (int y = 0; y < height; ++y) {
                // A negative height means rows are stored from the top, so y is used as it is;
                // otherwise it is counted from the bottom.
                const std::uint8_t* row =
                    pixels + rowBytes(width, h.biBitCount) *
                                 static_cast<std::size_t>(h.biHeight < 0 ? y : height - 1 - y);
                for (int x = 0; x < width; ++x, at += 3) {
                    std::uint8_t bgr[3];
                    if (h.biBitCount == 8) {
                        // Table entries are 4 bytes, blue first, so the first three are already a
                        // BGR pixel.
                        std::memcpy(bgr, table + row[x] * 4, 3);
                    } else if (h.biBitCount == 16) {
                        const unsigned v = row[2 * x] | row[2 * x + 1] << 8;
                        // ffmpeg widens 5 bits by repeating the top ones.
                        const auto widen = [](unsigned f) { return (f << 3) | (f >> 2); };
                        // Five bits each with blue lowest and the top bit unused: 0x7C00 is red
                        // 31, widened to 248 | 7 = 255.
                        bgr[0] = static_cast<std::uint8_t>(widen(v & 31));
                        bgr[1] = static_cast<std::uint8_t>(widen((v >> 5) & 31));
                        bgr[2] = static_cast<std::uint8_t>(widen((v >> 10) & 31));
                    } else {
                        std::memcpy(bgr, row + x * (h.biBitCount / 8), 3);
                    }
                    same = same && std::memcmp(bgr, decoded.data() + at, 3) == 0;
                }
            }
        }
        EXPECT_TRUE(same);
    }
}

TEST_F(AviFileTest, FramesAreFoundWithoutAnIndexAndShortChunksAreNoFrames) {
    Written w{5, 3, 24, {}, {}};
    for (int i = 0; i < 4; ++i)
        w.frames.push_back(patternFrame(5, 3, 24, i));
    const std::string file = path("noindex.avi");
    ASSERT_EQ(writeFile(file, w, 10, 1), AVIERR_OK);
    std::string bytes = testsupport::readFile(file);
    // Searched from the end, where the index follows the frames.
    const std::size_t idx = bytes.rfind("idx1");
    ASSERT_NE(idx, std::string::npos);
    // Same length, so no size or offset moves; the index is now a filler chunk to a reader.
    bytes.replace(idx, 4, "JUNK");
    testsupport::writeFile(file, bytes);
    ReadBack back = readFile(file);
    ASSERT_EQ(back.dibs.size(), 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(back.dibs[3].begin() + 40, back.dibs[3].end()),
              w.frames[3]);

    // The last frame cut short: the stream holds three frames.
    bytes.resize(idx - 10);
    // Cutting 10 bytes before the index chunk leaves the last frame 38 of its 48 bytes.
    testsupport::writeFile(file, bytes);
    back = readFile(file);
    EXPECT_EQ(back.open, AVIERR_OK);
    EXPECT_EQ(back.dibs.size(), 3u);
}

TEST_F(AviFileTest, StreamReadGivesEachFrameAsStoredAndChecksItsBuffer) {
    Written w{8, 3, 24, {}, {}};
    for (int i = 0; i < 3; ++i)
        w.frames.push_back(patternFrame(8, 3, 24, i));
    const std::string file = path("read.avi");
    ASSERT_EQ(writeFile(file, w, 10, 1), AVIERR_OK);
    PAVIFILE f = nullptr;
    ASSERT_EQ(AVIFileOpenA(&f, file.c_str(), OF_READ | OF_SHARE_DENY_WRITE, nullptr), AVIERR_OK);
    PAVISTREAM stream = nullptr;
    ASSERT_EQ(AVIFileGetStream(f, &stream, streamtypeVIDEO, 0), AVIERR_OK);
    const LONG frameBytes = static_cast<LONG>(w.frames[0].size());
    LONG bytes = -1, samples = -1;
    // Without a buffer the call only reports the size of a frame and reads no sample.
    EXPECT_EQ(AVIStreamRead(stream, 1, 1, nullptr, 0, &bytes, &samples), AVIERR_OK);
    EXPECT_EQ(bytes, frameBytes);
    EXPECT_EQ(samples, 0);
    // Four bytes longer than the 72-byte frame; the last one must still be 0xEE after each read.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(frameBytes) + 4, 0xEE);
    for (LONG i = 0; i < 3; ++i) {
        EXPECT_EQ(AVIStreamRead(stream, i, 1, buffer.data(), static_cast<LONG>(buffer.size()),
                                &bytes, &samples),
                  AVIERR_OK);
        EXPECT_EQ(bytes, frameBytes);
        EXPECT_EQ(samples, 1);
        EXPECT_TRUE(
            std::equal(w.frames[size_t(i)].begin(), w.frames[size_t(i)].end(), buffer.begin()));
        EXPECT_EQ(buffer.back(), 0xEE);
    }
    // One byte too few is refused, and bytes is set to 0 instead of keeping the last read's count.
    EXPECT_EQ(AVIStreamRead(stream, 0, 1, buffer.data(), frameBytes - 1, &bytes, &samples),
              AVIERR_BUFFERTOOSMALL);
    EXPECT_EQ(bytes, 0);
    // Position 3 is one past the last frame; it, a negative position and a count of 2 are all
    // refused as parameters.
    EXPECT_EQ(AVIStreamRead(stream, 3, 1, buffer.data(), frameBytes, nullptr, nullptr),
              AVIERR_BADPARAM);
    EXPECT_EQ(AVIStreamRead(stream, -1, 1, buffer.data(), frameBytes, nullptr, nullptr),
              AVIERR_BADPARAM);
    EXPECT_EQ(AVIStreamRead(stream, 0, 2, buffer.data(), frameBytes, nullptr, nullptr),
              AVIERR_BADPARAM);
    EXPECT_EQ(AVIStreamRead(nullptr, 0, 1, buffer.data(), frameBytes, nullptr, nullptr),
              AVIERR_BADHANDLE);
    AVIStreamRelease(stream);
    AVIFileRelease(f);
}

TEST_F(AviFileTest, CompressedAndBrokenFilesAreRefusedWithTheirResults) {
    TARVINE_REQUIRE_TOOL("ffmpeg");
    const std::string mjpeg = path("mjpeg.avi");
    ASSERT_EQ(run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=32x24:rate=5",
                   "-frames:v", "2", "-c:v", "mjpeg", mjpeg})
                  .exitCode,
              0);
    ReadBack back = readFile(mjpeg);
    EXPECT_EQ(back.open, AVIERR_OK); // the stream opens ...
    EXPECT_FALSE(back.getter);       // ... but its frames cannot be had

    const std::string text = path("text.avi");
    testsupport::writeFile(text, "RIFF\x04\0\0\0WAVE");
    EXPECT_EQ(readFile(text).open, AVIERR_BADFORMAT);
    EXPECT_EQ(readFile(path("missing.avi")).open, AVIERR_FILEOPEN);
    PAVIFILE file = nullptr;
    EXPECT_EQ(
        AVIFileOpenA(&file, path("no/such/folder.avi").c_str(), OF_CREATE | OF_WRITE, nullptr),
        AVIERR_FILEOPEN);
    EXPECT_EQ(file, nullptr);

    // Only uncompressed frames can be written.
    ASSERT_EQ(AVIFileOpenA(&file, path("c.avi").c_str(), OF_CREATE | OF_WRITE, nullptr), AVIERR_OK);
    AVISTREAMINFOA info{};
    info.fccType = streamtypeVIDEO;
    PAVISTREAM stream = nullptr, compressed = nullptr;
    ASSERT_EQ(AVIFileCreateStreamA(file, &stream, &info), AVIERR_OK);
    AVICOMPRESSOPTIONS options{};
    options.fccHandler = MakeFourCC('M', 'J', 'P', 'G');
    EXPECT_EQ(AVIMakeCompressedStream(&compressed, stream, &options, nullptr), AVIERR_NOCOMPRESSOR);
    const std::uint8_t frame[4] = {};
    EXPECT_EQ(AVIStreamWrite(stream, 0, 1, frame, 4, AVIIF_KEYFRAME, nullptr, nullptr),
              AVIERR_BADFORMAT); // no format yet
    AVIStreamRelease(stream);
    AVIFileRelease(file);
}

TEST_F(AviFileTest, AFrameThatWouldPassTheRiffLimitFailsAndTheFileStaysReadable) {
    Written w{16, 16, 24, {}, {}};
    for (int i = 0; i < 5; ++i)
        w.frames.push_back(patternFrame(16, 16, 24, i));
    // Room for the headers and three frames of 768 bytes with their index.
    const std::uint32_t limit = 172 + 40 + 12 + 3 * (8 + 768) + 8 + 3 * 16 - 8;
    // The sum is 2600, the RIFF size field of a file of 2608 bytes, as that field leaves out its
    // own 8-byte header. A fourth frame would add 8 + 768 bytes and a 16-byte index entry.
    platform::SetAviRiffSizeLimit(limit);
    const std::string file = path("limit.avi");
    const HRESULT r = writeFile(file, w, 20, 1);
    // The limit outlasts the call, so it is set back before any check; later tests would otherwise
    // write under it.
    platform::SetAviRiffSizeLimit(0x7FFFFFFF);
    EXPECT_EQ(r, AVIERR_FILEWRITE);
    const std::string bytes = testsupport::readFile(file);
    // The failed frame leaves no trace: headers, three frames and their index fill the limit
    // exactly.
    EXPECT_EQ(bytes.size() - 8, limit);
    EXPECT_EQ(readFile(file).dibs.size(), 3u);
}

} // namespace avifile_test
