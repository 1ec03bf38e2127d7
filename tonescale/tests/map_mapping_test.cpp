// The "Image Contrast" dialog over a disk store, offscreen: rows and
// captions, level ranges, float rows, packed colour markers, marker edits
// with their notices, Cancel, typed coefficients, loads during a drag, and
// pictures of the grey and colour dialogs.
#include "Tfrm_MapMapping.h"
#include "contrast_maths.h"
#include "platform/winmsg.h"
#include "send_recorder.h"
#include "tonescale_fixture.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <fstream>

#include <gtest/gtest.h>

using namespace tonescale;

namespace map_mapping_test {

using tonescale_test::SendRecorder;

// Builds real dialogs on a library whose settings file lies in the test's own directory. The
// dialogs' widgets and fields are public, so tests click, type and read them directly.
class ContrastDialog : public tonescale_test::TonescaleStore {
protected:
    void SetUp() override {
        TonescaleStore::SetUp();
        library_ = makeLibrary();
    }
    void TearDown() override {
        // The library goes before the base class takes down the store and directory it was built
        // on.
        library_.reset();
        TonescaleStore::TearDown();
    }
    // A library reads its settings when it is built. A test that writes ZQ.INI itself has to call
    // this afterwards, since library_ already exists by then.
    std::unique_ptr<Library> makeLibrary() {
        Library::Config config;
        config.settingsFile = dir_.path() / "ZQ.INI";
        return std::make_unique<Library>(std::move(config));
    }
    MM_IMAGE_HANDLE channels(uint32_t count, int32_t type = MM_8_BIT_GREY) {
        MM_IMAGE_HANDLE made = create(16, 16, count, type);
        EXPECT_NE(made, 0u);
        EXPECT_NE(MM_SetChannelDim(made, 2), 0);
        // A ramp in each channel, so that every histogram has bars.
        for (uint32_t c = 0; c < count; ++c) {
            // Locked inside the loop body, so each plane is released before the next one is locked
            // and before the dialog reads the image.
            pixel::LockedPlane plane(made, pixeltest::plane(c), pixel::PlaneAccess::ReadWrite);
            auto* bytes = reinterpret_cast<uint8_t*>(plane.bytes());
            // The product is cut to a byte. In an 8-bit plane of 16 x 16, channel 0 runs through 0
            // to 255 once, while channel 1 steps by 2 and wraps halfway.
            for (std::size_t i = 0; i < plane.rowBytes() * plane.height(); ++i)
                bytes[i] = static_cast<uint8_t>(i * (c + 1));
        }
        return made;
    }
    static MM_VECTOR at(uint32_t channel) { return pixeltest::plane(channel); }

    std::unique_ptr<Library> library_;
};

// Counts the 16 grey rows only; the colour rows sit at indexes 16 to 18. isVisibleTo() asks
// whether a row would show if the dialog did, so the count also works before show().
int VisibleRows(const Tfrm_MapMapping& d) {
    int n = 0;
    for (int r = 0; r < 16; ++r)
        n += d.Histograms[r]->isVisibleTo(const_cast<Tfrm_MapMapping*>(&d));
    return n;
}

// Columns of the plot with a black bar pixel.
int BarColumns(TScaledMinMaxGroupHisto* h) {
    // Rendering into an image works without a screen. The format has no alpha, so a bar pixel
    // compares equal to plain black.
    QImage img(h->size(), QImage::Format_RGB32);
    h->render(&img);
    int columns = 0;
    for (int x = kPlotLeft; x <= kPlotRight; ++x)
        for (int y = kPlotTop + 1; y < kPlotBottom; ++y)
            if (QColor(img.pixel(x, y)) == QColor(Qt::black)) {
                ++columns;
                // One black pixel is enough for a column; going on would count a tall bar once per
                // pixel.
                break;
            }
    return columns;
}

TEST_F(ContrastDialog, RowsFollowTheChannels) {
    Tfrm_MapMapping d(*library_, false);
    EXPECT_EQ(d.windowTitle(), "Image Contrast");
    d.show();
    MM_IMAGE_HANDLE single = image(16, 16, MM_8_BIT_GREY);
    d.LoadImage(single, tonescale_test::Zero(), true);
    EXPECT_EQ(d.RowCount, 1);
    EXPECT_EQ(VisibleRows(d), 1);
    EXPECT_EQ(d.Histograms[0]->title(), "");
    // With one channel there is nothing to link, so the menu entry is both disabled and unticked.
    // The three-channel image loaded next enables it.
    EXPECT_FALSE(d.menu_linkChannels->isEnabled());
    EXPECT_FALSE(d.menu_linkChannels->isChecked());

    MM_IMAGE_HANDLE three = channels(3);
    ASSERT_NE(MM_SetChannelName(three, 1, "FITC"), 0);
    d.LoadImage(three, tonescale_test::Zero(), true);
    EXPECT_EQ(VisibleRows(d), 3);
    EXPECT_TRUE(d.menu_linkChannels->isEnabled());
    EXPECT_TRUE(d.Histograms[1]->title().startsWith("FITC ("))
        << d.Histograms[1]->title().toStdString();

    // Histograms exist for 16 grey rows, so the last four of these 20 channels are not shown.
    d.LoadImage(channels(20), tonescale_test::Zero(), true);
    EXPECT_EQ(VisibleRows(d), 16);
}

TEST_F(ContrastDialog, LevelsByTypeAndFloatRows) {
    Tfrm_MapMapping d(*library_, false);
    MM_IMAGE_HANDLE twelve = image(16, 16, MM_12_BIT_GREY);
    // The bit state narrows the range of a 12-bit image: ten bits give 2^10 = 1024 levels, eleven
    // give 2048.
    ASSERT_TRUE(SetBitState(twelve, BitState::Ten, true));
    d.LoadImage(twelve, tonescale_test::Zero(), true);
    EXPECT_EQ(d.Histograms[0]->Range, 1024);
    // Ten is cleared before eleven is set, so that only one state is in force when the image is
    // loaded again.
    ASSERT_TRUE(SetBitState(twelve, BitState::Ten, false));
    ASSERT_TRUE(SetBitState(twelve, BitState::Eleven, true));
    d.LoadImage(twelve, tonescale_test::Zero(), false);
    EXPECT_EQ(d.Histograms[0]->Range, 2048);
    // click() works on a button that is not visible. It overrides the range of 2048 that the
    // image's own state gave.
    d.Button1->click(); // the hidden "10"
    EXPECT_EQ(d.Histograms[0]->Range, 1024);

    MM_IMAGE_HANDLE sixteen = image(16, 16, MM_16_BIT_GREY);
    d.LoadImage(sixteen, tonescale_test::Zero(), true);
    EXPECT_EQ(d.Histograms[0]->Range, 65536);
    EXPECT_EQ(d.Histograms[0]->StepUnit, 2.0);
    d.Button2->click(); // the hidden "14"
    EXPECT_EQ(d.Histograms[0]->Range, 16384);

    MM_IMAGE_HANDLE real = image(16, 16, MM_32_BIT_FLOAT);
    // A float row spans twice the width of the map, centred on it: 10 to 20 is 10 wide, so the row
    // starts at 10 - 5 = 5 and ends at 25. The 65536 steps share those 20 units, so step 32768
    // stands for 5 + 10 = 15.
    setRange(real, 10, 20, MM_MAP_LINEAR);
    d.LoadImage(real, tonescale_test::Zero(), true);
    TScaledMinMaxGroupHisto* h = d.Histograms[0];
    EXPECT_TRUE(d.IsFloat);
    EXPECT_EQ(h->Range, 65536);
    EXPECT_EQ(h->Offset, 5);
    EXPECT_EQ(h->Scale, 20.0 / 65536);
    EXPECT_EQ(h->HistoLow, 5);
    EXPECT_EQ(h->HistoHigh, 25);
}

TEST_F(ContrastDialog, ColourMarkersComeFromThePackedMap) {
    Tfrm_MapMapping d(*library_, true);
    MM_IMAGE_HANDLE img = image(16, 16, MM_24_BIT_COLOUR);
    setRange(img, PackLevels(10, 20, 30), PackLevels(200, 210, 220), MM_MAP_LINEAR);
    d.LoadImage(img, tonescale_test::Zero(), true);
    EXPECT_EQ(d.RowCount, 3);
    EXPECT_LE(d.cmd_Cancel->geometry().right(), d.width());
    // Colour rows follow the 16 grey ones: 16 is red, 17 green and 18 blue, each showing its own
    // byte of the packed map.
    EXPECT_EQ(d.Histograms[16]->MinValue, 10);
    EXPECT_EQ(d.Histograms[17]->MinValue, 20);
    EXPECT_EQ(d.Histograms[18]->MinValue, 30);
    EXPECT_EQ(d.Histograms[18]->MaxValue, 220);
    // The position in the list is the curve number itself, so reordering the list entries would
    // change the curve that gets stored.
    EXPECT_EQ(d.CurveLists[16]->currentIndex(), int(MM_MAP_LINEAR));
}

TEST_F(ContrastDialog, MarkerEditsStoreAndTellThreeWindowsInOrder) {
    SendRecorder recorder;
    Tfrm_MapMapping d(*library_, true);
    d.OwnerWindow = 11;
    d.ParentWindow = 22;
    d.HostWindow = 33;
    MM_IMAGE_HANDLE img = image(16, 16, MM_24_BIT_COLOUR);
    setRange(img, PackLevels(10, 20, 30), PackLevels(200, 210, 220), MM_MAP_LINEAR);
    d.LoadImage(img, tonescale_test::Zero(), true);
    // Moving a marker from code takes the same path as an edit: it stores the level and sends the
    // notices. The exact list of three windows also shows that loading the image sent none.
    d.Histograms[17]->SetMinValue(25);
    EXPECT_EQ(range(img).first, PackLevels(10, 25, 30));
    EXPECT_EQ(recorder.windows(), (std::vector<HWND>{11, 22, 33}));
    for (const auto& m : recorder.sent) {
        EXPECT_EQ(m.message, WM_COMMAND);
        EXPECT_EQ(m.wParam, 1043u);
        EXPECT_EQ(m.lParam, static_cast<LPARAM>(img));
    }

    // Set directly instead of through the menu. Green then goes from 25 to 30, and that shift of 5
    // takes red from 10 to 15 and blue from 30 to 35, in the image and in the markers.
    d.LinkChannels = true;
    d.Histograms[17]->SetMinValue(30);
    EXPECT_EQ(range(img).first, PackLevels(15, 30, 35));
    EXPECT_EQ(d.Histograms[16]->MinValue, 15);

    // Cancel: the packed maps as saved, one notice round per row.
    recorder.sent.clear();
    // Cancel goes back to the maps saved when the image was loaded, so it undoes the linked edit
    // and the single one before it. The colour image has one map, hence one round of notices, and
    // the dialog lets go of the image.
    d.cmd_Cancel->click();
    EXPECT_EQ(range(img).first, PackLevels(10, 20, 30));
    EXPECT_EQ(recorder.windows(), (std::vector<HWND>{11, 22, 33}));
    EXPECT_EQ(d.Image, 0u);
}

TEST_F(ContrastDialog, UnsupportedTypeClosesTheDialog) {
    Tfrm_MapMapping d(*library_, false);
    d.show();
    // A supported image comes first, so that the rows are in use and the second load has something
    // to disable.
    d.LoadImage(image(16, 16, MM_8_BIT_GREY), tonescale_test::Zero(), true);
    d.LoadImage(image(16, 16, MM_32_BIT_GREY), tonescale_test::Zero(), true);
    EXPECT_FALSE(d.Histograms[0]->isEnabled());
    // The rows are disabled at once but the window closes later, through the event loop.
    // QTRY_VERIFY runs that loop until the dialog is gone or the time is up.
    QTRY_VERIFY(!d.isVisible());
    EXPECT_FALSE(d.Busy);
}

TEST_F(ContrastDialog, CancelRestoresFullRangeColourExactly) {
    Tfrm_MapMapping d(*library_, true);
    MM_IMAGE_HANDLE img = image(16, 16, MM_24_BIT_COLOUR);
    setRange(img, PackLevels(11, 13, 17), double(0x01FFFFFF), MM_MAP_LINEAR);
    d.LoadImage(img, tonescale_test::Zero(), true);
    d.Histograms[16]->SetMinValue(100);
    // 3 lies below blue's saved minimum of 17, so this edit crosses the two markers. Cancel has to
    // write back the saved numbers; working them out again from the rows could not give the same
    // result.
    d.Histograms[18]->SetMaxValue(3);
    d.cmd_Cancel->click();
    EXPECT_EQ(range(img).first, PackLevels(11, 13, 17));
    EXPECT_EQ(range(img).second, double(0x01FFFFFF));
}

TEST_F(ContrastDialog, CurveListsKeepFlagsAndGammaShowsItsControls) {
    Tfrm_MapMapping d(*library_, false);
    // isVisible() is false for any child of a hidden window, so the dialog has to be shown before
    // the coefficient bars can be tested.
    d.show();
    MM_IMAGE_HANDLE img = channels(2);
    // 198 is 128 (invert) + 64 (exclude) + 6 for the curve, so both boxes must come up ticked.
    ASSERT_NE(MM_SetChannelMapType(img, at(1), 198), 0);
    d.LoadImage(img, tonescale_test::Zero(), true);
    EXPECT_TRUE(d.InvertBoxes[1]->isChecked());
    EXPECT_TRUE(d.ExcludeBoxes[1]->isChecked());
    d.CurveLists[1]->setCurrentIndex(MM_MAP_SQUARE_ROOT);
    // Qt sends activated() for a choice made by the user, not for setCurrentIndex(), so the test
    // emits it. Without it the new curve would never reach the image.
    emit d.CurveLists[1]->activated(MM_MAP_SQUARE_ROOT);
    EXPECT_EQ(MM_GetChannelMapType(img, at(1)), 194);
    EXPECT_FALSE(d.CoefficientBars[1]->isVisible());
    d.CurveLists[1]->setCurrentIndex(MM_MAP_GAMMA);
    emit d.CurveLists[1]->activated(MM_MAP_GAMMA);
    EXPECT_TRUE(d.CoefficientBars[1]->isVisible());
    // Gamma is curve 0, so only the flags remain: 128 + 64 = 192. The click below unticks exclude
    // and leaves 128.
    EXPECT_EQ(MM_GetChannelMapType(img, at(1)), 192);
    d.ExcludeBoxes[1]->click();
    EXPECT_EQ(MM_GetChannelMapType(img, at(1)), 128);
}

TEST_F(ContrastDialog, TypedCoefficients) {
    Tfrm_MapMapping d(*library_, false);
    MM_IMAGE_HANDLE img = image(16, 16, MM_8_BIT_GREY);
    setRange(img, 0, 255, MM_MAP_GAMMA, 9.5);
    d.show();
    d.LoadImage(img, tonescale_test::Zero(), true);
    double c = 0;
    MM_GetChannelMapCoefficient(img, tonescale_test::Zero(), &c);
    // Loading is enough to replace the stored value: the image itself now holds 1.0, before
    // anything is typed.
    EXPECT_EQ(c, 1.0); // 9.5 is no valid coefficient
    QLineEdit* edit = d.CoefficientEdits[0];
    const struct {
        const char* typed;
        double stored;
        const char* shown;
    } cases[] = {
        {"2.5", 2.5, "2.50"}, {"20", 8.0, "8.00"}, {"0.01", 0.1, "0.10"}, {"abc", 0.1, "0.10"}};
    // The cases depend on their order. 20 is cut to the upper limit of 8 and 0.01 raised to the
    // lower limit of 0.1; "abc" is no number, so the 0.1 left by the case before it stays and is
    // shown again.
    for (const auto& k : cases) {
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, k.typed);
        // The flag is up from the first key until Return, which marks the point where the text is
        // read, limited, stored and rewritten with two decimals.
        EXPECT_TRUE(d.TypingCoefficient);
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_FALSE(d.TypingCoefficient);
        MM_GetChannelMapCoefficient(img, tonescale_test::Zero(), &c);
        EXPECT_NEAR(c, k.stored, 1e-12) << k.typed;
        EXPECT_EQ(edit->text(), k.shown) << k.typed;
    }
}

TEST_F(ContrastDialog, UpdatesDuringADragLeaveItAlone) {
    Tfrm_MapMapping d(*library_, false);
    MM_IMAGE_HANDLE img = image(16, 16, MM_8_BIT_GREY);
    setRange(img, 50, 100, MM_MAP_LINEAR);
    d.LoadImage(img, tonescale_test::Zero(), true);
    TScaledMinMaxGroupHisto* h = d.Histograms[0];
    // Zoom is on by default and would change which level a given x stands for, so it is switched
    // off before fixed mouse positions are used.
    h->SetZoom(false);
    h->MouseDown(Qt::LeftButton, {}, 58, 30);
    h->MouseMove(Qt::LeftButton, {}, 68, 30);
    const double dragged = h->MinValue;
    // The map changes behind the dialog's back, as it would when another window edits the image.
    // The reload must not pull the marker from under the mouse.
    setRange(img, 5, 250, MM_MAP_LINEAR);
    d.LoadImage(img, tonescale_test::Zero(), false);
    EXPECT_EQ(h->MinValue, dragged);
    EXPECT_TRUE(h->Dragging);
    // Releasing the button ends the drag and stores the dragged minimum, which replaces the 5
    // written in between.
    h->MouseUp(Qt::LeftButton, {}, 68, 30);
    EXPECT_EQ(range(img).first, dragged);
}

TEST_F(ContrastDialog, PicturesShowAHistogramInEveryRow) {
    Tfrm_MapMapping grey(*library_, false);
    grey.show();
    grey.LoadImage(channels(3), tonescale_test::Zero(), true);
    // More than 20 columns with a bar tells a real histogram from an empty plot without fixing the
    // exact picture.
    for (int r = 0; r < 3; ++r)
        EXPECT_GT(BarColumns(grey.Histograms[r]), 20) << r;
    // The pictures go into the test's own directory. Saving them checks that the whole dialog can
    // be drawn, not just its plots.
    const QImage greyPicture = grey.grab().toImage();
    EXPECT_TRUE(greyPicture.save(QString::fromStdString((dir_.path() / "grey.png").string())));

    Tfrm_MapMapping colour(*library_, true);
    colour.show();
    MM_IMAGE_HANDLE img = image(16, 16, MM_24_BIT_COLOUR);
    {
        // The inner block ends the lock before LoadImage() reads the same plane for its
        // histograms.
        pixel::LockedPlane plane(img, tonescale_test::Zero(), pixel::PlaneAccess::ReadWrite);
        auto* bytes = reinterpret_cast<uint8_t*>(plane.bytes());
        // 7 has no factor in common with 256, so the bytes take all 256 values before they repeat,
        // and each colour gets a wide spread of levels.
        for (std::size_t i = 0; i < plane.rowBytes() * plane.height(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7);
    }
    colour.LoadImage(img, tonescale_test::Zero(), true);
    for (int r = 16; r < 19; ++r)
        EXPECT_GT(BarColumns(colour.Histograms[r]), 20) << r;
    EXPECT_TRUE(colour.grab().toImage().save(
        QString::fromStdString((dir_.path() / "colour.png").string())));
}

TEST_F(ContrastDialog, SettingsDefaultsAndTheSevenKeys) {
    const auto file = dir_.path() / "ZQ.INI";
    {
        Tfrm_MapMapping d(*library_, false);
        EXPECT_TRUE(d.chk_smoothAutoMap->isChecked());
        EXPECT_FALSE(d.chk_contrastEnhancementAutoMap->isChecked());
        EXPECT_FALSE(d.chk_UseROI->isChecked());
        EXPECT_FALSE(d.chk_RegionMove->isChecked());
        EXPECT_TRUE(d.menu_zoom->isChecked());
        EXPECT_FALSE(d.menu_log->isChecked());
        EXPECT_FALSE(d.menu_linkChannels->isChecked());
        d.show();
        // Triggering a menu entry flips it. Zoom is already on, so log and link are all that is
        // needed to have the three view switches true in the saved file.
        d.menu_log->trigger();
        d.menu_linkChannels->trigger();
        EXPECT_TRUE(d.LinkChannels);
        d.chk_contrastEnhancementAutoMap->click();
        // The settings are read back from the file after this block, so the dialog is closed and
        // destroyed first.
        d.close();
    }
    const DialogSettings saved = LoadDialogSettings(file);
    EXPECT_EQ(saved.view, (ViewSwitches{true, true, true}));
    EXPECT_TRUE(saved.switches.contrast);
    // library_ took its settings before the file existed, so a new library is needed to see the
    // saved ones. The second dialog is a colour one: the view switches and the contrast switch
    // carry over from the grey dialog.
    auto reread = makeLibrary();
    Tfrm_MapMapping again(*reread, true);
    EXPECT_TRUE(again.menu_log->isChecked());
    EXPECT_TRUE(again.LinkChannels);
    EXPECT_TRUE(again.chk_contrastEnhancementAutoMap->isChecked());
    EXPECT_FALSE(again.chk_smoothAutoMap->isEnabled()); // colour dialog
}

// One damaged key: the dialog shows all seven defaults and automatic mapping
// follows them, though the library had read the good switches one by one.
TEST_F(ContrastDialog, OneDamagedKeyGivesAllSevenDefaults) {
    {
        std::ofstream out(dir_.path() / "ZQ.INI", std::ios::binary);
        // Only "Log=x" is unreadable. The other six keys are valid and set against their defaults,
        // so a single one taken from the file would show in the checks below.
        out << "[Map Options]\n99 1 Automap Enabled=1\nSmooth Automap Enabled=0\n"
               "Use ROI for Automap=1\nAuto Map On Region Mouse Up=1\nLink Channels=1\n"
               "Log=x\nZoom X=0\n";
    }
    auto library = makeLibrary();
    ASSERT_EQ(library->getSwitch(Switch::Contrast), 1);
    // Building the dialog is what changes the library: contrast reads 1 on the line before, and
    // afterwards the defaults have been written over the switches, with contrast 0 and smoothing
    // 1.
    Tfrm_MapMapping d(*library, false);
    EXPECT_FALSE(d.chk_contrastEnhancementAutoMap->isChecked());
    EXPECT_TRUE(d.chk_smoothAutoMap->isChecked());
    EXPECT_FALSE(d.chk_UseROI->isChecked());
    EXPECT_FALSE(d.chk_RegionMove->isChecked());
    EXPECT_FALSE(d.menu_linkChannels->isChecked());
    EXPECT_FALSE(d.LinkChannels);
    EXPECT_FALSE(d.menu_log->isChecked());
    EXPECT_TRUE(d.menu_zoom->isChecked());
    EXPECT_EQ(library->getSwitch(Switch::Contrast), 0);
    EXPECT_EQ(library->getSwitch(Switch::Smooth), 1);
    EXPECT_EQ(library->getSwitch(Switch::UseROI), 0);
    EXPECT_EQ(library->getSwitch(Switch::MapOnMouseUp), 0);
}

// The window's outer size follows the rows; inside it the menu bar, the rows
// and the common controls along the bottom meet without gaps or overlaps.
TEST_F(ContrastDialog, WindowSizeAndPanelsFollowTheRows) {
    // A grey row is 113 high and the common controls 63, so one channel gives 113 + 63 + 32 = 208
    // and three give 434. The colour rows take 409 together, which makes 504. The channel count is
    // not used for the colour case.
    const struct {
        bool colour;
        uint32_t channelCount;
        QSize outer;
    } cases[] = {
        {false, 1, QSize(527, 113 + 63 + 32)},
        {false, 3, QSize(527, 3 * 113 + 63 + 32)},
        {true, 0, QSize(455, 409 + 63 + 32)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour ? "colour" : "grey");
        Tfrm_MapMapping d(*library_, c.colour);
        const MM_IMAGE_HANDLE img =
            c.colour ? image(16, 16, MM_24_BIT_COLOUR) : channels(c.channelCount);
        d.LoadImage(img, tonescale_test::Zero(), true);
        // The window frame counts towards frameGeometry() only once the window has been shown.
        d.show();
        EXPECT_EQ(d.frameGeometry().size(), c.outer);
        const QRect common = d.pnl_commonControls->geometry();
        const QRect rows = d.pnl_channelMappingsControl->geometry();
        EXPECT_EQ(common.height(), 63);
        // QRect::bottom() is the last row inside the rectangle, one less than top plus height.
        // Hence the - 1 here and the + 1 where the rows meet the common controls.
        EXPECT_EQ(common.bottom(), d.height() - 1);
        // The menu bar's height depends on the style, so the rows are checked against its size
        // hint and not against a number.
        EXPECT_EQ(rows.top(), d.MainMenu1->sizeHint().height());
        EXPECT_EQ(rows.bottom() + 1, common.top());
        const QRect cancel = d.cmd_Cancel->geometry();
        // The right-hand side is 8: Cancel keeps that distance from the right edge whether the
        // window is the wide grey one or the narrower colour one.
        EXPECT_EQ(d.width() - (cancel.x() + cancel.width()), 546 - (463 + 75));
        d.close();
    }
}

} // namespace map_mapping_test
