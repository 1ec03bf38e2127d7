// The overlay options form: the session file as Python's configparser
// reads it, the marker bitmap as PIL opens it, the fallback and Custom
// Point rules, and a destruction that cannot write throwing nothing.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QSpinBox>

#include <sstream>
#include <string>
#include <vector>

#include "configparser_dump.h"
#include "plotpane/ImageOverlayOptions.h"
#include "plotpane/OverlayDialogs.h"
#include "plotpane/TarvineOverlayHandler.h"
#include "testsupport/testsupport.h"

namespace {

// Gives the section as "key=value" strings in file order. Reading it with another parser than the
// form's own loader shows mistakes that writer and loader might share.
std::vector<std::string> Dump(const std::filesystem::path& file) {
    return plotpanetest::ConfigparserSection(file, "Overlay Options");
}

// The picture shows up any mix-up: it is not square, the two diagonals differ in colour, and the
// blue one has unequal channels, so a flip or a red and blue swap changes it. With an even width
// the diagonals never meet on one pixel.
QImage Marker() {
    QImage marker(12, 10, QImage::Format_RGB32);
    marker.fill(Qt::white);
    for (int i = 0; i < 10; ++i) {
        marker.setPixel(i, i, 0xFF000000);
        marker.setPixel(11 - i, i, 0xFF2040C0);
    }
    return marker;
}

// Forms are locals of the tests, so they are destroyed before the handler they point to and before
// the temporary folder they may still write to.
class OverlayOptions : public ::testing::Test {
protected:
    // The three questions are answered through hooks that outlive a test, and some answers capture
    // a test's locals by reference. Clearing them here, which also happens after a failed
    // assertion, keeps the next test from calling into dead variables.
    void TearDown() override {
        plotpane::SetPictureAsk({});
        plotpane::SetColourAsk({});
        plotpane::SetFontAsk({});
    }

    // The trailing slash is needed because file names are appended by plain concatenation, as in
    // first + "LastSession".
    std::string folder(const char* name) {
        const auto path = dir_.path() / name;
        std::filesystem::create_directories(path);
        return path.string() + "/";
    }

    testsupport::TempDir dir_;
    TTarvineOverlayHandler handler_;
};

TEST_F(OverlayOptions, ConfigparserReadsTheSessionFileInTableOrder) {
    TARVINE_REQUIRE_PYTHON_MODULE("configparser");
    const std::string first = folder("first");
    {
        Tfrm_ImageOverlayOptions form;
        form.SetOptions(&handler_, nullptr, first, "", false);
        // The values are changed after SetOptions because that call loads the session and would
        // overwrite them.
        handler_.DefaultLineWidth = 4;
        handler_.LabelVisible = false;
        handler_.NewObjectColour = 0x00FF8000;
        handler_.DefaultFont = OverlayFontRecord{"Sans", 1, 20, 2, 12};
        // An index of -1 means that no marker is chosen, so the load further down needs no bitmap
        // file.
        handler_.DefaultPointBitmap = -1;
        form.ScaleBarOptions().LineWidth = 3;
        form.ScaleBarOptions().ScaleBarWidth = 12.5;
        // Colours are written as signed decimal numbers, so all bits set appears as -1, while
        // 0x00FF8000 appears as 16744448.
        form.ScaleBarOptions().OverlayColour = 0xFFFFFFFF;
        form.StampOptions().StampFlags = 6;
        form.TextOptions().Font = OverlayFontRecord{"Serif", 0, 14, 0, 10};
        ASSERT_TRUE(form.SaveToRegistry(first + "LastSession"));
    }
    // The comparison covers order as well as content. Records without a font, here the scale bar,
    // the stamp and the scale line, write no font keys at all.
    const std::vector<std::string> expected = {"Line Width=4",
                                               "Label Visible=0",
                                               "Default Colour=16744448",
                                               "Default Font Name=Sans",
                                               "Default Font Charset=1",
                                               "Default Font Height=20",
                                               "Default Font Pitch=2",
                                               "Default Font Size=12",
                                               "Custom Point=-1",
                                               "Scale Bar Calibrated Width=12.5",
                                               "Scale Bar Calibrated Height=0",
                                               "Scale Bar Type=1",
                                               "Scale Bar Colour=-1",
                                               "Scale Bar LineWidth=3",
                                               "Show Stamp Value=0",
                                               "Show Stamp Name=1",
                                               "Show Stamp Units=1",
                                               "Stamp Colour=255",
                                               "Text Colour=255",
                                               "Text Font Name=Serif",
                                               "Text Font Charset=0",
                                               "Text Font Height=14",
                                               "Text Font Pitch=0",
                                               "Text Font Size=10",
                                               "Scale Line Colour=255"};
    EXPECT_EQ(Dump(first + "LastSession.ini"), expected);

    // Read back into a fresh handler: the values and the records return.
    TTarvineOverlayHandler back;
    Tfrm_ImageOverlayOptions form;
    // SetOptions alone reads the file; no separate load is needed.
    form.SetOptions(&back, nullptr, first, "", false);
    EXPECT_EQ(back.DefaultLineWidth, 4);
    EXPECT_FALSE(back.LabelVisible);
    EXPECT_EQ(back.NewObjectColour, 0x00FF8000u);
    ASSERT_TRUE(back.DefaultFont.has_value());
    EXPECT_EQ(back.DefaultFont->Size, 12);
    // The height returned is not the stored 20. It follows from the point size: -12 x 96 / 72 =
    // -16.
    EXPECT_EQ(back.DefaultFont->Height, -16);
    EXPECT_EQ(form.ScaleBarOptions().LineWidth, 3);
    EXPECT_EQ(form.ScaleBarOptions().OverlayColour, 0xFFFFFFFFu);
    EXPECT_EQ(form.StampOptions().StampFlags, 6);
    ASSERT_TRUE(form.TextOptions().Font.has_value());
    EXPECT_EQ(form.TextOptions().Font->Name, "Serif");
    // With no font keys in the file the record's font stays empty rather than becoming a default
    // one.
    EXPECT_FALSE(form.ScaleLineOptions().Font.has_value());
    EXPECT_TRUE(form.Picture().isNull());
}

TEST_F(OverlayOptions, TheMarkerBitmapIsSavedForPilAndLoadedAgain) {
    TARVINE_REQUIRE_PYTHON_MODULE("PIL");
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    const std::string first = folder("first");
    const auto source = dir_.path() / "marker.bmp";
    ASSERT_TRUE(Marker().save(QString::fromStdString(source.string()), "BMP"));
    {
        Tfrm_ImageOverlayOptions form;
        form.SetOptions(&handler_, nullptr, first, "", false);
        plotpane::SetPictureAsk([&](QWidget*) { return source.string(); });
        // Loading the same picture twice adds two markers, as duplicates are not merged. The index
        // counts from zero and follows the newest, so it becomes 1.
        form.cmd_LoadClick();
        form.cmd_LoadClick();
        EXPECT_EQ(handler_.PointMarkers.GetCount(), 2);
        EXPECT_EQ(handler_.DefaultPointBitmap, 1);
        // An empty answer stands for a cancelled dialog and adds nothing.
        plotpane::SetPictureAsk([](QWidget*) { return std::nullopt; });
        form.cmd_LoadClick();
        EXPECT_EQ(handler_.PointMarkers.GetCount(), 2);
    }
    // There is no explicit save in this test: the form was destroyed at the end of the block
    // above, and the files are looked at after that.
    const auto saved = first + "ImageOverlay.bmp";
    // Decoded pixels are compared instead of file bytes, since two BMP files may store one picture
    // differently. The shape is checked first so that the elementwise comparison is made on arrays
    // of equal size.
    const auto r = testsupport::runPython(R"(
import sys, numpy as np
from PIL import Image
a = np.asarray(Image.open(sys.argv[1]).convert('RGB'))
b = np.asarray(Image.open(sys.argv[2]).convert('RGB'))
print(a.shape == b.shape and bool((a == b).all()))
)",
                                          {source.string(), saved});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "True\n");

    // The next session loads it ("Custom Point" is 1) as a new marker.
    TTarvineOverlayHandler back;
    Tfrm_ImageOverlayOptions form;
    form.SetOptions(&back, nullptr, first, "", false);
    // The stored index 1 belonged to the earlier library. This handler starts empty, so the one
    // loaded marker gets index 0.
    EXPECT_EQ(back.PointMarkers.GetCount(), 1);
    EXPECT_EQ(back.DefaultPointBitmap, 0);
    // QImage comparison needs both pictures in the same format, hence the conversion.
    EXPECT_EQ(form.Picture().convertToFormat(QImage::Format_RGB32), Marker());

    // Clear empties the library and the picture but keeps the index.
    form.cmd_ClearClick();
    EXPECT_EQ(back.PointMarkers.GetCount(), 0);
    EXPECT_TRUE(form.Picture().isNull());
    EXPECT_EQ(back.DefaultPointBitmap, 0);
}

TEST_F(OverlayOptions, FallbackAndCustomPointRules) {
    const std::string first = folder("first");
    const std::string second = folder("second");
    // Neither file has "Custom Point": it reads 0 and wants the bitmap,
    // which only the first folder is asked for and does not hold.
    testsupport::writeFile(first + "LastSession.ini", "[Overlay Options]\r\nLine Width=7\r\n");
    // This file can be read without a bitmap because its "Custom Point" is -1. The width 2,5 has a
    // decimal comma, which must read as 2.5.
    testsupport::writeFile(second + "LastSession.ini",
                           "[Overlay Options]\r\nLine Width=9\r\nCustom Point=-1\r\n"
                           "Stamp Colour=77\r\nScale Bar Calibrated Width=2,5\r\n");
    {
        Tfrm_ImageOverlayOptions form;
        form.SetOptions(&handler_, nullptr, first, second, false);
        // The 9 comes from the second folder. The first file's 7 is given up because its bitmap is
        // missing.
        EXPECT_EQ(handler_.DefaultLineWidth, 9);
        EXPECT_EQ(form.StampOptions().OverlayColour, 77u);
        EXPECT_DOUBLE_EQ(form.ScaleBarOptions().ScaleBarWidth, 2.5);
        EXPECT_TRUE(form.Picture().isNull());
        EXPECT_EQ(handler_.PointMarkers.GetCount(), 0);

        // A failed read gives the fallback values but keeps fonts read.
        testsupport::writeFile(first + "LastSession.ini",
                               "[Overlay Options]\r\nLine Width=7\r\nText Colour=5\r\n"
                               "Default Font Name=Kept\r\n");
        // The bitmap is still missing, so this read fails as a whole: the width 7 and the text
        // colour 5 from the file are replaced by 0 and 255. The font name read on the way stays.
        EXPECT_FALSE(form.LoadFromRegistry(first + "LastSession"));
        EXPECT_EQ(handler_.DefaultLineWidth, 0);
        EXPECT_EQ(form.TextOptions().OverlayColour, 255u);
        ASSERT_TRUE(handler_.DefaultFont.has_value());
        EXPECT_EQ(handler_.DefaultFont->Name, "Kept");
        EXPECT_EQ(form.x(), 200);
        EXPECT_EQ(form.y(), 10);
        EXPECT_FALSE(form.LoadFromRegistry(first + "Missing"));
        // With its folder cleared the form has nowhere to write when it is destroyed, so the files
        // prepared by the test are not overwritten.
        form.SettingsFolder.clear();
        form.SaveToBothFolders = false;
    }
    // With the bitmap in the first folder, a file without keys gives the
    // defaults column.
    ASSERT_TRUE(Marker().save(QString::fromStdString(first + "ImageOverlay.bmp"), "BMP"));
    testsupport::writeFile(first + "LastSession.ini", "[Overlay Options]\r\n");
    TTarvineOverlayHandler fresh;
    Tfrm_ImageOverlayOptions form;
    // The comma operator runs SetOptions first and yields the result of the explicit load. The
    // inner parentheses keep the macro from seeing two arguments.
    EXPECT_TRUE((form.SetOptions(&fresh, nullptr, first, second, false),
                 form.LoadFromRegistry(first + "LastSession")));
    EXPECT_EQ(fresh.DefaultLineWidth, 0);
    EXPECT_TRUE(fresh.LabelVisible);
    EXPECT_EQ(fresh.NewObjectColour, 255u);
    EXPECT_EQ(form.ScaleBarOptions().ScaleBarType, 1);
    EXPECT_EQ(form.StampOptions().StampFlags, 1);
    EXPECT_FALSE(fresh.DefaultFont.has_value());
    // The session was loaded twice, once by SetOptions and once explicitly. Each load added the
    // bitmap as a new marker, so the index is 1 and not 0.
    EXPECT_EQ(fresh.DefaultPointBitmap, 1);
    form.SettingsFolder.clear();
}

TEST_F(OverlayOptions, DestructionIntoAnUnwritableFolderThrowsNothing) {
    // A plain file stands where a folder is needed, so the path cannot be created whatever rights
    // the user running the test has.
    const auto blocker = dir_.path() / "file";
    testsupport::writeFile(blocker, "not a folder");
    // The library's trace goes to standard error.
    testing::internal::CaptureStderr();
    {
        // The form is held by pointer so that its destruction can be triggered inside
        // EXPECT_NO_THROW. An explicit save reports the failure by throwing; the destructor must
        // not let it escape.
        auto form = std::make_unique<Tfrm_ImageOverlayOptions>();
        form->SetOptions(&handler_, nullptr, blocker.string() + "/sub/", "", false);
        EXPECT_THROW(form->SaveToRegistry(blocker.string() + "/sub/LastSession"),
                     std::runtime_error);
        EXPECT_NO_THROW(form.reset());
    }
    const std::string traced = testing::internal::GetCapturedStderr();
    EXPECT_NE(traced.find("Error writing to Registry"), std::string::npos);
    // An empty path is answered with false, not with an exception, even on a form that was never
    // given options.
    EXPECT_FALSE(Tfrm_ImageOverlayOptions().SaveToRegistry(""));
}

TEST_F(OverlayOptions, DialogsAnswerThroughTheirSeamsAndGroupsFailAlone) {
    const std::string first = folder("first");
    Tfrm_ImageOverlayOptions form;
    form.SetOptions(&handler_, nullptr, first, "", false);
    plotpane::SetColourAsk([](QWidget*, COLORREF) { return std::optional<COLORREF>(0x112233); });
    form.shp_DefaultColourMouseUp();
    EXPECT_EQ(handler_.NewObjectColour, 0x112233u);
    // An empty answer means the dialog was cancelled, so the colour chosen before stays.
    plotpane::SetColourAsk([](QWidget*, COLORREF) { return std::optional<COLORREF>(); });
    form.shp_DefaultColourMouseUp();
    EXPECT_EQ(handler_.NewObjectColour, 0x112233u);
    // The line break in the name is what makes this font impossible to store, though the label
    // still shows it.
    plotpane::SetFontAsk([](QWidget*, const OverlayFontRecord*) {
        return std::optional<OverlayFontRecord>(OverlayFontRecord{"Chosen\nFace", 0, -13, 0, 10});
    });
    form.Button1Click();
    EXPECT_EQ(form.lbl_DefaultFont->text().toStdString(), "Chosen\nFace");
    plotpane::SetColourAsk({});
    plotpane::SetFontAsk({});

    // A font name that cannot be stored ends its own group only: the keys
    // before it and every other group are written.
    ASSERT_TRUE(form.SaveToRegistry(first + "LastSession"));
    const std::string text = testsupport::readFile(first + "LastSession.ini");
    // 0x112233 is 1122867 in decimal.
    EXPECT_NE(text.find("Default Colour=1122867\r\n"), std::string::npos);
    EXPECT_EQ(text.find("Default Font"), std::string::npos);
    EXPECT_NE(text.find("Custom Point="), std::string::npos);
    EXPECT_NE(text.find("Scale Line Colour=255"), std::string::npos);
    form.SettingsFolder.clear();
}

TEST_F(OverlayOptions, TheLineWidthSampleFollowsTheWidth) {
    Tfrm_ImageOverlayOptions form;
    form.SetOptions(&handler_, nullptr, folder("first"), "", false);
    form.SettingsFolder.clear();
    // Counts the opaque red pixels in one column over 25 rows, which is the height of the drawn
    // line.
    const auto redRows = [&] {
        int rows = 0;
        for (int y = 0; y < 25; ++y)
            rows += form.LineWidthSample().pixel(12, y) == 0xFFFF0000u;
        return rows;
    };
    // At the start the line is one row high, at row 12 in the middle, and begins at the left edge.
    EXPECT_EQ(redRows(), 1);
    EXPECT_EQ(form.LineWidthSample().pixel(0, 12), 0xFFFF0000u);
    // Setting the spin box takes the same path as typing in it: the handler's width and the sample
    // are both up to date when the call returns. At 25 the line fills all the rows counted.
    form.spn_LineWidth->setValue(25);
    EXPECT_EQ(handler_.DefaultLineWidth, 25);
    EXPECT_EQ(redRows(), 25);
}

} // namespace
