// Format identification: every step of the order on small fixtures and on
// the repository's samples renamed, the file left unopened when it cannot
// be read, and the record keeping the caller's spelling.
#include "last_error.h"
#include "open_identify.h"

#include "imgio/imgio.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace openidentifytest {

namespace fs = std::filesystem;

std::string sampleBytes(const std::string& relative) {
    return testsupport::readFile(fs::path(TARVINE_TESTDATA_DIR) / relative);
}

// n zero bytes with little-endian 16-bit values placed at their offsets.
std::string header(size_t n, std::initializer_list<std::pair<size_t, uint16_t>> words) {
    std::string bytes(n, '\0');
    for (const auto& [at, value] : words) {
        bytes[at] = static_cast<char>(value & 0xFF);
        bytes[at + 1] = static_cast<char>(value >> 8);
    }
    return bytes;
}

std::string photometrics(uint16_t length, const char* letters = "PMIS") {
    std::string bytes = header(172, {{4, length}});
    std::memcpy(bytes.data(), letters, 4);
    return bytes;
}

const std::string kTiff = "tiff/libtiff/minisblack-1c-8b.tiff";
const std::string kBitmap = "bmp/bmpsuite/g/rgb24.bmp";

struct IdentCase {
    const char* name;
    std::function<std::string()> bytes;
    uint8_t openExt;
    int32_t type;
};

std::string noMagic() {
    return std::string(300, '\xFF');
}

FM_FILE_RECORD recordFor(const fs::path& path, uint8_t openExt) {
    FM_FILE_RECORD r{};
    std::strncpy(r.FileName, path.c_str(), sizeof r.FileName - 1);
    r.OpenExt = openExt;
    return r;
}

TEST(OpenIdentify, EveryStepInItsOrder) {
    const IdentCase cases[] = {
        // Extensions anywhere in the path, before any magic.
        {"IMAGE.ICS.TIF", [] { return sampleBytes(kTiff); }, 0, FM_OPEN_ICS},
        {"x.ics", noMagic, 0, FM_OPEN_ICS},
        {"scan.Lsm", noMagic, 0, FM_OPEN_LSM},
        {"photo.jpg.bak", noMagic, 0, FM_OPEN_JPEG},
        {"photo.jpeg", noMagic, 0, FM_OPEN_JPEG},
        {"cam.vqf", noMagic, 0, FM_OPEN_VQF},
        {"stack.stk", noMagic, FM_OPEN_USR, FM_OPEN_STK},
        // The raw type the dialog chose wins over .AVI and every magic.
        {"movie.avi", noMagic, FM_OPEN_USR, FM_OPEN_USR},
        {"cells.tif", [] { return sampleBytes(kTiff); }, FM_OPEN_USR, FM_OPEN_USR},
        {"movie.avi", noMagic, FM_OPEN_TIF, FM_OPEN_AVI},
        // Magic tests, whatever the name.
        {"a.dat",
         [] {
             return header(76, {{54, 12345}});
         },
         0, FM_OPEN_PIC},
        {"x.dat", [] { return sampleBytes(kBitmap); }, 0, FM_OPEN_DIB},
        {"f.dat",
         [] {
             return header(1024, {{0, 1955}});
         },
         0, FM_OPEN_FEN},
        {"f.img",
         [] {
             return header(1024, {{0, 1956}});
         },
         0, FM_OPEN_FEN},
        {"k.img",
         [] {
             return header(128, {{2, 0x1247}, {4, 0xB06D}});
         },
         0, FM_OPEN_KTN},
        {"m.img",
         [] {
             return header(256, {{92, 30000}});
         },
         0, FM_OPEN_MVX},
        {"p.dat", [] { return photometrics(172); }, 0, FM_OPEN_PMI},
        // A PIC magic beats the .SPE name; a TIFF named .spe is Princeton.
        {"p.spe",
         [] {
             return header(76, {{54, 12345}});
         },
         0, FM_OPEN_PIC},
        {"t.spe", [] { return sampleBytes(kTiff); }, 0, FM_OPEN_PI},
        {"cells.img", [] { return sampleBytes(kTiff); }, 0, FM_OPEN_TIF},
        {"big.dat",
         [] {
             return header(8, {{0, 0x4D4D}, {2, 0x2A00}});
         },
         0, FM_OPEN_TIF},
        {"mixed.dat",
         [] {
             return header(8, {{0, 0x4949}, {2, 0x2A00}});
         },
         0, FM_OPEN_TIF},
        {"v.dat",
         [] {
             return header(76, {{0, 26929}});
         },
         0, FM_OPEN_VLG},
        // Extensions after the magic tests.
        {"x.bmp", noMagic, 0, FM_OPEN_DIB},
        {"x.Dib", noMagic, 0, FM_OPEN_DIB},
        {"x.rle", noMagic, 0, FM_OPEN_DIB},
        {"x.mif", noMagic, 0, FM_OPEN_MIF},
        {"x.tga", noMagic, 0, FM_OPEN_TGA},
        // GB200: a header of small values; one byte short is nothing.
        {"g.dat",
         [] {
             return header(256, {{0, 5}, {2, 767}, {6, 1023}, {28, 1}});
         },
         0, FM_OPEN_GB200},
        {"g.dat",
         [] {
             return header(256, {{2, 768}});
         },
         0, 0},
        {"g.dat", [] { return header(255, {}); }, 0, 0},
        // Photometrics: exactly "PMIS" and the header length 172.
        {"p.dat", [] { return photometrics(173); }, 0, 0},
        {"p.dat", [] { return photometrics(172, "PMIT"); }, 0, 0},
        {"p.dat", [] { return photometrics(0x5858); }, 0, 0},
        {"short.tif", [] { return std::string("II*"); }, 0, 0},
        {"none.dat", noMagic, 0, 0},
    };
    testsupport::TempDir dir;
    int n = 0;
    for (const IdentCase& c : cases) {
        const fs::path folder = dir / std::to_string(n++);
        fs::create_directories(folder);
        const fs::path file = folder / c.name;
        testsupport::writeFile(file, c.bytes());
        FM_FILE_RECORD record = recordFor(file, c.openExt);
        imgio::resetLastError();
        EXPECT_EQ(identify_file_format(&record), c.type) << c.name << " OpenExt " << int(c.openExt);
        EXPECT_STREQ(record.FileName, file.c_str()) << "the caller's spelling stays";
        EXPECT_EQ(FM_GetLastError(), 0) << c.name;
    }
}

TEST(OpenIdentify, MagicTestsReadOnlyWhatTheyNeed) {
    testsupport::TempDir dir;
    const fs::path tiff = dir / "t.tif";
    testsupport::writeFile(tiff, sampleBytes(kTiff));
    EXPECT_EQ(imgio::IdentifyByMagic(tiff.c_str(), FM_OPEN_TIF), 1);
    for (const int32_t other : {0, 1, 2, 5, 7, 6, 12, 99})
        EXPECT_EQ(imgio::IdentifyByMagic(tiff.c_str(), other), 0) << other;
    // Exactly the bytes a test reads is enough; one fewer is not.
    const fs::path dib = dir / "b";
    testsupport::writeFile(dib, "BM" + std::string(12, '\0'));
    EXPECT_EQ(imgio::IdentifyByMagic(dib.c_str(), FM_OPEN_DIB), 1);
    testsupport::writeFile(dib, "BM" + std::string(11, '\0'));
    EXPECT_EQ(imgio::IdentifyByMagic(dib.c_str(), FM_OPEN_DIB), 0);
    EXPECT_EQ(FM_GetLastError(), 0);
}

TEST(OpenIdentify, AFileThatCannotBeOpenedIsNamedInCodeOne) {
    testsupport::TempDir dir;
    const fs::path pipe = dir / "pipe.tif";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const fs::path& path : {dir / "missing" / "nofile.tif", dir.path(), pipe}) {
        FM_FILE_RECORD record = recordFor(path, 0);
        imgio::resetLastError();
        EXPECT_EQ(identify_file_format(&record), 0);
        EXPECT_EQ(FM_GetLastError(), 1);
        EXPECT_EQ(imgio::lastErrorText(), "Can't open file '" + path.filename().string() + "'");
        // The first error stays: the magic test does not overwrite it.
        imgio::recordError(imgio::Err::Unsupported);
        EXPECT_EQ(imgio::IdentifyByMagic(path.c_str(), FM_OPEN_TIF), 0);
        EXPECT_EQ(FM_GetLastError(), 1);
    }
    // Backslashes and colons separate the file-name part too.
    FM_FILE_RECORD windows{};
    std::strcpy(windows.FileName, "c:\\images\\d:gone.tif");
    imgio::resetLastError();
    EXPECT_EQ(identify_file_format(&windows), 0);
    EXPECT_EQ(imgio::lastErrorText(), "Can't open file 'gone.tif'");
    // A path filling all 256 bytes without a terminator is read as 256
    // characters, never beyond the field.
    FM_FILE_RECORD full{};
    std::memset(full.FileName, 'a', sizeof full.FileName);
    full.OpenExt = 0xEE;
    imgio::resetLastError();
    EXPECT_EQ(identify_file_format(&full), 0);
    EXPECT_EQ(FM_GetLastError(), 1);
    EXPECT_EQ(identify_file_format(nullptr), 0);
}

} // namespace openidentifytest
