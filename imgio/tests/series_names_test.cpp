// Series names: classes, base names, membership, index fields, import
// numbers and wavelength texts, and the order of the sorted lists.
#include "series_list.h"
#include "series_names.h"

#include <gtest/gtest.h>

#include <cstring>

namespace seriesnames {

TEST(SeriesNames, ClassOfTheChosenName) {
    const struct {
        const char* path;
        int cls;
    } cases[] = {
        {"c:\\data\\cell", 0},
        {"/data/cell", 0},
        {"c:\\da.ta\\cell", 1},
        {"c:\\data\\cell.tif", 1},
        {"c:\\data\\cell.lsm", 1},
        {"c:\\data\\img001.tif", 2},
        {"c:\\data\\img9.tif", 2},
        {"c:\\data\\img00001.tif", 2},
        {"c:\\data\\exp_w0000_t0000.tif", 3},
        {"c:\\data\\x_tt0001.tif", 3},
        {"c:\\data\\x_p0001.tif", 3},
        {"c:\\data\\x_q0001.tif", 2},
        {"c:\\data\\xt0001.tif", 2},
        {"EXP_T0001.TIF", 2},
        {"0001.tif", 2},
        {"t0001.tif", 2},
        {"_t0001.tif", 3},
        {".tif", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(imgio::ClassifySeriesName(c.path), c.cls) << c.path;
}

TEST(SeriesNames, MembershipAndBaseNames) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"img001.tif", "img012.tif", true},
        {"img001.tif", "img001.bmp", true}, // extensions are not compared
        {"img9.tif", "img10.tif", false},   // lengths differ
        {"img001.tif", "abc001.tif", false},
        {"img001.tif", "IMG002.tif", true}, // prefixes ignore case
        {"exp_w0000_t0000.tif", "exp_w0002_t0004.tif", true},
        {"exp_w0000_t0000.tif", "exp_t0000_w0002.tif", false}, // fields move
        {"exp_w0000_t0000.tif", "exq_w0000_t0000.tif", false},
        {"cell.tif", "cell.tif", false}, // no digits: no base
        {"a_t0001x.tif", "a_t0002y.tif", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(imgio::SameSeries(c.a, c.b), c.same) << c.a << " " << c.b;
        EXPECT_EQ(imgio::SameSeries(c.b, c.a), c.same) << c.b << " " << c.a;
    }
    // A numbered name loses its trailing digits but keeps its folder, while a tagged one is cut at
    // its first field. value_or turns a missing base into a mismatch instead of reading an empty
    // optional.
    EXPECT_EQ(imgio::SeriesBaseName("c:\\data\\img001.tif").value_or("?"), "c:\\data\\img");
    EXPECT_EQ(imgio::SeriesBaseName("exp_w0001_t0002.tif").value_or("?"), "exp");
    EXPECT_FALSE(imgio::SeriesBaseName("cell.tif").has_value());
    // The last occurrence wins: a field of a folder is overridden.
    const auto hit = imgio::FindIndexField("run_t0003\\img_t0007.tif", "_t", 4);
    EXPECT_EQ(hit.position, 13);
    EXPECT_EQ(hit.value, 7);
    EXPECT_EQ(imgio::FindIndexField("x_tt0005.tif", "_t", 4).position, -1);
    const auto fields = imgio::ParseIndexFields("a_f0001_tt0002_w0003_z9999.tif");
    EXPECT_EQ(fields.Value[imgio::SeriesFieldXY], 1);
    EXPECT_EQ(fields.Value[imgio::SeriesFieldTime1], 2);
    EXPECT_EQ(fields.Value[imgio::SeriesFieldWavelength], 3);
    EXPECT_EQ(fields.Value[imgio::SeriesFieldZ], 9999);
    // An absent field reads -1, which keeps it apart from a real index 0. The _tt0002 fills Time1
    // and must leave Time alone.
    EXPECT_EQ(fields.Value[imgio::SeriesFieldTime], -1);
    const auto digits = imgio::TrailingNumber("a12b99999999999999.tif");
    EXPECT_EQ(digits.start, 4);
    EXPECT_EQ(digits.count, 14);
    // Fourteen nines exceed 32 bits, so value saturates while count still gives the real length of
    // the digit run.
    EXPECT_EQ(digits.value, INT32_MAX);
}

TEST(SeriesNames, NumbersAfterTagsAndWavelengthTexts) {
    // The last occurrence of the tag decides, with no fallback: a_t2_t5 gives 5, but a_t5x_t gives
    // -1 because no digit follows its last _t. Digits at the end of the tag itself are ignored, so
    // _t001 finds the 10 in _t10.
    const struct {
        const char* tag;
        const char* name;
        int32_t value;
    } cases[] = {
        {"_t", "cell_GFP_t3.tif", 3},      {"_t", "cell_GFP_t10.tif", 10},
        {"_t001", "cell_GFP_t10.tif", 10}, {"_t", "a_t2_t5.tif", 5},
        {"_t", "a_t5x_t.tif", -1},         {"_t", "cell.t7", -1},
        {"", "cell_t1.tif", -1},           {"123", "cell123.tif", -1},
        {"_T", "cell_t1.tif", -1},         {"_z", "stack_z0.tif", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(imgio::NumberAfterTag(c.tag, c.name), c.value) << c.tag << " " << c.name;

    char names[8][32] = {};
    std::strcpy(names[0], "GFP");
    std::strcpy(names[1], "eGFP");
    std::memset(names[7], 'R', sizeof names[7]); // no terminator: read within its 32 bytes
    // Slots are searched in order as substrings, so GFP in slot 0 wins although eGFP in slot 1
    // occurs in the name too.
    EXPECT_EQ(imgio::FindWavelengthIndex("x_eGFP_t1.tif", names), 0);
    EXPECT_EQ(imgio::FindWavelengthIndex("x_gfp_t1.tif", names), -1);
    EXPECT_EQ(imgio::FindWavelengthIndex(std::string(32, 'R').append(".tif"), names), 7);
    EXPECT_EQ(imgio::FindWavelengthIndex(std::string(31, 'R').append(".tif"), names), -1);
}

TEST(SeriesNames, ListsSortIgnoringCaseAndDropDuplicates) {
    imgio::SeriesList list;
    EXPECT_TRUE(list.add("img010.tif"));
    EXPECT_TRUE(list.add("IMG002.tif"));
    EXPECT_TRUE(list.add("img001.tif"));
    // The duplicate is found on the folded name and refused, so the spelling added first survives.
    // Sorting uses the folded name as well; raw bytes would put IMG002.tif ahead of b.tif.
    EXPECT_FALSE(list.add("Img001.TIF"));
    EXPECT_TRUE(list.add("b.tif"));
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].onDisk, "b.tif");
    EXPECT_EQ(list[1].onDisk, "img001.tif");
    EXPECT_EQ(list[2].onDisk, "IMG002.tif");
    EXPECT_EQ(list[2].folded, "img002.tif");
    EXPECT_EQ(list[3].onDisk, "img010.tif");
    list.removeAt(0);
    EXPECT_EQ(list[0].onDisk, "img001.tif");
}

} // namespace seriesnames
