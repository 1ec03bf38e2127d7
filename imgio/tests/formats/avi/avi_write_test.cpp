// The AVI writers judged by ffprobe and ffmpeg: frame rates from the form,
// full-width frames, the frame builder against a numpy model for every
// written pixel type, cancels, reuse of the last options, numbered files
// with their LUTs, pretests and the RIFF size limit.
#include "avi_test_support.h"

#include "palettefile/palettefile.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

namespace avitest {

namespace fs = std::filesystem;
using testsupport::run;

// Writes small images as AVI files and has outside programs or the raw file bytes confirm the
// result. ffprobe reports the stream's rate, size and frame count, ffmpeg decodes frames for a
// Python model, and the helpers below cut the colour table out of a file for comparison with a
// LUT. Tests either queue answers to the two dialogs or switch on reuse of the last options, which
// skips them. Rate, scale and compression options live in a shared state that carries over from
// one save to the next.
std::string probeVideo(const std::string& file) {
    return run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames",
                "-show_entries", "stream=codec_name,width,height,r_frame_rate,nb_read_frames",
                "-of", "default=noprint_wrappers=1", file})
        .out;
}

// The colour table of an 8-bit file: the 256 entries after its strf header.
std::string colourTable(const std::string& file) {
    const std::string bytes = testsupport::readFile(file);
    const size_t strf = bytes.find("strf");
    // Skips the chunk's 4-byte tag and 4-byte size, then the 40-byte bitmap header; 256 entries of
    // 4 bytes make the 1024 that follow. A file without the chunk gives an empty string, which
    // fails the comparison.
    return strf == std::string::npos ? std::string() : bytes.substr(strf + 8 + 40, 1024);
}

// Puts a LUT in the form colourTable returns. The fourth byte of an entry carries no colour, so it
// is zeroed to keep it from deciding the comparison.
std::string lutBytes(const RGBQUAD* lut) {
    std::string s(reinterpret_cast<const char*>(lut), 1024);
    for (size_t i = 3; i < s.size(); i += 4)
        s[i] = 0;
    return s;
}

class AviWrite : public AviStore {
protected:
    // A grey image whose planes differ.
    MM_IMAGE_HANDLE greyImage(MM_VECTOR s) {
        const MM_IMAGE_HANDLE im = create(s, MM_8_BIT_GREY);
        EXPECT_NE(im, 0u);
        // Dimensions 2 and 3 are run through as one sequence of planes.
        const uint32_t planes = s.Position[2] * s.Position[3];
        for (uint32_t p = 0; p < planes; ++p) {
            std::vector<uint8_t> v(size_t{s.Position[0]} * s.Position[1]);
            // Pixel 0 of planes 0, 1 and 2 is 0, 40 and 80, so a swapped or repeated plane shows.
            // Values wrap at 256.
            for (size_t i = 0; i < v.size(); ++i)
                v[i] = static_cast<uint8_t>(i + 40 * p);
            MM_VECTOR at{};
            // Dimension 2 runs fastest: with 4 planes in it, p = 5 lands at index 1 of dimension 2
            // and index 1 of dimension 3.
            at.Position[2] = p % s.Position[2];
            at.Position[3] = p / s.Position[2];
            fill(im, v, at);
        }
        return im;
    }
};

TEST_F(AviWrite, RatesFromTheFormGiveTheStreamRateAndFullWidthFrames) {
    TARVINE_REQUIRE_TOOL("ffprobe");
    // A width of 101 is not a multiple of 4, so the 8-bit rows are padded to 104 bytes in the file
    // while the reported width must stay 101.
    const MM_IMAGE_HANDLE im = greyImage(sizes({101, 6, 3}));
    // ffprobe reduces the fraction: 12.5 is stored as 125 over 10 and shown as 25/2.
    for (const auto& [typed, fraction] :
         {std::pair{"20", "20/1"}, std::pair{"12.5", "25/2"}, std::pair{"29.97", "2997/100"}}) {
        SCOPED_TRACE(typed);
        // Queued per file, because each save brings up the form first and the compression dialog
        // second.
        DialogAnswers answers({rate(typed), acceptCompression});
        const std::string file = path(std::string("r") + typed + ".avi");
        ASSERT_EQ(WriteAVI(file.c_str(), im), 1) << errorText();
        EXPECT_EQ(answers.answered(), 2u);
        const std::string p = probeVideo(file);
        EXPECT_NE(p.find("codec_name=rawvideo"), std::string::npos) << p;
        EXPECT_NE(p.find("width=101\n"), std::string::npos) << p;
        EXPECT_NE(p.find(std::string("r_frame_rate=") + fraction), std::string::npos) << p;
        EXPECT_NE(p.find("nb_read_frames=3"), std::string::npos) << p;
    }
    // The form keeps the last accepted rate, and the stream layer its
    // rate and scale.
    EXPECT_EQ(imgio::aviState().rate, 2997.0);
    EXPECT_EQ(imgio::aviState().scale, 100u);
}

TEST(AviFrameRate, TheRuleAndTheRatesItRefuses) {
    // The scale is the smallest power of ten that makes the rate whole: 29.97 needs 100 and gives
    // 2997, 23.976 needs 1000, and 20 stays over 1.
    const struct {
        double fps;
        double rate;
        uint32_t scale;
    } good[] = {
        {20, 20, 1}, {12.5, 125, 10}, {29.97, 2997, 100}, {23.976, 23976, 1000}, {0.001, 1, 1000}};
    for (const auto& g : good) {
        const auto r = imgio::streamRateOf(g.fps);
        ASSERT_TRUE(r) << g.fps;
        EXPECT_EQ(static_cast<uint32_t>(r->rate), g.rate);
        EXPECT_EQ(r->scale, g.scale);
    }
    // Besides zero, negative and non-finite rates, these need too many digits or are too large:
    // 1.0000000001 would need a scale of 10^10, and 5e9 is itself above 4294967295, the most 32
    // unsigned bits hold.
    for (double bad : {0.0, -5.0, std::nan(""), std::numeric_limits<double>::infinity(),
                       0.0000000001, 1.0000000001, 1e20, 5e9})
        EXPECT_FALSE(imgio::streamRateOf(bad)) << bad;
}

TEST_F(AviWrite, TheFormRefusesRatesAStreamCannotCarryAndStaysOpen) {
    const MM_IMAGE_HANDLE im = greyImage(sizes({8, 4}));
    // Filled in by the queued action through references, so both must be declared before the
    // answers and outlive the save.
    bool stayedOpen = true;
    std::string resetText;
    // One action does the whole dialogue with the form, since an action is handed out once; the
    // second entry is for the compression dialog.
    DialogAnswers answers({[&](QDialog* d) {
                               auto* edit = d->findChild<QLineEdit*>("edit_frames");
                               auto* ok = d->findChild<QPushButton*>("cmd_okay");
                               for (const char* bad : {"0", "-3", "nan", "0.0000000001", "1e-12"}) {
                                   edit->setText(bad);
                                   ok->click();
                                   // Remembers a single closing: once false it stays false through
                                   // the remaining rates.
                                   stayedOpen = stayedOpen && d->isVisible();
                               }
                               edit->setText("12.5");
                               edit->setText("12.5x"); // not a number: put back
                               // Read before OK is clicked, while the field still shows what the
                               // form put back.
                               resetText = edit->text().toStdString();
                               ok->click();
                           },
                           acceptCompression});
    const std::string file = path("form.avi");
    ASSERT_EQ(WriteAVI(file.c_str(), im), 1) << errorText();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(resetText, "12.5");
    // 12.5 was accepted as 125 over 10, so none of the refused rates reached the state.
    EXPECT_EQ(imgio::aviState().scale, 10u);
    // The form object still exists after the save and can be reached through the exported pointer.
    ASSERT_NE(frm_FrameDialog, nullptr);
    EXPECT_EQ(static_cast<QDialog*>(frm_FrameDialog)->windowTitle(), "AVI File Save");
}

TEST_F(AviWrite, CancelInEitherDialogLeavesNoFile) {
    const MM_IMAGE_HANDLE im = greyImage(sizes({8, 4, 2}));
    const std::string tif = path("c.tif");
    const std::string avi = path("c.avi");
    {
        DialogAnswers answers({cancelForm});
        EXPECT_EQ(WriteAVI(tif.c_str(), im), 0);
        EXPECT_EQ(errorCode(), 0x900);
        // The text names the path as the caller gave it, c.tif, although the file would have been
        // c.avi.
        EXPECT_EQ(errorText(), "WriteAVI\nSave file 'c.tif'cancelled");
        EXPECT_FALSE(fs::exists(avi));
    }
    // Without this the code 0x900 from the first cancel could satisfy the second check.
    imgio::resetLastError();
    {
        DialogAnswers answers({rate("20"), rejectCompression});
        // End indices are inclusive, so 7, 3 and 1 cover the whole 8 x 4 x 2 image.
        MM_NDROI region{};
        region.v_EndIndex.Position[0] = 7;
        region.v_EndIndex.Position[1] = 3;
        region.v_EndIndex.Position[2] = 1;
        EXPECT_EQ(WriteNDAVI(avi.c_str(), im, &region, 0), 0);
        EXPECT_EQ(errorCode(), 0x900);
        // The second dialog comes after a rate was accepted, and rejecting it must still leave
        // nothing on disk.
        EXPECT_FALSE(fs::exists(avi));
    }
    // A path ending in .tif is written as .avi.
    imgio::resetLastError();
    DialogAnswers answers({rate("20"), acceptCompression});
    EXPECT_EQ(WriteAVI(tif.c_str(), im), 1);
    EXPECT_TRUE(fs::exists(avi));
    EXPECT_FALSE(fs::exists(tif));
}

TEST_F(AviWrite, LastOptionsBeforeAnyDialogGiveTwentyFramesASecondAndNoCompression) {
    TARVINE_REQUIRE_TOOL("ffprobe");
    // Earlier saves leave their rate in the shared state, so it is put back to its defaults to
    // stand for a first use.
    imgio::aviState() = imgio::AVI_STATE{};
    const MM_IMAGE_HANDLE im = greyImage(sizes({12, 4, 2}));
    FM_SetUseLastSaveOptions(1);
    // With nothing queued, a dialog that did come up would stay open and hold the test here.
    DialogAnswers none({});
    const std::string file = path("last.avi");
    ASSERT_EQ(WriteAVI(file.c_str(), im), 1) << errorText();
    EXPECT_EQ(none.answered(), 0u);
    EXPECT_NE(probeVideo(file).find("r_frame_rate=20/1"), std::string::npos);
    // All-zero options mean no compression was chosen, and the save must not have altered them.
    const AVICOMPRESSOPTIONS zero{};
    EXPECT_EQ(std::memcmp(&imgio::aviState().options, &zero, sizeof zero), 0);
}

TEST_F(AviWrite, FramesOfEveryWrittenTypeEqualTheNumpyModel) {
    TARVINE_REQUIRE_TOOL("ffmpeg");
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    FM_SetUseLastSaveOptions(1);
    // An odd width makes the padding matter: 101 * 3 = 303 bytes a row, stored as 304.
    const uint32_t w = 101, h = 5;
    struct Case {
        int32_t type;
        const char* kind;
        size_t bytes;
        uint32_t mapEntries; // 0: colour
    };
    // The last column is the length of the map that turns a sample into an 8-bit value, longer for
    // deeper types. Colour types have no map.
    const Case cases[] = {
        {MM_8_BIT_GREY, "u8", 1, 256},     {MM_12_BIT_GREY, "u12", 2, 1024},
        {MM_16_BIT_GREY, "u16", 2, 16384}, {MM_32_BIT_FLOAT, "f32", 4, 65536},
        {MM_24_BIT_COLOUR, "bgr", 3, 0},   {MM_24_BIT_REVCOLOUR, "rgb", 3, 0},
        {MM_32_BIT_COLOUR, "bgra", 4, 0},  {MM_32_BIT_REVCOLOUR, "rgba", 4, 0},
    };
    std::array<RGBQUAD, 256> lut{};
    // The entries are blue, green, red, reserved. The three ramps differ, so exchanged channels
    // cannot pass.
    for (int i = 0; i < 256; ++i)
        lut[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i),
                  static_cast<BYTE>((i * 3) & 255), 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        imgio::resetLastError();
        const MM_IMAGE_HANDLE im = create(sizes({w, h, 2}), c.type);
        ASSERT_NE(im, 0u);
        std::string raw;
        for (uint32_t f = 0; f < 2; ++f) {
            std::vector<uint8_t> plane(w * h * c.bytes);
            // The bytes fill deeper samples without regard to their range: the first 12-bit sample
            // is 00 25 in hex, little-endian 9472, well above 4095, so out-of-range input is
            // covered too.
            for (size_t i = 0; i < plane.size(); ++i)
                plane[i] = static_cast<uint8_t>((i * 37 + f * 101 + i / 7) & 0xFF);
            // The sine is scaled by 1.2 so that some values leave the map's range of -1 to 1; the
            // first four pixels then fix the special cases, NaN included.
            if (c.type == MM_32_BIT_FLOAT) {
                auto* v = reinterpret_cast<float*>(plane.data());
                for (size_t i = 0; i < w * h; ++i)
                    v[i] = static_cast<float>(std::sin(double(i + f)) * 1.2);
                v[0] = 1.0f; // the maximum: index 65280
                v[1] = std::numeric_limits<float>::quiet_NaN();
                v[2] = -2.0f; // below the minimum
                v[3] = 1.5f;  // above the maximum
            }
            MM_VECTOR at{};
            at.Position[2] = f;
            fill(im, plane, at);
            // Both frames go into one string, end to end, which is the layout handed to the model.
            raw.append(reinterpret_cast<const char*>(plane.data()), plane.size());
        }
        if (c.mapEntries) {
            // Range and length are set before the table is filled, as the entries are written into
            // the map that MM_GetMap returns afterwards.
            MM_SetMapMin(im, -1.0);
            MM_SetMapMax(im, 1.0);
            ASSERT_EQ(MM_SetMap(im, c.mapEntries), 1);
            const MM_HANDLE map = MM_GetMap(im);
            auto* t = static_cast<uint8_t*>(MM_Lock(map, 0));
            // Adding i / 256 keeps the pattern from repeating in each block of 256: entry 0 is 0
            // and entry 256 is 1, so an index off by a whole block is noticed.
            for (uint32_t i = 0; i < c.mapEntries; ++i)
                t[i] = static_cast<uint8_t>((i * 7 + i / 256) & 0xFF);
            MM_Unlock(map, MM_UNLOCK_WRITTEN_NOW);
            MM_SetLUT(im, lut.data());
        }
        const std::string file = path(std::string(c.kind) + ".avi");
        ASSERT_EQ(WriteAVI(file.c_str(), im), 1) << errorText();
        const std::string rawPath = path(std::string(c.kind) + ".raw");
        testsupport::writeFile(rawPath, raw);
        const std::string decodedPath = path(std::string(c.kind) + ".bgr");
        // Decoding to bgr24 removes row padding and applies the palette, so grey and colour files
        // reach the model in one form.
        ASSERT_EQ(run({"ffmpeg", "-v", "error", "-y", "-i", file, "-f", "rawvideo", "-pix_fmt",
                       "bgr24", decodedPath})
                      .exitCode,
                  0);
        // The script gets the kind, both files, the width and height, the frame count of 2 and the
        // map length. Exit code 0 means equal, and its output is shown otherwise.
        const auto r = testsupport::runPython(
            testsupport::readFile(fs::path(TARVINE_SOURCE_DIR) /
                                  "imgio/tests/formats/avi/avi_frame_model.py"),
            {c.kind, rawPath, decodedPath, std::to_string(w), std::to_string(h), "2",
             std::to_string(c.mapEntries)});
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    }
}

TEST_F(AviWrite, UnsupportedTypesAndOversizeFilesLeaveNoFile) {
    FM_SetUseLastSaveOptions(1);
    const MM_IMAGE_HANDLE wide = create(sizes({8, 4, 2}), MM_64_BIT_FLOAT);
    ASSERT_NE(wide, 0u);
    const std::string file = path("wide.avi");
    EXPECT_EQ(WriteAVI(file.c_str(), wide), 0);
    EXPECT_EQ(errorCode(), 0x900);
    EXPECT_EQ(errorText(), "WriteAVI\nUnable to save file: unsupported file type");
    EXPECT_FALSE(fs::exists(file));

    // A file may not pass 2^31 - 1 bytes: here lowered to two frames.
    const MM_IMAGE_HANDLE im = greyImage(sizes({16, 16, 3}));
    // Three frames of 256 bytes and a 1024-byte colour table make 1792 before any header, and the
    // headers carry it past 2000.
    platform::SetAviRiffSizeLimit(2000);
    imgio::resetLastError();
    const std::string big = path("big.avi");
    EXPECT_EQ(WriteAVI(big.c_str(), im), 0);
    EXPECT_EQ(errorCode(), 0x903);
    EXPECT_EQ(errorText(), "WriteAVI\nError Error writing to file.  Error code AVIERR_FILEWRITE "
                           "reported for file 'big.avi'");
    // The write fails part of the way through, so this shows that the unfinished file is removed.
    EXPECT_FALSE(fs::exists(big));
    imgio::resetLastError();
    MM_NDROI region{};
    region.v_EndIndex.Position[0] = 15;
    region.v_EndIndex.Position[1] = 15;
    region.v_EndIndex.Position[2] = 2;
    EXPECT_EQ(WriteNDAVI(big.c_str(), im, &region, 0), 0);
    // The same failure gives 0x901 from WriteNDAVI and 0x903 from WriteAVI, so callers must not
    // expect one code.
    EXPECT_EQ(errorCode(), 0x901);
    EXPECT_FALSE(fs::exists(big));
    // Put back so that later saves in this process are not held to 2000 bytes.
    platform::SetAviRiffSizeLimit(0x7FFFFFFF);

    // GetAVIError leaves the caller's text alone for a result it does not
    // know.
    imgio::aviState().lastResult = 0x1234;
    char text[64] = "";
    GetAVIError(text);
    EXPECT_STREQ(text, "");
}

TEST_F(AviWrite, NumberedFilesCarryTheirChannelsLutAndTheImageKeepsItsOwn) {
    FM_SetUseLastSaveOptions(1);
    const MM_IMAGE_HANDLE im = greyImage(sizes({8, 4, 4, 3}));
    // A separate table per channel, the green value being the channel number, so a file given the
    // wrong channel's table cannot match.
    LUT_RGB channelLut[3];
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 256; ++i)
            channelLut[c].Entry[i] = {static_cast<uint8_t>(i / (c + 1)), static_cast<uint8_t>(c),
                                      static_cast<uint8_t>(255 - i)};
        ASSERT_EQ(LUT_SetCommentLUT(im, c, &channelLut[c]), 1);
        // A map maximum of 100, 101 or 102 per channel makes a range left behind on the image
        // visible in the last check.
        ASSERT_EQ(LUT_SetCommentMAP(im, c, 0, 100u + uint32_t(c)), 1);
    }
    // The image's own LUT and map maximum are noted before the save, which uses channel tables for
    // its files and must leave the image as it was.
    std::array<RGBQUAD, 256> before{};
    MM_GetLUT(im, before.data());
    const double maxBefore = MM_GetMapMax(im);
    // Four planes in dimension 2 and three channels in dimension 3 give 12 files.
    MM_NDROI region{};
    region.v_EndIndex.Position[0] = 7;
    region.v_EndIndex.Position[1] = 3;
    region.v_EndIndex.Position[2] = 3;
    region.v_EndIndex.Position[3] = 2;
    const std::string s = path("s.avi");
    // The final 3 names the dimension that holds the channels, so the index there picks the table.
    ASSERT_EQ(FM_WriteNDAVISlices(s.c_str(), im, &region, 3), 1) << errorText();
    for (int i = 0; i < 12; ++i) {
        char name[16];
        // Twelve files take two digits, s00 to s11, where four files take one, as in ab0.
        std::snprintf(name, sizeof name, "s%02d.avi", i);
        ASSERT_TRUE(fs::exists(path(name))) << name;
        // Planes 0-3 are channel 0, 4-7 channel 1, 8-11 channel 2.
        std::array<RGBQUAD, 256> expected{};
        // Dimension 2 runs fastest, so four files in a row share a channel: file 5 gives 5 / 4 =
        // 1.
        const LUT_RGB& l = channelLut[i / 4];
        // The two entry types order their colours differently, hence the copy by field name.
        for (int k = 0; k < 256; ++k)
            expected[k] = {l.Entry[k].Blue, l.Entry[k].Green, l.Entry[k].Red, 0};
        EXPECT_EQ(colourTable(path(name)), lutBytes(expected.data())) << name;
    }
    std::array<RGBQUAD, 256> after{};
    MM_GetLUT(im, after.data());
    EXPECT_EQ(lutBytes(after.data()), lutBytes(before.data()));
    EXPECT_EQ(MM_GetMapMax(im), maxBefore);

    // One plane keeps the path; a path without "." numbers the whole path;
    // a name over 255 characters is refused.
    MM_NDROI one = region;
    // Both ends at 0 leave a single plane, and no number is added to its name.
    one.v_EndIndex.Position[2] = 0;
    one.v_EndIndex.Position[3] = 0;
    ASSERT_EQ(FM_WriteNDAVISlices(path("one.avi").c_str(), im, &one, 0), 1);
    EXPECT_TRUE(fs::exists(path("one.avi")));
    ASSERT_EQ(FM_WriteNDAVISlices(path("plain").c_str(), im, &region, 0), 1);
    EXPECT_TRUE(fs::exists(path("plain00")));
    EXPECT_TRUE(fs::exists(path("plain11")));
    imgio::resetLastError();
    // The name given has 254 characters and would fit; two digits make it 256.
    EXPECT_EQ(FM_WriteNDAVISlices(path(std::string(250, 'n') + ".avi").c_str(), im, &region, 0), 0);
    EXPECT_EQ(errorCode(), 0x901);
}

TEST_F(AviWrite, RegionFileTakesItsChannelsLutAndTheImageKeepsItsOwn) {
    FM_SetUseLastSaveOptions(1);
    const MM_IMAGE_HANDLE im = greyImage(sizes({8, 4, 2, 3}));
    LUT_RGB green{};
    // Only channel 1 gets this pure green ramp, so picking another channel's table or the image's
    // grey one fails.
    for (int i = 0; i < 256; ++i)
        green.Entry[i] = {0, static_cast<uint8_t>(i), 0};
    ASSERT_EQ(LUT_SetCommentLUT(im, 1, &green), 1);
    std::array<RGBQUAD, 256> before{};
    MM_GetLUT(im, before.data());
    MM_NDROI region{};
    region.v_EndIndex.Position[0] = 7;
    region.v_EndIndex.Position[1] = 3;
    region.v_EndIndex.Position[2] = 1;
    // Start and end both at 1 restrict the region to channel 1, whose table the file must then
    // carry.
    region.v_StartIndex.Position[3] = 1;
    region.v_EndIndex.Position[3] = 1;
    const std::string file = path("ch1.avi");
    ASSERT_EQ(WriteNDAVI(file.c_str(), im, &region, 3), 1) << errorText();
    std::array<RGBQUAD, 256> expected{};
    for (int k = 0; k < 256; ++k)
        expected[k] = {0, static_cast<BYTE>(k), 0, 0};
    EXPECT_EQ(colourTable(file), lutBytes(expected.data()));
    // Checked again here because this single-file writer is a different entry point from the
    // numbered one.
    std::array<RGBQUAD, 256> after{};
    MM_GetLUT(im, after.data());
    EXPECT_EQ(lutBytes(after.data()), lutBytes(before.data()));
}

TEST_F(AviWrite, PretestsNameTheFilesThatExist) {
    MM_NDROI region{};
    // Twelve planes, 0 to 11. The image handle passed below is 0, as these pretests go by the
    // region and the path.
    region.v_EndIndex.Position[2] = 11;
    const std::string s = path("s.avi");
    for (const char* name : {"s00.avi", "s05.avi", "s11.avi"})
        testsupport::writeFile(path(name), "x");
    // A return of 0 means files are in the way. The code stays 0 as well, so the finding is
    // carried by the text alone.
    EXPECT_EQ(FM_PretestWriteNDAVISlices(s.c_str(), 0, &region, 0), 0);
    EXPECT_EQ(errorCode(), 0);
    const std::string base = path("s");
    // The text spans the whole numbered range, while its count of 3 covers the files found on
    // disk, not the 12 to be written.
    EXPECT_EQ(errorText(), "Files \"" + base + "0.avi\" to \"" + base +
                               "11.avi\"\n 3 File(s) already exist(s)\n");
    // The single-file pretest looks for s.avi itself, so the numbered files do not count and it
    // returns 1 until that file exists.
    EXPECT_EQ(imgio::PretestWriteNDAVI(s.c_str(), 0, &region, 0), 1);
    testsupport::writeFile(s, "x");
    EXPECT_EQ(imgio::PretestWriteNDAVI(s.c_str(), 0, &region, 0), 0);
    EXPECT_EQ(errorText(), "File \"" + s + "\"\nalready exists\n");
}

} // namespace avitest

namespace avitest {

// Kept outside the callback because it is registered as a plain function pointer and can carry no
// state.
int g_aviAbortAfter = 0;
int g_aviAbortCalls = 0;
// Lets g_aviAbortAfter calls pass and answers 1 from the next one on, so the count must be set
// back to 0 before each save.
int32_t aviAbortAfterCalls() {
    return ++g_aviAbortCalls > g_aviAbortAfter ? 1 : 0;
}

TEST_F(AviWrite, NumberedFilesStopAtAnAbortAndKeepWhatWasWritten) {
    FM_SetUseLastSaveOptions(1);
    const MM_IMAGE_HANDLE im = greyImage(sizes({8, 4, 4}));
    MM_NDROI region{};
    region.v_EndIndex.Position[0] = 7;
    region.v_EndIndex.Position[1] = 3;
    region.v_EndIndex.Position[2] = 3;
    FM_RegisterProgressAbortFunction(aviAbortAfterCalls);
    // Before the first file: the cancel text with the path's name.
    g_aviAbortCalls = 0;
    // A limit of 0 makes the very first question an abort.
    g_aviAbortAfter = 0;
    const std::string s = path("ab.avi");
    EXPECT_EQ(FM_WriteNDAVISlices(s.c_str(), im, &region, 0), 0);
    EXPECT_EQ(errorCode(), 0x900);
    EXPECT_EQ(errorText(), "WriteAVI\nSave file 'ab.avi'cancelled");
    EXPECT_FALSE(fs::exists(path("ab0.avi")));
    // Before the third file (asked at the start, after 20 % and before
    // each file): two files stay, no message.
    imgio::resetLastError();
    g_aviAbortCalls = 0;
    // Four questions pass: at the start, after 20 %, and before files 0 and 1. The fifth, before
    // file 2, aborts.
    g_aviAbortAfter = 4;
    EXPECT_EQ(FM_WriteNDAVISlices(s.c_str(), im, &region, 0), 0);
    // With files already written the abort sets no error, so the return value of 0 is the caller's
    // sign that the series is incomplete.
    EXPECT_EQ(errorCode(), 0);
    EXPECT_TRUE(fs::exists(path("ab0.avi")));
    EXPECT_TRUE(fs::exists(path("ab1.avi")));
    EXPECT_FALSE(fs::exists(path("ab2.avi")));
}

} // namespace avitest
