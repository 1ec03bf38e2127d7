// The files of a disk store, read back by an independent reader.
#include "store_fixture.h"
#include "testsupport/other_user.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

using namespace storetest;
namespace fs = std::filesystem;

namespace store_files_test {

// Reads the store folder with Python's struct module from the documented
// layouts and prints what it finds, one fact per line.
const char kReader[] = R"PY(
import os, struct, sys
folder = sys.argv[1]
def read(name):
    with open(os.path.join(folder, name), 'rb') as f:
        return f.read()
h = read('DiskInfo5.tarvine')
print('header_size', len(h))
version, maker, slots, images, last, default, init = struct.unpack('<32s32sIIIIB47x', h)
print('version', version.rstrip(b'\0').decode())
print('maker', maker.rstrip(b'\0').decode())
print('slots', slots, 'images', images, 'last', hex(last), 'default', hex(default), 'init', init)
p = read('PrimaryDescriptorBlock.tarvine')
print('primary_size', len(p))
for slot in range(slots):
    ref, lastblock, capacity, locks, gen = struct.unpack_from('<5I', p, slot * 32)
    if capacity:
        print('slot', slot, 'last', lastblock, 'capacity', capacity, 'locks', locks, 'gen', gen)
        t = read('DescriptorBlock%04d.tarvine' % slot)
        print('table', slot, len(t))
        for i in range(capacity):
            ref, off, size, owner = struct.unpack_from('<4I', t, i * 32)
            if size:
                sub = 'Image%04d/Leaves%06dto%06d/MMAllocation%04d%06d.tarvine' % (
                    slot, i & ~0xfff, (i & ~0xfff) + 4096, slot, i)
                fsize = os.path.getsize(os.path.join(folder, sub)) if os.path.exists(os.path.join(folder, sub)) else -1
                print('block', slot, i, 'ref', ref, 'off', hex(off), 'size', size, 'owner', hex(owner), 'file', fsize)
print('list_size', len(read('MMImageHeader.tarvine')))
print('names_size', len(read('MMImageName.tarvine')))
)PY";

// A failed script is reported with its error text, but whatever it printed is still returned, so
// the caller's checks run on it.
std::string readerOutput(const fs::path& folder) {
    auto r = testsupport::runPython(kReader, {folder.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

// The newline ties the match to the end of a line, so "size 105" does not match "size 1050". The
// beginning is not tied, so callers pass the line from its first word.
bool has(const std::string& out, const std::string& line) {
    return out.find(line + "\n") != std::string::npos;
}

TEST_F(StoreTest, NewDiskStoreFilesMatchTheLayouts) {
    TARVINE_REQUIRE_TOOL(testsupport::python());
    ASSERT_EQ(MM_Initialise(), 1);
    // An extended block with leaves up to index 5.
    MM_HANDLE ext = MM_Alloc(5000, MM_EXTENDED_TAG);
    // A handle holds the slot above its low 20 bits and the block index within them: 0x00300000 is
    // block 0 of slot 3, and 0x00300005 below is block 5 of the same slot.
    ASSERT_EQ(ext, 0x00300000u);
    ASSERT_NE(MM_Lock(ext, 0), nullptr);
    ASSERT_EQ(MM_Unlock(ext, MM_UNLOCK_WRITTEN_NOW), 1);
    MM_HANDLE leaf = 0;
    // The sizes run from 101 to 105, so the reader can tell block 5 by its 105 bytes.
    for (int i = 1; i <= 5; ++i)
        leaf = MM_Alloc(100 + i, ext);
    ASSERT_EQ(leaf, 0x00300005u);
    // A leaf allocated but never locked has no file yet.
    MM_HANDLE unmade = MM_AllocNewLeaf(77, ext);
    ASSERT_EQ(unmade, 0x00300006u);
    // The store is closed before the reader looks at its files.
    MM_Close();

    std::string out = readerOutput(folder());
    EXPECT_TRUE(has(out, "header_size 128")) << out;
    EXPECT_TRUE(has(out, "version Memory Manager 6.3")) << out;
    EXPECT_TRUE(has(out, "maker Tarvine Dodizov Ltd")) << out;
    EXPECT_TRUE(has(out, "slots 4096 images 0 last 0x300000 default 0x200000 init 1")) << out;
    // 4096 slots of 32 bytes each.
    EXPECT_TRUE(has(out, "primary_size 131072")) << out;
    // The default image's slot (header, LUT and map table) and the
    // extended slot, each with its table.
    EXPECT_TRUE(has(out, "slot 2 last 2 capacity 2049 locks 0 gen 1")) << out;
    // A slot's table has one 32-byte entry per block of its capacity: 2049 * 32 = 65568 here, and
    // 255 * 32 = 8160 for slot 3.
    EXPECT_TRUE(has(out, "table 2 65568")) << out;
    EXPECT_TRUE(has(out, "block 2 0 ref 0 off 0x0 size 1456 owner 0x4d4d4948 file 1456")) << out;
    EXPECT_TRUE(has(out, "block 2 1 ref 0 off 0x0 size 1024 owner 0x200000 file 1024")) << out;
    EXPECT_TRUE(has(out, "block 2 2 ref 0 off 0x0 size 88 owner 0x200000 file 88")) << out;
    EXPECT_TRUE(has(out, "slot 3 last 6 capacity 255 locks 0 gen 1")) << out;
    EXPECT_TRUE(has(out, "table 3 8160")) << out;
    EXPECT_TRUE(has(out, "block 3 0 ref 0 off 0x0 size 5000 owner 0x4d4d4558 file 5000")) << out;
    EXPECT_TRUE(has(out, "block 3 5 ref 0 off 0x0 size 105 owner 0x300000 file 105")) << out;
    // The block has its size and owner but no file, which the reader prints as -1. Its offset
    // field holds a marker where the blocks with files have 0.
    EXPECT_TRUE(has(out, "block 3 6 ref 0 off 0x4d4d4e4c size 77 owner 0x300000 file -1")) << out;
    EXPECT_TRUE(has(out, "list_size 16384")) << out;
    EXPECT_TRUE(has(out, "names_size 1048576")) << out;
}

TEST_F(StoreTest, BlockBytesReachTheBlockFileAtUnlock) {
    MM_HANDLE ext = MM_Alloc(4096, MM_EXTENDED_TAG);
    ASSERT_NE(ext, 0u);
    MM_HANDLE leaf = MM_Alloc(10, ext);
    auto* p = static_cast<char*>(MM_Lock(leaf, 0));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "0123456789", 10);
    ASSERT_EQ(MM_Unlock(leaf, MM_UNLOCK_WRITTEN_NOW), 1);
    // The path follows from the handle: slot 3, block 1, in the folder for the 4096 indices from
    // 0. The file is read while the store is still open, so the bytes must be there once the
    // unlock returns.
    fs::path file = folder() / "Image0003/Leaves000000to004096/MMAllocation0003000001.tarvine";
    EXPECT_EQ(testsupport::readFile(file), "0123456789");
}

TEST_F(StoreTest, FreeingSlotsRemovesTheirFilesAndTables) {
    MM_HANDLE ext = MM_Alloc(64, MM_EXTENDED_TAG);
    MM_HANDLE leaf = MM_Alloc(64, ext);
    ASSERT_NE(leaf, 0u);
    fs::path leafFile = folder() / "Image0003/Leaves000000to004096/MMAllocation0003000001.tarvine";
    // MM_Alloc makes the leaf's file at once, unlike MM_AllocNewLeaf, so there is a file whose
    // removal can be checked.
    ASSERT_TRUE(fs::exists(leafFile));
    EXPECT_EQ(MM_Free(leaf), 1);
    EXPECT_FALSE(fs::exists(leafFile));
    // Freeing the leaf must leave its extended block usable; that block is freed separately
    // afterwards.
    ASSERT_NE(MM_Lock(ext, 0), nullptr);
    ASSERT_EQ(MM_Unlock(ext, 0), 1);
    EXPECT_EQ(MM_Free(ext), 1);
    MM_Uninitialise(); // waits for the folder removal
    EXPECT_FALSE(fs::exists(folder() / "Image0003"));
    EXPECT_FALSE(fs::exists(folder() / "DescriptorBlock0003.tarvine"));
    // The default image's slot is not touched by freeing its neighbour.
    EXPECT_TRUE(fs::exists(folder() / "DescriptorBlock0002.tarvine"));
    for (auto& e : fs::directory_iterator(folder()))
        EXPECT_EQ(e.path().filename().string().rfind("DeletedImage", 0), std::string::npos);
}

TEST_F(StoreTest, StoreWithoutFolderLivesInTmpfsUntilTheLastClose) {
    // With the settings gone there is no store folder, so the opening falls back to shared memory
    // and the default values checked below.
    clearSettings();
    ASSERT_EQ(MM_Initialise(), 1);
    EXPECT_FALSE(s().diskStore);
    EXPECT_EQ(s().prefix, "ZQ_");
    EXPECT_EQ(s().settings.blockCache, 1024u);
    EXPECT_EQ(s().settings.sweeper, 1u);
    EXPECT_EQ(s().settings.lazyWriter, 0u);
    // Copied while the store is open, because the path is needed after the close to check that the
    // folder is gone.
    std::string shm = s().shm->path();
    EXPECT_EQ(shm.rfind(testsupport::sandbox().shm.string(), 0), 0u) << shm;
    // This block's handle is 0x00300000, or 3145728 in decimal, and the default image's is
    // 2097152. The mapping names expected below are built from those decimal values.
    MM_HANDLE ext = MM_Alloc(100, MM_EXTENDED_TAG);
    ASSERT_NE(MM_Lock(ext, 0), nullptr);
    MM_Unlock(ext, 0);
    // Mapping names become the file names of the store's folder.
    for (const char* name : {"DiskInfo5", "PrimaryDesBlock", "DesBlock0002", "DesBlock0003",
                             "IHead", "NHead", "MM3145728", "MM2097152"})
        EXPECT_TRUE(fs::exists(shm + name)) << name;
    char path[64] = "unchanged";
    EXPECT_EQ(MM_GetCurrentDiskImagePath(path, sizeof path), 0);
    MM_Uninitialise();
    EXPECT_FALSE(fs::exists(shm));
}

// Its shared-memory folder has a name others can guess: one that is there
// already and is not the user's own fails the opening, with a message that
// names it, and is left alone.
TEST_F(StoreTest, StoreWithoutFolderRefusesASharedFolderThatIsNotTheUsersOwn) {
    clearSettings();
    // Opened once just to learn which folder name the store uses; closing removes the folder, so
    // the cases below can put their own in its place.
    ASSERT_EQ(MM_Initialise(), 1);
    std::string shm = s().shm->path();
    MM_Uninitialise();
    // The trailing slash is cut off because a link has to be made under the bare name.
    const std::string folder = shm.substr(0, shm.size() - 1);
    const std::string target = folder + ".target";
    std::string said;
    // The sink refers to a local string, so it is taken out again before the test ends.
    trace::setDebugSink([&](const std::string& text) { said += text; });
    struct Case {
        const char* what;
        bool link;
        mode_t mode;
        bool foreign;
        const char* reason;
    } cases[] = {
        {"a link to a folder of the user's", true, 0700, false, "is a symbolic link"},
        {"a folder others may write", false, 0777, false, "is writable by group or others"},
        {"a folder of another user", false, 0700, true, "belongs to another user"},
    };
    for (const Case& c : cases) {
        if (c.foreign && !testsupport::canActAsOtherUser())
            continue; // giving a folder away needs root
        SCOPED_TRACE(c.what);
        said.clear();
        // For the link case the real folder is made under another name, with a mode that would be
        // acceptable, so that the link itself is the sole ground for refusal.
        const std::string& made = c.link ? target : folder;
        ASSERT_EQ(mkdir(made.c_str(), 0700), 0);
        // The mode given to mkdir is reduced by the umask: 0777 under a umask of 022 would become
        // 0755. chmod sets it exactly.
        ASSERT_EQ(chmod(made.c_str(), c.mode), 0);
        if (c.link) {
            ASSERT_EQ(symlink(target.c_str(), folder.c_str()), 0);
        }
        if (c.foreign) {
            ASSERT_EQ(chown(made.c_str(), testsupport::kOtherUser, testsupport::kOtherUser), 0);
        }
        EXPECT_EQ(MM_Initialise(), 0);
        EXPECT_FALSE(s().open);
        // Compared as a whole, so the refusal must be reported once and with nothing else.
        EXPECT_EQ(said,
                  "imagestore: shared-memory folder refused: " + folder + " " + c.reason + "\n");
        // A refused opening must not leave a half-open store behind: even the default image's
        // header cannot be locked.
        EXPECT_EQ(MM_Lock(0x00200000, 0), nullptr);
        // symlink_status does not follow links, so this checks that the link itself was left in
        // place and not just its target.
        EXPECT_TRUE(fs::exists(fs::symlink_status(folder)));
        // Removing a link leaves its target, so both names are removed. Where no target was made,
        // the second call does nothing.
        fs::remove(folder);
        fs::remove(target);
    }
    trace::setDebugSink(nullptr);
    // With the foreign folder out of the way the store opens again, so the earlier refusals have
    // no lasting effect.
    EXPECT_EQ(MM_Initialise(), 1);
}

} // namespace store_files_test
