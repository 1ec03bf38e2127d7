// ICS pairs exchanged with libics, the reference ICS library, through a
// small program of its own: pairs it writes (plain, gzip, big-endian) read
// here, and pairs written here read there.
#include "ics_test_support.h"

#include <cstring>
#include <sstream>

namespace icslibics {

namespace fs = std::filesystem;
using icstest::IcsTest;
using testsupport::readFile;
using testsupport::run;
using testsupport::writeFile;

// Sends the same computed samples through libics in both directions and expects them back byte for
// byte. icsSamples makes the bytes for each sample type. In one test the helper program writes a
// pair from them and ReadICS opens it; in the other WriteICS writes the pair and the program
// reports its layout and dumps its samples. The origins, scales and units must match the constants
// used on the other side.
struct IcsSampleType {
    const char* name;
    int32_t type;
    size_t bytes;
};
const IcsSampleType kIcsTypes[] = {
    {"u8", MM_8_BIT_GREY, 1}, {"u16", MM_16_BIT_GREY, 2}, {"f32", MM_32_BIT_FLOAT, 4}};

// Fills the string in the machine's byte order, the order the helper program's raw files use.
// Integers wrap: the 16-bit sample 24 is 24 * 2731 + 17 = 65561 and is stored as 25. Floats start
// at -7.0 and rise by 1.25, which is exact in binary.
std::string icsSamples(size_t count, const IcsSampleType& t) {
    std::string out(count * t.bytes, '\0');
    for (size_t i = 0; i < count; ++i) {
        if (t.type == MM_32_BIT_FLOAT) {
            const float v = float(i) * 1.25f - 7.0f;
            std::memcpy(&out[i * 4], &v, 4);
        } else if (t.bytes == 2) {
            const uint16_t v = static_cast<uint16_t>(i * 2731 + 17);
            std::memcpy(&out[i * 2], &v, 2);
        } else {
            out[i] = static_cast<char>(i * 13 + 5);
        }
    }
    return out;
}

TEST_F(IcsTest, PairsLibicsWritesReadHere) {
    for (const char* mode : {"plain", "gzip", "big"}) {
        for (const IcsSampleType& t : kIcsTypes) {
            SCOPED_TRACE(std::string(mode) + " " + t.name);
            const std::string samples = icsSamples(5 * 4 * 3, t);
            const fs::path raw = dir_ / "in.raw";
            writeFile(raw, samples);
            const std::string header = (dir_ / (std::string(mode) + t.name + ".ics")).string();
            const auto written =
                run({ICS_LIBICS_TOOL, "write", header, mode, t.name, raw.string(), "5", "4", "3"});
            ASSERT_EQ(written.exitCode, 0) << written.err;
            imgio::resetLastError();
            const MM_IMAGE_HANDLE image = ReadICS(header.c_str());
            ASSERT_NE(image, 0u) << imgio::lastErrorText();
            EXPECT_EQ(MM_GetImageType(image), t.type);
            EXPECT_EQ(MM_GetSize(image, 0), 5u);
            EXPECT_EQ(MM_GetSize(image, 1), 4u);
            EXPECT_EQ(MM_GetSize(image, 2), 3u);
            // Holds for "big" as well: the file's samples are swapped there, yet the image must
            // have them in native order.
            EXPECT_TRUE(allPlanes(image) == samples);
            char units[65];
            for (int d = 0; d < 3; ++d) {
                // The helper program sets 0.5 * d and 0.25 * (d + 1); these are exact binary
                // fractions, so plain equality works.
                EXPECT_EQ(MM_GetOrigin(image, d), 0.5 * d) << d;
                EXPECT_EQ(MM_GetResolution(image, d), 0.25 * (d + 1)) << d;
                EXPECT_STREQ(MM_GetUnits(image, d, units), "micrometers") << d;
            }
            MM_DeleteImage(image);
        }
    }
}

TEST_F(IcsTest, PairsWrittenHereReadInLibics) {
    for (const IcsSampleType& t : kIcsTypes) {
        SCOPED_TRACE(t.name);
        MM_VECTOR sizes{};
        // Every dimension gets size 1 first, so those not set below count as single.
        for (auto& s : sizes.Position)
            s = 1;
        sizes.Position[0] = 6;
        sizes.Position[1] = 5;
        sizes.Position[2] = 3;
        sizes.Position[3] = 2;
        const MM_IMAGE_HANDLE image = create(sizes, t.type);
        ASSERT_NE(image, 0u);
        const std::string samples = icsSamples(6 * 5 * 3 * 2, t);
        const size_t plane = 6 * 5 * t.bytes;
        for (uint32_t c = 0; c < 2; ++c)
            for (uint32_t z = 0; z < 3; ++z) {
                MM_VECTOR at{};
                at.Position[2] = z;
                at.Position[3] = c;
                // Planes follow each other with z running fastest: c = 1, z = 2 is plane 5, which
                // for 16-bit samples starts at byte 5 * 60 = 300.
                ASSERT_EQ(MM_WriteBufferToLeaf(image, at, samples.data() + (c * 3 + z) * plane,
                                               uint32_t(plane)),
                          1);
            }
        MM_SetChannelDim(image, 3);
        // The fourth dimension is the channel and gets no origin, step or unit, so the check below
        // compares just its size.
        for (int d = 0; d < 3; ++d) {
            MM_SetOrigin(image, d, 1.0 + d);
            MM_SetResolution(image, d, 0.5 * (d + 1));
            MM_SetUnits(image, d, "um");
        }
        const std::string header = (dir_ / (std::string("ours") + t.name + ".ics")).string();
        ASSERT_EQ(WriteICS(header.c_str(), image), 1) << imgio::lastErrorText();
        const fs::path raw = dir_ / "out.raw";
        const auto read = run({ICS_LIBICS_TOOL, "read", header, raw.string()});
        ASSERT_EQ(read.exitCode, 0) << read.err;
        std::istringstream lines(read.out);
        int type = 0, ndims = 0;
        lines >> type >> ndims;
        ASSERT_EQ(ndims, 4);
        const size_t wantSizes[] = {6, 5, 3, 2};
        for (int d = 0; d < 4; ++d) {
            size_t size;
            double origin, scale;
            std::string units;
            // Extraction skips white space, so an empty unit would swallow the next line's size.
            // On the last line nothing follows that could be shifted.
            lines >> size >> origin >> scale >> units;
            EXPECT_EQ(size, wantSizes[d]) << d;
            if (d < 3) {
                EXPECT_EQ(origin, 1.0 + d) << d;
                EXPECT_EQ(scale, 0.5 * (d + 1)) << d;
                EXPECT_EQ(units, "um") << d;
            }
        }
        EXPECT_TRUE(readFile(raw) == samples);
    }
}

} // namespace icslibics
