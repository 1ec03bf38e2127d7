// JPEG files: every sample judged against djpeg's decode of it, written
// files judged against djpeg's decode of cjpeg's file of the same pixels
// (quality 75, baseline), and the refusals with their codes and texts.
#include "file_progress.h"
#include "jpeg_codec.h"
#include "jpeg_pnm.h"
#include "last_error.h"

#include "imgio/imgio.h"

#include "testsupport/disk_store.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

namespace jpegfiles {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::run;
using testsupport::testData;
using testsupport::writeFile;

// Reads and writes JPEG files through the image store and compares pixels with the libjpeg tools.
// A read must equal djpeg's output for the same file; a written file is decoded by djpeg and must
// equal the decode of a file cjpeg made from the expected samples. Both sides are brought into the
// same form, red first, so their pixel strings compare directly. The remaining tests check that a
// refusal gives its code and text and leaves no image or file behind, which needs the last error
// cleared beforehand.
class JpegTest : public testsupport::DiskStoreTest {
protected:
    // A derived fixture passes false to run the same helpers on a store without a folder.
    explicit JpegTest(bool onDisk = true) : DiskStoreTest(false, onDisk) {}
    void SetUp() override {
        DiskStoreTest::SetUp();
        imgio::resetLastError();
    }

    // The plane as djpeg writes it: red first for colour.
    static Pnm planeAsPnm(MM_IMAGE_HANDLE image) {
        Pnm p;
        p.width = MM_GetWidth(image);
        p.height = MM_GetHeight(image);
        // Every type but 24 bit colour is taken as one byte per pixel. That holds for what
        // ReadJPEG gives here, 8 bit grey or 24 bit colour, but not for deeper images.
        p.channels = MM_GetImageType(image) == MM_24_BIT_COLOUR ? 3 : 1;
        p.pixels.resize(size_t{p.width} * p.height * p.channels);
        EXPECT_EQ(MM_ReadBufferFromLeaf(image, MM_VECTOR{}, p.pixels.data(),
                                        static_cast<uint32_t>(p.pixels.size())),
                  1);
        // The store keeps blue first, djpeg writes red first.
        if (p.channels == 3)
            for (size_t i = 0; i < p.pixels.size(); i += 3)
                std::swap(p.pixels[i], p.pixels[i + 2]);
        return p;
    }

    // What djpeg decodes from cjpeg's file of these pixels.
    Pnm cjpegDecode(const Pnm& expected) {
        const fs::path in = dir_ / "expected.pnm";
        const fs::path out = dir_ / "expected.jpg";
        writeFile(in,
                  pnmBytes(expected.width, expected.height, expected.channels, expected.pixels));
        // Quality and baseline must match what WriteJPEG uses. JPEG loses detail, so any other
        // setting would decode to other pixels and the comparison would fail.
        const auto r =
            run({"cjpeg", "-quality", "75", "-baseline", "-outfile", out.string(), in.string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return djpeg(out);
    }

    // Writes the image and checks the file decodes as cjpeg's file of the
    // expected samples does.
    void expectWrittenAs(MM_IMAGE_HANDLE image, const Pnm& expected) {
        const fs::path ours = dir_ / "ours.jpg";
        imgio::resetLastError();
        // A fatal check in a helper leaves only the helper; the test that called it goes on.
        ASSERT_EQ(WriteJPEG(ours.string().c_str(), image), 1) << imgio::lastErrorText();
        // Decoded pixels are compared rather than file bytes, so the two files may differ in parts
        // that don't affect the picture.
        const Pnm got = djpeg(ours);
        const Pnm want = cjpegDecode(expected);
        EXPECT_EQ(got.channels, want.channels);
        EXPECT_EQ(got.width, want.width);
        EXPECT_EQ(got.height, want.height);
        EXPECT_TRUE(got.pixels == want.pixels);
    }

    // Fills the first plane only. With more than one plane, the caller writes the others it needs.
    MM_IMAGE_HANDLE imageOf(uint32_t width, uint32_t height, int32_t type, const std::string& bytes,
                            uint32_t planes = 1) {
        const MM_IMAGE_HANDLE image = create(width, height, type, planes);
        EXPECT_NE(image, 0u);
        EXPECT_EQ(MM_WriteBufferToLeaf(image, MM_VECTOR{}, bytes.data(),
                                       static_cast<uint32_t>(bytes.size())),
                  1);
        return image;
    }
};

// The two refusals share the code 0xC02 and differ in the text: empty for one, naming the
// precision for the other.
enum class JpegOutcome { DjpegEqual, RefusedEmpty, RefusedPrecision };

struct JpegSample {
    const char* file;
    JpegOutcome outcome;
};

// A row holds no size or type, because the expected ones come from djpeg's decode when the test
// runs.
const JpegSample kJpegSamples[] = {
    {"jpeg-decoder/grayscale_16x24_sampling2x2.jpg", JpegOutcome::DjpegEqual},
    {"jpeg-decoder/mozilla/jpg-cmyk-1.jpg", JpegOutcome::RefusedEmpty},
    {"jpeg-decoder/mozilla/jpg-gray.jpg", JpegOutcome::DjpegEqual},
    {"jpeg-decoder/mozilla/jpg-progressive.jpg", JpegOutcome::DjpegEqual},
    {"jpeg-decoder/mozilla/jpg-size-33x33.jpg", JpegOutcome::DjpegEqual},
    {"jpeg-decoder/non-interleaved-mcu.jpg", JpegOutcome::DjpegEqual},
    {"jpeg-decoder/progressive3.jpg", JpegOutcome::DjpegEqual},
    {"jpeg-decoder/restarts.jpg", JpegOutcome::DjpegEqual},
    {"libjpeg-turbo/monkey12.jpg", JpegOutcome::RefusedPrecision},
    {"libjpeg-turbo/testimgari.jpg", JpegOutcome::DjpegEqual},
    {"libjpeg-turbo/testimgint.jpg", JpegOutcome::DjpegEqual},
    {"libjpeg-turbo/testorig.jpg", JpegOutcome::DjpegEqual},
    {"pillow/hopper.jpg", JpegOutcome::DjpegEqual},
    {"pillow/hopper_16bit_qtables.jpg", JpegOutcome::DjpegEqual},
    {"pillow/hopper_gray.jpg", JpegOutcome::DjpegEqual},
    {"pillow/pil_sample_cmyk.jpg", JpegOutcome::RefusedEmpty},
};

TEST_F(JpegTest, EverySampleReadsAsDjpegDecodesItOrIsRefused) {
    TARVINE_REQUIRE_TOOL("djpeg");
    for (const JpegSample& sample : kJpegSamples) {
        SCOPED_TRACE(sample.file);
        const fs::path file = testData(std::string("jpeg/") + sample.file);
        // The refusals below expect an empty text, so a message left by an earlier sample would
        // fail them.
        imgio::resetLastError();
        const MM_IMAGE_HANDLE image = ReadJPEG(file.string().c_str());
        switch (sample.outcome) {
        case JpegOutcome::DjpegEqual: {
            ASSERT_NE(image, 0u) << imgio::lastErrorText();
            const Pnm want = djpeg(file);
            // The image type follows the channel count of the decode: one channel gives 8 bit
            // grey, three give 24 bit colour.
            EXPECT_EQ(MM_GetImageType(image),
                      want.channels == 1 ? MM_8_BIT_GREY : MM_24_BIT_COLOUR);
            const Pnm got = planeAsPnm(image);
            EXPECT_EQ(got.width, want.width);
            EXPECT_EQ(got.height, want.height);
            EXPECT_TRUE(got.pixels == want.pixels);
            char name[256] = {};
            // An image is named after the path it was read from, which is why later tests can use
            // MM_NameToHandle to see whether a failed read left one.
            MM_GetName(image, name);
            EXPECT_STREQ(name, file.string().c_str());
            MM_DeleteImage(image);
            break;
        }
        case JpegOutcome::RefusedEmpty:
            EXPECT_EQ(image, 0u);
            EXPECT_EQ(imgio::lastErrorCode(), 0xC02);
            EXPECT_EQ(imgio::lastErrorText(), "");
            break;
        case JpegOutcome::RefusedPrecision:
            EXPECT_EQ(image, 0u);
            EXPECT_EQ(imgio::lastErrorCode(), 0xC02);
            EXPECT_EQ(imgio::lastErrorText(), "Unsupported JPEG data precision 12");
            break;
        }
    }
}

// Both images are alive at once under one name. The pixels are compared only after the second
// read, so a second read that reused or overwrote the first image would be noticed.
TEST_F(JpegTest, AFileReadTwiceGivesTwoImagesOfItsDecode) {
    TARVINE_REQUIRE_TOOL("djpeg");
    const fs::path file = testData("jpeg/pillow/hopper.jpg");
    const MM_IMAGE_HANDLE first = ReadJPEG(file.string().c_str());
    const MM_IMAGE_HANDLE second = ReadJPEG(file.string().c_str());
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);
    const Pnm want = djpeg(file);
    EXPECT_TRUE(planeAsPnm(first).pixels == want.pixels);
    EXPECT_TRUE(planeAsPnm(second).pixels == want.pixels);
}

// In the store without folder a large plane reaches the store in bands of
// decoded rows while the decoder goes on; every band and the rest after
// them land where they belong, in colour and grey, read after read.
class JpegWithoutFolderTest : public JpegTest {
protected:
    JpegWithoutFolderTest() : JpegTest(false) {}
};

TEST_F(JpegWithoutFolderTest, LargePlanesReadAsDjpegDecodesThem) {
    TARVINE_REQUIRE_TOOL("cjpeg");
    TARVINE_REQUIRE_TOOL("djpeg");
    // The planes take 1200 * 1000 * 3 = 3,600,000 and 2100 * 2101 = 4,412,100 bytes.
    struct Case {
        uint32_t width, height;
        int channels;
    } cases[] = {{1200, 1000, 3}, {2100, 2101, 1}};
    for (const Case& c : cases) {
        Pnm source;
        source.width = c.width;
        source.height = c.height;
        source.channels = c.channels;
        source.pixels.resize(size_t{c.width} * c.height * unsigned(c.channels));
        // With i * 7 alone, the 3600 byte rows of the colour case would repeat every 16 rows (16 *
        // 3600 * 7 is a multiple of 256), and a band landing 16 rows off could pass unnoticed. The
        // second term adds 1 every 4099 bytes and breaks that repeat.
        for (size_t i = 0; i < source.pixels.size(); ++i)
            source.pixels[i] = char((i * 7 + i / 4099) & 0xFF);
        const fs::path in = dir_ / "large.pnm";
        const fs::path file = dir_ / "large.jpg";
        writeFile(in, pnmBytes(c.width, c.height, c.channels, source.pixels));
        const auto made = run({"cjpeg", "-quality", "90", "-outfile", file.string(), in.string()});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        const Pnm want = djpeg(file);
        // The image is deleted between the rounds, so the second read meets a store that has
        // already held and released such a plane.
        for (int read = 0; read < 2; ++read) {
            const MM_IMAGE_HANDLE image = ReadJPEG(file.string().c_str());
            ASSERT_NE(image, 0u) << imgio::lastErrorText();
            EXPECT_TRUE(planeAsPnm(image).pixels == want.pixels) << c.width << " read " << read;
            EXPECT_EQ(MM_DeleteImage(image), 1);
        }
    }
}

TEST_F(JpegTest, GreyImageTakesTheGreyRampAndGreyAxis) {
    const MM_IMAGE_HANDLE image =
        ReadJPEG(testData("jpeg/pillow/hopper_gray.jpg").string().c_str());
    ASSERT_NE(image, 0u);
    EXPECT_EQ(MM_GetWidth(image), 128u);
    EXPECT_EQ(MM_GetHeight(image), 128u);
    RGBQUAD lut[256];
    // Entry i must hold i in red, green and blue, so a sample is shown at its own brightness.
    MM_GetLUT(image, lut);
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(lut[i].rgbRed == i && lut[i].rgbGreen == i && lut[i].rgbBlue == i) << i;
    // Origin 0 and resolution 1 make a sample's grey value equal to the sample itself.
    EXPECT_EQ(MM_GetGorg(image), 0.0);
    EXPECT_EQ(MM_GetGres(image), 1.0);
}

TEST_F(JpegTest, ASingleReadCountsItselfAndAMultiFileReadAdvancesItsIndex) {
    const std::string path = testData("jpeg/pillow/hopper_gray.jpg").string();
    // The counters are shared by all reads in the process, so the test starts from a known state.
    imgio::ClearFileProgress();
    MM_DeleteImage(ReadJPEG(path.c_str()));
    // A read on its own leaves both counters at 0 again.
    EXPECT_EQ(imgio::fileProgress().FileCount, 0);
    EXPECT_EQ(imgio::fileProgress().FileIndex, 0);

    // A count of 3 with index 1 stands for a read of three files under way. The read below must
    // keep the count and move the index to 2.
    imgio::fileProgress() = {3, 1, 1, 0, 0};
    MM_DeleteImage(ReadJPEG(path.c_str()));
    EXPECT_EQ(imgio::fileProgress().FileCount, 3);
    EXPECT_EQ(imgio::fileProgress().FileIndex, 2);
    // Left at 2 of 3, the counters would make a later read count as part of this one.
    imgio::ClearFileProgress();
}

TEST_F(JpegTest, FilesThatAreNoJpegFailWithTheirReason) {
    const fs::path text = dir_ / "text.jpg";
    writeFile(text, "hello, this is text");
    EXPECT_EQ(ReadJPEG(text.string().c_str()), 0u);
    EXPECT_EQ(imgio::lastErrorCode(), 0xC02);
    // The two bytes named are the first of the text, "h" (0x68) and "e" (0x65).
    EXPECT_EQ(imgio::lastErrorText(), "Not a JPEG file: starts with 0x68 0x65");

    imgio::resetLastError();
    EXPECT_EQ(ReadJPEG((dir_ / "missing.jpg").string().c_str()), 0u);
    EXPECT_EQ(imgio::lastErrorCode(), 0xC02);
    // A file that cannot be opened gives the code alone, without a text.
    EXPECT_EQ(imgio::lastErrorText(), "");

    imgio::resetLastError();
    const fs::path empty = dir_ / "empty.jpg";
    writeFile(empty, "");
    EXPECT_EQ(ReadJPEG(empty.string().c_str()), 0u);
    EXPECT_EQ(imgio::lastErrorCode(), 0xC02);
    // For an empty file some reason must be given, but its wording is not fixed here.
    EXPECT_NE(imgio::lastErrorText(), "");
}

// Cut files: libjpeg either fills the missing rows (as djpeg does, with a
// warning) or refuses; a refusal leaves no image behind.
TEST_F(JpegTest, CutFilesReadAsDjpegOrFailCleanly) {
    TARVINE_REQUIRE_TOOL("djpeg");
    const std::string whole = readFile(testData("jpeg/libjpeg-turbo/testorig.jpg"));
    // From the start marker alone (2 bytes) to a file that lacks just its last two bytes, the end
    // marker.
    for (size_t length :
         {size_t{2}, size_t{20}, size_t{200}, size_t{700}, whole.size() / 2, whole.size() - 2}) {
        SCOPED_TRACE(length);
        const fs::path cut = dir_ / "cut.jpg";
        writeFile(cut, whole.substr(0, length));
        imgio::resetLastError();
        const MM_IMAGE_HANDLE image = ReadJPEG(cut.string().c_str());
        const auto decoded = run({"djpeg", cut.string()});
        if (image == 0) {
            EXPECT_EQ(imgio::lastErrorCode(), 0xC02);
            // All lengths share one path, so this lookup would also find an image kept from an
            // earlier length. That is why each successful read is deleted at the end of its round.
            EXPECT_EQ(MM_NameToHandle(cut.string().c_str()), 0u);
            continue;
        }
        // djpeg ends with 2 when libjpeg warned, as on a premature end.
        ASSERT_TRUE(decoded.exitCode == 0 || decoded.exitCode == 2) << decoded.err;
        // The output is parsed here directly because djpeg() expects exit code 0, and a cut file
        // may end with 2.
        EXPECT_TRUE(planeAsPnm(image).pixels == parsePnm(decoded.out).pixels);
        MM_DeleteImage(image);
    }
}

TEST_F(JpegTest, HugeClaimedSizesAreRefusedBeforeAnImageExists) {
    std::string bytes = readFile(testData("jpeg/jpeg-decoder/mozilla/jpg-gray.jpg"));
    // FF C0 opens a baseline frame header. Marker and length take four bytes and the precision
    // one, so height and width start at offset 5, two bytes each with the high byte first: FD E8
    // is 65000.
    const size_t sof = bytes.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    // Height and width of the frame header: 65000 each.
    bytes.replace(sof + 5, 4, "\xFD\xE8\xFD\xE8");
    const fs::path huge = dir_ / "huge.jpg";
    writeFile(huge, bytes);
    EXPECT_EQ(ReadJPEG(huge.string().c_str()), 0u);
    EXPECT_EQ(imgio::lastErrorCode(), 0xC02);
    // Four bytes replaced four, so the size named in the message is still that of the sample file.
    EXPECT_EQ(imgio::lastErrorText(), "Picture of 65000 x 65000 is more than the file's " +
                                          std::to_string(bytes.size()) + " bytes can hold");
    EXPECT_EQ(MM_NameToHandle(huge.string().c_str()), 0u);
}

// The address space this process holds, in bytes.
uint64_t addressSpaceBytes() {
    // Linux gives the figure in kB on the line "VmSize:". The name is 7 characters long, and
    // stoull skips the blanks after it.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0)
            return std::stoull(line.substr(7)) * 1024;
    }
    // No such line was found. The caller detects this, as its limit is then no more than the 256
    // MiB it adds.
    return 0;
}

// Stays 0 x 0 as long as the decoder has not asked the sink for memory, which is how the test
// tells when the refusal came.
struct SizeOffered {
    uint32_t width = 0;
    uint32_t height = 0;
};

// Returning null turns the picture down. The size is recorded first, as proof that the sink was
// asked.
uint8_t* refuseAndRecord(void* self, uint32_t width, uint32_t height, int, size_t*) noexcept {
    *static_cast<SizeOffered*>(self) = {width, height};
    return nullptr;
}

// Decodes `bytes` with the address space capped at `limit` and ends the
// process: 0 when the picture was refused before the sink was asked.
[[noreturn]] void decodeRefusedUnder(std::string& bytes, uint64_t limit) {
    const rlimit small{limit, limit};
    // Opened before the cap is set, so only the decode runs under it.
    std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    SizeOffered offered;
    imgio::JpegMessage message;
    // The order of the conditions matters: the cap must be in force before the decoder starts, and
    // the decoder runs only with a stream that opened.
    const bool decoded =
        setrlimit(RLIMIT_AS, &small) == 0 && file &&
        imgio::jpegDecodeStream(file, imgio::JpegSink{refuseAndRecord, &offered}, message);
    // A message is required as well, which tells a refusal from a setrlimit or fmemopen that
    // failed, where the decoder never ran to write one.
    const bool refused =
        !decoded && offered.width == 0 && offered.height == 0 && message.text[0] != 0;
    // Ends the child at once, without destructors or exit handlers; the parent sees only the exit
    // code.
    _exit(refused ? 0 : 1);
}

TEST(JpegCodecTest, APictureTheSinkRefusesTakesNoMemoryOfTheDecoder) {
    // A progressive file whose frame claims 65000 x 65000 colour pixels:
    // its coefficients alone would take 24 GiB. The decode runs in a child
    // whose address space may grow by 256 MiB only; the picture is refused
    // as more than its file can hold before the sink is even asked.
    // The child is this test run anew: a forked child of a process whose
    // store threads may hold the allocator's lock at the fork can wait on
    // it for ever.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string bytes = readFile(testData("jpeg/jpeg-decoder/mozilla/jpg-progressive.jpg"));
    // FF C2 opens a progressive frame header, with height and width at the same offset as in a
    // baseline one.
    const size_t sof = bytes.find("\xFF\xC2");
    ASSERT_NE(sof, std::string::npos);
    bytes.replace(sof + 5, 4, "\xFD\xE8\xFD\xE8");
    // The child runs this test from its start, so it measures its own address space here and not
    // that of the parent.
    const uint64_t limit = addressSpaceBytes() + (uint64_t{256} << 20);
    // Fails when the address space could not be read and came back as 0.
    ASSERT_GT(limit, uint64_t{256} << 20);
    // The empty pattern accepts any output, so the exit code alone decides.
    EXPECT_EXIT(decodeRefusedUnder(bytes, limit), ::testing::ExitedWithCode(0), "");
}

TEST_F(JpegTest, ColourAndGreyFilesWriteAsCjpegWritesTheirPixels) {
    TARVINE_REQUIRE_TOOL("cjpeg");
    // The PPM is red first, which is the form expectWrittenAs takes. The copy is turned to blue
    // first because that is how 24 bit colour is stored.
    const Pnm colour = parsePnm(readFile(testData("jpeg/libjpeg-turbo/testorig.ppm")));
    std::string stored = colour.pixels;
    for (size_t i = 0; i < stored.size(); i += 3)
        std::swap(stored[i], stored[i + 2]);
    expectWrittenAs(imageOf(colour.width, colour.height, MM_24_BIT_COLOUR, stored), colour);
    // Reversed colour is stored red first and written without an exchange.
    expectWrittenAs(imageOf(colour.width, colour.height, MM_24_BIT_REVCOLOUR, colour.pixels),
                    colour);

    const Pnm grey = djpeg(testData("jpeg/pillow/hopper_gray.jpg"));
    expectWrittenAs(imageOf(grey.width, grey.height, MM_8_BIT_GREY, grey.pixels), grey);
    // Binary samples are written as the bytes they are, not spread to black and white, so the grey
    // picture serves for this type too.
    expectWrittenAs(imageOf(grey.width, grey.height, MM_8_BIT_BINARY, grey.pixels), grey);
}

TEST_F(JpegTest, DeepAndFloatSamplesBecomeBytesByTheWriterRules) {
    TARVINE_REQUIRE_TOOL("cjpeg");
    constexpr uint32_t w = 24, h = 16;
    std::string words(size_t{w} * h * 2, '\0'), want(size_t{w} * h, '\0');
    for (uint32_t i = 0; i < w * h; ++i) {
        // The cast wraps the larger sums at 65536, so the samples cover the range more than once.
        // The file gets the high byte: 0x1234 becomes 0x12.
        const uint16_t v16 = static_cast<uint16_t>(i * 171 + 0x1234);
        std::memcpy(&words[2 * i], &v16, 2);
        want[i] = static_cast<char>(v16 >> 8);
    }
    expectWrittenAs(imageOf(w, h, MM_16_BIT_GREY, words), {w, h, 1, want});

    for (uint32_t i = 0; i < w * h; ++i) {
        // Twelve bits lose their lowest four: sample 100 is 3700, and 3700 >> 4 = 231.
        const uint16_t v12 = static_cast<uint16_t>((i * 37) % 4096);
        std::memcpy(&words[2 * i], &v12, 2);
        want[i] = static_cast<char>(v12 >> 4);
    }
    expectWrittenAs(imageOf(w, h, MM_12_BIT_GREY, words), {w, h, 1, want});

    // Map range 0..10: 5.0 -> 127; beyond the range the samples are held
    // at 0 and 255 instead of wrapping; NaN is 0.
    const float special[] = {5.0f,  20.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(),
                             10.0f, 0.0f};
    const uint8_t specialWant[] = {127, 255, 0, 0, 255, 0};
    std::string floats(size_t{w} * h * 4, '\0');
    for (uint32_t i = 0; i < w * h; ++i) {
        // After the six special values come 0.0 to 9.9 in tenths. Scaling cuts off the fraction:
        // 2.5 gives 2.5 / 10 * 255 = 63.75, stored as 63.
        const float v = i < 6 ? special[i] : float(i % 100) / 10.0f;
        std::memcpy(&floats[4 * i], &v, 4);
        want[i] = static_cast<char>(i < 6 ? specialWant[i]
                                          : static_cast<uint8_t>(double(v) / 10.0 * 255.0));
    }
    MM_IMAGE_HANDLE image = imageOf(w, h, MM_32_BIT_FLOAT, floats);
    MM_SetMapMin(image, 0.0);
    MM_SetMapMax(image, 10.0);
    expectWrittenAs(image, {w, h, 1, want});

    // A range narrower than 0.001 scales by 1.
    for (uint32_t i = 0; i < w * h; ++i) {
        // Steps of 1/256 are exact in a float. With scale 1, step 10 gives 10 / 256 * 255 = 9.96,
        // stored as 9; dividing by the range of 0.0005 would instead push every step above 0 to
        // 255.
        const float v = 3.0f + float(i % 50) / 256.0f;
        std::memcpy(&floats[4 * i], &v, 4);
        want[i] = static_cast<char>(static_cast<uint8_t>((double(v) - 3.0) * 255.0));
    }
    image = imageOf(w, h, MM_32_BIT_FLOAT, floats);
    MM_SetMapMin(image, 3.0);
    MM_SetMapMax(image, 3.0005);
    expectWrittenAs(image, {w, h, 1, want});
}

// Plane 5 gets a flat grey unlike the first plane's pattern, so taking samples from it would
// change the decode. The expected picture is one plane high, so planes placed below each other
// would fail on the height.
TEST_F(JpegTest, AStackWritesItsFirstPlaneOnly) {
    TARVINE_REQUIRE_TOOL("cjpeg");
    constexpr uint32_t w = 40, h = 30, planes = 20;
    std::string first(size_t{w} * h, '\0');
    for (size_t i = 0; i < first.size(); ++i)
        first[i] = static_cast<char>((i * 7) & 0xFF);
    const MM_IMAGE_HANDLE image = imageOf(w, h, MM_8_BIT_GREY, first, planes);
    MM_VECTOR at{};
    at.Position[2] = 5;
    const std::string other(first.size(), '\x80');
    ASSERT_EQ(MM_WriteBufferToLeaf(image, at, other.data(), uint32_t(other.size())), 1);
    expectWrittenAs(image, {w, h, 1, first});
}

TEST_F(JpegTest, TypesOutsideTheWriterTableAreRefusedBeforeAFileExists) {
    for (int32_t type : {MM_32_BIT_GREY, MM_64_BIT_FLOAT, MM_32_BIT_COLOUR, MM_48_BIT_COLOUR}) {
        SCOPED_TRACE(type);
        const MM_IMAGE_HANDLE image = create(8, 8, type);
        ASSERT_NE(image, 0u);
        const fs::path out = dir_ / "refused.jpg";
        // The expected text is empty, so what an earlier type left must be gone.
        imgio::resetLastError();
        EXPECT_EQ(WriteJPEG(out.string().c_str(), image), 0);
        EXPECT_EQ(imgio::lastErrorCode(), 0xC03);
        EXPECT_EQ(imgio::lastErrorText(), "");
        // The type has to be checked before the file is opened, or an empty file would remain.
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(JpegTest, AnUnwritablePathOrAMissingImageFails) {
    const MM_IMAGE_HANDLE image = create(8, 8, MM_8_BIT_GREY);
    EXPECT_EQ(WriteJPEG((dir_ / "no/such/folder/x.jpg").string().c_str(), image), 0);
    EXPECT_EQ(imgio::lastErrorCode(), 0xC03);
    // Both failures give 0xC03, so without this the second check could pass on the code left by
    // the first.
    imgio::resetLastError();
    // Handle 0 stands for no image. The path itself is writable, so the failure comes from the
    // handle.
    EXPECT_EQ(WriteJPEG((dir_ / "x.jpg").string().c_str(), 0), 0);
    EXPECT_EQ(imgio::lastErrorCode(), 0xC03);
}

} // namespace jpegfiles
