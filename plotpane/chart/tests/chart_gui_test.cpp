// The chart through its exports, offscreen: creation rules, the type
// switch's message box, the options dialog's results, embedding in a host
// widget, the options form's rows and limits, the session files, the
// window's drawing and its print with legend titles.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QValueAxis>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "chart_engine.h"
#include "chart_options_file.h"
#include "pixel/pixel_types.h"
#include "platform/msgbox.h"
#include "platform/msgbox_script.h"
#include "platform/region.h"
#include "platform/window_handles.h"
#include "plotpane/ChartOptions.h"
#include "plotpane/OnLineChart.h"
#include "plotpane/OverlayDialogs.h"
#include "plotpane/TarvineOverlayHandler.h"
#include "plotpane/TarvineOverlayObject.h"
#include "plotpane/ZQImageViewWithOverlay.h"
#include "plotpane/plotpane.h"
#include "region_mask.h"
#include "testsupport/disk_store.h"
#include "testsupport/testsupport.h"
#include "zqedit/TZQEdit.h"

namespace {

// Drives the real chart window and options form through the exported functions, as a host program
// would. The first call that needs them creates both and sets the globals frm_OnLineChart and
// frm_ChartOptions, which the tests then read directly; deleting the chart clears both again.
// Images come from the disk store, and view_ supplies the overlay objects that become regions.
// Whatever would wait for a user is answered in advance: message boxes by a script, the modal
// dialog by a queued click, file and colour choices by replaced ask functions.
class ChartExports : public testsupport::DiskStoreTest {
protected:
    void TearDown() override {
        // Deleting null is fine for tests that made no chart or deleted it themselves. The chart
        // goes before the base class takes down the store its images live in, and before view_,
        // which is destroyed after TearDown.
        delete frm_OnLineChart;
        EXPECT_EQ(frm_OnLineChart, nullptr);
        EXPECT_EQ(frm_ChartOptions, nullptr);
        DiskStoreTest::TearDown();
    }

    MM_IMAGE_HANDLE image(std::int32_t type, std::uint8_t value = 40) {
        const MM_IMAGE_HANDLE made = create(64, 48, type);
        EXPECT_NE(made, 0u);
        // The value fills bytes, not pixels: a 16-bit image made with 40 holds 0x2828 = 10280 in
        // each pixel.
        std::string plane(64 * 48 * pixel::PixelBytes(type), char(value));
        EXPECT_EQ(
            MM_WriteBufferToLeaf(made, MM_VECTOR{}, plane.data(), std::uint32_t(plane.size())), 1);
        return made;
    }
    // A rectangle made through the view's handler, as the mouse tools make
    // them: the newest object heads the list and is the current one.
    TTarvineOverlayObject& addObject(POINT a, POINT b, COLORREF colour, int uid,
                                     const char* label) {
        // CreateRegion fixes the first corner and SetLastPoint the opposite one; the object is
        // then reached as CurrentRegion. The handler owns it, so the reference lasts as long as
        // the view does.
        TTarvineOverlayHandler& handler = *view_->GetOverlayHandler();
        EXPECT_EQ(handler.CreateRegion(nullptr, a, otRectangle, 64, 48, false), 1);
        handler.SetLastPoint(nullptr, b, false);
        TTarvineOverlayObject& o = *handler.CurrentRegion;
        o.SetOverlayColour(colour);
        o.SetUniqueID(uid);
        o.SetClassName("Cell");
        o.SetLabel(label);
        return o;
    }

    std::unique_ptr<TZQImageViewWithOverlay> view_ = std::make_unique<TZQImageViewWithOverlay>();
};

TEST_F(ChartExports, CreationRulesAndTheTypeSwitch) {
    const MM_IMAGE_HANDLE grey16 = image(MM_16_BIT_GREY);
    // These calls come from a host that has not opened a chart yet. They must do nothing and,
    // above all, not create one.
    PLOTPANE_ImageUpdate(grey16, nullptr, 0, 0);
    PLOTPANE_EventInFrame();
    PLOTPANE_ResetWizardParent();
    EXPECT_EQ(PLOTPANE_CloseDialogue(), 1);
    EXPECT_EQ(frm_OnLineChart, nullptr);

    // Has to be in place before the calls below, since a real message box would wait for a click
    // that does not come.
    platform::MessageBoxScript script;
    EXPECT_EQ(PLOTPANE_Charting(0, view_.get(), image(MM_32_BIT_GREY), nullptr, 0), 1);
    EXPECT_EQ(PLOTPANE_Charting(0, view_.get(), image(MM_8_BIT_BINARY), nullptr, 0), 1);
    EXPECT_EQ(frm_OnLineChart, nullptr);
    const auto shown = script.Shown();
    // Two images were refused but one box was shown, so one of the two types is turned away
    // silently. Both calls still answer 1.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Unknown image type. Cannot plot this image type.");
    EXPECT_EQ(shown[0].caption, "On-Line Chart");
    EXPECT_EQ(shown[0].flags, MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
    EXPECT_EQ(shown[0].owner, 0u);

    // The second round reuses the chart made in the first. Its count is 1 again because a new
    // image starts the traces afresh.
    for (std::int32_t type : {MM_16_BIT_GREY, MM_24_BIT_COLOUR}) {
        MM_VECTOR at{};
        EXPECT_EQ(PLOTPANE_Charting(0, view_.get(), image(type), &at, 0), 1);
        ASSERT_NE(frm_OnLineChart, nullptr);
        EXPECT_EQ(frm_ChartOptions, frm_OnLineChart->Options);
        EXPECT_TRUE(frm_OnLineChart->isVisible());
        const auto& series = frm_OnLineChart->Engine().series().all();
        ASSERT_EQ(series.size(), 1u);
        EXPECT_EQ(series[0]->title, "Whole Image");
        EXPECT_EQ(series[0]->count(), 1u);
    }
    EXPECT_EQ(frm_ChartOptions->ChannelCount(), 1);
    // A ratio needs two channels, so a single-channel image gets no ratio row and nothing to
    // delete.
    EXPECT_EQ(frm_ChartOptions->RatioCount(), 0);
    EXPECT_FALSE(frm_ChartOptions->cmd_DeleteRatio->isVisible());
    EXPECT_EQ(PLOTPANE_WriteToFile((dir_ / "w").string().c_str()), 1);
    // The name is given without an extension, and the writer adds it.
    EXPECT_TRUE(std::filesystem::exists(dir_ / "w.ChartOptions"));
}

TEST_F(ChartExports, OptionsDialogResults) {
    for (int which = 0; which < 3; ++which) {
        // The call below blocks until the dialog closes, so the click is queued first and runs
        // once the dialog's event loop turns. The form is looked up through the global inside the
        // lambda because in the first round it does not exist yet when the timer is set.
        QTimer::singleShot(0, [which] {
            if (which == 0)
                frm_ChartOptions->cmd_Ok->click();
            else if (which == 1)
                frm_ChartOptions->cmd_Cancel->click();
            else
                frm_ChartOptions->reject();
        });
        EXPECT_EQ(PLOTPANE_ShowOptionsDialog(), which == 0 ? 1 : 0);
        // The same form also serves as an ordinary window, so its Close button must be back, and
        // the two dialog buttons gone, after each way of leaving.
        EXPECT_FALSE(frm_ChartOptions->cmd_Ok->isVisibleTo(frm_ChartOptions));
        EXPECT_FALSE(frm_ChartOptions->cmd_Cancel->isVisibleTo(frm_ChartOptions));
        EXPECT_TRUE(frm_ChartOptions->cmd_Close->isVisibleTo(frm_ChartOptions));
    }
}

TEST_F(ChartExports, EmbeddingInTheHostsWindow) {
    PLOTPANE_ResetWizardParent(); // before the chart: nothing
    EXPECT_EQ(frm_OnLineChart, nullptr);
    // Channel names come as one string parted by tabs. The call also creates the chart and the
    // form.
    PLOTPANE_AddChannels("A\tB", nullptr, 2);
    // Without a host before it, the reset has no stored position to go back to, and the form ends
    // at 0, 0.
    PLOTPANE_ResetWizardParent();
    EXPECT_EQ(frm_ChartOptions->pos(), QPoint(0, 0));
    EXPECT_TRUE(frm_ChartOptions->isWindow());

    QWidget host;
    host.resize(600, 500);
    host.show();
    // This position is remembered on embedding; the form sits at 0, 0 inside the host and returns
    // to 30, 40 on the reset.
    frm_ChartOptions->move(30, 40);
    PLOTPANE_SetWizardParent(platform::RegisterWindow(&host));
    EXPECT_EQ(frm_ChartOptions->parentWidget(), &host);
    EXPECT_FALSE(frm_ChartOptions->isWindow());
    EXPECT_EQ(frm_ChartOptions->pos(), QPoint(0, 0));
    EXPECT_TRUE(frm_ChartOptions->isVisible());
    EXPECT_FALSE(frm_ChartOptions->cmd_Close->isVisibleTo(frm_ChartOptions));
    // Must happen while the host is alive: Qt destroys child widgets with their parent, and host
    // is a local variable that would take the form with it.
    PLOTPANE_ResetWizardParent();
    EXPECT_NE(frm_ChartOptions->parentWidget(), &host);
    EXPECT_TRUE(frm_ChartOptions->isWindow());
    EXPECT_FALSE(frm_ChartOptions->isVisible());
    EXPECT_EQ(frm_ChartOptions->pos(), QPoint(30, 40));
    EXPECT_TRUE(frm_ChartOptions->cmd_Close->isVisibleTo(frm_ChartOptions));
}

TEST_F(ChartExports, OptionsRowsAndLimits) {
    const int colours[3] = {0xFF, 0xFF00, 0xFF0000};
    // Three channels but two names: the last name is used again for the channel that has none.
    EXPECT_EQ(PLOTPANE_AddChannels("A\tB", colours, 3), 1);
    Tfrm_ChartOptions& o = *frm_ChartOptions;
    EXPECT_EQ(o.ChannelLabels(), QStringList({"A", "B", "B"}));
    EXPECT_EQ(o.ChannelColours()[1], 0xFF00u);
    ASSERT_EQ(o.ChannelChecks.size(), 3u);
    EXPECT_EQ(o.ChannelChecks[2]->geometry(), QRect(28, 76, 152, 17));
    EXPECT_EQ(o.GetChannelLineType(2), 2);
    EXPECT_EQ(o.RatioCount(), 1);
    EXPECT_FALSE(o.IsRatioSelected(0));
    // With one ratio row the form is 326 high. Five rows make it 416, and the group box grows by
    // the same 90, from 256 to 346.
    EXPECT_EQ(o.height(), 326);
    EXPECT_EQ(o.grp_Channel->height(), 256);
    for (int r = 1; r < 5; ++r)
        o.cmd_AddRatio->click();
    EXPECT_EQ(o.RatioCount(), 5);
    EXPECT_EQ(o.height(), 416);
    EXPECT_EQ(o.grp_Ratio->height(), 346);
    EXPECT_FALSE(o.cmd_DeleteRatio->isHidden());
    // Channels are 0 to 2 here, so 3 is refused. The same channel above and below, as in row 1, is
    // accepted.
    EXPECT_FALSE(o.SetRatio(0, 3, 0));
    EXPECT_TRUE(o.SetRatio(1, 2, 2));
    int n = 0, d = 0;
    ASSERT_TRUE(o.GetRatio(1, n, d));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(d, 2);
    // Checking a row without choices picks channels 0 and 1.
    o.RatioChecks[2]->setChecked(true);
    ASSERT_TRUE(o.GetRatio(2, n, d));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(d, 1);

    // Puts the text into the box and calls its change handler by hand, which is where the form
    // reads the number.
    const auto confirm = [](TZQEdit* box, const char* text) {
        box->setText(text);
        box->OnChange(box);
    };
    o.rbn_ChannelManual->setChecked(true);
    confirm(o.txt_ChannelMin, "10");
    // The limit typed last wins and the other one gives way by 1: a maximum of 5 under a minimum
    // of 10 moves the minimum to 4. In the same way a ratio minimum of 10 pushes the maximum to
    // 11.
    confirm(o.txt_ChannelMax, "5");
    EXPECT_EQ(o.ChannelMax(), 5.0);
    EXPECT_EQ(o.ChannelMin(), 4.0);
    EXPECT_EQ(o.txt_ChannelMin->text(), "4");
    confirm(o.txt_RatioMin, "10");
    EXPECT_EQ(o.RatioMax(), 11.0);
    // A comma is read as the decimal point, and the box is rewritten with the number as
    // understood, 1500.
    confirm(o.txt_RatioMax, "1,5e3");
    EXPECT_EQ(o.RatioMax(), 1500.0);
    EXPECT_EQ(o.txt_RatioMax->text(), "1500");
    // Text that is no number changes nothing, and the box goes back to the value in force.
    confirm(o.txt_RatioMax, "lots");
    EXPECT_EQ(o.RatioMax(), 1500.0);
    EXPECT_EQ(o.txt_RatioMax->text(), "1500");
    // A limit set from code is shown with four significant digits, so 123.456 appears as
    // 1.235E+02.
    o.SetChannelMax(123.456);
    EXPECT_EQ(o.txt_ChannelMax->text(), "1.235E+02");

    o.chk_EnableHistory->setChecked(false);
    // Switched off, the history still answers a number, 65535, and the engine keeps 300 points at
    // that limit.
    EXPECT_EQ(o.GetHistoryPoints(), 65535);
    EXPECT_FALSE(o.edit_points->isEnabled());
}

TEST_F(ChartExports, ChannelRowsFromTheImage) {
    const MM_IMAGE_HANDLE made = create(16, 8, MM_16_BIT_GREY, 2);
    ASSERT_NE(MM_SetChannelDim(made, 2), 0);
    ASSERT_NE(MM_SetChannelName(made, 0, "GFP"), 0);
    ASSERT_NE(MM_SetChannelName(made, 1, "RFP"), 0);
    ASSERT_NE(MM_SetUnits(made, 2, "nm"), 0);
    ASSERT_NE(MM_SetOrigin(made, 2, 400), 0);
    ASSERT_NE(MM_SetResolution(made, 2, 2), 0);
    for (int c = 0; c < 2; ++c) {
        MM_VECTOR at{};
        at.Position[2] = std::uint32_t(c);
        MM_STAMP stamp{};
        // The wavelength in the label is origin + stamp * resolution: 400 + 44 * 2 = 488 for
        // channel 0 and 400 + 94 * 2 = 588 for channel 1.
        MM_SetStampPosition(&stamp, 2, 44.0 + 50 * c);
        ASSERT_NE(MM_SetStamp(made, &stamp, at), 0);
        RGBQUAD lut[256] = {};
        // The last entry of the table gives the row its colour. Channel 0 is green, 0x0000FF00;
        // channel 1 adds red in the low byte, 0x0000FFFF.
        lut[255].rgbGreen = 255;
        lut[255].rgbRed = std::uint8_t(c * 255);
        ASSERT_NE(MM_SetChannelLUT(made, at, lut), 0);
    }
    MM_VECTOR at{};
    // No AddChannels came before, so the rows below are built from the image alone.
    PLOTPANE_Charting(0, view_.get(), made, &at, 0);
    Tfrm_ChartOptions& o = *frm_ChartOptions;
    EXPECT_EQ(o.ChannelLabels(), QStringList({"GFP (488 nm)", "RFP (588 nm)"}));
    EXPECT_EQ(o.ChannelColours()[0], 0x0000FF00u);
    EXPECT_EQ(o.ChannelColours()[1], 0x0000FFFFu);
    EXPECT_EQ(o.RatioCount(), 1);
    EXPECT_EQ(o.GetChannelLineType(1), 1);
}

TEST_F(ChartExports, LoadSaveAndColourButtonsGoThroughTheirSeams) {
    PLOTPANE_AddChannels("A", nullptr, 1);
    Tfrm_ChartOptions& o = *frm_ChartOptions;
    std::string folderSeen;
    // Takes the place of the file dialog. It holds references to locals of this test, so it must
    // be taken out again before the test ends.
    plotpane::SetChartOptionsFileAsk(
        [&](QWidget*, bool, const std::string& folder) -> std::optional<std::string> {
            folderSeen = folder;
            // The answer ends in .txt, yet the file is saved as saved.ChartOptions: the extension
            // is replaced, not added.
            return (dir_ / "saved.txt").string();
        });
    o.SettingsFolder = (dir_ / "settings").string() + "/";
    o.chk_Background->setChecked(true);
    o.cmd_Save->click();
    EXPECT_EQ(folderSeen, o.SettingsFolder);
    // The test did not make this folder; saving did, before asking for a name.
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "settings"));
    ASSERT_TRUE(std::filesystem::exists(dir_ / "saved.ChartOptions"));
    // Turned off after saving, so that it can be on again just because loading read it from the
    // file.
    o.chk_Background->setChecked(false);
    o.cmd_Load->click();
    EXPECT_TRUE(o.IsBackgroundCorrection());
    plotpane::SetChartOptionsFileAsk(nullptr);

    plotpane::SetColourAsk([](QWidget*, COLORREF) { return std::optional<COLORREF>(0x123456); });
    o.Background1->trigger();
    o.Lines1->trigger();
    EXPECT_EQ(frm_OnLineChart->BackgroundColour(), 0x123456);
    EXPECT_EQ(frm_OnLineChart->GridColour(), 0x123456);
    EXPECT_EQ(frm_OnLineChart->LabelColour(), 0);
    // An empty answer means the choice was cancelled, and the label colour has to stay as it was.
    plotpane::SetColourAsk([](QWidget*, COLORREF) { return std::optional<COLORREF>(); });
    o.Text1->trigger();
    EXPECT_EQ(frm_OnLineChart->LabelColour(), 0);
    plotpane::SetColourAsk(nullptr);
}

TEST_F(ChartExports, FilesDriveTheFormAndTheChart) {
    PLOTPANE_AddChannels("A\tB", nullptr, 2);
    Tfrm_ChartOptions& o = *frm_ChartOptions;
    // The call answers 0 for a missing file, but the form still takes on the defaults: the first
    // ratio row ends up checked and both axes at 1.
    EXPECT_EQ(PLOTPANE_ReadFromFile((dir_ / "missing.txt").string().c_str()), 0);
    EXPECT_EQ(o.AcquisitionAxis(), 1);
    EXPECT_EQ(o.AnimationAxis(), 1);
    EXPECT_EQ(o.width(), 607);
    EXPECT_TRUE(o.IsRatioSelected(0));

    // A file that changes the x axis clears the chart.
    frm_OnLineChart->SetTarvineImage(view_.get());
    const MM_IMAGE_HANDLE grey = create(64, 48, MM_8_BIT_GREY, 2);
    ASSERT_NE(MM_SetChannelDim(grey, 2), 0);
    // Puts points on the chart, so that the empty series list after reading shows that the file
    // cleared it.
    frm_OnLineChart->UpdateChart(grey, MM_VECTOR{}, false, 0);
    ASSERT_GT(frm_OnLineChart->Engine().series().size(), 0u);
    // The file names no axis, and a missing key in a file that exists reads as 0, unlike the 1 of
    // a missing file. The key "Denomintor" must keep this spelling to be found. Section 5 comes
    // after a gap and is not reached.
    testsupport::writeFile(dir_ / "opts.ChartOptions",
                           "[OnLine Chart Options]\nHeight=200\nDisplay Selected Region=1\n"
                           "Legend=1\nSeparate Plots=1\n"
                           "[OnLine Chart Ratio : 0]\nSelected=1\nNumerator=3\nDenomintor=0\n"
                           "[OnLine Chart Ratio : 1]\nSelected=1\nNumerator=1\nDenomintor=0\n"
                           "Line Style=4\n"
                           "[OnLine Chart Ratio : 5]\nSelected=1\n");
    EXPECT_EQ(PLOTPANE_ReadFromFile((dir_ / "opts").string().c_str()), 1);
    EXPECT_EQ(frm_OnLineChart->Engine().series().size(), 0u);
    EXPECT_EQ(o.AcquisitionAxis(), 0);
    EXPECT_EQ(o.AnimationAxis(), 0);
    EXPECT_FALSE(o.IsAllRegionsShown());
    // The 200 from the file does not hold; the form keeps the height its rows need.
    EXPECT_EQ(o.height(), 326);
    EXPECT_EQ(o.width(), 496);
    EXPECT_TRUE(frm_OnLineChart->LegendVisible());
    // Separate Plots=1 shows as two tabs, one for the channels and one for the ratios.
    EXPECT_EQ(frm_OnLineChart->tab_Selection->count(), 2);
    // Ratio 0 names a channel the image lacks and stays as it was; ratio 1
    // is read and made.
    EXPECT_EQ(o.RatioCount(), 2);
    int n = 0, d = 0;
    ASSERT_TRUE(o.GetRatio(1, n, d));
    EXPECT_EQ(n, 1);
    EXPECT_EQ(o.GetRatioLineType(1), 4);

    // Grouping and background correction change what the traces are: the
    // chart starts again.
    for (QCheckBox* box : {o.chk_GroupRegion, o.chk_Background}) {
        // Refilled in each round, because the toggle before has just emptied the chart and the
        // next check would prove nothing.
        frm_OnLineChart->UpdateChart(grey, MM_VECTOR{}, false, 0);
        ASSERT_GT(frm_OnLineChart->Engine().series().size(), 0u);
        box->toggle();
        EXPECT_EQ(frm_OnLineChart->Engine().series().size(), 0u);
    }

    // Ratio rows 0 and 2 checked, 1 not: 0 is stored, 1 closes the list.
    // (The chart image rebuilt the rows, leaving row 0 unchecked.)
    ASSERT_TRUE(o.SetRatio(0, 0, 1));
    o.AddRatioRow(2);
    o.RatioChecks[1]->setChecked(false);
    o.RatioChecks[2]->setChecked(true);
    ASSERT_TRUE(o.WriteToFile((dir_ / "rows").string()));
    // Both are cleared before reading, so a check mark afterwards must come from the file. Row 2
    // was checked when saving, but writing ended at row 1, so it stays clear.
    o.RatioChecks[0]->setChecked(false);
    o.RatioChecks[2]->setChecked(false);
    EXPECT_TRUE(o.ReadFromFile((dir_ / "rows").string()));
    EXPECT_TRUE(o.IsRatioSelected(0));
    EXPECT_FALSE(o.IsRatioSelected(1));
    EXPECT_FALSE(o.IsRatioSelected(2));
    // On one channel no ratio row exists: a skipped first section leaves no
    // row for the next one, and reading stops there.
    PLOTPANE_AddChannels("A", nullptr, 1);
    testsupport::writeFile(dir_ / "one.ChartOptions",
                           "[OnLine Chart Ratio : 0]\nSelected=1\n"
                           "[OnLine Chart Ratio : 1]\nSelected=1\nNumerator=0\nDenomintor=0\n");
    EXPECT_TRUE(o.ReadFromFile((dir_ / "one").string()));
    EXPECT_EQ(o.RatioCount(), 0);
    // No folder can be made under a file: the write fails quietly.
    EXPECT_FALSE(o.WriteToFile((dir_ / "rows.ChartOptions" / "x").string()));
}

TEST_F(ChartExports, SessionFilesAtStartAndEnd) {
    const std::string first = (dir_ / "first").string() + "/";
    const std::string second = (dir_ / "second").string() + "/";
    std::filesystem::create_directories(second);
    testsupport::writeFile(second + "LastSession.ChartOptions",
                           "[OnLine Chart Options]\nLegend=1\nNumber of Points=75\n");
    // Top is far below a usual screen and Height is small but usable: the window must be moved up
    // while it keeps its 200.
    testsupport::writeFile(second + "LastSession.ini",
                           "[OnLine Chart]\nTop=5000\nLeft=30\nHeight=200\nWidth=500\n");
    // The first folder does not exist yet and the second holds the files, so what is read here
    // must come from the second.
    EXPECT_EQ(PLOTPANE_SetOptions(first.c_str(), second.c_str(), 1), 1);
    EXPECT_EQ(frm_ChartOptions->GetHistoryPoints(), 75);
    EXPECT_TRUE(frm_OnLineChart->LegendVisible());
    EXPECT_EQ(frm_OnLineChart->height(), 200);
    // The exact place depends on the size of the screen, so the test asks just that the window was
    // moved.
    EXPECT_LT(frm_OnLineChart->y(), 5000);
    frm_ChartOptions->chk_GroupRegion->setChecked(true);
    // Deleting the chart is what ends the session: the options are written to both folders, and
    // the first one is created for it.
    delete frm_OnLineChart;
    EXPECT_EQ(frm_OnLineChart, nullptr);
    EXPECT_EQ(frm_ChartOptions, nullptr);
    for (const std::string& folder : {first, second}) {
        const auto read = chart::ReadChartOptions(folder + "LastSession", 0);
        ASSERT_TRUE(read) << folder;
        EXPECT_TRUE(read->settings.groupRegions);
        // 75 was read from the second folder and was not touched since, so finding it in both
        // shows that the whole state is saved, not just the changed box.
        EXPECT_EQ(read->settings.numberOfPoints, 75);
    }
    // Without folders nothing is written at the end.
    PLOTPANE_AddChannels("A", nullptr, 1);
    // The folders of the chart before must not carry over. An empty folder name would put the file
    // into the current directory, which is where the next line looks.
    delete frm_OnLineChart;
    EXPECT_FALSE(std::filesystem::exists("LastSession.ChartOptions"));
}

TEST_F(ChartExports, WindowDrawsTracesAndPrintsTheLegend) {
    addObject({4, 4}, {30, 30}, 0x00FF00, 0, "1");
    addObject({20, 10}, {60, 40}, 0xFF0000, 1, "2");
    PLOTPANE_AddChannels("A", nullptr, 1);
    frm_ChartOptions->chk_ShowLegend->setChecked(true);
    // Index 1 plots animation against frame numbers, which gives the x values 0 to 5 expected
    // below.
    frm_ChartOptions->rbngrp_Animation->SetItemIndex(1);
    const MM_IMAGE_HANDLE grey = image(MM_8_BIT_GREY, 90);
    MM_VECTOR at{};
    PLOTPANE_Charting(0, view_.get(), grey, &at, 0);
    // The chart image rebuilt the rows with their first styles.
    EXPECT_EQ(frm_ChartOptions->GetChannelLineType(0), 0);
    // Has to come after the first Charting call, which rebuilds the rows and would put the style
    // back to 0.
    frm_ChartOptions->SetChannelLineType(0, 1);
    // One point came from Charting, four come from here and one follows the event, which makes the
    // six counted below.
    for (int i = 0; i < 4; ++i)
        PLOTPANE_ImageUpdate(grey, &at, 0, 0);
    // The host's event line leaves the legend at the next time point.
    PLOTPANE_EventInFrame();
    EXPECT_TRUE(frm_OnLineChart->Engine().series().all().back()->inLegend);
    PLOTPANE_ImageUpdate(grey, &at, 0, 0);
    frm_OnLineChart->resize(900, 400);
    QApplication::processEvents();
    frm_OnLineChart->Refresh();
    QApplication::processEvents();
    const auto& series = frm_OnLineChart->Engine().series().all();
    ASSERT_EQ(series.size(), 3u);
    // Series follow the order of the region list, and the newest object heads that list. The
    // red-low colour 0xFF0000 therefore comes first, and the green object made before it is at
    // index 1.
    QLineSeries* green = frm_OnLineChart->LineSeriesOf(*series[1]);
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(green->name(), "Cell:1");
    EXPECT_EQ(green->color(), QColor(0, 255, 0));
    ASSERT_EQ(green->count(), 6);
    EXPECT_EQ(green->pen().style(), Qt::DashLine);
    EXPECT_EQ(green->at(4), QPointF(4, 90));
    // The trace is flat at 90. The margin is a tenth of the range, and a tenth of 0 adds nothing,
    // so the axis starts at 90 itself.
    EXPECT_EQ(frm_OnLineChart->LeftAxis->min(), 90.0);
    EXPECT_EQ(frm_OnLineChart->BottomAxis->max(), 5.0);
    QLineSeries* event = frm_OnLineChart->LineSeriesOf(*series[2]);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->count(), 2);
    // The event line is drawn but its legend entry is hidden, while the trace keeps its own.
    EXPECT_FALSE(frm_OnLineChart->Chart1->legend()->markers(event).front()->isVisible());
    EXPECT_TRUE(frm_OnLineChart->Chart1->legend()->markers(green).front()->isVisible());

    QApplication::processEvents();
    const QImage grab = frm_OnLineChart->ChartView->grab().toImage();
    int greenPixels = 0;
    for (int y = 0; y < grab.height(); ++y) {
        for (int x = 0; x < grab.width(); ++x) {
            const QColor c = grab.pixelColor(x, y);
            // Bounds instead of an exact colour, because smoothed line edges mix with the
            // background.
            greenPixels += c.green() > 200 && c.red() < 80 && c.blue() < 80 ? 1 : 0;
        }
    }
    EXPECT_GT(greenPixels, 10);

    // Asked for here, after the drawing checks, which need no outside program.
    TARVINE_REQUIRE_TOOL("pdftotext");
    const auto pdf = dir_ / "chart.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    frm_OnLineChart->PrintTo(&printer);
    const auto text = testsupport::run({"pdftotext", pdf.string(), "-"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // The search works on text taken from the PDF, so the legend titles must be printed as
    // characters and not as a picture.
    EXPECT_NE(text.out.find("Cell:1"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Cell:2"), std::string::npos) << text.out;
}

// The overlay view the host hands over is the chart's region list: objects
// drawn on it are measured, per object and per colour group, and a view
// freed before the chart leaves only the whole-image trace.
TEST_F(ChartExports, AnOverlayViewsRegionsDriveTheTraces) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    const int w = 64, h = 48;
    const MM_IMAGE_HANDLE grey = create(w, h, MM_16_BIT_GREY);
    std::string plane(std::size_t(w) * h * 2, '\0');
    // A fixed seed gives the same plane on every run. Random pixels give differing means per
    // region, so a shifted mask would show up where a uniform plane would hide it.
    std::mt19937 random(7);
    for (char& b : plane)
        b = char(random() & 0xFF);
    ASSERT_EQ(MM_WriteBufferToLeaf(grey, MM_VECTOR{}, plane.data(), std::uint32_t(plane.size())),
              1);
    testsupport::writeFile(dir_ / "plane.bin", plane);

    TTarvineOverlayHandler& handler = *view_->GetOverlayHandler();
    addObject({4, 4}, {30, 30}, 0x00FF00, 0, "a");
    // Reaches past the 64x48 image on purpose: the part outside must not count towards the mean.
    addObject({20, 10}, {70, 60}, 0xFF0000, 1, "b");
    // The ellipse shares its colour with the first rectangle and overlaps it, which makes the
    // grouped mean depend on how overlapping pixels are treated.
    ASSERT_EQ(handler.CreateRegion(nullptr, {10, 20}, otEllipse, w, h, false), 1);
    handler.SetLastPoint(nullptr, {40, 47}, false);
    handler.CurrentRegion->SetOverlayColour(0x00FF00);
    handler.CurrentRegion->SetUniqueID(2);

    PLOTPANE_AddChannels("A", nullptr, 1);
    frm_ChartOptions->chk_Background->setChecked(false);
    frm_ChartOptions->rbngrp_RegionDisplay->SetItemIndex(0);
    MM_VECTOR at{};
    std::map<int, double> got[2];
    for (bool grouped : {false, true}) {
        // Changing the box empties the chart, so the Charting call below measures afresh in the
        // new mode.
        frm_ChartOptions->chk_GroupRegion->setChecked(grouped);
        ASSERT_EQ(PLOTPANE_Charting(0, view_.get(), grey, &at, 0), 1);
        EXPECT_EQ(frm_OnLineChart->OverlayView(), view_.get());
        for (const auto& series : frm_OnLineChart->Engine().series().all())
            if (!series->isEvent() && !series->empty())
                got[grouped][series->number()] = series->points().back().y;
    }

    // The masks as the objects' own regions give them, within the image.
    std::ostringstream cfg;
    // The script splits its input at white space: first the plane's path, then three words per
    // object, mask path, colour and id. Paths must not contain blanks.
    cfg << (dir_ / "plane.bin").string();
    for (int i = 0; i < handler.RegionCount; ++i) {
        TTarvineOverlayObject* o = handler.GetOverlayObject(i);
        ASSERT_NE(o->GetRegion(), 0u);
        const auto path = dir_ / ("mask" + std::to_string(i) + ".bin");
        testsupport::writeFile(path, charttest::RegionMaskBytes(o->GetRegion(), w, h));
        cfg << ' ' << path.string() << ' ' << o->GetActualOverlayColour() << ' '
            << o->GetUniqueID();
    }
    // Works out the same means independently of the engine. Single objects are numbered 2 * (id +
    // 1). Groups are numbered in the order of their colours written as decimal text, so 16711680
    // comes before 65280. Masks of one colour are combined by exclusive or: a pixel that lies in
    // both green objects is left out of the group. repr prints the digits needed to read the same
    // double back.
    const auto model = testsupport::runPython(R"PY(
import sys
import numpy as np
words = sys.stdin.read().split()
plane = np.fromfile(words[0], dtype='<u2').reshape(48, 64).astype(np.float64)
objects = [(np.fromfile(words[i], dtype='u1').reshape(48, 64).astype(bool), int(words[i + 1]),
            int(words[i + 2])) for i in range(1, len(words), 3)]
for mask, colour, uid in objects:
    print(0, 2 * (uid + 1), repr(float(plane[mask].mean())))
for j, text in enumerate(sorted({str(c) for _, c, _ in objects})):
    group = np.zeros_like(plane, dtype=bool)
    for mask, colour, _ in objects:
        if str(colour) == text:
            group ^= mask
    print(1, 2 * (j + 1), repr(float(plane[group].mean())))
)PY",
                                              {}, cfg.str());
    ASSERT_EQ(model.exitCode, 0) << model.err;
    std::map<int, double> expected[2];
    std::istringstream lines(model.out);
    int grouped = 0, number = 0;
    double value = 0;
    while (lines >> grouped >> number >> value)
        expected[grouped][number] = value;
    // Three objects in two colours. Checked first, so that an empty answer from the script cannot
    // pass as agreement.
    ASSERT_EQ(expected[0].size(), 3u);
    ASSERT_EQ(expected[1].size(), 2u);
    for (int g = 0; g < 2; ++g) {
        ASSERT_EQ(got[g].size(), expected[g].size()) << "grouped " << g;
        for (const auto& [n, v] : expected[g]) {
            ASSERT_TRUE(got[g].count(n)) << "grouped " << g << " series " << n;
            // The tolerance grows with the value but does not fall below 1e-9: a mean of 30000 may
            // differ by 3e-5.
            EXPECT_NEAR(got[g][n], v, 1e-9 * std::max(1.0, std::fabs(v)))
                << "grouped " << g << " series " << n;
        }
    }

    // The host frees its view while the chart stays: no region is reached.
    view_.reset();
    // Removes the region traces measured before, so that what is counted below can only come from
    // the update after the view was freed.
    frm_OnLineChart->ClearChart();
    PLOTPANE_ImageUpdate(grey, &at, 0, 0);
    const auto& series = frm_OnLineChart->Engine().series().all();
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(series[0]->title, "Whole Image");
}

} // namespace
