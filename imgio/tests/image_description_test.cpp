// The save services' image forms: the type name with the image's display
// bit states, and the description file written from an image.
#include "image_description.h"

#include "tonescale/tonescale.h"

#include "testsupport/disk_store.h"

#include <gtest/gtest.h>

namespace imagedescriptiontest {

// Checks the text forms of an image's type and the text file written next to a saved image.
// Display bit states are set on in-memory images through the tonescale calls, and the type name
// must then change with them. The second test writes the file, builds the same description in
// memory and compares the two from the type line on.
class ImageDescription : public testsupport::DiskStoreTest {};

TEST_F(ImageDescription, TypeNamesFollowTheBitStates) {
    const MM_IMAGE_HANDLE twelve = create(4, 4, MM_12_BIT_GREY);
    const MM_IMAGE_HANDLE sixteen = create(4, 4, MM_16_BIT_GREY);
    ASSERT_NE(twelve, 0u);
    ASSERT_NE(sixteen, 0u);
    EXPECT_STREQ(imgio::ImageTypeName(MM_12_BIT_GREY, twelve), "12 bit grey/pseudo");
    EXPECT_STREQ(imgio::ImageTypeName(MM_16_BIT_GREY, sixteen), "16 bit grey/pseudo");
    // The state belongs to the image, not to its type: the type argument stays the same below and
    // only the name changes.
    TONESCALE_Set10BitState(twelve, 1);
    TONESCALE_Set14BitState(sixteen, 1);
    EXPECT_STREQ(imgio::ImageTypeName(MM_12_BIT_GREY, twelve), "10 bit grey/pseudo");
    EXPECT_STREQ(imgio::ImageTypeName(MM_16_BIT_GREY, sixteen), "14 bit grey/pseudo");
    // Handle 0 is enough here, as this name comes without any image to ask for a bit state.
    EXPECT_STREQ(imgio::ImageTypeName(MM_24_BIT_COLOUR, 0), "24 bit colour");
}

TEST_F(ImageDescription, FileBesideTheSavedImage) {
    const MM_IMAGE_HANDLE image = create(6, 5, MM_16_BIT_GREY);
    ASSERT_NE(image, 0u);
    MM_SetName(image, "/data/cells.tif");
    MM_SetDimName(image, 0, "x");
    MM_SetUnits(image, 0, "um");
    MM_SetResolution(image, 0, 0.5);
    const char comment[] = "stained";
    // sizeof counts the closing zero, so 8 bytes are passed for the 7 letters.
    MM_WriteComment(image, comment, sizeof comment);
    TONESCALE_Set14BitState(image, 1);
    const std::filesystem::path saved = dir_.path() / "cells.tif";
    ASSERT_EQ(imgio::WriteTextHeader(saved.c_str(), image), 1);
    const std::string text = testsupport::readFile(dir_.path() / "cells.txt");
    std::tm when{};
    // std::tm counts years from 1900 and months from 0, so 126 and 11 give December 2026.
    when.tm_year = 126;
    when.tm_mon = 11;
    when.tm_mday = 14;
    const imgio::Description d = imgio::describeImage(image, when);
    EXPECT_EQ(d.date, "14/12/2026");
    EXPECT_EQ(d.typeText, "14 bit grey/pseudo");
    // The file is the description of the image, but for its own time.
    const std::string expected = imgio::descriptionText(d);
    const size_t typeAt = expected.find("Type : ");
    ASSERT_NE(typeAt, std::string::npos);
    // rfind with position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(text.rfind("Name : cells.tif\t", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.find("Type : ")), expected.substr(typeAt));
    EXPECT_NE(text.find("stained"), std::string::npos);
    EXPECT_EQ(imgio::WriteTextHeader(saved.c_str(), 0), 0);
}

} // namespace imagedescriptiontest
