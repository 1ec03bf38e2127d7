#include "pixel/type_sets.h"

#include <climits>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

using namespace pixel;

namespace type_sets_test {

struct NamedSet {
    const char* name;
    TypeSet set;
};

// In the order of the table's columns.
const NamedSet kSets[] = {
    {"narrow binary", kNarrowBinaryTypes},
    {"binary", kBinaryTypes},
    {"byte grey", kByteGreyTypes},
    {"word grey", kWordGreyTypes},
    {"byte or word grey", kByteOrWordGreyTypes},
    {"grey level", kGreyLevelTypes},
    {"value-indexed grey", kValueIndexedGreyTypes},
    {"tool", kToolTypes},
    {"tool grey", kToolGreyTypes},
    {"tool integer", kToolIntegerTypes},
    {"64-bit", kSixtyFourBitTypes},
    {"colour", kColourTypes},
    {"bgr colour", kBgrColourTypes},
    {"reversed colour", kReversedColourTypes},
    {"wide colour", kWideColourTypes},
    {"all colour", kAllColourTypes},
};

// Each type's membership, one column a set (x: in the set).
TEST(TypeSets, MembersOfEveryTypeAsTheTableSays) {
    struct Row {
        int type;
        const char* in;
    };
    // clang-format off
    const Row rows[] = {
        //                       narrow binary
        //                       |binary
        //                       ||byte grey
        //                       |||word grey
        //                       ||||byte or word grey
        //                       |||||grey level
        //                       ||||||value-indexed grey
        //                       |||||||tool
        //                       ||||||||tool grey
        //                       |||||||||tool integer
        //                       ||||||||||64-bit
        //                       |||||||||||colour
        //                       ||||||||||||bgr colour
        //                       |||||||||||||reversed colour
        //                       ||||||||||||||wide colour
        //                       |||||||||||||||all colour
        {MM_1_BIT_BINARY,       "xx.............."},
        {MM_4_BIT_BINARY,       "xx.............."},
        {MM_8_BIT_BINARY,       ".xx.x.xxxx......"},
        {MM_8_BIT_GREY,         "..x.xxxxxx......"},
        {MM_12_BIT_GREY,        "...xxxxxxx......"},
        {MM_16_BIT_GREY,        "...xxxxxxx......"},
        {MM_32_BIT_GREY,        "......x........."},
        {MM_64_BIT_GREY,        "..........x....."},
        {MM_24_BIT_COLOUR,      ".......x.x.xx..x"},
        {MM_32_BIT_FLOAT,       ".......xx......."},
        {MM_64_BIT_FLOAT,       "..........x....."},
        {MM_32_BIT_COLOUR,      "...........xx..x"},
        {MM_24_BIT_REVCOLOUR,   "...........x.x.x"},
        {MM_32_BIT_REVCOLOUR,   "...........x.x.x"},
        {MM_36_BIT_COLOUR,      "..............xx"},
        {MM_36_BIT_REVCOLOUR,   "..............xx"},
        {MM_48_BIT_COLOUR,      "..............xx"},
        {MM_48_BIT_REVCOLOUR,   "..............xx"},
        {MM_64_BIT_COMPLEX,     "..........x....."},
    };
    // clang-format on
    ASSERT_EQ(std::size(rows), std::size_t(kPixelTypeCount));
    int counts[std::size(kSets)] = {};
    for (const Row& row : rows) {
        ASSERT_EQ(std::strlen(row.in), std::size(kSets));
        for (std::size_t s = 0; s < std::size(kSets); ++s) {
            EXPECT_EQ(kSets[s].set.contains(row.type), row.in[s] == 'x')
                << kSets[s].name << " of type " << row.type;
            counts[s] += row.in[s] == 'x';
        }
    }
    for (std::size_t s = 0; s < std::size(kSets); ++s)
        EXPECT_EQ(kSets[s].set.size(), counts[s]) << kSets[s].name;
}

// The sets agree with the store's own table and with the per-type facts
// that do not define them.
TEST(TypeSets, AgreeWithTheStoresTableAndTheTypeFacts) {
    for (int type = 0; type < kPixelTypeCount; ++type) {
        SCOPED_TRACE(type);
        char name[32] = {};
        const std::uint32_t bytes = std::uint32_t(GetPixelTypeInfo(type, name));
        // The store names both byte greys "8 bit grey".
        EXPECT_EQ(kByteGreyTypes.contains(type), std::string(name) == "8 bit grey");
        EXPECT_EQ(kWordGreyTypes.contains(type), bytes == 2);
        EXPECT_EQ(kSixtyFourBitTypes.contains(type), bytes == 8);
        EXPECT_EQ(kColourTypes.contains(type), IsColourType(type));
        EXPECT_EQ(kReversedColourTypes.contains(type),
                  std::string(name).find("reversed colour") != std::string::npos);
        // Every colour type keeps a three-part map; complex does too.
        EXPECT_EQ(kAllColourTypes.contains(type),
                  HasColourMapTable(type) && type != MM_64_BIT_COMPLEX);
        // A grey-level type has one map entry per level of its range.
        EXPECT_EQ(kGreyLevelTypes.contains(type),
                  kByteOrWordGreyTypes.contains(type) && !kBinaryTypes.contains(type) &&
                      MapIndexRange(type) == std::uint32_t(PixelMaximum(type)) + 1);
    }
}

TEST(TypeSets, NumbersThatAreNoTypeBelongToNoSet) {
    TypeSet every;
    for (const NamedSet& s : kSets)
        every = every | s.set;
    for (int type : {-1, 19, 20, 31, 32, 33, 63, 64, 255, INT_MIN, INT_MAX}) {
        EXPECT_FALSE(every.contains(type)) << type;
        EXPECT_EQ((TypeSet{ImageType(type)}), TypeSet{}) << type;
    }
    EXPECT_EQ(TypeSet{}.size(), 0);
}

TEST(TypeSets, UnionsDifferencesAndConstantUse) {
    static_assert(kWordGreyTypes.contains(MM_12_BIT_GREY) &&
                  !kWordGreyTypes.contains(MM_8_BIT_GREY));
    static_assert((kByteGreyTypes | kWordGreyTypes) == kByteOrWordGreyTypes);
    static_assert(kToolTypes - kToolGreyTypes == TypeSet{MM_24_BIT_COLOUR});
    static_assert(kColourTypes - kBgrColourTypes == kReversedColourTypes);
    static_assert(kByteGreyTypes - kByteGreyTypes == TypeSet{});
    // A set picks per-type code out of the dispatch at compile time.
    int words = 0, others = 0;
    for (int type = 0; type < kPixelTypeCount; ++type)
        VisitPixelType(type, [&](auto tag) {
            if constexpr (kWordGreyTypes.contains(decltype(tag)::kType))
                words += sizeof(typename decltype(tag)::Pixel);
            else
                ++others;
        });
    EXPECT_EQ(words, 4);
    EXPECT_EQ(others, kPixelTypeCount - 2);
}

} // namespace type_sets_test
