// Which server files are loaded, and that comreg refuses exactly those the
// loader refuses, before any code of theirs runs: the file and every folder
// and link on the way must belong to the user or root and be closed to
// others (root's sticky folders such as /tmp excepted), the last name is not
// a link, and nothing at the path can block the opening.
#include <filesystem>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "com_test_support.h"
#include "comtestserver/testadder.h"
#include "platform/winreg.h"
#include "testsupport/other_user.h"

namespace server_trust_test {

namespace fs = std::filesystem;
namespace reg = platform::registry;

const std::string kServerKey =
    "Software\\Classes\\CLSID\\{6B1D3C52-8E0A-4C57-9A41-2F7D0E5B9C13}\\InprocServer32";

class ServerTrust : public comtest::ComTest {
protected:
    // Registers `path` as the test class's file and creates an object.
    HRESULT CreateFrom(const std::string& path) {
        EXPECT_EQ(reg::CreateKey(reg::Hive::LocalMachine, kServerKey), ERROR_SUCCESS);
        EXPECT_EQ(reg::SetValue(reg::Hive::LocalMachine, kServerKey, "", reg::Value::String(path)),
                  ERROR_SUCCESS);
        IUnknown* unknown = nullptr;
        HRESULT hr = CoCreateInstance(CLSID_TestAdder, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                      reinterpret_cast<void**>(&unknown));
        if (unknown)
            unknown->Release();
        CoFreeUnusedLibraries();
        reg::DeleteKey(reg::Hive::LocalMachine, "Software\\Classes", true);
        return hr;
    }
    // Runs comreg on `path`; true when it registered the class.
    testsupport::CommandResult Register(const std::string& path) {
        auto r = testsupport::run({COMREG_PATH, path});
        registered_ = reg::KeyExists(reg::Hive::LocalMachine, kServerKey) == ERROR_SUCCESS;
        reg::DeleteKey(reg::Hive::LocalMachine, "Software\\Classes", true);
        return r;
    }
    // Checks the loader and comreg on one path: both refuse it naming
    // `named` with `reason`, or both take it.
    void Expect(const std::string& path, const std::string& named, const std::string& reason) {
        SCOPED_TRACE(path);
        const bool refused = !reason.empty();
        EXPECT_EQ(CreateFrom(path), refused ? E_ACCESSDENIED : S_OK);
        auto r = Register(path);
        EXPECT_EQ(r.exitCode, refused ? 1 : 0) << r.err;
        EXPECT_EQ(registered_, !refused);
        if (refused) {
            EXPECT_EQ(r.err, "comreg: refused: " + named + " " + reason + "\n");
        }
    }
    fs::path Copy(const fs::path& folder, mode_t folderMode) {
        fs::create_directories(folder);
        EXPECT_EQ(chmod(folder.c_str(), folderMode), 0);
        fs::path file = folder / "server.so";
        fs::copy_file(comtest::TestServerPath(), file);
        return file;
    }

    bool registered_ = false;
};

TEST_F(ServerTrust, FilesAndFoldersOthersMayChangeAreRefusedByLoaderAndComreg) {
    const fs::path root = dir.path() / "servers";
    const fs::path plain = Copy(root / "plain", 0755);
    // A folder on the way that others may change, right above or higher up.
    const fs::path open = Copy(root / "open", 0777);
    const fs::path group = Copy(root / "group", 0775);
    const fs::path higher = Copy(root / "higher" / "deeper", 0755);
    ASSERT_EQ(chmod((root / "higher").c_str(), 0757), 0);
    // Open to all but sticky: only root's folders may be shared that way.
    const fs::path sticky = Copy(root / "sticky", 01777);
    // The last name a link, even to a trusted file; a link on the way is
    // followed.
    ASSERT_EQ(symlink(plain.c_str(), (root / "link.so").c_str()), 0);
    ASSERT_EQ(symlink("plain", (root / "linked").c_str()), 0);
    // A FIFO, which a reading open would wait on for ever.
    ASSERT_EQ(mkfifo((root / "fifo.so").c_str(), 0644), 0);
    const bool root_user = geteuid() == 0;

    Expect(plain, "", "");
    Expect((root / "linked" / "server.so").string(), "", "");
    Expect(open, (root / "open").string(), "is writable by others");
    Expect(group, (root / "group").string(), "is writable by others");
    Expect(higher, (root / "higher").string(), "is writable by others");
    Expect(sticky, (root / "sticky").string(), root_user ? "" : "is writable by others");
    Expect((root / "link.so").string(), (root / "link.so").string(), "is a symbolic link");
    Expect((root / "fifo.so").string(), (root / "fifo.so").string(), "is not a regular file");
    Expect(root.string(), root.string(), "is not a regular file");
}

// The second user's side runs as that user, in a folder shared as /tmp is.
TEST_F(ServerTrust, WhatAnotherUserMadeIsNeverLoaded) {
    if (!testsupport::canActAsOtherUser())
        GTEST_SKIP() << "acting as a second user needs root";
    char pattern[] = "/tmp/tarvine-servers-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string shared = pattern;
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string theirs = shared + "/theirs";
    const std::string theirFile = shared + "/their.so";
    const std::string mine = shared + "/mine";
    const std::string theirLink = shared + "/link";
    fs::path myFile = Copy(mine, 0755);
    int source = open(comtest::TestServerPath().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(source, 0);
    struct stat st {};
    ASSERT_EQ(fstat(source, &st), 0);
    int rc = testsupport::runAsOtherUser([&] {
        if (mkdir(theirs.c_str(), 0755) != 0)
            return 1;
        int out = open(theirFile.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0755);
        off_t at = 0;
        while (out >= 0 && at < st.st_size)
            if (sendfile(out, source, &at, static_cast<size_t>(st.st_size - at)) <= 0)
                return 2;
        // A link of theirs to root's folder of trusted files.
        return out >= 0 && close(out) == 0 && symlink(mine.c_str(), theirLink.c_str()) == 0 ? 0 : 3;
    });
    close(source);
    ASSERT_EQ(rc, 0);
    // Their file in the shared folder; root's own file put into their folder.
    fs::path mineInTheirs = fs::path(theirs) / "root.so";
    fs::copy_file(myFile, mineInTheirs);

    Expect(myFile, "", "");
    Expect(theirFile, theirFile, "belongs to another user");
    Expect(mineInTheirs, theirs, "belongs to another user");
    Expect(theirLink + "/server.so", theirLink, "belongs to another user");
    fs::remove_all(shared);
}

// Loading through the checked folder's descriptor still lets a server find
// the libraries beside it.
TEST_F(ServerTrust, AServerFindsTheLibrariesBesideIt) {
    const std::string path = fs::canonical(COMTEST_ORIGIN_PATH).string();
    EXPECT_EQ(CreateFrom(path), CLASS_E_CLASSNOTAVAILABLE);
    auto r = testsupport::run({COMREG_PATH, path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Comreg, HelpIsAnsweredWithSuccess) {
    auto r = testsupport::run({COMREG_PATH, "--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "usage: comreg [--user] [--unregister] LIBRARY\n");
}

} // namespace server_trust_test
