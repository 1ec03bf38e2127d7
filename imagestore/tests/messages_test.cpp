// Boxes, confirmation switches, progress relays, memory queries and the
// small utility exports.
#include "store_fixture.h"

#include "platform/msgbox_script.h"

#include <sys/statvfs.h>

#include <cstring>
#include <vector>

using namespace storetest;

namespace messages_test {

// What the four progress callbacks saw. It sits at namespace scope because plain callback
// functions have no other place to leave results. Plain and extended calls are kept in separate
// lists, while images gets an entry from both extended callbacks, in call order.
struct Relayed {
    std::vector<std::string> texts, extTexts;
    std::vector<int> percents, extPercents;
    std::vector<MM_IMAGE_HANDLE> images;
} relayed;

// Returns 11 where onTextExt returns 22, so a test can tell which callback's result the relay
// handed back.
int32_t onText(const char* t, void* reserved) {
    EXPECT_EQ(reserved, nullptr);
    relayed.texts.push_back(t);
    return 11;
}
int32_t onPercent(int16_t p, void*) {
    relayed.percents.push_back(p);
    return 0;
}
int32_t onTextExt(MM_IMAGE_HANDLE image, const char* t) {
    relayed.images.push_back(image);
    relayed.extTexts.push_back(t);
    return 22;
}
int32_t onPercentExt(MM_IMAGE_HANDLE image, int16_t p) {
    relayed.images.push_back(image);
    relayed.extPercents.push_back(p);
    return 0;
}

// Filled by the hook lambdas of ConfirmationDialogProcedure, which capture nothing and so can
// reach only variables like these.
std::vector<std::pair<int, int>> checks;
std::vector<int> ended;

// The switches are per process; every test leaves them as it found them.
void toggle(int id) {
    // Each such command flips the switch with that id, so a second call with the same id restores
    // it.
    MM_ConfData(9, 0x0111, static_cast<uintptr_t>(id), 0);
}

TEST(Messages, BoxesFollowTheMessageAndBeepSwitches) {
    platform::MessageBoxScript script;
    // Answers are used up in the order queued: the first question gets No and returns 0, the
    // second gets Yes and returns 1.
    script.Answer(IDNO).Answer(IDYES);
    EXPECT_EQ(YesNoMsg("Delete?"), 0);
    EXPECT_EQ(YesNoMsg("Really?"), 1);
    ASSERT_EQ(script.Shown().size(), 2u);
    EXPECT_EQ(script.Shown()[0].caption, "Warning");
    EXPECT_EQ(script.Shown()[0].text, "Delete?");
    EXPECT_EQ(script.Shown()[0].flags, MB_YESNO | MB_ICONWARNING);
    EXPECT_EQ(script.Beeps().size(), 2u);
    imagestore::warningMsg("Image Allocation Error!\n\n%s", "text");
    ASSERT_EQ(script.Shown().size(), 3u);
    EXPECT_EQ(script.Shown()[2].text, "Image Allocation Error!\n\ntext");
    EXPECT_EQ(script.Shown()[2].flags, MB_OK | MB_ICONWARNING);

    // Messages off: Yes without a box, and still a beep.
    toggle(101);
    // No answer is queued for this question; the 1 comes from the switch being off, not from the
    // script.
    EXPECT_EQ(YesNoMsg("Unseen"), 1);
    imagestore::warningMsg("unseen");
    EXPECT_EQ(script.Shown().size(), 3u);
    // Three beeps came with the three boxes above, and two more with the question and the warning
    // that showed none.
    EXPECT_EQ(script.Beeps().size(), 5u);
    // Beep off too: silence.
    toggle(102);
    EXPECT_EQ(YesNoMsg("Unseen"), 1);
    EXPECT_EQ(script.Beeps().size(), 5u);
    toggle(101);
    toggle(102);
    EXPECT_EQ(script.Unanswered(), 0);
}

TEST(Messages, ConfirmationDialogProcedure) {
    MM_UI_HOOKS hooks{};
    hooks.SetDialogCheck = [](uint32_t dialog, int32_t id, int32_t on) {
        EXPECT_EQ(dialog, 9u);
        checks.emplace_back(id, on);
    };
    hooks.EndDialog = [](uint32_t, int32_t result) { ended.push_back(result); };
    MM_SetUiHooks(&hooks);
    checks.clear();
    // The opening message sets a check mark for each of the four switches from its current state.
    // The expected 1, 1, 0, 0 therefore holds only if earlier tests put back what they toggled.
    EXPECT_EQ(MM_ConfData(9, 0x0110, 0, 0), 1);
    EXPECT_EQ(checks, (std::vector<std::pair<int, int>>{{101, 1}, {102, 1}, {103, 0}, {104, 0}}));
    checks.clear();
    EXPECT_FALSE(imagestore::confirmDeleteSwitch());
    // The command changes the switch and also sends the new state to the dialog, which is why
    // checks holds {103, 1} and {104, 1} below.
    EXPECT_EQ(MM_ConfData(9, 0x0111, 103, 0), 1);
    EXPECT_TRUE(imagestore::confirmDeleteSwitch());
    EXPECT_EQ(MM_ConfData(9, 0x0111, 104, 0), 1);
    EXPECT_EQ(checks, (std::vector<std::pair<int, int>>{{103, 1}, {104, 1}}));
    EXPECT_EQ(MM_ConfData(9, 0x0111, 555, 0), 1); // other commands: handled, no change
    // Command 1 closes the dialog through the EndDialog hook, with result 0.
    EXPECT_EQ(MM_ConfData(9, 0x0111, 1, 0), 1);
    EXPECT_EQ(ended, std::vector<int>{0});
    EXPECT_EQ(MM_ConfData(9, 0x0200, 0, 0), 0); // any other message
    // Both switches were turned on above; flipping them again leaves them off for later tests.
    toggle(103);
    toggle(104);
    EXPECT_FALSE(imagestore::confirmDeleteSwitch());
    MM_SetUiHooks(nullptr);
    EXPECT_EQ(MM_Confirmation(0), 1);
}

TEST(Messages, ProgressRelaysReachPlainAndExtendedCallbacks) {
    // The record outlives a test, so it is emptied before anything is counted.
    relayed = {};
    EXPECT_EQ(imagestore::relayProgressText(5, "none"), 0);
    EXPECT_EQ(MM_RegisterProgressFunctions(onText, onPercent), 1);
    EXPECT_EQ(imagestore::relayProgressText(5, "plain"), 11);
    EXPECT_EQ(MM_RegisterProgressFunctionsExt(onTextExt, onPercentExt), 1);
    // With both kinds registered each callback runs, and the extended one's result wins: 22, not
    // 11.
    EXPECT_EQ(imagestore::relayProgressText(0x00300000, "both"), 22);
    imagestore::relayProgressPercent(0x00300000, 40);
    EXPECT_EQ(relayed.texts, (std::vector<std::string>{"plain", "both"}));
    EXPECT_EQ(relayed.extTexts, std::vector<std::string>{"both"});
    EXPECT_EQ(relayed.percents, std::vector<int>{40});
    EXPECT_EQ(relayed.extPercents, std::vector<int>{40});
    // One entry comes from the text call and one from the percent call, both with the handle given
    // to the relay.
    EXPECT_EQ(relayed.images, (std::vector<MM_IMAGE_HANDLE>{0x00300000, 0x00300000}));
    // Null registrations stop the relay.
    MM_RegisterProgressFunctions(nullptr, nullptr);
    MM_RegisterProgressFunctionsExt(nullptr, nullptr);
    imagestore::relayProgressText(1, "gone");
    imagestore::relayProgressPercent(1, 50);
    EXPECT_EQ(relayed.texts.size(), 2u);
    EXPECT_EQ(relayed.percents.size(), 1u);

    EXPECT_EQ(imagestore::queryProgressAbort(), 0);
    EXPECT_EQ(MM_RegisterProgressAbortFunction([]() -> int32_t { return 1; }), 1);
    EXPECT_EQ(imagestore::queryProgressAbort(), 1);
    MM_RegisterProgressAbortFunction(nullptr);
    // Without a callback the answer is 0. With one, handle 7 comes back as 8, which shows that the
    // handle goes in and the callback's result comes out.
    EXPECT_EQ(imagestore::notifyAllocationComplete(7), 0);
    MM_RegisterAllocationCompleteFunction(
        [](MM_IMAGE_HANDLE h) -> int32_t { return int32_t(h) + 1; });
    EXPECT_EQ(imagestore::notifyAllocationComplete(7), 8);
    MM_RegisterAllocationCompleteFunction(nullptr);
}

TEST(Utilities, PathsAndBuffers) {
    // The folder keeps its closing separator, and a backslash, a slash or a drive colon each end
    // it. A path without any of them is all name, and one that ends in a separator has an empty
    // name.
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
    } cases[] = {
        {"C:\\data\\cell.tif", "cell.tif", "C:\\data\\"},
        {"/data/images/cell.tif", "cell.tif", "/data/images/"},
        {"D:cell.tif", "cell.tif", "D:"},
        {"cell.tif", "cell.tif", ""},
        {"folder/", "", "folder/"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_STREQ(MM_NameFromPath(c.path), c.name);
        EXPECT_STREQ(MM_GetFilePath(c.path), c.folder);
    }
    // A folder longer than the buffer is cut to 255 characters.
    std::string longPath(300, 'a');
    longPath += "/x";
    // Uncut, the folder would be 301 characters: 300 letters and the slash.
    EXPECT_EQ(std::strlen(MM_GetFilePath(longPath.c_str())), 255u);

    char buf[8] = "abcdefg";
    EXPECT_EQ(MM_SetHugeData(buf, 'z', 3), 3u);
    EXPECT_STREQ(buf, "zzzdefg");
    // Source and target share three bytes. The original "zzzd" must arrive whole at offset 1,
    // giving "zzzzdfg"; a plain forward byte loop would overwrite the d before reading it and give
    // "zzzzzfg".
    EXPECT_EQ(MM_CopyHugeData(buf + 1, buf, 4), 4u); // overlapping copy
    EXPECT_STREQ(buf, "zzzzdfg");
}

TEST(Utilities, ExportsWithoutEffect) {
    // Starting from 9, a value none of the results has, shows that every output is really written,
    // the zeros included.
    int16_t a = 9, b = 9, c = 9, d = 9, e = 9, g = 9;
    int32_t sectors = 9;
    EXPECT_EQ(MM_GetDAMMParameters(&a, &b, &c, &d, &e, &sectors, &g), 0);
    EXPECT_EQ((std::vector<int>{a, b, c, d, e, sectors, g}),
              (std::vector<int>{0, 0, 0, 0, 0, 4096, 1}));
    EXPECT_EQ(MM_IsSCSIInitialised(), 0);
    EXPECT_EQ(MM_SetReservedPercentage(10), 0);
    EXPECT_EQ(MM_SelectDisk(1, 2, 3, 4, 5, 6, 7), 0);
    // The list compiles only because these functions all have the same signature.
    for (auto f : {MM_GetImageExtent, MM_GetAcquisitionExtent, MM_GetTotalImageMemory,
                   MM_GetAvailableFragmentedMemory, MM_EnableOMDS, MM_WaitForTransfer})
        EXPECT_EQ(f(), 0);
    EXPECT_EQ(MM_ReadBufferFromBlock(1, 2, 3), 0);
    EXPECT_EQ(MM_WriteBufferToBlock(1, 2, 3), 0);
    EXPECT_EQ(MM_ReadBufferFromBlockWithID(1, 2, 3, 4), 0);
    EXPECT_EQ(MM_WriteBufferToBlockWithID(1, 2, 3, 4), 0);
    EXPECT_EQ(MM_GetHandleHostAdapter(1), 0);
    EXPECT_EQ(MM_GetHandleSCSI_ID(1), 0);
    EXPECT_EQ(MM_GetHandleLUN_ID(1), 0);
    MM_DestroyDisk();
    MM_ReformatDisk(0);
    MM_SelectivePurge(0);
}

TEST_F(StoreTest, MemoryAndDiskQueriesFollowTheStore) {
    TARVINE_REQUIRE_TOOL(testsupport::python());
    auto pyStatvfs = [](const std::string& path) {
        auto r = testsupport::runPython(
            "import os,sys; v=os.statvfs(sys.argv[1]); print(v.f_blocks*v.f_frsize, "
            "v.f_bavail*v.f_frsize)",
            {path});
        uint64_t total = 0, avail = 0;
        std::sscanf(r.out.c_str(), "%lu %lu", &total, &avail);
        return std::pair<uint64_t, uint64_t>(total, avail);
    };
    // Free space can change between the two measurements, so 64 MiB of difference is accepted. The
    // smaller value is subtracted from the larger because an unsigned difference would wrap below
    // zero.
    auto near = [](uint64_t a, uint64_t b) {
        uint64_t d = a > b ? a - b : b - a;
        return d <= (64ull << 20);
    };
    EXPECT_EQ(MM_GetDiskSectorSize(), 4096u);
    EXPECT_GT(MM_GetPhysicalMemory(), 0u);
    // Before the store is open the answers are those of the store without
    // folder: the tmpfs folder.
    auto shm = pyStatvfs(testsupport::sandbox().shm.string());
    EXPECT_EQ(MM_GetDiskSizeExt(), shm.first);
    EXPECT_TRUE(near(MM_GetAvailableImageMemoryExt(), shm.second));
    // From here on the same queries answer for the disk that holds the store's folder.
    ASSERT_EQ(MM_Initialise(), 1);
    auto disk = pyStatvfs(folder().string());
    EXPECT_EQ(MM_GetDiskSizeExt(), disk.first);
    EXPECT_TRUE(near(MM_GetAvailableImageMemoryExt(), disk.second));
    // The 32-bit query stops at its largest value instead of wrapping: a 5 GiB disk reads as
    // 4294967295, not as 1 GiB.
    EXPECT_EQ(MM_GetDiskSize(), disk.first > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(disk.first));
    // The bytes of the store's folder, as Python counts them.
    auto sum =
        testsupport::runPython("import os,sys; print(sum(os.path.getsize(os.path.join(d, f)) "
                               "for d, _, fs in os.walk(sys.argv[1]) for f in fs))",
                               {folder().string()});
    // Python's print ends its output with a newline, so one is added before the texts are
    // compared.
    EXPECT_EQ(std::to_string(MM_TotalImageMemoryExt()) + "\n", sum.out);
    // A lower bound of 1263184 bytes, so two matching sums of an almost empty folder would not
    // pass.
    EXPECT_GE(MM_TotalImageMemoryExt(), 128u + 131072 + 16384 + 1048576 + 2049 * 32 + 1456);
    // A fixed source makes an exact comparison possible, which the machine's real, changing figure
    // would not allow.
    imagestore::freePhysicalMemory = [] { return uint64_t(123456); };
    EXPECT_EQ(MM_GetFreePhysicalMemory(), 123456u);
}

} // namespace messages_test
