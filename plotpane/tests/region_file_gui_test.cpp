// The region file: what we write is read key by key by Python's
// configparser, what configparser writes is read by us, and files come
// back with their order, identities, fonts, stamps and scale bars.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "configparser_dump.h"
#include "platform/msgbox_script.h"
#include "platform/surface.h"
#include "plotpane/TarvineOverlayHandler.h"
#include "testsupport/testsupport.h"

namespace {

// Saves regions from a handler to INI files in a temporary directory and loads them again, with an
// image size of 300 x 200. The fixture creates regions oldest first, but both the handler's list
// and the file run newest first, so the last one made is index 0 and Region1. Some tests inspect
// the written keys or bytes, others load the file into a second handler and compare the objects.
// The failures tried here show up as message boxes, or as a file or view holding the part done so
// far.
constexpr int kW = 300;
constexpr int kH = 200;

// Prints "key=value" per line of the section, in file order.
std::vector<std::string> Dump(const std::filesystem::path& file) {
    return plotpanetest::ConfigparserSection(file, "Region List 4.0");
}

// Copies the label into a std::string before the local buffer goes out of scope. 300 characters
// leave room for the 255 a saved label can have.
std::string LabelOf(const TTarvineOverlayObject* o) {
    char buffer[300];
    return o->GetLabel(buffer, sizeof buffer);
}

class RegionFile : public ::testing::Test {
protected:
    // Creates a region at its first point, then sets the second through the handler, which works
    // on the region just created. The pointer returned is the handler's CurrentRegion, and callers
    // do not delete it.
    TTarvineOverlayObject* make(POINT a, POINT b, ZQOverlayType type) {
        h_.CreateRegion(&surface_, a, type, kW, kH, false);
        h_.SetLastPoint(&surface_, b, false);
        return h_.CurrentRegion;
    }

    // The oldest first: a point, a polygon with a font, a bold-italic
    // text, a vertical scale bar and a stamp showing its name only.
    void makeEveryKind() {
        // Made without make(), whose second step would set another point; the file must show one
        // point for this region.
        h_.CreateRegion(&surface_, {12, 34}, otPoint, kW, kH, false);
        TTarvineOverlayObject* poly = make({10, 10}, {40, 10}, otPolygon);
        // Adds to the region made last, so it has to come before the next make() call.
        h_.AddPoint(&surface_, {25, 40}, false);
        // The fourth value, 0, does not reach the file: Font Pitch repeats the height, -13. The
        // four flags are bold, italic, underline and strikeout and are written as NNYN.
        OverlayFontRecord font{"DejaVu Sans", 1, -13, 0, 10, false, false, true, false};
        poly->SetFont(&font);
        TTarvineOverlayObject* text = make({50, 50}, {120, 80}, otText);
        text->SetLabel("Hello there");
        OverlayFontRecord bold{"Serif", 0, 20, 0, 15, true, true, false, true};
        text->SetFont(&bold);
        TTarvineOverlayObject* bar = make({60, 100}, {62, 150}, otScaleBar);
        // Type 0 is the vertical bar, saved with Scale Bar Height. A bar of type 1 uses Scale Bar
        // Width instead, as in the Python-written file further down.
        bar->ScaleBarType = 0;
        bar->ScaleBarHeight = 12.5;
        TTarvineOverlayObject* stamp = make({150, 20}, {200, 40}, otStamp);
        // The order is value, name, units. No label is set here, yet the file shows "Image Name",
        // so the label follows from this choice.
        stamp->SetStampSelection(false, true, false);
        stamp->SetOverlayColour(0x123456);
        stamp->LineWidth = 2;
    }

    testsupport::TempDir dir_;
    platform::Surface surface_{kW, kH};
    // Declared after the surface and the directory, so it is destroyed before both.
    TTarvineOverlayHandler h_;
};

TEST_F(RegionFile, ConfigparserReadsEveryKeyAsTabled) {
    TARVINE_REQUIRE_PYTHON_MODULE("configparser");
    makeEveryKind();
    const auto file = dir_.path() / "regions.ini";
    h_.SaveToFile(file.string().c_str(), true);
    std::vector<std::string> keys = Dump(file);
    // The indexing and the erase below need three entries; with fewer they would run past the end.
    ASSERT_GE(keys.size(), 3u);
    EXPECT_EQ(keys[0], "Number Of Regions=5");
    // Date and time differ from run to run, so their key names are checked and the values dropped
    // before the full comparison.
    EXPECT_EQ(keys[1].rfind("Date=", 0), 0u);
    EXPECT_EQ(keys[2].rfind("Time=", 0), 0u);
    keys.erase(keys.begin(), keys.begin() + 3);
    // Font keys appear just for the text and the polygon, the two regions given a font. Colours
    // are decimal: 0x123456 is 1193046, and the default red is 255.
    const std::vector<std::string> expected = {
        // The newest first: the stamp.
        "Region1 Label=Image Name", "Region1 Class Name=", "Region1 Overlay Type=23",
        "Region1 Overlay Colour=1193046", "Region1 Overlay Line Width=2",
        "Region1 Number Of Points=2", "Region1 Region Points=150,20;200,40;",
        "Region1 Show Stamp Value=0", "Region1 Show Stamp Name=1", "Region1 Show Stamp Units=0",
        // The scale bar, vertical.
        "Region2 Label=", "Region2 Class Name=", "Region2 Overlay Type=21",
        "Region2 Overlay Colour=255", "Region2 Overlay Line Width=1", "Region2 Number Of Points=2",
        "Region2 Region Points=60,100;62,150;", "Region2 Scale Bar Type=0",
        "Region2 Scale Bar Height=12.5",
        // The text with its font; the pitch key holds the height.
        "Region3 Label=Hello there", "Region3 Class Name=", "Region3 Overlay Type=20",
        "Region3 Font Charset=0", "Region3 Font Height=20", "Region3 Font Name=Serif",
        "Region3 Font Pitch=20", "Region3 Font Size=15", "Region3 Font Style=YYNY",
        "Region3 Overlay Colour=255", "Region3 Overlay Line Width=1", "Region3 Number Of Points=2",
        "Region3 Region Points=50,50;120,80;",
        // The polygon.
        "Region4 Label=", "Region4 Class Name=", "Region4 Overlay Type=5", "Region4 Font Charset=1",
        "Region4 Font Height=-13", "Region4 Font Name=DejaVu Sans", "Region4 Font Pitch=-13",
        "Region4 Font Size=10", "Region4 Font Style=NNYN", "Region4 Overlay Colour=255",
        "Region4 Overlay Line Width=1", "Region4 Number Of Points=3",
        "Region4 Region Points=10,10;40,10;25,40;",
        // The point.
        "Region5 Label=", "Region5 Class Name=", "Region5 Overlay Type=1",
        "Region5 Overlay Colour=255", "Region5 Overlay Line Width=1", "Region5 Number Of Points=1",
        "Region5 Region Points=12,34;"};
    // Comparing whole vectors checks order and count as well, so an additional key fails the test
    // too.
    EXPECT_EQ(keys, expected);
}

TEST_F(RegionFile, RoundTripKeepsOrderIdsFontsStampsAndBars) {
    makeEveryKind();
    const auto file = dir_.path() / "regions.ini";
    h_.SaveToFile(file.string().c_str(), true);

    // A fresh handler starts its ids at 0 and holds nothing left over from the one that saved.
    TTarvineOverlayHandler back;
    EXPECT_EQ(back.LoadFromFile(file.string().c_str(), false, &surface_, kW, kH), 0);
    ASSERT_EQ(back.RegionCount, 5);
    std::vector<int> types, ids;
    for (auto* o = back.FirstRegion; o != nullptr; o = o->GetNextRegion()) {
        types.push_back(o->GetOverlayType());
        ids.push_back(o->GetUniqueID());
    }
    EXPECT_EQ(types, (std::vector<int>{23, 21, 20, 5, 1}));
    // The ids show that the file is read from its highest number down: Region5, the point, is
    // created first and gets 0, and Region1, the stamp, comes last and gets 4. Reading upwards
    // would reverse both lists.
    EXPECT_EQ(ids, (std::vector<int>{4, 3, 2, 1, 0}));
    for (int i = 0; i < 5; ++i) {
        const TTarvineOverlayObject* a = h_.GetOverlayObject(i);
        const TTarvineOverlayObject* b = back.GetOverlayObject(i);
        // Stops on a mismatch, since the loop below asks both objects for the same point indexes.
        ASSERT_EQ(a->GetNumberOfPoints(), b->GetNumberOfPoints()) << i;
        for (int k = 0; k < a->GetNumberOfPoints(); ++k) {
            POINT pa{}, pb{};
            a->GetPoint(&pa, k);
            b->GetPoint(&pb, k);
            EXPECT_EQ(pa.x, pb.x);
            EXPECT_EQ(pa.y, pb.y);
        }
        EXPECT_EQ(a->GetActualOverlayColour(), b->GetActualOverlayColour());
        EXPECT_EQ(a->LineWidth, b->LineWidth);
        EXPECT_EQ(LabelOf(a), LabelOf(b));
    }
    const TTarvineOverlayObject* stamp = back.GetOverlayObject(0);
    // Preset to the opposite of what is expected, so a flag left unset by the call fails the
    // checks.
    bool value = true, name = false, units = true;
    stamp->GetStampSelection(&value, &name, &units);
    EXPECT_FALSE(value);
    EXPECT_TRUE(name);
    EXPECT_FALSE(units);
    EXPECT_EQ(back.GetOverlayObject(1)->ScaleBarType, 0);
    EXPECT_DOUBLE_EQ(back.GetOverlayObject(1)->ScaleBarHeight, 12.5);
    ASSERT_NE(back.GetOverlayObject(2)->GetFont(), nullptr);
    // The font was saved with height 20 and size 15. At 96 pixels per inch 15 points are 15 * 96 /
    // 72 = 20 pixels, and a height derived from a size is negative, hence -20 below.
    const OverlayFontRecord& font = *back.GetOverlayObject(2)->GetFont();
    EXPECT_EQ(font.Name, "Serif");
    // The size read last decides the height, as a font's size does.
    EXPECT_EQ(font.Height, -20);
    EXPECT_EQ(font.Size, 15);
    EXPECT_TRUE(font.Bold && font.Italic && !font.Underline && font.StrikeOut);
    EXPECT_EQ(back.GetOverlayObject(4)->GetNumberOfPoints(), 1);
}

// Reading a file gives each object the colour, class and label it was
// saved with, or the number of its colour when the reader numbers regions,
// whatever the reader's own default colour.
TEST_F(RegionFile, ReadingGivesTheSavedColoursClassesAndLabelsOrColourNumbers) {
    // Red appears three times, green twice and 0x123456 once, so numbering per colour gives other
    // results than numbering over the whole list.
    const COLORREF colours[] = {0x0000FF, 0x00FF00, 0x0000FF, 0x123456, 0x00FF00, 0x0000FF};
    for (int i = 0; i < 6; ++i) {
        // The fourth region is a text, which must keep its own label even when the reader numbers
        // regions.
        TTarvineOverlayObject* o =
            make({10 + 30 * i, 10}, {30 + 30 * i, 40}, i == 3 ? otText : otRectangle);
        o->SetOverlayColour(colours[i]);
        o->SetClassName(("class " + std::to_string(i)).c_str());
        o->SetLabel(("label " + std::to_string(i)).c_str());
    }
    const auto file = dir_.path() / "regions.ini";
    h_.SaveToFile(file.string().c_str(), true);

    // Gives one line per region, newest first, with the colour in hexadecimal, then class and
    // label.
    const auto seen = [](const TTarvineOverlayHandler& h) {
        std::vector<std::string> out;
        for (const auto* o = h.FirstRegion; o != nullptr; o = o->GetNextRegion()) {
            char name[300];
            std::ostringstream line;
            line << std::hex << o->GetActualOverlayColour() << " " << o->GetClassNameA(name, 300)
                 << " " << LabelOf(o);
            out.push_back(line.str());
        }
        return out;
    };
    for (const bool numbered : {false, true}) {
        TTarvineOverlayHandler back;
        back.SetAutoLabel(numbered);
        // Green differs from the colour of most saved regions, so one that took the reader's
        // default instead of its own would show up.
        back.SetDefaultOverlayColour(0x00FF00);
        back.LoadFromFile(file.string().c_str(), false, &surface_, kW, kH);
        // With numbering, a label is the region's count within its colour, oldest first: the reds
        // are regions 0, 2 and 5 and become 1, 2 and 3, the greens 1 and 4 become 1 and 2. Class
        // names are unaffected.
        const std::vector<std::string> expected =
            numbered ? std::vector<std::string>{"ff class 5 3",           "ff00 class 4 2",
                                                "123456 class 3 label 3", "ff class 2 2",
                                                "ff00 class 1 1",         "ff class 0 1"}
                     : std::vector<std::string>{"ff class 5 label 5",     "ff00 class 4 label 4",
                                                "123456 class 3 label 3", "ff class 2 label 2",
                                                "ff00 class 1 label 1",   "ff class 0 label 0"};
        EXPECT_EQ(seen(back), expected) << numbered;
    }
}

TEST_F(RegionFile, WithoutOverwriteAnExistingSectionIsLeftByteForByte) {
    // Created before the first save, so that a box shown by any of them is recorded.
    platform::MessageBoxScript boxes;
    make({10, 10}, {20, 20}, otRectangle);
    const auto file = dir_.path() / "regions.ini";
    // The section claims 0 regions while the handler has one, so a save that ignored the flag
    // would change the file.
    const std::string before = "[Other]\r\nKeep=1\r\n[Region List 4.0]\r\nNumber Of Regions=0\r\n";
    testsupport::writeFile(file, before);
    h_.SaveToFile(file.string().c_str(), false);
    EXPECT_EQ(testsupport::readFile(file), before);
    h_.SaveToFile(file.string().c_str(), true);
    const std::string after = testsupport::readFile(file);
    EXPECT_NE(after.find("[Other]\r\nKeep=1\r\n"), std::string::npos);
    EXPECT_NE(after.find("Number Of Regions=1\r\n"), std::string::npos);
    // Leaving an existing section alone is silent: the user is not told that nothing was saved.
    EXPECT_TRUE(boxes.Shown().empty());
    // An empty file name is passed over without a message, while a directory cannot be written as
    // a file and shows the error. Together the two calls give exactly one box.
    h_.SaveToFile("", true);
    h_.SaveToFile(dir_.path().string().c_str(), true);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Could not save data file");
}

TEST_F(RegionFile, ConfigparserWrittenFilesAndLongCommaFilesAreRead) {
    TARVINE_REQUIRE_PYTHON_MODULE("configparser");
    const auto file = dir_.path() / "python.ini";
    // A 500-point polygon (beyond any 2047-character cap), a scale bar
    // written with a decimal comma and a stamp without its flags.
    const auto r = testsupport::runPython(R"(
import configparser, sys
c = configparser.ConfigParser(interpolation=None)
c.optionxform = str
s = {'Number Of Regions': '3'}
pts = ''.join('%d,%d;' % (10 + i % 250, 5 + i // 3) for i in range(500))
s.update({'Region1 Overlay Type': '5', 'Region1 Number Of Points': '500',
          'Region1 Region Points': pts, 'Region1 Overlay Colour': '65280',
          'Region1 Label': 'P', 'Region1 Class Name': 'Cell'})
s.update({'Region2 Overlay Type': '21', 'Region2 Number Of Points': '2',
          'Region2 Region Points': '5,5;50,8;', 'Region2 Scale Bar Type': '1',
          'Region2 Scale Bar Width': '2,75'})
s.update({'Region3 Overlay Type': '23', 'Region3 Number Of Points': '2',
          'Region3 Region Points': '100,100;150,120;', 'Region3 Label': 'Time'})
c['Region List 4.0'] = s
with open(sys.argv[1], 'w') as f:
    c.write(f)
print(len(pts))
)",
                                          {file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Makes sure the points text is long enough for the test to mean something; a shorter one
    // would pass even with a capped read buffer.
    EXPECT_GT(std::stoi(r.out), 2047);
    // By default configparser writes "key = value" with blanks around the sign, so the reader has
    // to accept those as well as its own form.
    h_.LoadFromFile(file.string().c_str(), false, &surface_, kW, kH);
    ASSERT_EQ(h_.RegionCount, 3);
    const TTarvineOverlayObject* poly = h_.GetOverlayObject(0);
    ASSERT_EQ(poly->GetNumberOfPoints(), 500);
    POINT last{};
    poly->GetPoint(&last, 499);
    // Point 499 is (10 + 249, 5 + 166) = (259, 171). The points all lie within 300 x 200, so
    // clamping does not alter them.
    EXPECT_EQ(last.x, 10 + 499 % 250);
    EXPECT_EQ(last.y, 5 + 499 / 3);
    char cls[16];
    EXPECT_STREQ(poly->GetClassNameA(cls, sizeof cls), "Cell");
    EXPECT_EQ(poly->GetActualOverlayColour(), 65280u);
    // The file says 2,75; a reader that stopped at the comma would give 2.
    EXPECT_DOUBLE_EQ(h_.GetOverlayObject(1)->ScaleBarWidth, 2.75);
    // With its three flags missing, a stamp shows its value but neither name nor units. The
    // variables start out the opposite way, so unset ones are noticed.
    bool value = false, name = true, units = true;
    h_.GetOverlayObject(2)->GetStampSelection(&value, &name, &units);
    EXPECT_TRUE(value);
    EXPECT_FALSE(name);
    EXPECT_FALSE(units);
}

TEST_F(RegionFile, LabelsAndClassNamesAreWrittenAs255CharactersAtMost) {
    TTarvineOverlayObject* o = make({10, 10}, {20, 20}, otText);
    const std::string longText(300, 'x');
    o->SetLabel(longText.c_str());
    o->SetClassName(longText.c_str());
    const auto file = dir_.path() / "long.ini";
    h_.SaveToFile(file.string().c_str(), true);
    TTarvineOverlayHandler back;
    back.LoadFromFile(file.string().c_str(), false, &surface_, kW, kH);
    ASSERT_EQ(back.RegionCount, 1);
    // The size counts the terminating null, so 256 means 255 characters kept out of 300.
    EXPECT_EQ(back.FirstRegion->GetSizeOfLabel(), 256);
    EXPECT_EQ(back.FirstRegion->GetSizeOfClassName(), 256);
}

TEST_F(RegionFile, ATextThatCannotBeStoredEndsTheWritingKeepingWhatWasWritten) {
    make({10, 10}, {20, 20}, otRectangle);
    // Made last, so this is Region1 and is written first. Its label holds a line break, which a
    // one-line INI value cannot carry.
    TTarvineOverlayObject* text = make({30, 30}, {60, 40}, otText);
    text->SetLabel("two\nlines");
    // A new file, and a file whose section is rewritten in place.
    const auto fresh = dir_.path() / "fresh.ini";
    const auto existing = dir_.path() / "existing.ini";
    testsupport::writeFile(existing, "[Region List 4.0]\r\nRegion2 Label=old\r\n");
    for (const auto& file : {fresh, existing}) {
        h_.SaveToFile(file.string().c_str(), true);
        const std::string written = testsupport::readFile(file);
        EXPECT_NE(written.find("Number Of Regions=2\r\n"), std::string::npos);
        EXPECT_NE(written.find("Time="), std::string::npos);
        // The label is a region's first key, so the failure comes before anything of Region1 is
        // stored, and the rectangle, Region2, is not reached. The count still says 2.
        EXPECT_EQ(written.find("Region1"), std::string::npos);
        EXPECT_EQ(written.find("Region2 Overlay Type"), std::string::npos);
    }
    // Keys already in the section are not removed when writing stops early, so old values can
    // remain beside the new header.
    EXPECT_NE(testsupport::readFile(existing).find("Region2 Label=old\r\n"), std::string::npos);

    // A font name that cannot be stored skips only the rest of its keys.
    text->SetLabel("one line");
    // Font keys go out in the order charset, height, name, pitch. The carriage return stops them
    // at the name: height 12 is in the file and pitch is not, while the points and the next region
    // still follow.
    OverlayFontRecord font{"bad\rname", 0, 12, 0, 9};
    text->SetFont(&font);
    h_.SaveToFile(fresh.string().c_str(), true);
    const std::vector<std::string> keys = Dump(fresh);
    EXPECT_NE(std::find(keys.begin(), keys.end(), "Region1 Font Height=12"), keys.end());
    EXPECT_EQ(std::find(keys.begin(), keys.end(), "Region1 Font Pitch=12"), keys.end());
    EXPECT_NE(std::find(keys.begin(), keys.end(), "Region1 Number Of Points=2"), keys.end());
    EXPECT_NE(std::find(keys.begin(), keys.end(), "Region2 Region Points=10,10;20,20;"),
              keys.end());
}

TEST_F(RegionFile, ReaderEdgeCases) {
    const auto file = dir_.path() / "edge.ini";
    OverlayFontRecord base{"Base", 0, 11, 0, 8};
    // Set before loading, because the reader falls back on this font for a region whose font keys
    // are incomplete.
    h_.DefaultFont = base;
    make({1, 1}, {9, 9}, otRectangle);

    // A section without regions clears the view.
    testsupport::writeFile(file, "[Region List 4.0]\r\nNumber Of Regions=0\r\n");
    h_.LoadFromFile(file.string().c_str(), false, &surface_, kW, kH);
    EXPECT_EQ(h_.RegionCount, 0);

    // No section: the objects stay.
    make({1, 1}, {9, 9}, otRectangle);
    testsupport::writeFile(file, "[Other]\r\nA=1\r\n");
    h_.LoadFromFile(file.string().c_str(), false, &surface_, kW, kH);
    EXPECT_EQ(h_.RegionCount, 1);
    // Without a surface the call returns 0 as well, so the result does not tell whether anything
    // was loaded.
    EXPECT_EQ(h_.LoadFromFile(file.string().c_str(), false, nullptr, kW, kH), 0);

    // A font without its pitch key leaves the default font; points beyond
    // the image are clamped; a broken point text ends the reading with
    // what was made so far.
    testsupport::writeFile(file, "[Region List 4.0]\r\nNumber Of Regions=3\r\n"
                                 "Region3 Overlay Type=3\r\nRegion3 Region Points=10,10;900,-5;\r\n"
                                 "Region3 Font Name=Other\r\nRegion3 Font Charset=0\r\n"
                                 "Region2 Overlay Type=3\r\nRegion2 Region Points=\r\n"
                                 "Region1 Overlay Type=3\r\nRegion1 Region Points=1,1;5,5;\r\n");
    h_.LoadFromFile(file.string().c_str(), false, &surface_, kW, kH);
    // Region3 is read first and created, then the empty points of Region2 end the reading. Region1
    // is not reached although its own points are valid.
    ASSERT_EQ(h_.RegionCount, 1);
    const TTarvineOverlayObject* o = h_.FirstRegion;
    ASSERT_NE(o->GetFont(), nullptr);
    // The name "Other" is in the file, but without the pitch key none of the stored font is used,
    // not even that name.
    EXPECT_EQ(*o->GetFont(), base);
    POINT p{};
    // The text gives 900,-5. The x is cut to the last column, 299, while y ends at 11 rather than
    // 0, one below the first point's y of 10.
    o->GetPoint(&p, 1);
    EXPECT_EQ(p.x, kW - 1);
    EXPECT_EQ(p.y, 11);

    // A file that cannot be read shows the one error box.
    platform::MessageBoxScript boxes;
    // A directory exists but cannot be read as a file, which brings up the load error.
    h_.LoadFromFile(dir_.path().string().c_str(), false, &surface_, kW, kH);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Could not load data file");
    EXPECT_EQ(boxes.Shown()[0].caption, "Error");
    EXPECT_EQ(boxes.Shown()[0].flags, UINT(MB_TASKMODAL | MB_ICONEXCLAMATION));
}

} // namespace
