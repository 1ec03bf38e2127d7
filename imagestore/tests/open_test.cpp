// Opening and closing the store, its settings, folder and prefix.
#include "store_fixture.h"

#include <cstring>
#include <fstream>

using namespace storetest;
namespace fs = std::filesystem;

// MM_Alloc opens the store by itself, so no MM_Initialise call comes first. The handle also
// outlives the closing: its size is asked for again after MM_Uninitialise, and that call reopens
// the store.
TEST_F(StoreTest, FirstLockOpensTheStoreAndReopeningWorks) {
    EXPECT_FALSE(s().open);
    MM_HANDLE ext = MM_Alloc(16, MM_EXTENDED_TAG);
    ASSERT_NE(ext, 0u);
    EXPECT_TRUE(s().open);
    // Opening an open store only flushes.
    EXPECT_EQ(MM_Initialise(), 1);
    EXPECT_EQ(MM_Uninitialise(), 1);
    EXPECT_FALSE(s().open);
    // The next call opens it again and finds the block.
    EXPECT_EQ(MM_GetHandleSize(ext), 16u);
    EXPECT_TRUE(s().open);
    EXPECT_EQ(s().header->DefaultImage, 0x00200000u);
}

TEST_F(StoreTest, HeaderOfAnotherMakerOrVersionIsRefused) {
    // A first opening and closing leaves a good header file on disk to be altered. The store has
    // to be closed for this, since MM_Initialise on an open store only flushes and would not check
    // the file again.
    ASSERT_EQ(MM_Initialise(), 1);
    MM_Uninitialise();
    std::vector<std::string> traced;
    struct Case {
        // Start of the 32-byte text field to overwrite: the version is at 0 and the maker at 32.
        // Each case spoils one field and leaves the other good, so each check is tested alone.
        size_t offset;
        const char* text;
    } cases[] = {{32, "Other Maker"}, {0, "Memory Manager 7.0"}};
    for (const Case& c : cases) {
        fs::path header = folder() / "DiskInfo5.tarvine";
        std::string bytes = testsupport::readFile(header);
        std::string original = bytes;
        // The whole field is zeroed before the text is copied, because memcpy brings no terminator
        // and a shorter text would leave the tail of the old one behind.
        std::memset(bytes.data() + c.offset, 0, 32);
        std::memcpy(bytes.data() + c.offset, c.text, std::strlen(c.text));
        testsupport::writeFile(header, bytes);
        // TRACE.LOG is looked for in the current folder, so each case works in a fresh one and
        // finds only its own lines.
        testsupport::TempDir cwd;
        fs::path old = fs::current_path();
        fs::current_path(cwd.path());
        g_iTraceLevel = 1;
        EXPECT_EQ(MM_Initialise(), 0);
        // MM_Lock would open a closed store on its own; the null result shows that this way in is
        // refused too.
        EXPECT_EQ(MM_Lock(0x00200000, 0), nullptr);
        g_iTraceLevel = 0;
        // The log has to be written and read before the old current folder is restored, or it
        // would land elsewhere.
        imagestore::traceFacility().writeLog(nullptr);
        std::string log = testsupport::readFile(cwd / "TRACE.LOG");
        fs::current_path(old);
        // The message quotes the version and then the maker as found in the file. For offset 32 it
        // ends with 'Memory Manager 6.3' 'Other Maker', and for offset 0 with 'Memory Manager 7.0'
        // and the usual maker.
        std::string want = std::string("*** MM_Initialise() invalid header '") +
                           (c.offset == 0 ? c.text : "Memory Manager 6.3") + "' '" +
                           (c.offset == 32 ? c.text : "Tarvine Dodizov Ltd") + "'\r\n";
        EXPECT_NE(log.find(want), std::string::npos) << log;
        EXPECT_FALSE(s().open);
        // Putting the saved bytes back gives the next case a good header, and the opening that
        // follows shows that the refusal left the rest of the store usable.
        testsupport::writeFile(header, original);
        EXPECT_EQ(MM_Initialise(), 1);
        MM_Uninitialise();
    }
}

TEST_F(StoreTest, FolderThatCannotBeMadeFailsTheOpening) {
    testsupport::writeFile(dir_ / "plainfile", "x");
    // The parent of the wanted folder is a plain file, so creating it fails whatever rights the
    // test runs with.
    setText(kDefaultKey, "DiskImage", (dir_ / "plainfile" / "store").string());
    EXPECT_EQ(MM_Initialise(), 0);
    EXPECT_FALSE(s().open);
}

TEST_F(StoreTest, SettingsComeFromTheProfileBeforeTheMainKey) {
    // BlockCache stands in both keys, and the profile's 9 wins over the main key's 7. LazyWriter
    // stands only in the main key and is taken from there. The test sets no sweeper value, so 1 is
    // what the store has without one.
    setNumber(kMain, "BlockCache", 7);
    setNumber(kMain, "LazyWriter", 1);
    setNumber(kDefaultKey, "BlockCache", 9);
    ASSERT_EQ(MM_Initialise(), 1);
    EXPECT_EQ(s().settings.blockCache, 9u);
    EXPECT_EQ(s().settings.lazyWriter, 1u);
    EXPECT_EQ(s().settings.sweeper, 1u);
    // A value of the wrong type counts as missing.
    MM_Uninitialise();
    // The text is not converted to 12. The search goes on to the main key and finds the number 7
    // there. Settings are read at opening, hence the closing before this change.
    setText(kDefaultKey, "BlockCache", "12");
    ASSERT_EQ(MM_Initialise(), 1);
    EXPECT_EQ(s().settings.blockCache, 7u);
}

TEST_F(StoreTest, FolderSubFolderAndPrefix) {
    struct Case {
        const char* what;
        // The index is text, and it picks which folder value is read and goes into the prefix: "2"
        // leads to DiskImage2 and "ZQ2_". With "1/.." no index is used, so DiskImage is read and
        // the prefix starts with "ZQ_".
        const char* diskIndex;
        // Name of the value that the folder is written under, not the folder itself.
        const char* folderValue;
        const char* folder;
        uint32_t accounts;
        // An active account goes before the shared folder: "alice" gives "alice/" although shared
        // is 1. "../x" is not used as a folder name, and "Tarvine/" takes its place.
        const char* account;
        uint32_t shared;
        const char* storeFolder;
        // The prefix ends with the store folder stripped of its slashes, so "/data/img/" gives
        // "dataimg". The root "/" with index 2 first becomes "/TarvineImageDisk2/".
        const char* prefix;
        // Null means that the exact text is not fixed by the test; then only its shape of two
        // folder levels is checked, by counting two slashes.
        const char* userFolder;
    } cases[] = {
        {"no values", nullptr, nullptr, nullptr, 0, nullptr, 0, "", "ZQ_", nullptr},
        {"root with number", "2", "DiskImage2", "/", 0, nullptr, 1, "/TarvineImageDisk2/",
         "ZQ2_TarvineImageDisk2", "Shared/"},
        {"folder", nullptr, "DiskImage", "/data/img", 0, nullptr, 1, "/data/img/", "ZQ_dataimg",
         "Shared/"},
        {"account", "1", "DiskImage1", "/d/", 1, "alice", 1, "/d/", "ZQ1_d", "alice/"},
        {"account that climbs out", nullptr, "DiskImage", "/d/", 1, "../x", 0, "/d/", "ZQ_d",
         "Tarvine/"},
        {"index that is no number", "1/..", "DiskImage", "/d/", 0, nullptr, 1, "/d/", "ZQ_d",
         "Shared/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearSettings();
        if (c.diskIndex)
            setText(kDefaultKey, "DiskIndex", c.diskIndex);
        if (c.folderValue)
            setText(kDefaultKey, c.folderValue, c.folder);
        setNumber(kDefaultKey, "ApplicationUserAccountsActive", c.accounts);
        if (c.account)
            setText(kDefaultKey, "CurrentApplicationUserAccount", c.account);
        setNumber(kDefaultKey, "Shared", c.shared);
        // The store is not opened here, so the profile key is set by hand. Reading the settings
        // has to come before building the names, which are made from them.
        s().profileKey = kDefaultKey;
        imagestore::readProfileSettings();
        imagestore::buildStoreNames();
        EXPECT_EQ(s().storeFolder, c.storeFolder);
        EXPECT_EQ(s().prefix, c.prefix);
        if (c.userFolder)
            EXPECT_EQ(s().userFolder, c.userFolder);
        else
            EXPECT_EQ(std::count(s().userFolder.begin(), s().userFolder.end(), '/'), 2);
    }
}

TEST_F(StoreTest, VersionUpgradeMovesBlockFilesAndAsksAgainAfterNo) {
    MM_HANDLE ext = MM_Alloc(32, MM_EXTENDED_TAG);
    MM_HANDLE leaf = MM_Alloc(8, ext);
    std::memcpy(MM_Lock(leaf, 0), "leafdata", 8);
    MM_Unlock(leaf, 1);
    MM_Uninitialise();
    // Make it a store of the image-folder layout.
    for (const char* slot : {"0002", "0003"}) {
        fs::path img = folder() / (std::string("Image") + slot);
        for (auto& e : fs::directory_iterator(img / "Leaves000000to004096"))
            fs::rename(e.path(), img / e.path().filename());
        // fs::remove throws on a folder that is not empty, so this also proves that each block
        // file was moved up.
        fs::remove(img / "Leaves000000to004096");
    }
    fs::path header = folder() / "DiskInfo5.tarvine";
    std::string bytes = testsupport::readFile(header);
    // Both version texts are 18 characters long, so the copy needs no terminator: the one after
    // the old text still ends the new one.
    std::memcpy(bytes.data(), "Memory Manager 6.2", 18);
    testsupport::writeFile(header, bytes);

    // The hook is a plain function pointer and its lambda can capture nothing, so the counter and
    // the answer have to be static.
    static int asked = 0;
    static int32_t answer = 0;
    MM_UI_HOOKS hooks{};
    hooks.YesNoBox = [](const char*, const char* text) -> int32_t {
        // Only the upgrade question is counted; another question would get the same answer without
        // changing the count.
        if (std::strstr(text, "An older version of the Velto Image Disk has been detected.\n"))
            ++asked;
        return answer;
    };
    MM_SetUiHooks(&hooks);
    // After a No the store still opens, keeps the old layout and reads the leaf from its place
    // directly under Image0003.
    answer = 0;
    ASSERT_EQ(MM_Initialise(), 1);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(s().layout63);
    auto* p = static_cast<char*>(MM_Lock(leaf, 0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, "leafdata", 8), 0);
    MM_Unlock(leaf, 0);
    EXPECT_TRUE(fs::exists(folder() / "Image0003/MMAllocation0003000001.tarvine"));
    // The question belongs to the opening, so the store has to be closed before the other answer
    // can be tried.
    MM_Uninitialise();

    // A Yes moves the block files into the Leaves folders and raises the version in the header.
    // The same handle must still find its bytes after the move.
    answer = 1;
    ASSERT_EQ(MM_Initialise(), 1);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(std::string(s().header->Version), "Memory Manager 6.3");
    EXPECT_TRUE(
        fs::exists(folder() / "Image0003/Leaves000000to004096/MMAllocation0003000001.tarvine"));
    EXPECT_TRUE(
        fs::exists(folder() / "Image0002/Leaves000000to004096/MMAllocation0002000000.tarvine"));
    p = static_cast<char*>(MM_Lock(leaf, 0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, "leafdata", 8), 0);
    MM_Unlock(leaf, 0);
    MM_Uninitialise();
    // The header now says 6.3, so a third opening has nothing to upgrade and the count stays at 2.
    ASSERT_EQ(MM_Initialise(), 1);
    EXPECT_EQ(asked, 2); // not asked again
    MM_SetUiHooks(nullptr);
}
