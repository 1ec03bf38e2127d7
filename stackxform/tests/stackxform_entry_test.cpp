// ND_ProcessImage: the text grammar, refused sources and arguments, result
// names and comments, the edge cases of the sums, averages, differences
// and de-interlacing, progress and cancel, each failure leaving the store
// as it was.
#include "stack_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numeric>

namespace stacktest {

using progresstest::Log;

// Drives the operations from the caller's side: which texts and arguments are accepted, what a
// refused or cancelled call leaves behind, and how results are named. Most tests build a Counting
// stack, note the image count, run an operation and compare. The count has to be taken after the
// source is made and before the call, since a failure is judged by the store returning to it.
// ExpectNothingLeft ends such a check by deleting the source, so the source cannot be used
// afterwards.
class StackxformEntry : public StackTest {
protected:
    // A W x H 16-bit stack with S planes along dimension 2, plane z filled
    // with z + 1, stamps z + 0.5.
    MM_IMAGE_HANDLE Counting(std::uint32_t S, std::uint32_t w = 3, std::uint32_t h = 2) {
        const MM_IMAGE_HANDLE image = Stack(w, h, S, MM_16_BIT_GREY);
        // Neighbouring planes differ by 1 and none is 0, so differences are small known numbers.
        for (std::uint32_t z = 0; z < S; ++z)
            Write(image, z, std::vector<std::uint16_t>(std::size_t(w) * h, std::uint16_t(z + 1)));
        StampPlanes(image, 0.5);
        return image;
    }
    // A two-plane image of one pixel per plane.
    template <class P>
    MM_IMAGE_HANDLE PixelPair(std::int32_t type, std::vector<P> first, std::vector<P> second) {
        const MM_IMAGE_HANDLE image = Stack(1, 1, 2, type);
        Write(image, 0, first);
        Write(image, 1, second);
        return image;
    }
    // The index i counts values, not pixels, so a colour pixel takes three of them. An index past
    // the plane's end throws instead of reading on.
    template <class P> P Pixel(MM_IMAGE_HANDLE image, std::uint32_t z, std::size_t i = 0) {
        return Read<P>(image, z).at(i);
    }

    // Each failure leaves the image list as before, no box open and no
    // plane of the source locked (it can be deleted).
    void ExpectNothingLeft(MM_IMAGE_HANDLE source, int imagesBefore, const std::string& what) {
        // The count is compared while the source still exists; after the deletion below it would
        // be one lower.
        EXPECT_EQ(ImageCount(), imagesBefore) << what;
        EXPECT_EQ(Log().openBoxes, 0) << what;
        EXPECT_EQ(MM_DeleteImage(source), 1) << what;
    }
};

// The operation text is cut at its first dot in the caller's own buffer, and this happens for
// refused calls too: "Median.Clipped" comes back as "Median". Inv is accepted only after a mode
// such as Signed, so "Differentiate.Inv" is refused.
TEST_F(StackxformEntry, TextsAreParsedWithoutCaseAndTheCallersTextIsCut) {
    const MM_IMAGE_HANDLE source = Counting(4);
    const struct {
        const char* operation;
        const char* mode;
        bool made;
        const char* textAfter;
    } cases[] = {
        {"sum", "RUNNING", true, "sum"},
        {"Sum.Signed", "Lumped", true, "Sum"},
        {"Sum.Signed.Inv", "lumped", true, "Sum"},
        {"Differentiate", "Lumped", true, "Differentiate"},
        {"Differentiate.signed.inv", "Running", true, "Differentiate"},
        {"Differentiate.Inv", "Lumped", false, "Differentiate"},
        {"Differentiate.Absolute", "Lumped", false, "Differentiate"},
        {"DeInterlace", "Sideways", false, "DeInterlace"},
        {"Median.Clipped", "Lumped", false, "Median"},
        {"", "Lumped", false, ""},
        {"Sum", "", false, "Sum"},
        {"Sums", "Lumped", false, "Sums"},
    };
    for (const auto& c : cases) {
        const int before = ImageCount();
        // The call writes into this text, so each case needs a writable copy; a string literal
        // must not be passed.
        char text[64];
        std::snprintf(text, sizeof text, "%s", c.operation);
        // This calls ND_ProcessImage itself so that the buffer can be examined after the call.
        const MM_IMAGE_HANDLE result = ND_ProcessImage(source, 2, text, 2, c.mode, 0);
        EXPECT_EQ(result != 0, c.made) << c.operation << " " << c.mode;
        EXPECT_STREQ(text, c.textAfter) << c.operation;
        if (result != 0)
            Delete(result);
        else
            EXPECT_EQ(ImageCount(), before) << c.operation << " " << c.mode;
    }
    // Null texts.
    char sum[] = "Sum";
    EXPECT_EQ(ND_ProcessImage(source, 2, nullptr, 2, "Lumped", 0), 0u);
    EXPECT_EQ(ND_ProcessImage(source, 2, sum, 2, nullptr, 0), 0u);
}

TEST_F(StackxformEntry, SuffixesChangeOnlyTheDifferencesAndDeInterlaceIgnoresTheMode) {
    const MM_IMAGE_HANDLE source = Counting(4);
    const MM_IMAGE_HANDLE plain = Process(source, 2, "Sum", 2, "Lumped");
    const MM_IMAGE_HANDLE suffixed = Process(source, 2, "Sum.Signed.Inv", 2, "Lumped");
    ASSERT_NE(plain, 0u);
    ASSERT_NE(suffixed, 0u);
    // A sum has no sign to choose, so both suffixes must leave its pixels as they are.
    EXPECT_EQ(ReadAll(plain), ReadAll(suffixed));
    const MM_IMAGE_HANDLE lumped = Process(source, 2, "DeInterlace", 1, "Lumped");
    // Neither the suffixes, the case of the texts, the range of -4 nor the mode may alter the
    // fields. The mode must still be a known one, as "Sideways" is refused in the test above.
    const MM_IMAGE_HANDLE running = Process(source, 2, "deinterlace.Signed.Inv", -4, "running");
    ASSERT_NE(lumped, 0u);
    ASSERT_NE(running, 0u);
    EXPECT_EQ(ReadAll(lumped), ReadAll(running));
    // No suffix: Modulus, first minus second made absolute.
    const MM_IMAGE_HANDLE modulus = Process(source, 2, "Differentiate", 1, "Running");
    ASSERT_NE(modulus, 0u);
    EXPECT_EQ(MM_GetImageType(modulus), MM_16_BIT_GREY);
    // Planes 0 and 1 hold 1 and 2: 1 - 2 = -1 is made absolute here, while signed.inv below takes
    // 2 - 1 = 1 as a float.
    EXPECT_EQ(Pixel<std::uint16_t>(modulus, 0), 1);
    const MM_IMAGE_HANDLE signedInv = Process(source, 2, "Differentiate.signed.inv", 1, "Running");
    ASSERT_NE(signedInv, 0u);
    EXPECT_EQ(MM_GetImageType(signedInv), MM_32_BIT_FLOAT);
    EXPECT_EQ(Pixel<float>(signedInv, 0), 1.0f);
}

// A refusal must return 0 without adding an image, leaving a box open or keeping the source
// locked.
TEST_F(StackxformEntry, UnhandledPixelTypesAndBadArgumentsMakeNothing) {
    for (std::int32_t type : {MM_32_BIT_GREY, MM_64_BIT_FLOAT}) {
        const MM_IMAGE_HANDLE source = Stack(4, 3, 3, type);
        const int before = ImageCount();
        EXPECT_EQ(Process(source, 2, "Sum", 2, "Lumped"), 0u) << type;
        ExpectNothingLeft(source, before, "type " + std::to_string(type));
    }
    const struct {
        const char* what;
        int dimension;
        int range;
    } bad[] = {
        {"dimension 1", 1, 2}, {"dimension 10", 10, 2}, {"dimension -3", -3, 2}, {"range 0", 2, 0}};
    for (const auto& b : bad) {
        // DeInterlace is included although it ignores the size of the range: it accepts -4 but
        // refuses 0 like the others.
        for (const char* operation : {"Sum", "Average", "Differentiate", "DeInterlace"}) {
            // A new source is made for each call because ExpectNothingLeft deletes it.
            const MM_IMAGE_HANDLE source = Counting(4);
            const int before = ImageCount();
            EXPECT_EQ(Process(source, b.dimension, operation, b.range, "Lumped"), 0u)
                << b.what << " " << operation;
            ExpectNothingLeft(source, before, std::string(b.what) + " " + operation);
        }
    }
    const MM_IMAGE_HANDLE source = Counting(2);
    const int before = ImageCount();
    // The offset is meant to give a handle that no image in the store has.
    EXPECT_EQ(Process(source + 4096, 2, "Sum", 1, "Lumped"), 0u);
    EXPECT_EQ(Process(0, 2, "Sum", 1, "Lumped"), 0u);
    // De-interlacing one row would give fields of none.
    const MM_IMAGE_HANDLE oneRow = Stack(8, 1, 3, MM_8_BIT_GREY);
    EXPECT_EQ(Process(oneRow, 2, "DeInterlace", 1, "Lumped"), 0u);
    // The expected count is one above before, because oneRow was added after before was taken.
    EXPECT_EQ(ImageCount(), before + 1);
    // The order matters: oneRow must be deleted first, so that the count is back at before when
    // the source is checked.
    ExpectNothingLeft(oneRow, before + 1, "one row");
    ExpectNothingLeft(source, before, "bad handle");
}

// For each operation the cancel moves one call later on each pass, until a pass makes fewer calls
// than k and so runs to its end. The lumped sum reports after each of 4 rows in 2 groups, so it is
// cancelled at calls 1 to 8 and completes at k = 9.
TEST_F(StackxformEntry, CancelAtEveryCallMakesNothing) {
    const struct {
        const char* operation;
        const char* mode;
        int range;
    } operations[] = {{"Sum", "Lumped", 2},           {"Sum", "Running", 2},
                      {"Average", "Lumped", 2},       {"Average", "Running", 3},
                      {"Differentiate", "Lumped", 1}, {"Differentiate.Signed", "Running", 2},
                      {"DeInterlace", "Lumped", 1}};
    for (const auto& op : operations) {
        for (int k = 1;; ++k) {
            const MM_IMAGE_HANDLE source = Counting(5, 3, 4);
            progresstest::Reset();
            // The log is reset first, so that the reset cannot undo the cancel point set here.
            Log().cancelAtCall = k;
            const int before = ImageCount();
            const MM_IMAGE_HANDLE result = Process(source, 2, op.operation, op.range, op.mode);
            const std::string what =
                std::string(op.operation) + " " + op.mode + " cancel at " + std::to_string(k);
            // This is the loop's only normal way out. It also proves that the operation succeeds
            // when the cancel point is never reached.
            if (Log().cancelCalls < k) {
                // Fewer calls than k: the operation ran to its end.
                ASSERT_NE(result, 0u) << what;
                EXPECT_EQ(Log().ended, 1) << what;
                EXPECT_EQ(Log().openBoxes, 0) << what;
                Delete(result);
                Delete(source);
                break;
            }
            EXPECT_EQ(result, 0u) << what;
            EXPECT_EQ(Log().ended, 0) << what; // the cancelled box closed itself
            ExpectNothingLeft(source, before, what);
        }
    }
}

// The name is the source's name, "_", the mode and the operation's label. DeInterlace leaves the
// mode out, as it makes no difference there.
TEST_F(StackxformEntry, ResultsAreNamedAfterTheSourceAndCarryItsComment) {
    const MM_IMAGE_HANDLE source = Counting(3);
    ASSERT_EQ(MM_SetName(source, "cells"), 1);
    const std::string comment = "exposure 20 ms\r\nbinning 2";
    // The length is passed separately and the text holds a line break, so the comment must be
    // copied byte for byte.
    ASSERT_EQ(MM_WriteComment(source, comment.data(), std::uint32_t(comment.size())), 1);
    const struct {
        const char* operation;
        const char* mode;
        const char* name;
    } names[] = {{"Sum", "Lumped", "cells_LumpedSUM"},
                 {"Sum", "Running", "cells_RunningSUM"},
                 {"Average", "Lumped", "cells_LumpedAverage"},
                 {"Average", "Running", "cells_RunningAverage"},
                 {"Differentiate", "Lumped", "cells_LumpedDifference"},
                 {"Differentiate", "Running", "cells_RunningDifference"},
                 {"DeInterlace", "Running", "cells_DeInterlace"}};
    for (const auto& n : names) {
        progresstest::Reset();
        const MM_IMAGE_HANDLE result = Process(source, 2, n.operation, 1, n.mode);
        ASSERT_NE(result, 0u) << n.name;
        EXPECT_EQ(NameOf(result), n.name);
        // The size is asserted before reading, because the buffer below is sized from the expected
        // comment.
        ASSERT_EQ(MM_GetCommentSize(result), comment.size()) << n.name;
        std::string copied(comment.size(), '\0');
        MM_ReadCommentExt(result, copied.data(), std::uint32_t(copied.size()));
        EXPECT_EQ(copied, comment) << n.name;
        // One caption means that the operation opened a single progress box.
        ASSERT_EQ(Log().captions.size(), 1u);
        Delete(result);
    }
    // A long name keeps "_" but not the suffix; a longer one stays alone,
    // made unique by the store.
    const std::string long240(240, 'a');
    ASSERT_EQ(MM_SetName(source, long240.c_str()), 1);
    const MM_IMAGE_HANDLE shortened = Process(source, 2, "Sum", 1, "Lumped");
    // A suffix that does not fit is dropped whole; no part of "LumpedSUM" may follow the "_".
    EXPECT_EQ(NameOf(shortened), long240 + "_");
    const std::string long250(250, 'b');
    ASSERT_EQ(MM_SetName(source, long250.c_str()), 1);
    const MM_IMAGE_HANDLE unchanged = Process(source, 2, "Sum", 1, "Lumped");
    const std::string name = NameOf(unchanged);
    // Only the first 250 characters are compared, since what the store appends to make the name
    // unique is left open.
    EXPECT_EQ(name.substr(0, 250), long250);
    EXPECT_NE(name, long250); // the source bears it
}

} // namespace stacktest
