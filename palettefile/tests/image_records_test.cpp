// LUT and map-range records in an image's comment: on a real store image,
// and through an in-memory comment store that refuses writes.

#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "acqmeta/acqmeta.h"
#include "acqmeta_core/comment_access.h"
#include "imagestore/imagestore.h"
#include "lut_fixtures.h"
#include "palettefile/palettefile.h"
#include "record_places.h"
#include "records.h"

namespace image_records_test {

// Asks for the size first and reads into a string of that size. An empty comment is not read at
// all. Going through c_str() ends the result at the first NUL, so NUL bytes at the end do not
// disturb the comparisons.
std::string storedComment(MM_IMAGE_HANDLE image) {
    std::string bytes(MM_GetCommentSize(image), '\0');
    if (!bytes.empty()) {
        EXPECT_NE(MM_ReadCommentExt(image, bytes.data(), uint32_t(bytes.size())), nullptr);
    }
    return std::string(bytes.c_str());
}

class ImageRecords : public ::testing::Test {
protected:
    void SetUp() override {
        image_ = MM_CreateImage(8, 8, MM_8_BIT_GREY, 1);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use image_
        // without checking it.
        ASSERT_NE(image_, 0u);
    }
    void TearDown() override { MM_Uninitialise(); }
    MM_IMAGE_HANDLE image_ = 0;
};

// The same order of calls as for buffers and files, here on an image: set, add a Title, set again.
// One record must remain, behind the Title.
TEST_F(ImageRecords, LutRecordRoundTripsWithExactBytesAndOneLastSection) {
    const LUT_RGB first = distinctLut(1), second = distinctLut(2);
    ASSERT_EQ(LUT_SetCommentLUT(image_, 1, &first), 1);
    ASSERT_EQ(SP_SetInfoString(image_, "Title", nullptr, "Slide"), 1);
    ASSERT_EQ(LUT_SetCommentLUT(image_, 1, &second), 1);

    const std::string comment = storedComment(image_);
    EXPECT_EQ(countOf(comment, "[LUT Ch1]"), 1);
    EXPECT_LT(comment.find("[Title]"), comment.find("[LUT Ch1]"));
    const std::string body = palettefile::formatLutBody(second);
    // The body already ends with CR LF, so the further CR LF in front of the end line shows as an
    // empty line. This pins down the exact bytes around the table.
    EXPECT_NE(comment.find("[LUT Ch1]\r\n" + body + "\r\n[LUT Ch1 End]\r\n"), std::string::npos)
        << comment;

    std::string read(8192, '\0');
    EXPECT_GT(SP_GetInfoString(image_, "LUT Ch1", nullptr, read.data(), 8192), 0);
    EXPECT_EQ(std::string(read.c_str()).rfind(body, 0), 0u);

    LUT_RGB back{};
    ASSERT_EQ(LUT_GetCommentLUT(image_, 1, &back), 1);
    EXPECT_TRUE(sameLut(back, second));
    ASSERT_EQ(LUT_DeleteCommentLUT(image_, 1), 1);
    // After the delete a fresh table filled with 4 goes into the getter, which must return 0 and
    // leave it so.
    LUT_RGB untouched = filledLut(4);
    EXPECT_EQ(LUT_GetCommentLUT(image_, 1, &untouched), 0);
    EXPECT_TRUE(sameLut(untouched, filledLut(4)));
}

// Only green varies, as 0 to 255, so entry 77 shows that the lines went to their own entries and
// that green was taken from the middle column.
TEST_F(ImageRecords, OlderLutNameIsReadNotDeleted) {
    std::string body;
    for (int i = 0; i < 256; ++i)
        body += "RGB " + std::to_string(i) + "=0\t" + std::to_string(i) + "\t0\r\n";
    ASSERT_EQ(SP_SetInfoString(image_, "LUT 0", nullptr, body.c_str()), 1);
    LUT_RGB back{};
    ASSERT_EQ(LUT_GetCommentLUT(image_, 0, &back), 1);
    EXPECT_EQ(back.Entry[77].Green, 77);
    EXPECT_EQ(LUT_DeleteCommentLUT(image_, 0), 0);
    EXPECT_NE(storedComment(image_).find("[LUT 0]"), std::string::npos);
}

TEST_F(ImageRecords, MapRangeRecord) {
    ASSERT_EQ(LUT_SetCommentMAP(image_, 0, 0, 4095), 1);
    ASSERT_EQ(LUT_SetCommentMAP(image_, 1, 100000, 100001), 1);
    // Sets channel 0 a second time. Its line must stay in front of channel 1, with the new values,
    // which the comparison of the whole comment shows.
    ASSERT_EQ(LUT_SetCommentMAP(image_, 0, 3, 4), 1);
    EXPECT_EQ(storedComment(image_), "[Intensity Mapping]\r\n"
                                     "Map Ch0: Range=00003 to 00004\r\n"
                                     "Map Ch1: Range=100000 to 100001\r\n"
                                     "[Intensity Mapping End]\r\n");
    uint32_t lo = 0, hi = 0;
    ASSERT_EQ(LUT_GetCommentMAP(image_, 1, &lo, &hi), 1);
    EXPECT_EQ(lo, 100000u);
    EXPECT_EQ(hi, 100001u);
    // Adds a key of the older form to the section that is already there. The getter reads it, the
    // delete leaves it.
    ASSERT_EQ(SP_SetInfoString(image_, "Intensity Mapping", "Map 5: Range", "00001 to 00009"), 1);
    ASSERT_EQ(LUT_GetCommentMAP(image_, 5, &lo, &hi), 1);
    EXPECT_EQ(hi, 9u);
    EXPECT_EQ(LUT_DeleteCommentMAP(image_, 5), 0);
    ASSERT_EQ(LUT_DeleteCommentMAP(image_, 0), 1);
    EXPECT_EQ(LUT_GetCommentMAP(image_, 0, &lo, &hi), 0);
}

TEST_F(ImageRecords, HandlesThatAreNoImageAreRefused) {
    const LUT_RGB lut = distinctLut();
    LUT_RGB back = filledLut(3);
    uint32_t lo = 1, hi = 1;
    // 0 is no valid handle, and 99 above the single handle made by SetUp belongs to no image. The
    // outputs are checked after the loop, so one change in either round is enough to fail.
    for (MM_IMAGE_HANDLE bad : {MM_IMAGE_HANDLE(0), image_ + 99}) {
        EXPECT_EQ(LUT_SetCommentLUT(bad, 0, &lut), 0);
        EXPECT_EQ(LUT_GetCommentLUT(bad, 0, &back), 0);
        EXPECT_EQ(LUT_DeleteCommentLUT(bad, 0), 0);
        EXPECT_EQ(LUT_SetCommentMAP(bad, 0, 1, 2), 0);
        EXPECT_EQ(LUT_GetCommentMAP(bad, 0, &lo, &hi), 0);
    }
    EXPECT_TRUE(sameLut(back, filledLut(3)));
    EXPECT_EQ(lo, 1u);
}

// A store whose writes can be refused, to see what a failed Set leaves.
class MemoryStore final : public acqmeta::CommentAccess {
public:
    // Handle 1 is the one image of this store. The last check of the test below uses handle 2 to
    // be refused.
    bool isImage(std::uint32_t handle) override { return handle == 1; }
    std::optional<std::string> read(std::uint32_t) override { return bytes; }
    bool write(std::uint32_t, std::string_view b) override {
        // Counted before the refusal, so `writes` tells how often a write was tried, not how often
        // it succeeded.
        ++writes;
        if (refuse)
            return false;
        bytes = std::string(b);
        return true;
    }
    std::string bytes;
    bool refuse = false;
    int writes = 0;
};

// Runs the replacement against a store that can refuse, in three steps: a first record, a refused
// replacement and a successful one.
TEST(StagedImageRecord, AFailedStoreKeepsTheOldSectionAndWritesOnce) {
    MemoryStore store;
    const std::string oldBody = palettefile::formatLutBody(distinctLut(1));
    // The store is empty, so the delete finds nothing and the set just appends. Both work on the
    // staged copy, which is why the store sees a single write.
    ASSERT_EQ(palettefile::replaceImageSection(store, 1, "LUT Ch0", oldBody.c_str()), 1);
    EXPECT_EQ(store.writes, 1);
    const std::string before = store.bytes;

    store.refuse = true;
    const std::string newBody = palettefile::formatLutBody(distinctLut(2));
    EXPECT_EQ(palettefile::replaceImageSection(store, 1, "LUT Ch0", newBody.c_str()), 0);
    EXPECT_EQ(store.bytes, before);
    // One more attempt than before, and that one was refused. Had the delete been written on its
    // own, the count would be higher and the old section gone.
    EXPECT_EQ(store.writes, 2);

    store.refuse = false;
    // The same call succeeds once the store accepts writes, and leaves one section with the new
    // body.
    ASSERT_EQ(palettefile::replaceImageSection(store, 1, "LUT Ch0", newBody.c_str()), 1);
    EXPECT_EQ(countOf(store.bytes, "[LUT Ch0]"), 1);
    EXPECT_NE(store.bytes.find(newBody), std::string::npos);
    EXPECT_EQ(palettefile::replaceImageSection(store, 2, "LUT Ch0", newBody.c_str()), 0);
}

} // namespace image_records_test
