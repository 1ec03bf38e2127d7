// The contrast dialog's edits against a disk store: rows, saved maps and
// Cancel, map type flags, coefficients, linked shifts and the notices.
#include "contrast_maths.h"
#include "map_editor.h"
#include "platform/winmsg.h"
#include "send_recorder.h"
#include "tonescale_fixture.h"

#include <gtest/gtest.h>

using namespace tonescale;

namespace map_editor_test {

// Works on MapEditor without a dialog and reads the results back from the image's own map, so a
// test sees what was stored rather than what the editor remembers.
class MapEditing : public tonescale_test::TonescaleStore {
protected:
    // A grey stack whose third dimension holds `channels` channels.
    MM_IMAGE_HANDLE channels(uint32_t count, int32_t type = MM_8_BIT_GREY) {
        MM_IMAGE_HANDLE made = create(8, 8, count, type);
        EXPECT_NE(made, 0u);
        // Dimension 2 is the third one, counted from 0. Marking it makes the planes channels with
        // a map each; the tests then address a channel by its plane position.
        EXPECT_NE(MM_SetChannelDim(made, 2), 0);
        return made;
    }
    static MM_VECTOR at(uint32_t channel) { return pixeltest::plane(channel); }
    static double minOf(MM_IMAGE_HANDLE image, const MM_VECTOR& p) {
        double v = 0;
        MM_GetChannelMapMin(image, p, &v);
        return v;
    }
    static double maxOf(MM_IMAGE_HANDLE image, const MM_VECTOR& p) {
        double v = 0;
        MM_GetChannelMapMax(image, p, &v);
        return v;
    }
};

using tonescale_test::SendRecorder;

TEST_F(MapEditing, RowsFollowTheChannelDimension) {
    MM_IMAGE_HANDLE single = image(8, 8, MM_8_BIT_GREY);
    EXPECT_EQ(MapEditor(single, tonescale_test::Zero(), false).rowCount(), 1);
    EXPECT_EQ(MapEditor(channels(3), tonescale_test::Zero(), false).rowCount(), 3);
    // Rows stop at 16, so channels 17 to 20 of this image get none.
    EXPECT_EQ(MapEditor(channels(20), tonescale_test::Zero(), false).rowCount(), 16);
    // A colour image has a single packed map but still gets three rows, one for each colour.
    MapEditor colour(image(8, 8, MM_24_BIT_COLOUR), tonescale_test::Zero(), true);
    EXPECT_EQ(colour.rowCount(), 3);
}

TEST_F(MapEditing, TypeFlagsSurviveAndCoefficientsAreValidated) {
    MM_IMAGE_HANDLE img = channels(2);
    MapEditor e(img, tonescale_test::Zero(), false);
    // The type holds the curve in its low bits, with 64 for exclude and 128 for invert. 198 is 128
    // + 64 + 6; choosing the square root (2) must give 194, and clearing exclude then leaves 130.
    // On channel 0 the same bits are added to 2: 66, then 194.
    ASSERT_NE(MM_SetChannelMapType(img, at(1), 198), 0);
    e.setCurve(1, MM_MAP_SQUARE_ROOT);
    EXPECT_EQ(MM_GetChannelMapType(img, at(1)), 194);
    e.setExclude(1, false);
    EXPECT_EQ(MM_GetChannelMapType(img, at(1)), 130);
    ASSERT_NE(MM_SetChannelMapType(img, at(0), 2), 0);
    e.setExclude(0, true);
    EXPECT_EQ(MM_GetChannelMapType(img, at(0)), 66);
    e.setInvert(0, true);
    EXPECT_EQ(MM_GetChannelMapType(img, at(0)), 194);

    ASSERT_NE(MM_SetChannelMapCoefficient(img, at(0), 9.5), 0);
    // Asking for the coefficient also repairs it: 9.5 is out of range, so 1.0 is returned and
    // written to the image, as the read below confirms. 8.0 is the upper end and stays.
    EXPECT_EQ(e.validCoefficient(0), 1.0);
    double c = 0;
    MM_GetChannelMapCoefficient(img, at(0), &c);
    EXPECT_EQ(c, 1.0);
    ASSERT_NE(MM_SetChannelMapCoefficient(img, at(1), 8.0), 0);
    EXPECT_EQ(e.validCoefficient(1), 8.0);
    // A round trip through the track bar: the position worked out for 2.5 has to turn back into
    // 2.5 when read between the bar's limits of 10 and 800.
    e.setCoefficient(1, TrackBarCoefficient(CoefficientBarFor(2.5).position, 10, 800));
    MM_GetChannelMapCoefficient(img, at(1), &c);
    EXPECT_DOUBLE_EQ(c, 2.5);
}

// Three linked rows of different depths: +10 on the minimum moves all,
// each kept inside its own levels.
TEST_F(MapEditing, LinkedGreyShiftMovesEveryRow) {
    MM_IMAGE_HANDLE img = channels(3);
    const double mins[] = {20, 250, 0}, maxs[] = {200, 252, 100};
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_NE(MM_SetChannelMapMin(img, at(i), mins[i]), 0);
        ASSERT_NE(MM_SetChannelMapMax(img, at(i), maxs[i]), 0);
    }
    MapEditor e(img, tonescale_test::Zero(), false);
    // As the histograms do: clamped, and a minimum above the maximum pushes it.
    e.applyLinkedShift(10, 0, [](int, double min, double max) {
        // The callback receives levels already shifted, not the shift. Row 1 arrives with 250 + 10
        // = 260, cut to 255; its maximum of 252 then rises to 255 so that it does not fall below
        // the minimum. Rows 0 and 2 pass unchanged as 30 to 200 and 10 to 100.
        min = std::clamp(min, 0.0, 255.0);
        return std::pair{min, std::max(min, std::clamp(max, 0.0, 255.0))};
    });
    EXPECT_EQ(minOf(img, at(0)), 30);
    EXPECT_EQ(minOf(img, at(1)), 255); // clamped to the top level
    EXPECT_EQ(minOf(img, at(2)), 10);
    EXPECT_EQ(maxOf(img, at(1)), 255);
    EXPECT_EQ(maxOf(img, at(0)), 200);
}

TEST_F(MapEditing, ColourRowsPackAndShiftTogether) {
    MM_IMAGE_HANDLE img = image(8, 8, MM_24_BIT_COLOUR);
    // One double carries all three levels: the first in the low byte, the second times 256, the
    // third times 65536, on top of a fixed 16777216. Changing one colour therefore rewrites the
    // whole number.
    const double packedMin = 16777216.0 + 10 + 256.0 * 20 + 65536.0 * 30;
    const double packedMax = 16777216.0 + 200 + 256.0 * 210 + 65536.0 * 220;
    ASSERT_NE(MM_SetChannelMapMin(img, tonescale_test::Zero(), packedMin), 0);
    ASSERT_NE(MM_SetChannelMapMax(img, tonescale_test::Zero(), packedMax), 0);
    MapEditor e(img, tonescale_test::Zero(), true);
    // Unlinked: green's minimum to 25.
    e.setColourRange({10, 25, 30}, {200, 210, 220});
    EXPECT_EQ(minOf(img, tonescale_test::Zero()), 16777216.0 + 10 + 256.0 * 25 + 65536.0 * 30);
    // Puts green back to 20, because the linked shift is measured from the stored level: 25 - 20
    // gives the 5 that also lifts 10 to 15 and 30 to 35. The maximum is passed unchanged, so the
    // maxima stay.
    e.setColourRange({10, 20, 30}, {200, 210, 220});
    // Linked: green's minimum to 25 raises all three by 5.
    const auto [mins, maxs] = e.applyLinkedColourShift(1, 25, 210);
    EXPECT_EQ(mins, (std::array<double, 3>{15, 25, 35}));
    EXPECT_EQ(maxs, (std::array<double, 3>{200, 210, 220}));
    EXPECT_EQ(minOf(img, tonescale_test::Zero()), PackLevels(15, 25, 35));
    // Kept in 0..255.
    const auto [mins2, maxs2] = e.applyLinkedColourShift(2, 35, 255);
    // Blue's maximum goes from 220 to 255, a shift of 35, which takes red from 200 to 235 and
    // green from 210 to 245.
    EXPECT_EQ(maxs2, (std::array<double, 3>{235, 245, 255}));
}

// Cancel puts back exactly what was saved, odd packed levels and
// 0x01FFFFFF included, rebuilding and notifying once per row.
TEST_F(MapEditing, CancelRestoresTheSavedMapsExactly) {
    SendRecorder recorder;
    MM_IMAGE_HANDLE img = image(8, 8, MM_24_BIT_COLOUR);
    ASSERT_NE(MM_SetChannelMapMin(img, tonescale_test::Zero(), PackLevels(11, 13, 17)), 0);
    // 0x01FFFFFF is the packed form of 255, 255, 255: 16777216 plus 255 in each of the three low
    // bytes.
    ASSERT_NE(MM_SetChannelMapMax(img, tonescale_test::Zero(), double(0x01FFFFFF)), 0);
    ASSERT_NE(MM_SetMapType(img, MM_MAP_LOG_10 | MM_MAP_INVERT), 0);
    MapEditor e(img, tonescale_test::Zero(), true);
    // The snapshot has to be taken before the edits; restoreSavedMaps() goes back to this state,
    // not to the one before the last edit.
    e.saveMaps();
    e.setColourRange({0, 0, 0}, {100, 100, 100});
    e.setCurve(0, MM_MAP_SINE);
    int notices = 0;
    e.restoreSavedMaps([&] {
        ++notices;
        NotifyMapChanged({0, 0, 55}, img);
    });
    // The three colour rows share one packed map, so it is restored and announced once. The grey
    // image below has a map per channel and gives three notices, although only row 2 was edited.
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(minOf(img, tonescale_test::Zero()), PackLevels(11, 13, 17));
    EXPECT_EQ(maxOf(img, tonescale_test::Zero()), double(0x01FFFFFF));
    EXPECT_EQ(PackedLevel(minOf(img, tonescale_test::Zero()), 0), 11);
    EXPECT_EQ(MM_GetMapType(img), MM_MAP_LOG_10 | MM_MAP_INVERT);
    // Two of the three targets are 0 and are skipped, so the single notice produces a single
    // message, to window 55.
    ASSERT_EQ(recorder.sent.size(), 1u);
    EXPECT_EQ(recorder.sent[0].window, 55u);

    MM_IMAGE_HANDLE grey = channels(3, MM_16_BIT_GREY);
    MapEditor g(grey, tonescale_test::Zero(), false);
    // Fractions are used on purpose: rounding a level to a whole number anywhere between save and
    // restore would show up here.
    ASSERT_NE(MM_SetChannelMapMax(grey, at(2), 60000.5), 0);
    ASSERT_NE(MM_SetChannelMapMin(grey, at(2), 12345.678), 0);
    g.saveMaps();
    g.setGreyRange(2, 0, 1);
    notices = 0;
    g.restoreSavedMaps([&] { ++notices; });
    EXPECT_EQ(notices, 3);
    EXPECT_EQ(minOf(grey, at(2)), 12345.678);
    EXPECT_EQ(maxOf(grey, at(2)), 60000.5);
}

TEST_F(MapEditing, NoticesGoToOwnerParentAndHostInOrder) {
    SendRecorder recorder;
    // The targets are owner, parent and host. Without a parent the message goes to 11 and then 33;
    // the second call, with all three set, adds 11, 22, 33. The image handle travels in lParam.
    NotifyMapChanged({11, 0, 33}, 7);
    NotifyMapChanged({11, 22, 33}, 7);
    std::vector<HWND> order;
    for (const auto& m : recorder.sent) {
        EXPECT_EQ(m.message, WM_COMMAND);
        EXPECT_EQ(m.wParam, 1043u);
        EXPECT_EQ(m.lParam, 7);
        order.push_back(m.window);
    }
    EXPECT_EQ(order, (std::vector<HWND>{11, 33, 11, 22, 33}));
}

} // namespace map_editor_test
