// The open road reaches the fixed-header formats' readers: identified by
// their magic, PIC files through the road's own reader (AXIS notes, not
// lens and magnification), one-plane reads through the slice readers.
#include "fixed_formats_support.h"

#include <cstring>

namespace fixedformats {

// Adds just one helper to the shared base: these tests go through FM_FILE_RECORD, while fixtures
// and leaf access come from FixedFormatsTest.
class FixedFormatsRoad : public FixedFormatsTest {
protected:
    // The record starts zeroed and at most size - 1 characters are copied, so FileName stays
    // terminated. A longer path would be cut without a sign.
    static FM_FILE_RECORD record(const std::string& file) {
        FM_FILE_RECORD r{};
        std::strncpy(r.FileName, file.c_str(), sizeof r.FileName - 1);
        return r;
    }
};

TEST_F(FixedFormatsRoad, ReadsEveryFormatByItsMagic) {
    FM_FILE_RECORD pic = record(fixture(
        "pic", "road.pic", {"nx=6", "ny=4", "npic=3", "notes=20|AXIS_2 001 0.0 0.2 microns"}));
    const MM_IMAGE_HANDLE stack = FM_ReadImage(&pic);
    ASSERT_NE(stack, 0u) << imgio::lastErrorText();
    EXPECT_EQ(dimName(stack, 2), "z");
    EXPECT_DOUBLE_EQ(MM_GetResolution(stack, 0), 0.2);
    EXPECT_EQ(units(stack, 0), "um");

    FM_FILE_RECORD fen = record(fixture("fen", "road_fen.img", {"x2=9", "y2=2"}));
    const MM_IMAGE_HANDLE plane = FM_ReadImage(&fen);
    ASSERT_NE(plane, 0u) << imgio::lastErrorText();
    // The fixture's x2=9 comes back as a width of 10, one more than the value passed.
    EXPECT_EQ(MM_GetWidth(plane), 10u);

    FM_FILE_RECORD ktn = record(fixture("ktn", "road_ktn.img", {"valid=1", "frames=2"}));
    const MM_IMAGE_HANDLE frames = FM_ReadImage(&ktn);
    ASSERT_NE(frames, 0u) << imgio::lastErrorText();
    EXPECT_EQ(MM_GetSize(frames, 2), 2u);

    FM_FILE_RECORD mvx = record(fixture("mvx", "road.mvx", {"frames=4"}));
    const MM_IMAGE_HANDLE voxels = FM_ReadImage(&mvx);
    ASSERT_NE(voxels, 0u) << imgio::lastErrorText();
    EXPECT_EQ(MM_GetSize(voxels, 2), 4u);
}

TEST_F(FixedFormatsRoad, SliceReadsTakeOnePlane) {
    FM_FILE_RECORD mvx = record(fixture("mvx", "slice.mvx", {"frames=4"}));
    MM_VECTOR second = plane(1);
    const MM_IMAGE_HANDLE frame = FM_ReadImageSlice(&mvx, &second);
    ASSERT_NE(frame, 0u) << imgio::lastErrorText();
    EXPECT_EQ(MM_GetSize(frame, 2), 1u);
    // A frame is 5 x 3 = 15 bytes, so frame 1 starts at byte 15. Its rows are stored bottom first:
    // the loop takes offsets 10, 5 and 0 of the frame to build the top-down leaf.
    const std::string stored = patternBytes(15 * 4).substr(15, 15);
    std::string topDown;
    for (int r = 2; r >= 0; --r)
        topDown += stored.substr(size_t(r) * 5, 5);
    EXPECT_EQ(leaf(frame), topDown);

    FM_FILE_RECORD pic = record(fixture("pic", "slice.pic"));
    MM_VECTOR third = plane(2);
    const MM_IMAGE_HANDLE picPlane = FM_ReadImageSlice(&pic, &third);
    ASSERT_NE(picPlane, 0u);
    // Planes of the default PIC fixture are 24 bytes, so plane 2 starts at 2 * 24 = 48. Unlike the
    // frame above, its rows need no flip.
    EXPECT_EQ(leaf(picPlane), patternBytes(3 * 24).substr(48, 24));
}

} // namespace fixedformats
