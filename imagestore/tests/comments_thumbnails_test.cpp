// Comments, thumbnails and user fields: block sizes, reads bounded by
// the block, and the blocks given up when the size or type changes.
#include "image_fixture.h"

#include <cstring>

using namespace storetest;

// A comment's block is sized in units of 65536 bytes, and a size that is an exact multiple takes
// one unit more: 100 bytes give 65536, while 65536 and 70000 both give 131072.
TEST_F(ImageTest, CommentBlocksGrowAndShrinkInWholeUnits) {
    MM_IMAGE_HANDLE image = MM_CreateImage(2, 2, MM_8_BIT_GREY, 0);
    struct Case {
        uint32_t size;
        uint32_t block;
    };
    MM_HANDLE previous = 0;
    for (Case c : {Case{100, 65536}, Case{70000, 131072}, Case{100, 65536}, Case{65536, 131072},
                   Case{70000, 131072}}) {
        std::string text(c.size, 'a');
        // A mark every 997 bytes, 'b' at 0 and 's' at 997, makes shifted or missing stretches show
        // up in the comparison below.
        for (uint32_t i = 0; i < c.size; i += 997)
            text[i] = char('b' + i % 20);
        ASSERT_EQ(MM_WriteComment(image, text.data(), c.size), 1);
        EXPECT_EQ(MM_GetCommentSize(image), c.size);
        MM_HANDLE block = MM_GetComment(image);
        EXPECT_EQ(MM_GetHandleSize(block), c.block) << c.size;
        // A write may leave the comment in the same block, as the last step can with its equal
        // block size, so the old handle must be dead only when the handle changed.
        if (previous && previous != block) {
            EXPECT_EQ(MM_GetHandleSize(previous), 0u); // the old block is gone
        }
        previous = block;
        std::string back(c.size + 1, '#');
        ASSERT_EQ(MM_ReadComment(image, back.data()), back.data());
        EXPECT_EQ(back.substr(0, c.size), text);
        EXPECT_EQ(back[c.size], '#'); // no terminator added
    }
    // The comment is 70000 bytes long here, so the limit of 10 decides what is copied. The
    // eleventh byte is a guard that must stay '#'.
    char ten[11];
    std::memset(ten, '#', sizeof ten);
    ASSERT_EQ(MM_ReadCommentExt(image, ten, 10), ten);
    EXPECT_EQ(std::string(ten, 11), std::string("baaaaaaaaa#"));

    ASSERT_EQ(MM_WriteComment(image, nullptr, 0), 1);
    EXPECT_EQ(MM_GetComment(image), 0u);
    EXPECT_EQ(MM_GetHandleSize(previous), 0u);
    EXPECT_EQ(MM_ReadComment(image, ten), nullptr);
    // Size 0 without a comment: nothing stored.
    ASSERT_EQ(MM_WriteComment(image, nullptr, 0), 1);
    EXPECT_EQ(MM_GetCommentSize(image), 0u);
}

TEST_F(ImageTest, ACommentReadNeverPassesTheBlock) {
    MM_IMAGE_HANDLE image = MM_CreateImage(2, 2, MM_8_BIT_GREY, 0);
    std::string text(50, 'c');
    ASSERT_EQ(MM_WriteComment(image, text.data(), 50), 1);
    // A size field larger than the block (another writer, a damaged
    // store) is bounded by the block.
    ASSERT_EQ(MM_SetCommentSize(image, 1000000), 1);
    // The buffer is as large as the claimed size, so a read that trusted the size field would show
    // as a failed check and not as an overrun.
    std::vector<char> buffer(1000000, '#');
    ASSERT_EQ(MM_ReadComment(image, buffer.data()), buffer.data());
    // Byte 65535 is the last of the one-unit block, zero because only 50 bytes were written; the
    // next byte must be untouched.
    EXPECT_EQ(buffer[65535], 0);
    EXPECT_EQ(buffer[65536], '#');
}

TEST_F(ImageTest, ThumbnailsFollowThePixelType) {
    MM_IMAGE_HANDLE image = MM_CreateImage(2, 2, MM_8_BIT_GREY, 0);
    // 12288 is three times 4096: a grey image's thumbnail uses the first third, a colour image's
    // the whole array.
    std::vector<uint8_t> picture(12288);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = uint8_t(i * 13);
    std::vector<uint8_t> out(12288, 0);
    EXPECT_EQ(MM_ReadThumbNail(image, out.data()), nullptr);
    ASSERT_EQ(MM_WriteThumbNail(image, picture.data()), 1);
    ASSERT_EQ(MM_ReadThumbNail(image, out.data()), out.data());
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 4096, picture.begin()));
    EXPECT_EQ(out[4096], 0);

    ASSERT_EQ(MM_SetImageType(image, MM_24_BIT_COLOUR), 1);
    EXPECT_EQ(MM_ReadThumbNail(image, out.data()), nullptr);
    ASSERT_EQ(MM_WriteThumbNail(image, picture.data()), 1);
    // Cleared so that bytes left from the grey read cannot satisfy the comparison.
    std::fill(out.begin(), out.end(), 0);
    ASSERT_EQ(MM_ReadThumbNail(image, out.data()), out.data());
    EXPECT_EQ(out, picture);
}

TEST_F(ImageTest, UserFieldsKeepTheirBlockWithinFiveHundredTwelveBytes) {
    MM_IMAGE_HANDLE image = MM_CreateImage(2, 2, MM_8_BIT_GREY, 0);
    std::vector<uint8_t> data(2000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7 + 1);
    ASSERT_EQ(MM_WriteUserField(image, data.data(), 1000), 1);
    MM_HANDLE first = MM_GetUserField(image);
    EXPECT_EQ(MM_GetHandleSize(first), 1000u);
    // 700 bytes stay in the 1000-byte block, 300 fewer; 100 bytes are too far below it and get a
    // new block, as do 1500, which exceed it. Starting at data + 5 makes the new contents differ
    // from the old.
    ASSERT_EQ(MM_WriteUserField(image, data.data() + 5, 700), 1);
    EXPECT_EQ(MM_GetUserField(image), first);
    EXPECT_EQ(MM_GetUserFieldSize(image), 700u);
    std::vector<uint8_t> out(2000, 0);
    ASSERT_EQ(MM_ReadUserField(image, out.data()), out.data());
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 700, data.begin() + 5));
    // The read ends at the recorded size of 700, not at the block's 1000.
    EXPECT_EQ(out[700], 0);
    ASSERT_EQ(MM_WriteUserField(image, data.data(), 100), 1);
    MM_HANDLE second = MM_GetUserField(image);
    EXPECT_NE(second, first);
    EXPECT_EQ(MM_GetHandleSize(second), 100u);
    ASSERT_EQ(MM_WriteUserField(image, data.data(), 1500), 1);
    EXPECT_EQ(MM_GetHandleSize(MM_GetUserField(image)), 1500u);
    ASSERT_EQ(MM_WriteUserField(image, nullptr, 0), 1);
    EXPECT_EQ(MM_GetUserField(image), 0u);
    EXPECT_EQ(MM_ReadUserField(image, out.data()), nullptr);
}
