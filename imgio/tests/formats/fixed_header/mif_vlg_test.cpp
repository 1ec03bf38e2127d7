// MIF and Visilog files from the struct generator: whole files, the short
// file MIF refuses and Visilog reads as far as it goes, sizes of 0 and
// 65535, magic values, and the LUTs (Visilog keeps the default's entry 0).
#include "camera_test_support.h"
#include "last_error.h"
#include "open_types.h"

#include "imgio/imgio.h"
#include "platform/msgbox_script.h"

#include "testsupport/disk_store.h"

#include <gtest/gtest.h>

#include <cstring>

namespace mifvlgtest {

namespace fs = std::filesystem;
using cameratest::expectedPlanes;
using cameratest::makeFixture;
using cameratest::planeBytes;

// Runs ReadMIF and ReadVLG over generated files, good and damaged. A JSON recipe goes through
// makeFixture, which leaves the file and its expected planes side by side; the reader's image is
// then compared by type, LUT and pixels. A refusal shows only as handle 0, with the last error
// still 0, which is why SetUp clears that state once the base class is ready. The final test needs
// no files and checks the open table alone.
class GreyPlaneFiles : public testsupport::DiskStoreTest {
protected:
    void SetUp() override {
        DiskStoreTest::SetUp();
        imgio::resetLastError();
    }
};

// One generated file: what names the case and, with the extension added, the file; recipe is the
// JSON for the generator; read says whether an image must come back.
struct GreyCase {
    const char* what;
    std::string recipe;
    bool read;
};

TEST_F(GreyPlaneFiles, MifFilesReadWholeOrNotAtAll) {
    platform::MessageBoxScript boxes; // the store's warning about a leaf it refuses
    // "cut" is the file length that remains. The header takes 10 bytes, so 640 x 480 needs 10 +
    // 307200 = 307210, and 307209 is refused for a single missing byte.
    const GreyCase cases[] = {
        {"640 x 480", R"({"format":"mif","width":640,"height":480})", true},
        {"one byte fewer", R"({"format":"mif","width":640,"height":480,"cut":307209})", false},
        {"header only", R"({"format":"mif","width":4,"height":4,"cut":10})", false},
        {"header cut", R"({"format":"mif","width":4,"height":4,"cut":9})", false},
        {"width 0", R"({"format":"mif","width":0,"height":4})", false},
        {"height 0", R"({"format":"mif","width":4,"height":0})", false},
        {"65535 x 1", R"({"format":"mif","width":65535,"height":1})", true},
        {"1 x 65535", R"({"format":"mif","width":1,"height":65535})", true},
        {"65535 x 65535 declared", R"({"format":"mif","width":65535,"height":65535,"cut":100})",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A file name per case keeps the lookup by name further down from finding an image of
        // another case.
        const fs::path file = dir_ / (std::string(c.what) + ".mif");
        makeFixture(file, c.recipe);
        const MM_IMAGE_HANDLE image = ReadMIF(file.c_str());
        // Checked before the branch, because refused files must leave the error code at 0 too.
        EXPECT_EQ(imgio::lastErrorCode(), 0);
        if (!c.read) {
            EXPECT_EQ(image, 0u);
            EXPECT_EQ(MM_NameToHandle(file.c_str()), 0u) << "no image is left behind";
            continue;
        }
        ASSERT_NE(image, 0u);
        EXPECT_EQ(MM_GetImageType(image), MM_8_BIT_GREY);
        // The ramp must hold from entry 0 here, unlike for Visilog, where entry 0 is compared
        // separately.
        EXPECT_TRUE(cameratest::isGreyRampFrom(cameratest::lutOf(image), 0));
        EXPECT_EQ(planeBytes(image), expectedPlanes(file));
        MM_DeleteImage(image);
    }
}

TEST_F(GreyPlaneFiles, VisilogFilesByMagicWithTheDefaultEntryZero) {
    platform::MessageBoxScript boxes; // the store's warning about a leaf it refuses
    // The store gives every new image the default LUT; entry 0 stays its.
    const RGBQUAD defaultZero = cameratest::lutOf(create(2, 2, MM_8_BIT_GREY))[0];
    // The header takes 76 bytes. A 3 x 3 file cut to 79 still holds one row of 3 and is read; cut
    // to 76 it holds no pixels and is refused. The 33 x 17 file cut to 300 keeps 224 of its 561
    // pixel bytes, six full rows and 26 bytes of the seventh.
    const GreyCase cases[] = {
        {"plain", R"({"format":"vlg","width":33,"height":17})", true},
        {"pixels cut", R"({"format":"vlg","width":33,"height":17,"cut":300})", true},
        {"header only", R"({"format":"vlg","width":3,"height":3,"cut":76})", false},
        {"first row only", R"({"format":"vlg","width":3,"height":3,"cut":79})", true},
        {"other magic", R"({"format":"vlg","width":3,"height":3,"magic":26930})", false},
        {"magic swapped", R"({"format":"vlg","width":3,"height":3,"magic":825819136})", false},
        {"header cut", R"({"format":"vlg","width":3,"height":3,"cut":75})", false},
        {"width 0", R"({"format":"vlg","width":0,"height":3})", false},
        {"height -1", R"({"format":"vlg","width":3,"height":-1})", false},
        {"width -2^31", R"({"format":"vlg","width":-2147483648,"height":3})", false},
        {"65535 x 1", R"({"format":"vlg","width":65535,"height":1})", true},
        {"65535 x 65535 declared", R"({"format":"vlg","width":65535,"height":65535,"cut":200})",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir_ / (std::string(c.what) + ".vlg");
        makeFixture(file, c.recipe);
        const MM_IMAGE_HANDLE image = ReadVLG(file.c_str());
        EXPECT_EQ(imgio::lastErrorCode(), 0);
        if (!c.read) {
            EXPECT_EQ(image, 0u);
            EXPECT_EQ(MM_NameToHandle(file.c_str()), 0u);
            continue;
        }
        ASSERT_NE(image, 0u);
        EXPECT_EQ(MM_GetImageType(image), MM_8_BIT_GREY);
        const auto lut = cameratest::lutOf(image);
        // All bytes of the entry are compared with the store's default taken before the loop, so a
        // reader that overwrote entry 0 with a different colour would fail.
        EXPECT_EQ(std::memcmp(&lut[0], &defaultZero, sizeof defaultZero), 0);
        EXPECT_TRUE(cameratest::isGreyRampFrom(lut, 1));
        EXPECT_EQ(planeBytes(image), expectedPlanes(file)) << "short data reads as zeros";
        MM_DeleteImage(image);
    }
    // The magic 26929 as a little-endian 32-bit word.
    const std::string bytes = testsupport::readFile(dir_ / "plain.vlg");
    // 26929 is 0x6931, so the low byte 0x31 comes first. The explicit length 4 keeps the two zero
    // bytes in the string.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x31\x69\0\0", 4));
    EXPECT_EQ(ReadVLG((dir_ / "missing.vlg").c_str()), 0u);
}

// Comparing function addresses shows that each open type leads to its reader without opening a
// file.
TEST(GreyPlaneRoads, TheOpenTypesReachTheReaders) {
    EXPECT_EQ(imgio::openTypeRow(FM_OPEN_MIF).whole, &ReadMIF);
    EXPECT_EQ(imgio::openTypeRow(FM_OPEN_VLG).whole, &ReadVLG);
    EXPECT_EQ(imgio::openTypeRow(FM_OPEN_USR).whole, &ReadUSR);
}

} // namespace mifvlgtest
