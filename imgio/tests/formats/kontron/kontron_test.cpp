// Kontron files: header lengths, the frame count only with 0x1234, written
// files judged by the independent reader, refusals and short frames.
#include "fixed_formats_support.h"

namespace fixedformats {

class Kontron : public FixedFormatsTest {};

// Each case builds a file from fixture arguments and states how many frames must come back. In
// count_without_mark.img the header asks for 5 frames but word10 holds 0x1111, so a single frame
// is expected.
TEST_F(Kontron, HeaderLengthAndFrameWordDecideWhereAndHowManyFrames) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        uint32_t frames;
    } cases[] = {
        {"one_block.img", {"blocks=1"}, 1},
        {"four_blocks.img", {"blocks=4"}, 1},
        {"count_without_mark.img", {"frames=5", "word10=0x1111"}, 1},
        {"three_frames.img", {"valid=1", "frames=3"}, 3},
        {"four_blocks_frames.img", {"blocks=4", "valid=1", "frames=2"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = fixture("ktn", c.name, c.args);
        const MM_IMAGE_HANDLE image = ReadKTN(file.c_str());
        ASSERT_NE(image, 0u) << imgio::lastErrorText();
        EXPECT_EQ(MM_GetImageType(image), MM_8_BIT_GREY);
        EXPECT_EQ(MM_GetWidth(image), 6u);
        EXPECT_EQ(MM_GetHeight(image), 4u);
        EXPECT_EQ(MM_GetSize(image, 2), c.frames);
        // The pattern runs on from frame to frame, 24 bytes (6 x 4) each, so frame 2 must equal
        // bytes 48 to 71. A wrong header length or frame offset shifts the bytes and shows here.
        const std::string all = patternBytes(24 * c.frames);
        for (uint32_t f = 0; f < c.frames; ++f) {
            EXPECT_EQ(leaf(image, plane(f)), all.substr(f * 24, 24)) << "frame " << f;
        }
        if (c.frames > 1) {
            EXPECT_EQ(dimName(image, 2), "unknown");
        }
        RGBQUAD lut[256];
        MM_GetLUT(image, lut);
        // The table must be a plain grey ramp, in which entry 77 gives 77; one entry stands for
        // the rest.
        EXPECT_EQ(lut[77].rgbRed, 77);
        EXPECT_EQ(lut[77].rgbBlue, 77);
        MM_DeleteImage(image);
    }
}

TEST_F(Kontron, FramesOfTheZDimensionAreWrittenWithTheMark) {
    const MM_IMAGE_HANDLE image = patterned(sizes({9, 7, 5}), MM_8_BIT_GREY);
    // The name decides how much is written: with "Z" all five planes become frames, while the
    // rewrite further down, with another name, stores one.
    MM_SetDimName(image, 2, "Z");
    const std::string file = path("stack.img");
    ASSERT_EQ(WriteKTN(file.c_str(), image), 1) << imgio::lastErrorText();
    const OracleFile o = oracle("ktn", file);
    // One header block of 128 bytes and five planes of 9 x 7 bytes make 443.
    EXPECT_EQ(o.fields.at("size"), std::to_string(128 + 5 * 63));
    EXPECT_EQ(o.fields.at("blocks"), "1");
    EXPECT_EQ(o.fields.at("magic1"), "0x1247");
    EXPECT_EQ(o.fields.at("magic2"), "0xb06d");
    EXPECT_EQ(o.fields.at("word10"), "0x1234");
    EXPECT_EQ(o.fields.at("frames"), "5");
    EXPECT_EQ(o.fields.at("word32"), "0");
    ASSERT_EQ(o.planes.size(), 5u);
    for (uint32_t f = 0; f < 5; ++f)
        EXPECT_EQ(o.planes[f], leaf(image, plane(f)));

    const MM_IMAGE_HANDLE back = ReadKTN(file.c_str());
    ASSERT_NE(back, 0u);
    EXPECT_EQ(MM_GetSize(back, 2), 5u);
    EXPECT_EQ(leaf(back, plane(4)), leaf(image, plane(4)));
    // Read back, dimension 2 is "unknown": written again it is one frame.
    const std::string again = path("again.img");
    // The write still succeeds although four of the five planes are left out.
    ASSERT_EQ(WriteKTN(again.c_str(), back), 1);
    const OracleFile one = oracle("ktn", again);
    EXPECT_EQ(one.fields.at("frames"), "1");
    EXPECT_EQ(one.fields.at("word10"), "0x0");
    ASSERT_EQ(one.planes.size(), 1u);
    EXPECT_EQ(one.planes[0], leaf(image, plane(0)));
}

TEST_F(Kontron, RefusalsAndShortFrames) {
    const std::string file = path("refused.img");
    const MM_IMAGE_HANDLE sixteen = create(4, 4, MM_16_BIT_GREY);
    EXPECT_EQ(WriteKTN(file.c_str(), sixteen), 0);
    EXPECT_EQ(FM_GetLastError(), 0x403);
    EXPECT_FALSE(fs::exists(file));

    // Cleared so that the next code can only come from the next call.
    imgio::resetLastError();
    EXPECT_EQ(WriteKTN(file.c_str(), 0), 0);
    EXPECT_EQ(FM_GetLastError(), 0x407);

    imgio::resetLastError();
    // Counted before the read, so that an image left behind by the failed read would show as a
    // difference.
    const uint32_t images = imageCount();
    const std::string shortFile =
        fixture("ktn", "short.img", {"valid=1", "frames=3", "stored=3", "cut=170"});
    EXPECT_EQ(ReadKTN(shortFile.c_str()), 0u);
    EXPECT_EQ(FM_GetLastError(), 0x402);
    EXPECT_EQ(imageCount(), images);

    imgio::resetLastError();
    // One more than the 0xb06d that the writer stores.
    const std::string wrong = fixture("ktn", "wrong.img", {"magic2=0xB06E"});
    EXPECT_EQ(ReadKTN(wrong.c_str()), 0u);
    EXPECT_EQ(FM_GetLastError(), 0x404);
}

TEST_F(Kontron, RegionWriterWritesOneFramePerFile) {
    const MM_IMAGE_HANDLE image = patterned(sizes({3, 2, 2, 2}), MM_8_BIT_GREY);
    MM_NDROI region{};
    // End positions are inclusive: 1 takes in positions 0 and 1, and with the zeroed start this
    // selects 2 x 2 planes.
    region.v_EndIndex.Position[2] = 1;
    region.v_EndIndex.Position[3] = 1;
    ASSERT_EQ(FM_WriteNDKTNSlices(path("k.img").c_str(), image, &region, 0), 1);
    for (uint32_t k = 0; k < 4; ++k) {
        // The file number goes before the extension: k0.img to k3.img.
        const OracleFile o = oracle("ktn", path(std::string("k") + std::to_string(k) + ".img"));
        EXPECT_EQ(o.fields.at("frames"), "1");
        MM_VECTOR at{};
        // Dimension 2 runs fastest: file 1 holds position (1, 0) and file 2 position (0, 1).
        at.Position[2] = k % 2;
        at.Position[3] = k / 2;
        ASSERT_EQ(o.planes.size(), 1u);
        EXPECT_EQ(o.planes[0], leaf(image, at));
    }
}

} // namespace fixedformats
