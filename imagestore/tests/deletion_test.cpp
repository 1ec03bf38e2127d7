// Deleting images: list order, the dependants question and its "Prompt
// Again?" state, the refusals, several and all images at once, the image
// folders removed in the background, and views that leave their sources
// untouched.
#include "image_deletion.h"
#include "image_fixture.h"

#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <sstream>

namespace deletion_test {

using namespace storetest;
namespace fs = std::filesystem;

// Kept in a function-local static because the box hooks capture nothing and can reach no fixture
// member. It outlives a test, so SetUp clears it; a test that wants only the questions of its next
// call clears it again itself.
std::vector<std::string>& questions() {
    static std::vector<std::string> q;
    return q;
}
// Replies for the yes/no box, taken from the front, one per question. Once the queue is empty the
// box answers 1 (Yes), so a test lists answers only where a No or the exact sequence matters.
std::deque<int32_t>& answers() {
    static std::deque<int32_t> a;
    return a;
}
// Runs while the yes/no box is up, when set.
std::function<void()>& onQuestion() {
    static std::function<void()> f;
    return f;
}
// Filled only while a test has registered a progress callback. TearDown unregisters both progress
// functions, so later tests add nothing here.
std::vector<std::string>& progress() {
    static std::vector<std::string> p;
    return p;
}

constexpr uint32_t kCommand = 0x0111;
constexpr uint32_t kConfirmDelete = 103;

// Puts scripted boxes in place of the user. A deletion that asks something calls the YesNoBox hook
// on its way, which logs the text in questions(), runs onQuestion() and then takes the next reply
// from answers(). Tests therefore load answers first, call the deletion, and compare the log, the
// image list and the slot afterwards. That state is static and survives a test, so SetUp and
// TearDown between them reset it.
class DeletionTest : public ImageTest {
protected:
    void SetUp() override {
        ImageTest::SetUp();
        questions().clear();
        answers().clear();
        progress().clear();
        // The state belongs to the process, not to the store of one test. In state 1 a deletion
        // with dependants asks about them and then whether to ask again; a Yes to the second
        // question gives state 2 (dependants question only), a No gives state 0 (no question).
        imagestore::setPromptState(1);
        MM_UI_HOOKS hooks{};
        hooks.WarningBox = [](const char*, const char* text) { warnings().push_back(text); };
        hooks.YesNoBox = [](const char*, const char* text) -> int32_t {
            questions().push_back(text);
            // Runs after the question is logged and before the answer is taken, so whatever it
            // does to the store happens while the deletion is waiting for the user.
            if (onQuestion())
                onQuestion()();
            if (answers().empty())
                return 1;
            // With answers {0, 1} the first question gets No, the second Yes, and a third finds
            // the queue empty and gets the default Yes.
            int32_t a = answers().front();
            answers().pop_front();
            return a;
        };
        MM_SetUiHooks(&hooks);
        // Constructed here and reset first in TearDown, so the capture covers the test body but
        // neither the base set-up nor the base tear-down.
        trace_.emplace();
    }
    void TearDown() override {
        trace_.reset();
        // The function is static and would otherwise fire at the first question of a later test,
        // with a handle from this one.
        onQuestion() = nullptr;
        MM_RegisterProgressFunctionsExt(nullptr, nullptr);
        imagestore::setPromptState(1);
        ImageTest::TearDown();
    }

    // Returns while a background thread may still be making the leaves, so callers use
    // waitForAllocations() before steps that need a finished image. A leaf here is 8 * 4 * 2 = 64
    // bytes. The checks are EXPECTs because ASSERT macros need a function returning void.
    MM_IMAGE_HANDLE named(const char* name, uint32_t leaves = 3) {
        MM_IMAGE_HANDLE image = MM_CreateStack(8, 4, leaves, MM_16_BIT_GREY, 0);
        EXPECT_NE(image, 0u);
        EXPECT_EQ(MM_SetName(image, name), 1);
        return image;
    }
    // A selector of the source's leaves 0 and 1, named.
    MM_IMAGE_HANDLE selectorOf(MM_IMAGE_HANDLE source, const char* name) {
        MM_VECTOR sizes{};
        MM_NDROI range{};
        MM_InitBoundaries(source, &sizes, &range);
        // The end index is inclusive and Position[2] counts along the stack, so an end of 1 leaves
        // the two leaves 0 and 1. The source needs at least two leaves; the default of named() is
        // three.
        range.v_EndIndex.Position[2] = 1;
        MM_IMAGE_HANDLE view = MM_CreateNDSelector(source, &range, 1);
        EXPECT_NE(view, 0u);
        EXPECT_EQ(MM_SetName(view, name), 1);
        return view;
    }
    bool wasTraced(const std::string& text) { return trace_->has(text); }
    // The path is worked out under the volume guard. Tests that check the removal call this before
    // deleting, while the handle still names the image, and keep the result.
    fs::path imageFolder(MM_IMAGE_HANDLE image) {
        imagestore::VolumeGuard v;
        return imagestore::imageFolderPath(imagestore::slotOf(image));
    }
    // A deleted image's folder carries this prefix until the background removal is done with it.
    // An rfind from position 0 can match only at the start, which makes it a prefix test; only the
    // top level of the store folder is searched.
    std::vector<std::string> deletedFolders() {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(folder()))
            if (e.path().filename().string().rfind("DeletedImage", 0) == 0)
                found.push_back(e.path().filename().string());
        return found;
    }
    // Reads the descriptor at the slot's number, whose BlockSize is the number of blocks in the
    // slot, and 0 once the slot is freed. The descriptor at image | i is a different one: there
    // BlockSize is the byte size of block i.
    uint32_t capacity(MM_IMAGE_HANDLE image) {
        return descriptor(image >> MM_SLOT_SHIFT).BlockSize;
    }
    // The same command turns the question on and off again, so calls come in pairs; an odd number
    // leaves the switch changed for what follows.
    void toggleConfirmDelete() { MM_ConfData(0, kCommand, kConfirmDelete, 0); }
    using NamedEntries = std::vector<std::pair<MM_IMAGE_HANDLE, std::string>>;
    // Walks the list until the index past the end gives handle 0. Pairing each handle with the
    // name at the same index shows whether the two stay in step when entries are removed or put
    // back.
    NamedEntries namedEntries() {
        NamedEntries entries;
        for (uint32_t i = 0; MM_GetImageHandle(i) != 0; ++i)
            entries.emplace_back(MM_GetImageHandle(i), MM_GetImageName(i));
        return entries;
    }
    // The first question asked locks the image's header, as another caller
    // of this process may while the box is up.
    void lockAtFirstQuestion(MM_IMAGE_HANDLE image) {
        // The flag lives inside the closure, hence mutable. One deletion may ask twice
        // (dependants, then prompt again), and a second lock would outlast the single MM_Unlock
        // the tests make afterwards.
        onQuestion() = [image, locked = false]() mutable {
            if (!locked) {
                EXPECT_NE(MM_Lock(image, 0), nullptr);
                locked = true;
            }
        };
    }

    std::optional<TraceCapture> trace_;
};

TEST_F(DeletionTest, DeletingKeepsTheOrderOfTheOthersAndFreesTheSlot) {
    MM_IMAGE_HANDLE a = named("a"), b = named("b"), c = named("c");
    waitForAllocations(3);
    // The newest image comes first, so creating a, b, c lists c, b, a. The expected lists in the
    // other tests follow from this order.
    ASSERT_EQ(listed(), (std::vector<MM_IMAGE_HANDLE>{c, b, a}));
    fs::path folderOfC = imageFolder(c);
    ASSERT_TRUE(fs::exists(folderOfC));

    EXPECT_EQ(MM_DeleteImage(c), 1);
    EXPECT_EQ(listed(), (std::vector<MM_IMAGE_HANDLE>{b, a}));
    EXPECT_EQ(s().header->Images, 2u);
    EXPECT_STREQ(MM_GetImageName(0), "b");
    EXPECT_STREQ(MM_GetImageName(1), "a");
    EXPECT_STREQ(MM_GetImageName(2), "");
    EXPECT_EQ(capacity(c), 0u);
    EXPECT_EQ(MM_IsValidImageHandle(c), 0);
    // Once the background removal has run, neither name of the folder is left.
    imagestore::waitForFolderDeletions();
    EXPECT_FALSE(fs::exists(folderOfC));
    EXPECT_TRUE(deletedFolders().empty());

    // A middle entry, then a handle that is not listed.
    MM_IMAGE_HANDLE d = named("d");
    // The count runs from the start of the test, so it is the three earlier images plus this one.
    waitForAllocations(4);
    EXPECT_EQ(MM_DeleteImage(b), 1);
    EXPECT_EQ(listed(), (std::vector<MM_IMAGE_HANDLE>{d, a}));
    // These three handles are refused for not being in the list: one already deleted, the null
    // handle, and the default image, which exists but is never listed.
    EXPECT_EQ(MM_DeleteImage(b), 0);
    EXPECT_EQ(MM_DeleteImage(0), 0);
    EXPECT_EQ(MM_DeleteImage(s().defaultImage), 0);
    EXPECT_EQ(listed(), (std::vector<MM_IMAGE_HANDLE>{d, a}));
    EXPECT_TRUE(questions().empty());
}

TEST_F(DeletionTest, ProgressTextsNameTheImageAndEndEmpty) {
    MM_IMAGE_HANDLE image = named("Cells");
    waitForAllocations(1);
    MM_RegisterProgressFunctionsExt(
        [](MM_IMAGE_HANDLE, const char* text) -> int32_t {
            progress().push_back(text);
            return 0;
        },
        nullptr);
    ASSERT_EQ(MM_DeleteImage(image), 1);
    // The closing empty text belongs to a single deletion. In a batch the texts of each image
    // stand between a start and a completion line, and no empty text follows.
    EXPECT_EQ(progress(), (std::vector<std::string>{
                              "Deleting Image Cells\r\n",
                              "Deleting Image Cells\r\n : Checking for Dependant Selectors 1 of 1",
                              "Deleting Image Cells\r\n : Deleting Image Leaves",
                              "Deleting Image Cells\r\n : Delete Image Leaves Complete",
                              "",
                          }));

    MM_IMAGE_HANDLE next = named("Next");
    waitForAllocations(2);
    progress().clear();
    MM_IMAGE_HANDLE batch[] = {next};
    ASSERT_EQ(MM_DeleteImages(batch, 1), 1);
    EXPECT_EQ(progress(), (std::vector<std::string>{
                              "Deleting Images",
                              "Deleting Image Next\r\n",
                              "Deleting Image Next\r\n : Checking for Dependant Selectors 1 of 1",
                              "Deleting Image Next\r\n : Deleting Image Leaves",
                              "Deleting Image Next\r\n : Delete Image Leaves Complete",
                              "Deleting Images Complete",
                          }));
}

TEST_F(DeletionTest, DependantsAreAskedAboutOnceThenFollowTheAnswerToPromptAgain) {
    const std::string promptAgain = "Prompt Again?\nNo To Disable Prompt";
    auto dependantsQuestion = [](const char* image, const char* view) {
        return std::string(image) + " has dependant images which will also be deleted!\n" + view +
               "\n\nOK To Delete";
    };
    MM_IMAGE_HANDLE a = named("A"), b = named("B"), c = named("C"), d = named("D");
    waitForAllocations(4);
    MM_IMAGE_HANDLE va = selectorOf(a, "viewA");
    MM_IMAGE_HANDLE vb = selectorOf(b, "viewB");
    MM_IMAGE_HANDLE vc = selectorOf(c, "viewC");
    MM_IMAGE_HANDLE vd = selectorOf(d, "viewD");

    // No to the dependants question keeps both, and still asks once whether
    // to ask again (Yes: keep asking).
    answers() = {0, 1};
    EXPECT_EQ(MM_DeleteImage(a), 0);
    EXPECT_EQ(questions(),
              (std::vector<std::string>{dependantsQuestion("A", "viewA"), promptAgain}));
    EXPECT_NE(MM_IsValidImageHandle(a), 0);
    EXPECT_NE(MM_IsValidImageHandle(va), 0);
    // The second answer, Yes, moved the state from 1 to 2, although the first answer had refused
    // the deletion: the two questions are independent.
    EXPECT_EQ(imagestore::promptState(), 2);

    // State 2: the dependants question only.
    questions().clear();
    // No answers are left, so the box says Yes and the source goes together with its view.
    EXPECT_EQ(MM_DeleteImage(a), 1);
    EXPECT_EQ(questions(), (std::vector<std::string>{dependantsQuestion("A", "viewA")}));
    EXPECT_EQ(MM_IsValidImageHandle(a), 0);
    EXPECT_EQ(MM_IsValidImageHandle(va), 0);

    // A fresh process state: Yes, then No to asking again.
    imagestore::setPromptState(1);
    questions().clear();
    answers() = {1, 0};
    EXPECT_EQ(MM_DeleteImage(b), 1);
    EXPECT_EQ(questions(),
              (std::vector<std::string>{dependantsQuestion("B", "viewB"), promptAgain}));
    EXPECT_EQ(MM_IsValidImageHandle(vb), 0);
    // The No to asking again is stored as 0, while the Yes to the dependants question still let
    // this deletion through.
    EXPECT_EQ(imagestore::promptState(), 0);

    // State 0: views go without a word, in MM_DeleteImages as well.
    questions().clear();
    EXPECT_EQ(MM_DeleteImage(c), 1);
    MM_IMAGE_HANDLE batch[] = {d};
    EXPECT_EQ(MM_DeleteImages(batch, 1), 1);
    EXPECT_TRUE(questions().empty());
    for (MM_IMAGE_HANDLE gone : {c, vc, d, vd})
        EXPECT_EQ(MM_IsValidImageHandle(gone), 0) << std::hex << gone;
    EXPECT_TRUE(listed().empty());
}

TEST_F(DeletionTest, AViewThatCannotGoKeepsItsSource) {
    MM_IMAGE_HANDLE a = named("A");
    waitForAllocations(1);
    MM_IMAGE_HANDLE view = selectorOf(a, "view");
    ASSERT_EQ(MM_LockImage(view), 1);
    // The box would answer Yes by default, so the refusal comes from the status lock on the view.
    // The source must stay as well, or the view would be left pointing at leaves that are gone.
    EXPECT_EQ(MM_DeleteImage(a), 0);
    EXPECT_NE(MM_IsValidImageHandle(a), 0);
    EXPECT_NE(MM_IsValidImageHandle(view), 0);
    EXPECT_EQ(MM_UnlockImage(view), 1);
    EXPECT_EQ(MM_DeleteImage(a), 1);
    EXPECT_TRUE(listed().empty());
}

TEST_F(DeletionTest, ALockedStatusRefusesSilentlyUnlessTheHeaderFlagIsSet) {
    MM_IMAGE_HANDLE image = named("Locked");
    waitForAllocations(1);
    ASSERT_EQ(MM_LockImage(image), 1);
    // Cleared so that the 1 read below can only come from this deletion; with no box shown, it is
    // the caller's only hint besides the result.
    s().lastError = 0;
    EXPECT_EQ(MM_DeleteImage(image), 0);
    EXPECT_EQ(s().lastError, 1u);
    EXPECT_TRUE(warnings().empty());
    EXPECT_TRUE(questions().empty());
    EXPECT_NE(MM_IsValidImageHandle(image), 0);

    // With this flag in the header the deletion goes through although MM_LockImage is still in
    // force; the image is not unlocked first.
    ASSERT_EQ(MM_SetHeaderFlag(image, 1456), 1);
    EXPECT_EQ(MM_DeleteImage(image), 1);
    EXPECT_EQ(MM_IsValidImageHandle(image), 0);
}

TEST_F(DeletionTest, AHeldBlockLockRefusesEveryKindOfDeletion) {
    MM_IMAGE_HANDLE image = named("Held");
    MM_IMAGE_HANDLE other = named("Other");
    waitForAllocations(2);
    MM_HANDLE leaf = MM_GetData(image, pos({1}));
    // The lock is on a leaf, not on the header, and still counts against the whole image: the
    // message below expects a lock count of 1.
    ASSERT_NE(MM_Lock(leaf, 0), nullptr);
    char expected[128];
    std::snprintf(expected, sizeof expected,
                  "MM_DeleteImage() Delete Handle (%x) failed, lock count non zero %d\n", image, 1);
    // The refusal is traced even at level 0.
    g_iTraceLevel = 0;
    EXPECT_EQ(MM_DeleteImage(image), 0);
    EXPECT_TRUE(wasTraced(expected));

    // Several at once: the held image stays, its entry stays non-zero.
    MM_IMAGE_HANDLE batch[] = {image, other};
    // The result is 1 although one image was refused. A caller learns the outcome from the array,
    // where deleted entries become 0 and kept ones hold their handle.
    EXPECT_EQ(MM_DeleteImages(batch, 2), 1);
    EXPECT_EQ(batch[0], image);
    EXPECT_EQ(batch[1], 0u);
    EXPECT_EQ(listed(), (std::vector<MM_IMAGE_HANDLE>{image}));

    // All images: nothing is freed from under the holder.
    EXPECT_EQ(MM_DeleteAllImages(), 0);
    EXPECT_EQ(listed(), (std::vector<MM_IMAGE_HANDLE>{image}));

    ASSERT_EQ(MM_Unlock(leaf, MM_UNLOCK_READ), 1);
    EXPECT_EQ(MM_DeleteImage(image), 1);
}

TEST_F(DeletionTest, TheConfirmDeleteSwitchAsksBeforeDeleting) {
    MM_IMAGE_HANDLE image = named("Asked");
    waitForAllocations(1);
    toggleConfirmDelete();
    answers() = {0, 1};
    EXPECT_EQ(MM_DeleteImage(image), 0);
    EXPECT_NE(MM_IsValidImageHandle(image), 0);
    EXPECT_EQ(MM_DeleteImage(image), 1);
    toggleConfirmDelete();
    // Both attempts asked, the refused one and the accepted one. The image has no views, so the
    // confirm question is the only one.
    EXPECT_EQ(questions(), (std::vector<std::string>{"OK To Delete Asked", "OK To Delete Asked"}));
    // The store's own removal of a failed copy asks nothing.
    MM_IMAGE_HANDLE stays = named("Stays");
    waitForAllocations(2);
    toggleConfirmDelete();
    questions().clear();
    // The false argument turns the question off, even with the switch on.
    EXPECT_EQ(imagestore::deleteImage(stays, false), 1);
    toggleConfirmDelete();
    EXPECT_TRUE(questions().empty());
}

// A slot that cannot be freed once its image left the list (a lock taken
// while the user is asked) puts the image back where it was, name and all:
// once the lock is given back, the deletion is done again.
TEST_F(DeletionTest, AnImageWhoseSlotCannotBeFreedStaysListedForTheNextDeletion) {
    named("First");
    MM_IMAGE_HANDLE held = named("Held");
    named("Last");
    waitForAllocations(3);
    const auto before = namedEntries();
    ASSERT_EQ(before.size(), 3u);
    // Newest first, the entries are Last, Held, First. Held sits in the middle, so putting it back
    // at either end would show up in the comparison below.
    ASSERT_EQ(before[1].first, held);

    // The image has no views, so without the switch no question would be asked and the lock would
    // never be taken.
    toggleConfirmDelete();
    lockAtFirstQuestion(held);
    EXPECT_EQ(MM_DeleteImage(held), 0);
    onQuestion() = nullptr;
    // The handle is valid, and the value is 2 while the header lock is still held; an unlocked,
    // finished image gives 1.
    EXPECT_EQ(MM_IsValidImageHandle(held), 2);
    EXPECT_EQ(namedEntries(), before);
    EXPECT_NE(capacity(held), 0u);

    EXPECT_EQ(MM_Unlock(held, 0), 1);
    EXPECT_EQ(MM_DeleteImage(held), 1);
    toggleConfirmDelete();
    EXPECT_EQ(MM_IsValidImageHandle(held), 0);
    EXPECT_EQ(capacity(held), 0u);
    EXPECT_EQ(namedEntries(), (NamedEntries{before[0], before[2]}));
}

// The same in a batch: the image locked while the user is asked about its
// view keeps its entry and its array entry; the view goes.
TEST_F(DeletionTest, DeleteImagesKeepsListedAnImageWhoseSlotCannotBeFreed) {
    named("First");
    MM_IMAGE_HANDLE held = named("Held");
    waitForAllocations(2);
    selectorOf(held, "View");
    const auto before = namedEntries();
    ASSERT_EQ(before.size(), 3u);

    lockAtFirstQuestion(held);
    MM_IMAGE_HANDLE batch[] = {held};
    EXPECT_EQ(MM_DeleteImages(batch, 1), 1);
    onQuestion() = nullptr;
    EXPECT_EQ(batch[0], held);
    // Before the call the entries were View, Held, First. The view was deleted before the slot of
    // its source turned out to be locked, and it does not come back.
    EXPECT_EQ(namedEntries(), (NamedEntries{before[1], before[2]}));
    EXPECT_NE(capacity(held), 0u);

    EXPECT_EQ(MM_Unlock(held, 0), 1);
    // The refused image kept its array entry, so the same array can be passed again. Its view is
    // gone, so nothing is asked this time.
    EXPECT_EQ(MM_DeleteImages(batch, 1), 1);
    EXPECT_EQ(batch[0], 0u);
    EXPECT_EQ(namedEntries(), (NamedEntries{before[2]}));
    EXPECT_EQ(capacity(held), 0u);
}

TEST_F(DeletionTest, DeleteImagesHandlesViewsUnlistedHandlesAndClosesTheGaps) {
    MM_IMAGE_HANDLE a = named("a"), b = named("b"), c = named("c"), d = named("d");
    waitForAllocations(4);
    MM_IMAGE_HANDLE vb = selectorOf(b, "vb");
    ASSERT_EQ(listed(), (std::vector<MM_IMAGE_HANDLE>{vb, d, c, b, a}));
    const MM_IMAGE_HANDLE unlisted = 0x07700000u;

    // A null array or a count of 0 gives 0 and leaves the array as it was.
    EXPECT_EQ(MM_DeleteImages(nullptr, 1), 0);
    MM_IMAGE_HANDLE none[] = {unlisted};
    EXPECT_EQ(MM_DeleteImages(none, 0), 0);
    EXPECT_EQ(none[0], unlisted);
    // A handle that is not listed is no failure: its entry is set to 0 as if deleted, and the list
    // stays as it is.
    EXPECT_EQ(MM_DeleteImages(none, 1), 1);
    EXPECT_EQ(none[0], 0u);
    EXPECT_EQ(listed(), (std::vector<MM_IMAGE_HANDLE>{vb, d, c, b, a}));

    answers() = {1, 1};
    MM_IMAGE_HANDLE batch[] = {d, unlisted, b, 0};
    // From vb, d, c, b, a the call takes d and b, and vb along with b. The gaps are not next to
    // each other, so c and a must both move up, in handles and names alike.
    EXPECT_EQ(MM_DeleteImages(batch, 4), 1);
    for (MM_IMAGE_HANDLE entry : batch)
        EXPECT_EQ(entry, 0u);
    EXPECT_EQ(listed(), (std::vector<MM_IMAGE_HANDLE>{c, a}));
    EXPECT_STREQ(MM_GetImageName(0), "c");
    EXPECT_STREQ(MM_GetImageName(1), "a");
    EXPECT_STREQ(MM_GetImageName(2), "");
    EXPECT_EQ(s().header->Images, 2u);
    for (MM_IMAGE_HANDLE gone : {d, b, vb})
        EXPECT_EQ(capacity(gone), 0u) << std::hex << gone;
    EXPECT_EQ(questions().size(), 2u); // the dependants of b, and whether to ask again

    // A view some caller holds a lock on keeps its source, whose entry stays.
    MM_IMAGE_HANDLE vc = selectorOf(c, "vc");
    ASSERT_NE(MM_Lock(vc, 0), nullptr);
    MM_IMAGE_HANDLE held[] = {c};
    // The prompt state is 2 by now, so the dependants question comes up and gets the default Yes;
    // it is the lock on the view that stops the deletion.
    EXPECT_EQ(MM_DeleteImages(held, 1), 1);
    EXPECT_EQ(held[0], c);
    EXPECT_EQ(listed(), (std::vector<MM_IMAGE_HANDLE>{vc, c, a}));
    EXPECT_EQ(MM_Unlock(vc, MM_UNLOCK_READ), 1);
    EXPECT_EQ(MM_DeleteImages(held, 1), 1);
    EXPECT_EQ(held[0], 0u);
    EXPECT_EQ(listed(), (std::vector<MM_IMAGE_HANDLE>{a}));
}

TEST_F(DeletionTest, DeleteAllImagesKeepsTheDefaultImageAndRemovesLeftovers) {
    MM_IMAGE_HANDLE a = named("a");
    MM_IMAGE_HANDLE b = named("b");
    waitForAllocations(2);
    selectorOf(a, "view");
    // A block that belongs to no image of the list. Its slot has to be found and freed without the
    // help of a list entry.
    MM_HANDLE extended = MM_Alloc(100, MM_EXTENDED_TAG);
    ASSERT_NE(extended, 0u);
    // A folder an earlier deletion left behind.
    fs::create_directories(folder() / "DeletedImage0042_0007" / "Leaves000000to004096");
    std::ofstream(folder() / "DeletedImage0042_0007" / "Leaves000000to004096" / "x.tarvine")
        << "leaf";
    fs::path folderOfB = imageFolder(b);
    MM_IMAGE_HANDLE def = s().defaultImage;
    RGBQUAD lut[256];
    ASSERT_NE(MM_GetLUT(def, lut), nullptr);
    // Gives an empty string when the header cannot be reached. The check that the first copy is
    // not empty matters: two failed reads would otherwise compare equal.
    auto headerOf = [](MM_IMAGE_HANDLE image) {
        imagestore::HeaderAccess h(image);
        return h ? std::string(reinterpret_cast<const char*>(h.data()), sizeof(MM_IMAGE_HEADER))
                 : std::string();
    };
    const std::string defaultHeader = headerOf(def);
    ASSERT_FALSE(defaultHeader.empty());

    EXPECT_EQ(MM_DeleteAllImages(), 1);
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(s().header->Images, 0u);
    EXPECT_TRUE(questions().empty());
    // Masking off the block number turns the handle of the extended block into that of its slot,
    // which is what capacity() needs.
    for (MM_HANDLE gone : {a, b, extended & ~MM_BLOCK_MASK})
        EXPECT_EQ(capacity(gone), 0u) << std::hex << gone;
    // There is no waitForFolderDeletions() before this: the folders must be gone when the call
    // returns.
    EXPECT_FALSE(fs::exists(folderOfB));
    EXPECT_TRUE(deletedFolders().empty());
    // The default image and its blocks are untouched.
    EXPECT_EQ(MM_IsValidHandle(def), 1);
    EXPECT_NE(capacity(def), 0u);
    EXPECT_NE(MM_GetLUT(def, lut), nullptr);
    EXPECT_EQ(headerOf(def), defaultHeader);

    // The store goes on: a new image is listed alone.
    MM_IMAGE_HANDLE next = named("next");
    waitForAllocations(3);
    EXPECT_EQ(listed(), (std::vector<MM_IMAGE_HANDLE>{next}));
}

TEST_F(DeletionTest, DeletingASelectorLeavesItsSourcesByteForByte) {
    MM_IMAGE_HANDLE src = named("source", 6);
    waitForAllocations(1);
    for (uint32_t z = 0; z < 6; ++z) {
        MM_HANDLE leaf = MM_GetData(src, pos({z}));
        auto* data = static_cast<uint8_t*>(MM_Lock(leaf, 0));
        // The pattern differs between leaves and wraps at 256: byte 40 of leaf 2 is 40 * 7 + 2 =
        // 282, stored as 26.
        for (uint32_t i = 0; i < MM_GetHandleSize(leaf); ++i)
            data[i] = uint8_t(i * 7 + z);
        MM_Unlock(leaf, MM_UNLOCK_WRITTEN_NOW);
    }
    auto snapshot = [&] {
        // Writes changed blocks out first, so that a change still sitting in the cache shows up in
        // the files. The map is keyed by path, so an added or missing file makes two snapshots
        // differ as well as changed bytes.
        MM_PurgeDirtyBlocks();
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(imageFolder(src))) {
            if (!e.is_regular_file())
                continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            out[e.path().string()] = bytes.str();
        }
        return out;
    };
    MM_IMAGE_HANDLE view = selectorOf(src, "view");
    // Taken with the first view already in place. The second view is made later, so its creation
    // has to leave the source unchanged too.
    auto before = snapshot();
    const uint32_t sourceSlot = imagestore::slotOf(src);
    std::vector<MM_DESCRIPTOR_BLOCK> descriptorsBefore;
    for (uint32_t i = 0; i < capacity(src); ++i)
        descriptorsBefore.push_back(descriptor(src | i));

    // Through each deletion road in turn.
    EXPECT_EQ(MM_DeleteImage(view), 1);
    view = selectorOf(src, "view2");
    MM_IMAGE_HANDLE batch[] = {view};
    EXPECT_EQ(MM_DeleteImages(batch, 1), 1);
    imagestore::waitForFolderDeletions();

    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(descriptor(sourceSlot).Owner, 0u); // no lock left on the source
    for (uint32_t i = 0; i < capacity(src); ++i) {
        MM_DESCRIPTOR_BLOCK now = descriptor(src | i);
        EXPECT_EQ(std::memcmp(&descriptorsBefore[i], &now, sizeof now), 0) << i;
    }
    EXPECT_EQ(listed(), (std::vector<MM_IMAGE_HANDLE>{src}));
    EXPECT_TRUE(questions().empty());
}

TEST_F(DeletionTest, AnImageStillBeingAllocatedStopsItsThread) {
    // With 400 leaves and 2 ms at each pause the allocation takes most of a second, so the
    // deletion below meets it half-way.
    imagestore::leafAllocationPause = [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    MM_IMAGE_HANDLE image = named("growing", 400);
    fs::path folderOfImage = imageFolder(image);
    EXPECT_EQ(MM_DeleteImage(image), 1);
    // Waits at least 1 ms a round for up to 5000 rounds, so a thread that never stops fails the
    // check below instead of hanging the test.
    for (int i = 0; i < 5000 && imagestore::allocationRunning(image, nullptr); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(imagestore::allocationRunning(image, nullptr));
    // A stopped allocation reports no completion; only an image that got its leaves does.
    EXPECT_EQ(completions(), 0);
    EXPECT_EQ(capacity(image), 0u);
    imagestore::waitForFolderDeletions();
    EXPECT_FALSE(fs::exists(folderOfImage));
    EXPECT_TRUE(deletedFolders().empty());
}

// The allocation thread holds the new image's header for moments while it
// adds leaves; a deletion that meets such a hold waits for it instead of
// failing.
TEST_F(DeletionTest, AHoldOfTheAllocationThreadDelaysTheDeletionOnly) {
    // Static because the pause function captures nothing. They keep their values when the test is
    // repeated in one process, hence the resets below.
    static std::atomic<MM_IMAGE_HANDLE> holdOf{0};
    static std::atomic<bool> held{false};
    holdOf = 0;
    held = false;
    // After the hold the thread goes on slowly, so that its image is still
    // being made when the deletion comes.
    imagestore::leafAllocationPause = [] {
        // The exchange hands the request to one call only: the first call after holdOf is set gets
        // the handle, later ones get 0 and merely slow the thread down.
        const MM_IMAGE_HANDLE image = holdOf.exchange(0);
        if (image == 0) {
            if (held)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return;
        }
        MM_Lock(image, 0);
        // Set after the lock is taken and before the sleep, so the test thread starts its deletion
        // within the 20 ms hold.
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        MM_Unlock(image, 0);
    };
    MM_IMAGE_HANDLE image = MM_CreateStack(8, 4, 400, MM_16_BIT_GREY, 0);
    ASSERT_NE(image, 0u);
    holdOf = image;
    for (int i = 0; i < 5000 && !held; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(held);
    EXPECT_EQ(MM_DeleteImage(image), 1);
    EXPECT_EQ(MM_IsValidImageHandle(image), 0);
    for (int i = 0; i < 5000 && imagestore::allocationThreadsAlive() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(completions(), 0);
}

// The batch deletions wait out that hold too, instead of leaving the image.
TEST_F(DeletionTest, AHoldOfTheAllocationThreadDelaysTheBatchDeletionsOnly) {
    static std::atomic<MM_IMAGE_HANDLE> batchHoldOf{0};
    static std::atomic<bool> batchHeld{false};
    // After the hold the thread goes on slowly, so that its image is still
    // being made when the deletion comes.
    imagestore::leafAllocationPause = [] {
        const MM_IMAGE_HANDLE image = batchHoldOf.exchange(0);
        if (image == 0) {
            if (batchHeld)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return;
        }
        MM_Lock(image, 0);
        batchHeld = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        MM_Unlock(image, 0);
    };
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "MM_DeleteAllImages" : "MM_DeleteImages");
        // Reset in each round; a held flag left over from the first round would let the second
        // deletion start before its hold.
        batchHoldOf = 0;
        batchHeld = false;
        MM_IMAGE_HANDLE image = MM_CreateStack(8, 4, 400, MM_16_BIT_GREY, 0);
        ASSERT_NE(image, 0u);
        batchHoldOf = image;
        for (int i = 0; i < 5000 && !batchHeld; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(batchHeld);
        MM_IMAGE_HANDLE batch[] = {image};
        EXPECT_EQ(all ? MM_DeleteAllImages() : MM_DeleteImages(batch, 1), 1);
        EXPECT_EQ(MM_IsValidImageHandle(image), 0);
        EXPECT_EQ(s().header->Images, 0u);
        // The thread of this round must be gone before the next one begins, or it could take the
        // new hold request in place of the new image's thread.
        for (int i = 0; i < 5000 && imagestore::allocationThreadsAlive() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(completions(), 0);
}

// The thread of a deleted image that wakes after a new image took the same
// slot (and so the same handle) leaves the new image alone: no leaf of the
// old size, no completion report, no deletion.
TEST_F(DeletionTest, TheThreadOfADeletedImageLeavesTheImageInItsSlotAlone) {
    static std::atomic<bool> hold{true};
    static std::atomic<bool> held{false};
    static std::thread::id heldThread;
    hold = true;
    held = false;
    heldThread = {};
    imagestore::leafAllocationPause = [] {
        // The first thread to come here records its id and is parked. Threads of other images
        // return at once, so the new image can finish while the old thread sleeps.
        if (held.exchange(true)) {
            if (std::this_thread::get_id() != heldThread)
                return;
        } else {
            heldThread = std::this_thread::get_id();
        }
        while (hold)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    MM_IMAGE_HANDLE old = MM_CreateStack(64, 64, 40, MM_8_BIT_GREY, 0);
    ASSERT_NE(old, 0u);
    for (int i = 0; i < 5000 && !held; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(held);
    // Succeeds while the old thread is parked, so the deletion does not wait for the thread to
    // end. That is what allows the slot to be used again under it.
    ASSERT_EQ(MM_DeleteImage(old), 1);
    {
        // The next slot search starts at the freed slot.
        imagestore::VolumeGuard v;
        // If the freed slot is 5, this stores the handle of slot 4, and the search goes on with 5.
        // The check that the new handle equals the old one confirms it.
        v.header()->LastHandle = (imagestore::slotOf(old) - 1) << MM_SLOT_SHIFT;
    }
    MM_IMAGE_HANDLE now = MM_CreateStack(8, 4, 6, MM_16_BIT_GREY, 0);
    ASSERT_EQ(now, old);
    // The new image is complete before the old thread is released, so whatever that thread does
    // would land in a finished image.
    waitForAllocations(1);
    hold = false;
    for (int i = 0; i < 5000 && imagestore::allocationThreadsAlive() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(imagestore::allocationThreadsAlive(), 0);

    EXPECT_EQ(completions(), 1);
    EXPECT_EQ(MM_IsValidImageHandle(now), 1);
    EXPECT_EQ(listed(), (std::vector<MM_IMAGE_HANDLE>{now}));
    uint32_t leafSized = 0;
    // Block 0 is the header, so the count starts at 1. A leaf of the old image has 64 * 64 = 4096
    // bytes, one of the new image 8 * 4 * 2 = 64, so the sizes tell whose leaf a block is.
    for (uint32_t i = 1; i < capacity(now); ++i) {
        uint32_t size = descriptor(now | i).BlockSize;
        EXPECT_NE(size, 64u * 64u) << "block " << i << " of the deleted image's leaf size";
        leafSized += size == 8u * 4u * 2u ? 1 : 0;
    }
    EXPECT_EQ(leafSized, 6u);
}

TEST_F(DeletionTest, AnAbortedAllocationRemovesTheImageWithoutAsking) {
    toggleConfirmDelete();
    // The allocation thread asks this function whether to stop; the 1 makes it give up and remove
    // the image itself. The confirm switch is on to show that this removal bypasses the question.
    MM_RegisterProgressAbortFunction([]() -> int32_t { return 1; });
    MM_IMAGE_HANDLE image = MM_CreateStack(8, 4, 20, MM_8_BIT_GREY, 0);
    ASSERT_NE(image, 0u);
    fs::path folderOfImage = imageFolder(image);
    for (int i = 0; i < 5000 && imagestore::allocationRunning(image, nullptr); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    MM_RegisterProgressAbortFunction(nullptr);
    toggleConfirmDelete();
    EXPECT_EQ(MM_IsValidImageHandle(image), 0);
    EXPECT_EQ(capacity(image), 0u);
    EXPECT_TRUE(questions().empty());
    EXPECT_EQ(completions(), 0);
    imagestore::waitForFolderDeletions();
    EXPECT_FALSE(fs::exists(folderOfImage));
}

TEST_F(DeletionTest, WithoutAStoreFolderDeleteAllLeavesNoBlockFiles) {
    // The fixture opened the store with a folder. Closing it, clearing the settings and opening it
    // again gives a store without one, where blocks have files of their own.
    MM_Uninitialise();
    clearSettings();
    ASSERT_EQ(MM_Initialise(), 1);
    ASSERT_FALSE(s().diskStore);
    MM_IMAGE_HANDLE image = named("paged", 5);
    waitForAllocations(1);
    auto blockFilesOf = [&](MM_IMAGE_HANDLE of) {
        int found = 0;
        for (uint32_t i = 0; i < capacity(of); ++i) {
            imagestore::VolumeGuard v;
            found += fs::exists(imagestore::blockFilePath(of | i)) ? 1 : 0;
        }
        return found;
    };
    // Read before the deletion, because the capacity of a freed slot is 0 and the loop below would
    // then check nothing.
    const uint32_t slotCapacity = capacity(image);
    // Five leaves and at least the header have files, which shows that the check after the
    // deletion has something to find.
    ASSERT_GT(blockFilesOf(image), 5);
    EXPECT_EQ(MM_DeleteAllImages(), 1);
    EXPECT_TRUE(listed().empty());
    for (uint32_t i = 0; i < slotCapacity; ++i) {
        imagestore::VolumeGuard v;
        EXPECT_FALSE(fs::exists(imagestore::blockFilePath(image | i))) << i;
    }
}

TEST_F(DeletionTest, ClosingWaitsForTheFolderRemovals) {
    std::vector<MM_IMAGE_HANDLE> images;
    std::vector<fs::path> folders;
    for (int i = 0; i < 4; ++i) {
        images.push_back(named(("big" + std::to_string(i)).c_str(), 300));
        folders.push_back(imageFolder(images.back()));
    }
    waitForAllocations(4);
    for (MM_IMAGE_HANDLE image : images)
        ASSERT_EQ(MM_DeleteImage(image), 1);
    // Called with no wait for the folder removals, after deleting four images of 300 leaves each,
    // so closing has to finish that work itself.
    EXPECT_EQ(MM_Uninitialise(), 1);
    EXPECT_TRUE(deletedFolders().empty());
    for (const fs::path& f : folders)
        EXPECT_FALSE(fs::exists(f)) << f;
}

TEST_F(DeletionTest, WithoutTheChangeLockNothingIsDeletedAndAWarningSaysSo) {
    MM_IMAGE_HANDLE image = named("kept");
    waitForAllocations(1);
    const std::string busy =
        "\n\nCould not gain exclusive access to Image Disk\nOther process has exclusive lock "
        "to the disk.";
    struct Case {
        const char* what;
        std::function<int32_t()> call;
        std::string warning;
    };
    const Case cases[] = {
        {"one", [&] { return MM_DeleteImage(image); }, "Image Allocation Error!" + busy},
        {"several",
         [&] {
             MM_IMAGE_HANDLE batch[] = {image};
             return MM_DeleteImages(batch, 1);
         },
         "Image Allocation Error!" + busy},
        {"all", [] { return MM_DeleteAllImages(); }, "Image Deletion Error!" + busy},
    };
    // Another holder of the change lock, as another process would be.
    std::promise<void> held, release;
    // The lock is taken and given back by a thread of its own, and held for all three calls. The
    // first promise says that the lock is taken, the second one lets the thread go.
    std::thread holder([&] {
        s().control->change.lock(-1);
        held.set_value();
        release.get_future().wait();
        s().control->change.unlock();
    });
    held.get_future().wait();
    // Each call waits for the lock until this time is up, so a short one keeps the three refusals
    // quick. The default comes back before the last deletion.
    s().timeoutMs = 50;
    for (const Case& c : cases) {
        warnings().clear();
        s().lastError = 0;
        EXPECT_EQ(c.call(), 0) << c.what;
        EXPECT_EQ(warnings(), std::vector<std::string>{c.warning}) << c.what;
        EXPECT_EQ(s().lastError, 1u) << c.what;
        EXPECT_EQ(listed(), std::vector<MM_IMAGE_HANDLE>{image}) << c.what;
    }
    release.set_value();
    holder.join();
    s().timeoutMs = imagestore::kDefaultTimeoutMs;
    // The same call succeeds once the lock is free, so the held lock was the reason for the
    // refusals.
    EXPECT_EQ(MM_DeleteImage(image), 1);
}

TEST_F(DeletionTest, OlderHostsFindNoAcquisitionImagesAndChecksPass) {
    // Lookup, validity, adding and deleting give 0, as for a store with no such images, while the
    // two checks give 1 even for handle 0.
    EXPECT_EQ(MM_GetGrabHandle(0), 0u);
    EXPECT_EQ(MM_IsValidGrabHandle(0x00200000u), 0);
    EXPECT_EQ(MM_AddGrabImage(0x00200000u), 0);
    EXPECT_EQ(MM_DeleteGrabImage(0x00200000u), 0);
    EXPECT_EQ(MM_CheckAllImages(0), 1);
    EXPECT_EQ(MM_CheckImage(0, 0), 1);
}

} // namespace deletion_test
