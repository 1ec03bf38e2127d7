/*
 * Checks the text lines that describe an image, using real images made in the store. The fixture
 * creates an image of given sizes and type, then gives it a name, an intensity scale and units, so
 * each expected line can be written out in full. One test compares whole line lists, which also
 * fixes the order of the lines and which of them are left out. The other checks the type texts on
 * their own.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data_list.h"
#include "imagestore/imagestore.h"
#include "store_fixture.h"

namespace data_list_test {

using imagelists::DataListLines;

class DataList : public imageliststest::StoreTest {
protected:
    // Sizes not given are set to 1, so {16, 8} becomes a plane of 16 by 8 with every further
    // dimension 1.
    MM_IMAGE_HANDLE make(std::vector<uint32_t> sizes, int32_t type) {
        MM_VECTOR v{};
        for (auto& s : v.Position)
            s = 1;
        for (std::size_t i = 0; i < sizes.size(); ++i)
            v.Position[i] = sizes[i];
        return create(v, type);
    }
    void describe(MM_IMAGE_HANDLE image, const char* name) {
        ASSERT_EQ(MM_SetName(image, name), 1);
        ASSERT_EQ(MM_SetGres(image, 0.5), 1);
        ASSERT_EQ(MM_SetGunits(image, "counts"), 1);
        const char* names[] = {"X", "Y", "Z", "T"};
        for (int d = 0; d < 4; ++d) {
            ASSERT_EQ(MM_SetDimName(image, d, names[d]), 1);
            ASSERT_EQ(MM_SetUnits(image, d, d < 2 ? "um" : "s"), 1);
        }
        // Only X and Y get a resolution here, and the Z and T lines expected below show none.
        ASSERT_EQ(MM_SetResolution(image, 0, 0.25), 1);
        ASSERT_EQ(MM_SetResolution(image, 1, 2.0), 1);
    }
};

// A dimension of size 1 gets no line: {1, 8, 1, 3} lists Y and T but neither X nor Z. The 1-bit
// image has no Type line, in keeping with its empty text in the TypeTexts test.
TEST_F(DataList, LinesByTypeAndDimensions) {
    const struct {
        std::vector<uint32_t> sizes;
        int32_t type;
        std::vector<std::string> lines;
    } cases[] = {
        {{512, 512, 20},
         MM_8_BIT_GREY,
         {"Name : cells", "Type : 8 bit image", "Intensity : 0.500000 counts",
          "X : 512 * 0.250000 : um", "Y : 512 * 2.000000 : um", "Z : 20 : s"}},
        {{16, 8},
         MM_1_BIT_BINARY,
         {"Name : cells", "Intensity : 0.500000 counts", "X : 16 * 0.250000 : um",
          "Y : 8 * 2.000000 : um"}},
        {{1, 8, 1, 3},
         MM_24_BIT_REVCOLOUR,
         {"Name : cells", "Type : 24 bit colour image", "Intensity : 0.500000 counts",
          "Y : 8 * 2.000000 : um", "T : 3 : s"}},
        {{4, 4},
         MM_64_BIT_FLOAT,
         {"Name : cells", "Type : double float pt image", "Intensity : 0.500000 counts",
          "X : 4 * 0.250000 : um", "Y : 4 * 2.000000 : um"}},
    };
    for (const auto& c : cases) {
        const MM_IMAGE_HANDLE image = make(c.sizes, c.type);
        ASSERT_NE(image, 0u) << c.type;
        describe(image, "cells");
        EXPECT_EQ(DataListLines(image), c.lines) << c.type;
        // Deleted in each round, so the next image can again be called "cells" without a clash of
        // names.
        ASSERT_EQ(MM_DeleteImage(image), 1);
    }
}

// The two 32-bit colour orders share one text, and types without a text give an empty string
// rather than an error.
TEST(TypeTexts, EveryGroupedType) {
    const struct {
        int32_t type;
        const char* text;
    } cases[] = {{MM_8_BIT_BINARY, "Binary image"},
                 {MM_12_BIT_GREY, "12 bit image"},
                 {MM_32_BIT_FLOAT, "float pt image"},
                 {MM_32_BIT_COLOUR, "32 bit colour image"},
                 {MM_32_BIT_REVCOLOUR, "32 bit colour image"},
                 {MM_1_BIT_BINARY, ""},
                 {MM_48_BIT_COLOUR, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(imagelists::TypeText(c.type), c.text) << c.type;
}

} // namespace data_list_test
