// The overlay objects' colour and font dialogs answered through their
// seams, and font records turned into toolkit fonts and back.
#include <gtest/gtest.h>

#include <QFont>
#include <QWidget>

#include "plotpane/OverlayDialogs.h"
#include "plotpane/TarvineOverlayObject.h"

namespace {

// Edits overlay objects with no real dialog on screen: a test installs a lambda through a seam,
// calls the object's edit method and reads the object back. A filled optional from the lambda
// plays OK, an emptied one plays Cancel. The lambdas capture locals of the test by reference and
// the seams outlast it, so the fixture resets both after each test. The font record conversion is
// tested directly, with no seam.
class OverlayDialogs : public ::testing::Test {
protected:
    void TearDown() override {
        plotpane::SetColourAsk({});
        plotpane::SetFontAsk({});
    }
};

TEST_F(OverlayDialogs, ColourIsStoredOnOkOnly) {
    TTarvineOverlayObject o({1, 1}, otRectangle, 0);
    QWidget owner;
    QWidget* asked = nullptr;
    COLORREF shown = 0;
    std::optional<COLORREF> answer = 0x00FF00;
    plotpane::SetColourAsk([&](QWidget* w, COLORREF current) {
        asked = w;
        shown = current;
        return answer;
    });
    EXPECT_EQ(o.EditColour(&owner), 0);
    EXPECT_EQ(asked, &owner);
    // COLORREF holds red in its low byte, so the unedited object offers red.
    EXPECT_EQ(shown, 0x0000FFu);
    EXPECT_EQ(o.GetActualOverlayColour(), 0x00FF00u);
    answer.reset();
    o.EditColour(&owner);
    EXPECT_EQ(o.GetActualOverlayColour(), 0x00FF00u);
}

TEST_F(OverlayDialogs, FontDialogIsPresetAndItsChoiceCopied) {
    TTarvineOverlayObject o({1, 1}, otText, 0);
    std::vector<bool> preset;
    std::optional<OverlayFontRecord> answer = OverlayFontRecord{};
    answer->Name = "Courier";
    answer->Height = -20;
    plotpane::SetFontAsk([&](QWidget*, const OverlayFontRecord* current) {
        preset.push_back(current != nullptr);
        return answer;
    });
    o.EditFont(nullptr);
    ASSERT_NE(o.GetFont(), nullptr);
    EXPECT_EQ(o.GetFont()->Name, "Courier");
    answer.reset();
    o.EditFont(nullptr);
    ASSERT_NE(o.GetFont(), nullptr);
    EXPECT_EQ(o.GetFont()->Height, -20);
    // The first call had no font to preset; the second offered the stored one, which the cancel
    // then left alone.
    EXPECT_EQ(preset, (std::vector<bool>{false, true}));
}

TEST_F(OverlayDialogs, FontRecordsSurviveTheToolkitFont) {
    OverlayFontRecord r;
    r.Name = "Courier";
    r.Height = -17;
    r.Pitch = 1;
    r.Bold = true;
    r.StrikeOut = true;
    const QFont f = plotpane::ToQFont(r);
    EXPECT_EQ(f.pixelSize(), 17);
    EXPECT_TRUE(f.bold() && f.strikeOut() && !f.italic() && !f.underline());
    const OverlayFontRecord back = plotpane::FontRecordOf(f);
    EXPECT_EQ(back.Name, "Courier");
    EXPECT_EQ(back.Height, -17);
    EXPECT_EQ(back.Pitch, 1);
    EXPECT_TRUE(back.Bold && back.StrikeOut);

    r.Height = 0;
    r.Size = 12;
    EXPECT_EQ(plotpane::ToQFont(r).pointSize(), 12);
    // With Height 0 the point size decides: 12 points at 96 dpi are 12 * 96 / 72 = 16 pixels,
    // stored negative.
    EXPECT_EQ(plotpane::FontRecordOf(plotpane::ToQFont(r)).Height, -16);
}

} // namespace
