// What a shared folder finds already made is used only when it is this
// user's own: another user who makes the predictable names first, or a link
// or an entry open to others, fails the attach with a message naming it.
#include "platform/ipc/mapped_file.h"
#include "platform/ipc/shared_folder.h"

#include "testsupport/other_user.h"
#include "testsupport/testsupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

using namespace platform::ipc;
namespace fs = std::filesystem;

namespace shared_folder_test {

// How an entry is found made before the attach.
enum class Made {
    Link,         // a symbolic link to an entry of the right kind
    OpenToOthers, // the right kind, with group and others allowed to write
    Foreign,      // the right kind, of the second user
    OtherKind,    // a FIFO where a file is expected, a file where a folder is
};

// Makes `path` as a folder or a file in the way asked; false when that
// cannot be done here (giving it to another user needs root).
bool make(const fs::path& path, bool folder, Made made) {
    auto makeEntry = [&](const fs::path& p) {
        if (folder)
            return mkdir(p.c_str(), 0700) == 0;
        int fd = open(p.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
        return fd >= 0 && close(fd) == 0;
    };
    switch (made) {
    case Made::Link: {
        fs::path target = path.parent_path() / (path.filename().string() + ".target");
        return makeEntry(target) && symlink(target.c_str(), path.c_str()) == 0;
    }
    case Made::OpenToOthers:
        return makeEntry(path) && chmod(path.c_str(), folder ? 0777 : 0666) == 0;
    case Made::Foreign:
        return testsupport::canActAsOtherUser() && makeEntry(path) &&
               chown(path.c_str(), testsupport::kOtherUser, testsupport::kOtherUser) == 0;
    case Made::OtherKind:
        if (folder) {
            int fd = open(path.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
            return fd >= 0 && close(fd) == 0;
        }
        return mkfifo(path.c_str(), 0600) == 0;
    }
    return false;
}

TEST(SharedFolderOwnership, EntriesThatAreNotThisUsersOwnAreRefusedByName) {
    enum Entry { Base, UserFolder, StoreFolder, LockFile, AttachFile };
    struct Case {
        Entry entry;
        Made made;
        const char* reason;
    } cases[] = {
        {Base, Made::OpenToOthers, "is writable by others"},
        {Base, Made::Foreign, "belongs to another user"},
        {UserFolder, Made::Link, "is a symbolic link"},
        {UserFolder, Made::OpenToOthers, "is open to group or others"},
        {UserFolder, Made::Foreign, "belongs to another user"},
        {UserFolder, Made::OtherKind, "is not a folder"},
        {StoreFolder, Made::Link, "is a symbolic link"},
        {StoreFolder, Made::OpenToOthers, "is writable by group or others"},
        {StoreFolder, Made::Foreign, "belongs to another user"},
        {LockFile, Made::Link, "is a symbolic link"},
        {LockFile, Made::OpenToOthers, "is writable by group or others"},
        {LockFile, Made::Foreign, "belongs to another user"},
        {LockFile, Made::OtherKind, "is not a regular file"},
        {AttachFile, Made::Link, "is a symbolic link"},
        {AttachFile, Made::OpenToOthers, "is writable by group or others"},
        {AttachFile, Made::Foreign, "belongs to another user"},
        {AttachFile, Made::OtherKind, "is not a regular file"},
    };
    int tried = 0;
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        fs::path base = dir / "shm";
        testsupport::ScopedEnv env("TARVINE_SHM_DIR", base.string());
        const fs::path user = userFolder();
        const fs::path store = user / "store";
        fs::path entry;
        bool made = true;
        switch (c.entry) {
        case Base:
            entry = base;
            made = make(base, true, c.made);
            break;
        case UserFolder:
            ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
            entry = user;
            made = make(user, true, c.made);
            break;
        case StoreFolder:
        case LockFile:
        case AttachFile:
            ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
            ASSERT_EQ(mkdir(user.c_str(), 0700), 0);
            if (c.entry == AttachFile) {
                ASSERT_EQ(mkdir(store.c_str(), 0700), 0);
            }
            entry = c.entry == StoreFolder ? store
                    : c.entry == LockFile  ? user / "store.lock"
                                           : store / "attach";
            made = make(entry, c.entry == StoreFolder, c.made);
            break;
        }
        if (!made) {
            ASSERT_EQ(c.made, Made::Foreign) << entry;
            continue; // not root
        }
        SCOPED_TRACE(entry.string() + " " + c.reason);
        ++tried;
        int err = 0;
        std::string message;
        EXPECT_FALSE(SharedFolder::attach("store", &err, nullptr, &message));
        EXPECT_EQ(err, EACCES);
        EXPECT_EQ(message, entry.string() + " " + c.reason);
        // What was found is left as it was.
        EXPECT_TRUE(fs::exists(fs::symlink_status(entry)));
    }
    EXPECT_GE(tried, 12);
}

TEST(SharedFolderOwnership, TheUsersFolderIsPrivateAndTheStoreLivesInIt) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv env("TARVINE_SHM_DIR", dir.path().string());
    int err = 0;
    auto f = SharedFolder::attach("store", &err);
    ASSERT_TRUE(f) << err;
    const std::string user = userFolder();
    EXPECT_EQ(user, dir.path().string() + "/tarvine-" + std::to_string(geteuid()));
    EXPECT_EQ(f->path(), user + "/store/");
    struct stat st {};
    ASSERT_EQ(lstat(user.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(lstat((user + "/store.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A folder of its own that only the user may change is used as it is.
    auto g = SharedFolder::attach("store", &err);
    ASSERT_TRUE(g);
    EXPECT_FALSE(g->first());
}

// The second user's side runs as that user: it makes this user's
// predictable folder first, in a folder shared as /dev/shm is.
TEST(SharedFolderOwnership, AnotherUserWhoMakesTheFolderFirstIsNotFollowed) {
    if (!testsupport::canActAsOtherUser())
        GTEST_SKIP() << "acting as a second user needs root";
    char pattern[] = "/tmp/tarvine-shm-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string base = pattern;
    ASSERT_EQ(chmod(base.c_str(), 01777), 0);
    testsupport::ScopedEnv env("TARVINE_SHM_DIR", base);
    const std::string user = userFolder();
    const std::string store = user + "/store";
    const std::string lock = user + "/store.lock";
    const std::string own = base + "/theirs";
    // Names the store had before it lived in a folder of the user's own.
    const std::string oldStore = base + "/store";
    const std::string oldLock = base + "/store.lock";
    struct Case {
        const char* what;
        bool link;
        const char* reason;
    } cases[] = {{"a folder open to all", false, "belongs to another user"},
                 {"a link to a folder of theirs", true, "is a symbolic link"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int rc = testsupport::runAsOtherUser([&] {
            umask(0);
            if (mkdir(oldStore.c_str(), 0777) != 0 ||
                close(open(oldLock.c_str(), O_CREAT | O_RDWR, 0666)) != 0)
                return 1;
            if (c.link) {
                if (mkdir(own.c_str(), 0777) != 0 || symlink(own.c_str(), user.c_str()) != 0)
                    return 2;
            } else if (mkdir(user.c_str(), 0777) != 0) {
                return 3;
            }
            if (mkdir(store.c_str(), 0777) != 0 ||
                close(open(lock.c_str(), O_CREAT | O_RDWR, 0666)) != 0)
                return 4;
            return 0;
        });
        ASSERT_EQ(rc, 0);
        int err = 0;
        std::string message;
        EXPECT_FALSE(SharedFolder::attach("store", &err, nullptr, &message));
        EXPECT_EQ(err, EACCES);
        EXPECT_EQ(message, user + " " + c.reason);
        for (const std::string& p : {user, own, oldStore, oldLock})
            fs::remove_all(p);
    }
    fs::remove_all(base);
}

TEST(MapFileOwnFilesOnly, FilesThatAreNotThisUsersOwnAreRefusedByName) {
    testsupport::TempDir dir;
    struct Case {
        Made made;
        const char* reason;
    } cases[] = {
        {Made::Link, "is a symbolic link"},
        {Made::OpenToOthers, "is writable by group or others"},
        {Made::Foreign, "belongs to another user"},
        {Made::OtherKind, "is not a regular file"},
    };
    int n = 0;
    for (const Case& c : cases) {
        for (FileOpen mode : {FileOpen::CreateOrExtend, FileOpen::ExistingOnly}) {
            fs::path file = dir / ("table" + std::to_string(n++));
            if (!make(file, false, c.made))
                continue; // not root
            SCOPED_TRACE(file.string() + " " + c.reason);
            MapRequest rq{file.string(), mode, 4096, 0, 0};
            rq.ownFilesOnly = true;
            MapResult r = mapFile(rq);
            EXPECT_FALSE(r.region);
            EXPECT_EQ(r.error, EACCES);
            EXPECT_EQ(r.refusal, file.string() + " " + c.reason);
        }
    }
    // The user's own file is mapped, whether made now or found.
    MapRequest rq{(dir / "own").string(), FileOpen::CreateOrExtend, 4096, 0, 0};
    rq.ownFilesOnly = true;
    EXPECT_TRUE(mapFile(rq).region);
    rq.mode = FileOpen::ExistingOnly;
    EXPECT_TRUE(mapFile(rq).region);
}

} // namespace shared_folder_test
