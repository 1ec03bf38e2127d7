// The single-file size limit: ZQ.INI, the refusal when no split fits, and
// real split saves under a 1 MiB limit judged by tifffile.
#include "save_fixture_record.h"
#include "save_road_fixture.h"
#include "size_limit.h"
#include "size_limited_save.h"

#include "last_error.h"
#include "tiff_engine.h"

#include "platform/msgbox_script.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace saveroadtest {

namespace fs = std::filesystem;

// Starts a test without a settings file and with its own output folder. store() puts a limit into
// the INI file; the tests then read it back, or save through SaveRecord and look at what arrived
// in out_. GoogleTest builds a new fixture object per test, so out_ is not shared between them.
class SizeLimit : public SaveRoadStore {
protected:
    void SetUp() override {
        SaveRoadStore::SetUp();
        fs::remove(imgio::commonSettingsFile());
    }
    static void store(const std::string& value) {
        fs::create_directories(imgio::commonSettingsFile().parent_path());
        // The Maximum=7 in [Other] comes first, so a reader that ignored section names would
        // report 7 MiB. The file is replaced whole on each call.
        testsupport::writeFile(
            imgio::commonSettingsFile(),
            "[Other]\r\nMaximum=7\r\n[Single File Size Limit MB]\r\nMaximum=" + value + "\r\n");
    }
    testsupport::TempDir out_;
};

TEST_F(SizeLimit, StoredValuesAndTheirLimits) {
    EXPECT_EQ(imgio::commonSettingsFile(),
              fs::path(testsupport::sandbox().allUsers) / "Tarvine Dodizov/Common/ZQ.INI");
    uint32_t bytes = 0;
    EXPECT_EQ(FM_GetMaximumFileSavingSize(&bytes), 1);
    EXPECT_EQ(bytes, 2097152000u);
    // Values from 1 to 2000 are taken as they are, 1999 giving 1999 * 1048576 = 2096103424.
    // Numbers outside that range and text such as abc fall back to 2000 rather than to the nearest
    // bound, so 0 and -3 do not become 1.
    const struct {
        const char* stored;
        uint32_t bytes;
    } cases[] = {{"0", 2097152000u},    {"5000", 2097152000u}, {"1", 1048576u},
                 {"-3", 2097152000u},   {"abc", 2097152000u},  {"2000", 2097152000u},
                 {"1999", 2096103424u}, {"", 2097152000u}};
    for (const auto& c : cases) {
        store(c.stored);
        bytes = 0;
        EXPECT_EQ(FM_GetMaximumFileSavingSize(&bytes), 1);
        EXPECT_EQ(bytes, c.bytes) << '"' << c.stored << '"';
    }
    EXPECT_EQ(imgio::WriteFileSizeLimit(300), 1);
    FM_GetMaximumFileSavingSize(&bytes);
    EXPECT_EQ(bytes, 300u << 20);
    const std::string text = testsupport::readFile(imgio::commonSettingsFile());
    // Writing the limit must edit its own section and leave the key of the same name in the other
    // one.
    EXPECT_NE(text.find("[Other]\r\nMaximum=7\r\n"), std::string::npos) << text;
}

TEST_F(SizeLimit, NoSplitThatFitsRefusesTheSave) {
    store("1");
    // 2 MiB planes along z, then the same small planes along "depth".
    const MM_IMAGE_HANDLE big = image({1024, 1024, 2}, MM_16_BIT_GREY, {"z"});
    // A plane here takes 256 * 256 * 2 bytes = 128 KiB and would fit, but twenty make 2.5 MiB, and
    // depth is not among the dimensions a save can be split along.
    const MM_IMAGE_HANDLE deep = image({256, 256, 20}, MM_16_BIT_GREY, {"depth"});
    for (const MM_IMAGE_HANDLE h : {big, deep}) {
        for (const int32_t save : {7, 8, 14}) {
            platform::MessageBoxScript boxes;
            SaveRecord record((out_.path() / "x.tif").string(), save);
            EXPECT_EQ(record.writeImage(h), 0);
            ASSERT_EQ(boxes.Shown().size(), 1u) << save;
            EXPECT_EQ(boxes.Shown()[0].caption, "Error");
            EXPECT_EQ(boxes.Shown()[0].text,
                      "Even if the image were split out along possible field, time, wavelength, "
                      "Z and exWavelength dimensions, the resultant file size would still be "
                      "greater than the specified file saving limit ! \n\nFile saving aborted!");
            EXPECT_EQ(boxes.Shown()[0].flags, MB_OK | MB_ICONWARNING | MB_TASKMODAL);
            EXPECT_EQ(imgio::tifLzwFlag(), 0);
        }
    }
    // Nothing may remain of the six refused saves, not even an empty dated folder.
    EXPECT_TRUE(fs::is_empty(out_.path()));
}

TEST_F(SizeLimit, PartsUnderOneMebibyteReadBackAsTheSource) {
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    store("1");
    // 128 KiB planes: 3 wavelengths x 8 time points is 3.2 MB; two time
    // points a file (780 KiB) fit.
    const MM_IMAGE_HANDLE h = image({256, 256, 3, 8}, MM_16_BIT_GREY, {"wavelength", "time"});
    // One time point is 3 * 128 = 384 KiB; two make 768 KiB and a third would reach 1152 KiB, over
    // the 1024 allowed. Eight time points thus give the four parts expected below.
    const std::string source = planeBytes(h);
    for (const int32_t save : {7, 8}) {
        const fs::path folder = out_.path() / std::to_string(save);
        SaveRecord record((folder / "run.tif").string(), save);
        ASSERT_EQ(record.writeImage(h), 1) << imgio::lastErrorText();
        EXPECT_EQ(record.fileName(), (folder / "run.tif").string());
        fs::path dated;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.is_directory())
                dated = e.path();
        ASSERT_EQ(dated.filename().string().rfind("run_", 0), 0u);
        EXPECT_TRUE(fs::exists(dated / "run.txt"));
        // The text line is flushed before raw bytes go to the underlying buffer, or the two could
        // arrive in the wrong order. Sorting by name gives time order because the part numbers are
        // zero-padded.
        const auto r = testsupport::runPython(
            "import sys, os, glob, tifffile\n"
            "parts = sorted(glob.glob(os.path.join(sys.argv[1], 'run_t*.tif')))\n"
            "print(len(parts), max(os.path.getsize(p) for p in parts) < (1 << 20))\n"
            "sys.stdout.flush()\n"
            "for p in parts:\n"
            "    with tifffile.TiffFile(p) as t:\n"
            "        for page in t.pages:\n"
            "            if page.compression.value != 1:\n"
            "                print('compression', page.compression.value); sys.exit(0)\n"
            "            a = page.asarray()\n"
            "            sys.stdout.buffer.write(a.astype('<u2').tobytes())\n",
            {dated.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string head = "4 True\n";
        ASSERT_EQ(r.out.substr(0, head.size()), head);
        if (save == 7) {
            // EXPECT_TRUE on the comparison keeps 3 MiB of binary out of the failure message.
            EXPECT_TRUE(r.out.substr(head.size()) == source) << "planes differ";
        } else {
            EXPECT_EQ(r.out.substr(head.size()), "compression 5\n");
            // tifffile has no LZW decoder here: the parts read back through
            // the library's own reader, plane by plane.
            std::string read;
            // Here t counts files, not time points: run_t0000.tif holds the first two.
            for (int t = 0; t < 4; ++t) {
                char name[32];
                std::snprintf(name, sizeof name, "run_t%04d.tif", t);
                const MM_IMAGE_HANDLE part = ReadTIF((dated / name).c_str());
                ASSERT_NE(part, 0u) << name;
                read += planeBytes(part);
                MM_DeleteImage(part);
            }
            EXPECT_TRUE(read == source) << "planes differ";
        }
    }
    EXPECT_EQ(imgio::tifLzwFlag(), 0);
}

TEST_F(SizeLimit, DisplayBytesSplitInASecondDatedFolder) {
    store("1");
    // A plane is 1000000 bytes and the limit 1048576, so one plane fits in a file and two do not,
    // which gives three parts.
    const MM_IMAGE_HANDLE h = image({1000, 1000, 3}, MM_8_BIT_GREY, {"z"});
    SaveRecord record((out_.path() / "a.tif").string(), 14);
    ASSERT_EQ(record.writeImage(h), 1) << imgio::lastErrorText();
    // For this save fileName() ends up inside the dated folder, unlike in the test above; the
    // split then adds another dated folder within it.
    const fs::path first = fs::path(record.fileName()).parent_path();
    EXPECT_EQ(first.parent_path(), out_.path());
    EXPECT_EQ(first.filename().string().rfind("a_", 0), 0u);
    fs::path second;
    for (const auto& e : fs::directory_iterator(first))
        if (e.is_directory())
            second = e.path();
    ASSERT_EQ(second.filename().string().rfind("a_", 0), 0u);
    for (const char* part : {"a_z0000.tif", "a_z0001.tif", "a_z0002.tif", "a.txt"})
        EXPECT_TRUE(fs::exists(second / part)) << part;
    EXPECT_FALSE(fs::exists(first / "a.txt"));
}

} // namespace saveroadtest
