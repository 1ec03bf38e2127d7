// Image comments: the stored bytes and sizes that Set and Delete hand to the
// image store, and what Get and List give for invalid handles and failures.

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "acqmeta_core/image_comment.h"
#include "memory_comments.h"

using namespace std::string_literals;

namespace image_comment_test {

// MemoryComments counts a handle as an image only when it is in its images set. The fixture puts
// kImage there and leaves out kNotAnImage, so the second constant stands for a handle the store
// rejects.
constexpr std::uint32_t kImage = 0x00200000;
constexpr std::uint32_t kNotAnImage = 0x00300000;

class ImageComment : public testing::Test {
protected:
    // Registers the image without giving it a stored entry. MemoryComments::read answers a missing
    // entry with an empty string, not with nullopt, so a new image counts as readable with an
    // empty comment.
    ImageComment() { store.images.insert(kImage); }
    MemoryComments store;
};

struct StoredCase {
    const char* what;
    std::string before; // stored bytes; their length is the stored size
    const char* section;
    const char* key;
    const char* value; // null for a Delete
    int result;
    std::string after;
};

// 19 bytes with no NUL; cases that need one add it. The s suffix on those additions matters,
// because a plain "\0" literal would convert to an empty string. Both constants stand above the
// table since objects of one source file are initialised in the order of their definition.
const std::string kA = "[A]\r\nk=v\r\n[A End]\r\n";
const std::string kAppendB = "[B]\r\nx=1\r\n[B End]\r\n";

// An append starts from the stored size, not from the text length. With "\0junk" the old size is
// 19 + 1 + 4 = 24; the 19 bytes of the new section and one NUL make 44, which is kA, kAppendB and
// 6 zeros. A replacement or an inserted key instead stores just the text up to the NUL and one new
// NUL, while a delete carries the bytes behind the NUL along unchanged.
const StoredCase kStoredCases[] = {
    {"set on an empty comment stores the text and its NUL", "", "A", "k", "v", 1, kA + "\0"s},
    {"replacing a line stores the new length and a NUL", kA + "\0"s, "A", "k", "value", 1,
     "[A]\r\nk=value\r\n[A End]\r\n\0"s},
    {"inserting a key stores the new length and a NUL", kA + "\0"s, "A", "z", "2", 1,
     "[A]\r\nk=v\r\nz=2\r\n[A End]\r\n\0"s},
    {"appending keeps the old size and adds the section and a NUL", kA + "\0"s, "B", "x", "1", 1,
     kA + kAppendB + "\0\0"s},
    {"appending to a comment stored without NUL", kA, "B", "x", "1", 1, kA + kAppendB + "\0"s},
    {"appending after a NUL counts the bytes behind it as zeros", kA + "\0junk"s, "B", "x", "1", 1,
     kA + kAppendB + std::string(6, '\0')},
    {"replacing drops what lay behind the NUL", kA + "\0junk"s, "A", "k", "w", 1,
     "[A]\r\nk=w\r\n[A End]\r\n\0"s},
    {"keyless set replaces the body", "[T]\r\nold\r\n[T End]\r\n\0"s, "T", nullptr, "new", 1,
     "[T]\r\nnew\r\n[T End]\r\n\0"s},
    {"delete of the only section leaves its NUL", kA + "\0"s, "A", nullptr, nullptr, 1, "\0"s},
    {"delete of everything stored is an empty comment", kA, "A", nullptr, nullptr, 1, ""},
    {"delete of a key line keeps the bytes behind the NUL", kA + "\0junk"s, "A", "k", nullptr, 1,
     "[A]\r\n[A End]\r\n\0junk"s},
    {"delete of a missing key changes nothing", kA + "\0"s, "A", "z", nullptr, 0, kA + "\0"s},
    {"delete without an end line changes nothing", "[A]\r\nk=v\r\n\0"s, "A", "k", nullptr, 0,
     "[A]\r\nk=v\r\n\0"s},
};

// Takes WithParamInterface and not TestWithParam, because ImageComment already derives from
// testing::Test and a second Test base would be ambiguous.
class StoredBytes : public ImageComment, public testing::WithParamInterface<StoredCase> {};

TEST_P(StoredBytes, AreWhatTheStoreIsGiven) {
    const StoredCase& c = GetParam();
    // Seeds the raw bytes directly, so a case can begin from a comment without a NUL or with bytes
    // behind it.
    store.stored[kImage] = c.before;
    const int result = c.value != nullptr
                           ? acqmeta::imageSet(store, kImage, c.section, c.key, c.value)
                           : acqmeta::imageDelete(store, kImage, c.section, c.key);
    EXPECT_EQ(result, c.result) << c.what;
    // Comparing std::string objects covers the length and the embedded NULs; a C string comparison
    // would stop at the first NUL and miss the differences these cases are about.
    EXPECT_EQ(store.stored[kImage], c.after) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredBytes, testing::ValuesIn(kStoredCases));

TEST_F(ImageComment, GetReadsUpToTheNulOrTheStoredSize) {
    char buffer[32];
    // The NUL at offset 19 ends the text, so section B behind it is complete in the stored bytes
    // and still not found below.
    store.stored[kImage] = kA + "\0[B]\r\nx=1\r\n[B End]\r\n"s;
    EXPECT_EQ(acqmeta::imageGet(store, kImage, "A", "k", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "v");
    EXPECT_EQ(acqmeta::imageGet(store, kImage, "B", "x", buffer, sizeof buffer), 0);

    // Without a NUL the stored size ends the text.
    store.stored[kImage] = "[A]\r\nk=abc\r\n[A End]\r\n";
    EXPECT_EQ(acqmeta::imageGet(store, kImage, "A", "k", buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "abc");
}

TEST_F(ImageComment, InvalidHandleLeavesTheGetBufferAlone) {
    char buffer[8] = "keep";
    EXPECT_EQ(acqmeta::imageGet(store, kNotAnImage, "A", "k", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(acqmeta::imageSet(store, kNotAnImage, "A", "k", "v"), 0);
    EXPECT_EQ(acqmeta::imageDelete(store, kNotAnImage, "A", "k"), 0);
    // MemoryComments counts a write before it looks at refuseWrites, so 0 means that neither call
    // got as far as trying one.
    EXPECT_EQ(store.writes, 0);

    // List empties its buffer even then.
    EXPECT_EQ(acqmeta::imageList(store, kNotAnImage, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
}

TEST_F(ImageComment, OtherGetFailuresEmptyTheBuffer) {
    char buffer[8];
    // Each key picks its own failure: "k" is looked up in an empty comment, "missing" in a comment
    // that has the section but not that key.
    for (const char* key : {"k", "missing"}) {
        // Refilled in each round, so an empty buffer afterwards can only come from the call under
        // test.
        std::strcpy(buffer, "stale");
        store.stored[kImage] = key[0] == 'k' ? "" : kA + "\0"s; // empty comment, missing key
        EXPECT_EQ(acqmeta::imageGet(store, kImage, "A", key, buffer, sizeof buffer), 0);
        EXPECT_STREQ(buffer, "");
    }
}

TEST_F(ImageComment, SetOnAnEmptyCommentThenGetAndList) {
    ASSERT_EQ(acqmeta::imageSet(store, kImage, "Created", "Date", "2026-12-13"), 1);
    // An empty key here and a null key in the Get below both mean the keyless body of the section.
    ASSERT_EQ(acqmeta::imageSet(store, kImage, "Title", "", "A slide"), 1);
    char buffer[64];
    EXPECT_EQ(acqmeta::imageGet(store, kImage, "Created", "Date", buffer, sizeof buffer), 10);
    EXPECT_STREQ(buffer, "2026-12-13");
    EXPECT_EQ(acqmeta::imageGet(store, kImage, "Title", nullptr, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "A slide");
    // The result is 1 although two names are listed: it reports success, not a count. Get, in
    // contrast, returns the length of the value, 10 and 7 above.
    EXPECT_EQ(acqmeta::imageList(store, kImage, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "Created\nTitle\n");
}

TEST_F(ImageComment, AStoreThatRefusesTheWriteIsAFailure) {
    store.stored[kImage] = kA + "\0"s;
    store.refuseWrites = true;
    // The section and key exist, so both edits could be made; the 0 comes from the store's
    // refusal.
    EXPECT_EQ(acqmeta::imageSet(store, kImage, "A", "k", "w"), 0);
    EXPECT_EQ(acqmeta::imageDelete(store, kImage, "A", "k"), 0);
}

TEST_F(ImageComment, AnUnreadableCommentIsNeverOverwritten) {
    store.stored[kImage] = kA + "\0"s;
    // A failed read gives nullopt, which must stay distinct from an empty comment. If Set took it
    // for empty, it would write a comment holding section B alone and section A would be lost.
    store.failReads = true;
    EXPECT_EQ(acqmeta::imageSet(store, kImage, "B", "x", "1"), 0);
    EXPECT_EQ(acqmeta::imageDelete(store, kImage, "A", nullptr), 0);
    EXPECT_EQ(store.writes, 0);
}

TEST_F(ImageComment, LongNamesKeysAndValuesFromAFileAreHandledWhole) {
    const std::string section(300, 'S');
    const std::string key(200, 'K');
    const std::string value(5000, 'v');
    store.stored[kImage] =
        "[" + section + "]\r\n" + key + "=" + value + "\r\n[" + section + " End]\r\n" + "\0"s;
    // The 'x' filling exposes a missing terminator: c_str() would then run on past the 5000
    // characters of the value and the comparison would fail. The List call below reuses the buffer
    // and must end its 301 characters itself.
    std::string buffer(6000, 'x');
    EXPECT_EQ(acqmeta::imageGet(store, kImage, section.c_str(), key.c_str(), buffer.data(),
                                static_cast<std::uint32_t>(buffer.size())),
              5000);
    EXPECT_EQ(std::string(buffer.c_str()), value);
    EXPECT_EQ(
        acqmeta::imageList(store, kImage, buffer.data(), static_cast<std::uint32_t>(buffer.size())),
        1);
    EXPECT_EQ(std::string(buffer.c_str()), section + "\n");
}

} // namespace image_comment_test
