// The image forms on an image of the real image store: what they write is
// the image's comment as the store hands it to every other library.

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "acqmeta/acqmeta.h"
#include "imagestore/imagestore.h"

namespace store_comment_test {

// Sizes the string from the store first and then lets the store fill it. Going through c_str()
// cuts the result at the first NUL; if the store gave none, the string's own terminator ends it.
std::string storedComment(MM_IMAGE_HANDLE image) {
    std::string bytes(MM_GetCommentSize(image), '\0');
    if (!bytes.empty()) {
        EXPECT_NE(MM_ReadCommentExt(image, bytes.data(), uint32_t(bytes.size())), nullptr);
    }
    return std::string(bytes.c_str());
}

class StoreComment : public ::testing::Test {
protected:
    void SetUp() override {
        image_ = MM_CreateImage(16, 8, MM_8_BIT_GREY, 1);
        // A fatal failure in SetUp skips the test body, so no test runs with the handle 0.
        // TearDown is still called.
        ASSERT_NE(image_, 0u);
    }
    void TearDown() override { MM_Uninitialise(); }
    MM_IMAGE_HANDLE image_ = 0;
};

TEST_F(StoreComment, ValuesSetOnAnImageAreItsStoredCommentAndReadBack) {
    ASSERT_EQ(SP_SetInfoString(image_, "Acquisition Parameters", "Zoom Size", "2.5"), 1);
    ASSERT_EQ(SP_SetScanSpeed(image_, 400), 1);

    // Read after the second setter, so finding the zoom line here also shows that storing the scan
    // speed kept the earlier value.
    const std::string comment = storedComment(image_);
    EXPECT_NE(comment.find("[Acquisition Parameters]"), std::string::npos) << comment;
    EXPECT_NE(comment.find("Zoom Size=2.5"), std::string::npos) << comment;

    char buffer[64] = {};
    EXPECT_GT(SP_GetInfoString(image_, "Acquisition Parameters", "Zoom Size", buffer, 64), 0);
    EXPECT_STREQ(buffer, "2.5");
    int32_t speed = 0;
    EXPECT_EQ(SP_GetScanSpeed(image_, &speed), 1);
    EXPECT_EQ(speed, 400);

    ASSERT_EQ(SP_DeleteInfoString(image_, "Acquisition Parameters", "Zoom Size"), 1);
    EXPECT_EQ(storedComment(image_).find("Zoom Size"), std::string::npos);
}

TEST_F(StoreComment, HandlesThatAreNoImageAreRefused) {
    char buffer[16] = "untouched";
    EXPECT_EQ(SP_SetInfoString(0, "Title", nullptr, "x"), 0);
    // The fixture creates a single image, and this handle is deliberately not the one the store
    // returned for it. The buffer must keep its text, which separates a refused handle from a
    // missing key.
    EXPECT_EQ(SP_GetInfoString(image_ + 7, "Title", nullptr, buffer, 16), 0);
    EXPECT_STREQ(buffer, "untouched");
}

} // namespace store_comment_test
