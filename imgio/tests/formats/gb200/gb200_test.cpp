// GB200 files made by a struct generator from the format's tables and read
// back against an independent Python reader of the same tables: kinds 0-5
// with their names, units, resolutions and planes, the ".com" companion,
// the one-plane reader, refusals and cut files.
#include "bitmap_formats_support.h"
#include "gb200_layout.h"

#include "acqmeta/acqmeta.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace gb200test {

namespace fs = std::filesystem;
using bitmapformats::oracle;

// Checks ReadGB200 and ReadGB200Slice against a Python oracle that knows the same format. A JSON
// recipe goes through make, which has the oracle write a file into the test's temporary folder.
// The readers then open that file, and expected asks the oracle what it holds. Both sides are
// compared as sizes, texts and hex strings of pixels. Refused files are judged by the library's
// shared last error, so those tests reset it before the call whose code they check.
struct Gb200Kind {
    int kind;
    const char* recipe; // the generator's JSON without the file-specific keys
};

// The rows are JSON fragments without outer braces, which make adds. Kind 1 comes twice: with ten
// planes and only its middle flag set, to the value 2, and with one plane and its first flag set.
const Gb200Kind kGb200Kinds[] = {
    {0, R"("kind":0,"w":7,"h":5,"row0":3,"col0":-2,"flags":[1,0,4],"planes":1,"res":[0.5,0.25,9])"},
    {1,
     R"("kind":1,"w":6,"h":4,"row0":0,"col0":0,"flags":[0,2,0],"planes":10,"res":[1.5,2.5,3.5])"},
    {2, R"("kind":2,"w":5,"h":3,"row0":1,"col0":1,"flags":[1,1,1],"planes":1,"res":[0.1,0.2,0.3])"},
    {3,
     R"("kind":3,"w":4,"h":6,"row0":0,"col0":0,"flags":[1,1,0],"planes":3,"res":[0.75,1.25,2.0])"},
    {4,
     R"("kind":4,"w":9,"h":2,"row0":0,"col0":0,"flags":[1,0,0],"planes":1,"t4":7,"res":[0.5,0,0])"},
    {5,
     R"("kind":5,"w":3,"h":3,"row0":0,"col0":0,"flags":[1,1,0],"planes":4,"t5":30,"res":[1,2,0])"},
    {1, R"("kind":1,"w":5,"h":5,"row0":0,"col0":0,"flags":[1,0,0],"planes":1,"res":[1,1,1])"},
};

class Gb200Read : public bitmapformats::BitmapFormatsTest {
protected:
    // Wraps the recipe in braces and hands it to the oracle with the target path. Calls that keep
    // the default name write to the same cell.gb, so an earlier file must be read before the next
    // call.
    fs::path make(const std::string& recipe, const std::string& name = "cell.gb") {
        const fs::path file = dir_.path() / name;
        oracle({"gb200-make", file.string(), "{" + recipe + "}"});
        return file;
    }

    // Output that does not parse as a JSON object gives an empty object here, so the lists the
    // tests take from it would be empty too.
    QJsonObject expected(const fs::path& file) {
        const std::string out = oracle({"gb200-read", file.string()});
        return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
    }

    std::string text(char* (*get)(MM_IMAGE_HANDLE, int32_t, char*), MM_IMAGE_HANDLE image,
                     int32_t dim) {
        // The result is taken from this zeroed buffer and not from the pointer that get returns,
        // so a getter that writes nothing yields an empty string.
        char buffer[256] = {};
        get(image, dim, buffer);
        return buffer;
    }

    std::string hexOf(const std::vector<uint8_t>& bytes) {
        std::string s;
        // Two hex digits and the terminator; a byte of 10 becomes "0a", so each byte keeps a fixed
        // width in the string.
        char two[3];
        for (const uint8_t b : bytes) {
            std::snprintf(two, sizeof two, "%02x", b);
            s += two;
        }
        return s;
    }

    std::string description(MM_IMAGE_HANDLE image) {
        // Zeroed first, so an image without a description compares equal to "".
        char buffer[256] = {};
        SP_GetDescription(image, buffer, sizeof buffer);
        return buffer;
    }
};

// Adds the table row as a parameter on top of the shared helpers, so the plain TEST_F cases can
// use Gb200Read without one.
class Gb200ReadKind : public Gb200Read, public ::testing::WithParamInterface<Gb200Kind> {};

TEST_P(Gb200ReadKind, EqualsTheIndependentReader) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    const fs::path file = make(GetParam().recipe);
    const QJsonObject want = expected(file);
    const MM_IMAGE_HANDLE image = ReadGB200(file.c_str());
    ASSERT_NE(image, 0u) << imgio::lastErrorText();
    EXPECT_EQ(imgio::lastErrorCode(), 0);
    EXPECT_EQ(MM_GetImageType(image), MM_8_BIT_GREY);
    const QJsonArray sizes = want["sizes"].toArray();
    for (int d = 0; d < sizes.size(); ++d) {
        EXPECT_EQ(MM_GetSize(image, d), static_cast<uint32_t>(sizes[d].toInt())) << "dim " << d;
        EXPECT_EQ(text(MM_GetDimName, image, d),
                  want["names"].toArray()[d].toString().toStdString())
            << "dim " << d;
        EXPECT_EQ(text(MM_GetUnits, image, d), want["units"].toArray()[d].toString().toStdString())
            << "dim " << d;
    }
    // The dimension just past the oracle's last one must have size 1: dimension 3 for three sizes,
    // dimension 4 for four.
    EXPECT_EQ(MM_GetSize(image, static_cast<int32_t>(sizes.size())), 1u);
    // Channels are the last dimension listed: 2 for a file with three sizes, 3 for one with four.
    EXPECT_EQ(MM_GetChannelDim(image), sizes.size() - 1);
    const QJsonArray res = want["res"].toArray();
    EXPECT_DOUBLE_EQ(MM_GetXres(image), res[0].toDouble());
    EXPECT_DOUBLE_EQ(MM_GetYres(image), res[1].toDouble());
    // The oracle may list two resolutions or more; Z is compared when a third is there.
    if (res.size() > 2) {
        EXPECT_DOUBLE_EQ(MM_GetZres(image), res[2].toDouble());
    }
    EXPECT_DOUBLE_EQ(MM_GetGres(image), 1.0);
    RGBQUAD lut[256] = {};
    MM_GetLUT(image, lut);
    // Two entries in different colours sample the grey ramp, where entry i holds i.
    EXPECT_EQ(lut[77].rgbRed, 77);
    EXPECT_EQ(lut[200].rgbBlue, 200);
    // With four sizes Position[2] is the plane and Position[3] the channel. With three there is no
    // plane dimension and the channel moves down to Position[2].
    const bool fourD = sizes.size() == 4;
    for (const auto& value : want["leaves"].toArray()) {
        const QJsonObject l = value.toObject();
        MM_VECTOR at{};
        if (fourD)
            at.Position[2] = static_cast<uint32_t>(l["plane"].toInt());
        at.Position[fourD ? 3 : 2] = static_cast<uint32_t>(l["channel"].toInt());
        EXPECT_EQ(hexOf(leaf(image, at)), l["hex"].toString().toStdString())
            << "plane " << at.Position[2] << " channel " << l["channel"].toInt();
        // The one-plane reader gives the same pixels.
        const MM_IMAGE_HANDLE one = ReadGB200Slice(file.c_str(), &at);
        ASSERT_NE(one, 0u);
        // The slice holds a single leaf whatever position was asked for, so it is read below
        // without a position.
        EXPECT_EQ(MM_GetSize(one, 2), 1u);
        EXPECT_EQ(leaf(one), leaf(image, at));
        MM_DeleteImage(one);
    }
    char date[64] = {};
    EXPECT_EQ(SP_GetAcquisitionDate(image, date, sizeof date), 0) << "no companion, no date";
    EXPECT_EQ(description(image), "");
}

INSTANTIATE_TEST_SUITE_P(All, Gb200ReadKind, ::testing::ValuesIn(kGb200Kinds));

TEST_F(Gb200Read, CompanionGivesDescriptionDateAndTime) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    const std::string companion = (dir_.path() / "scan.com").string();
    const fs::path file =
        make(R"("kind":0,"w":2,"h":2,"row0":0,"col0":0,"flags":[1,0,0],"planes":1,"res":[1,1,1],)"
             R"("companion":{"text":"Rat liver","words":[1998,3,12,14,5,9]},"companion_path":")" +
                 companion + "\"",
             "scan.img");
    const MM_IMAGE_HANDLE image = ReadGB200(file.c_str());
    ASSERT_NE(image, 0u) << imgio::lastErrorText();
    char value[64] = {};
    // The companion words run year, month, day, hour, minute, second, and the texts are built
    // without padding: 1998,3,12 gives "3:12:1998" and 14,5,9 gives "14:5:9".
    ASSERT_GT(SP_GetAcquisitionDate(image, value, sizeof value), 0);
    EXPECT_STREQ(value, "3:12:1998");
    ASSERT_GT(SP_GetAcquisitionTime(image, value, sizeof value), 0);
    EXPECT_STREQ(value, "14:5:9");
    // rfind with position 0 tests for a prefix, so the description may go on after the companion's
    // text.
    EXPECT_EQ(description(image).rfind("Rat liver", 0), 0u) << description(image);
}

TEST_F(Gb200Read, CompanionPathReplacesTheExtension) {
    // Only a dot in the last path component starts an extension, with both slash and backslash as
    // separators. So "run.1/cell" gains ".com" at its end, while "a.b.c" loses just ".c".
    const std::pair<const char*, const char*> cases[] = {
        {"/data/run/cell.img", "/data/run/cell.com"},
        {"/data/run.1/cell", "/data/run.1/cell.com"},
        {"C:\\data\\run.1\\cell", "C:\\data\\run.1\\cell.com"},
        {"C:\\data\\cell.GB2", "C:\\data\\cell.com"},
        {"cell", "cell.com"},
        {"a.b.c", "a.b.com"},
    };
    for (const auto& [path, want] : cases)
        EXPECT_EQ(imgio::gb200CompanionPath(path), want) << path;
}

TEST_F(Gb200Read, RefusalsCarryTheirCodes) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    struct Case {
        const char* what;
        std::string recipe;
        int32_t code;
    };
    // Has no trailing comma, so it must come last in a recipe. The case without rows spells out
    // its own fields because its height and plane count differ.
    const std::string common = R"("w":3,"h":2,"row0":0,"col0":0,"planes":2,"res":[1,1,1])";
    const Case cases[] = {
        {"kind 6", R"("kind":6,"flags":[1,0,0],)" + common, 0x304},
        {"kind -1", R"("kind":-1,"flags":[1,0,0],)" + common, 0x304},
        {"no channel", R"("kind":1,"flags":[0,0,0],)" + common, 0x304},
        {"pixel data cut", R"("kind":1,"flags":[1,0,0],"cut":1,)" + common, 0x302},
        {"no rows",
         R"("kind":0,"w":3,"h":0,"row0":5,"col0":0,"flags":[1,0,0],"planes":1,)"
         R"("res":[1,1,1])",
         0x305},

    };
    for (const Case& c : cases) {
        const fs::path file = make(c.recipe);
        imgio::resetLastError();
        EXPECT_EQ(ReadGB200(file.c_str()), 0u) << c.what;
        EXPECT_EQ(imgio::lastErrorCode(), c.code) << c.what << ": " << imgio::lastErrorText();
        MM_VECTOR at{};
        // Reset again so the slice reader must set the code itself and cannot pass on what
        // ReadGB200 left.
        imgio::resetLastError();
        EXPECT_EQ(ReadGB200Slice(file.c_str(), &at), 0u) << c.what;
        EXPECT_EQ(imgio::lastErrorCode(), c.code) << c.what;
        // No image may stay in the store after a refusal.
        EXPECT_EQ(MM_GetImageHandle(0), 0u) << c.what;
    }
    imgio::resetLastError();
    EXPECT_EQ(ReadGB200((dir_.path() / "missing.gb").c_str()), 0u);
    // The message names the file without its folder.
    EXPECT_EQ(imgio::lastErrorText(), "ReadGB200\nCan't open file 'missing.gb'");
    imgio::resetLastError();
    EXPECT_EQ(ReadGB200(dir_.path().c_str()), 0u);
    EXPECT_EQ(imgio::lastErrorCode(), 0x301) << "a folder is no file";
}

TEST_F(Gb200Read, HugeOrCutHeadersAreRefusedBeforeAnImageExists) {
    // A header that claims 30000 planes of 30000 x 30000 pixels in three
    // channels, followed by no data.
    std::vector<uint8_t> header(256, 0);
    // Stores a 16-bit value low byte first: 30000 is 0x7530 and becomes 0x30, 0x75.
    const auto put = [&](size_t at, int16_t v) {
        header[at] = static_cast<uint8_t>(v);
        header[at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
    };
    put(0, 1);
    put(4, 29999);
    put(8, 29999);
    put(28, 1);
    put(30, 1);
    put(32, 1);
    put(54, 30000);
    imgio::resetLastError();
    EXPECT_EQ(ReadGB200(write("huge.gb", header).c_str()), 0u);
    // The claim is 30000 * 30000 * 30000 * 3 = 8.1e13 one-byte pixels, far beyond 32 bits, and it
    // ends in the same code as the cut pixel data above.
    EXPECT_EQ(imgio::lastErrorCode(), 0x302);
    // Each length is short of the 256 header bytes, down to an empty file and up to one byte
    // missing.
    for (size_t cut : {0, 1, 100, 255}) {
        imgio::resetLastError();
        const std::vector<uint8_t> part(header.begin(), header.begin() + cut);
        EXPECT_EQ(ReadGB200(write("cut.gb", part).c_str()), 0u);
        EXPECT_EQ(imgio::lastErrorText(), "ReadGB200\nError reading File 'cut.gb'");
    }
    EXPECT_EQ(MM_GetImageHandle(0), 0u);
}

TEST_F(Gb200Read, SlicePositionThatNamesNoPlaneLeavesThePixelsUnread) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    const fs::path file =
        make(R"("kind":1,"w":3,"h":2,"row0":0,"col0":0,"flags":[1,0,0],"planes":2,"res":[1,1,1])");
    MM_VECTOR at{};
    // The file has planes 0 and 1, so 5 names none of them. The call still succeeds and returns an
    // image of 3 * 2 = 6 zero bytes.
    at.Position[2] = 5;
    const MM_IMAGE_HANDLE image = ReadGB200Slice(file.c_str(), &at);
    ASSERT_NE(image, 0u);
    EXPECT_EQ(leaf(image), std::vector<uint8_t>(6, 0));
}

} // namespace gb200test
