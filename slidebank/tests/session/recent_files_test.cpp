/*
 * Checks the list of recently opened files and the text that identifies the current user. The list
 * is a plain value changed in place by free functions: opening a file compares paths exactly,
 * while choosing or removing an entry ignores case. The identity is put together from two global
 * strings, which the last test sets and clears again.
 */
#include "core/session/identity.h"
#include "core/session/recent_files.h"

#include <gtest/gtest.h>

using namespace slidebank;

TEST(RecentFiles, OpenedFileGoesToTopAndTheListKeepsFive) {
    struct Case {
        RecentFileList before;
        std::string opened;
        RecentFileList after;
    } cases[] = {
        {{}, "/a.qdb", {"/a.qdb"}},
        {{"/a", "/b", "/c"}, "/c", {"/c", "/a", "/b"}},
        {{"/a", "/b", "/c", "/d", "/e"}, "/f", {"/f", "/a", "/b", "/c", "/d"}},
        {{"/a", "/b", "/c", "/d", "/e"}, "/d", {"/d", "/a", "/b", "/c", "/e"}},
        // exact comparison: another spelling is another entry
        {{"/A.qdb", "/b"}, "/a.qdb", {"/a.qdb", "/A.qdb", "/b"}},
        // listed twice: the last occurrence moves
        {{"/x", "/a", "/y", "/a"}, "/a", {"/a", "/x", "/a", "/y"}},
    };
    for (auto& c : cases) {
        RecentFileList list = c.before;
        noteOpenedFile(list, c.opened);
        EXPECT_EQ(list, c.after) << c.opened;
    }
}

TEST(RecentFiles, MenuChoicesCompareWithoutCase) {
    RecentFileList list{"/data/One.qdb", "/data/Two.qdb", "/data/Three.qdb"};
    // The entry moves up in its stored spelling; the one passed in only serves to find it.
    moveRecentFileToTop(list, "/DATA/three.QDB");
    EXPECT_EQ(list, (RecentFileList{"/data/Three.qdb", "/data/One.qdb", "/data/Two.qdb"}));
    // A path that is not listed changes nothing and is not added, unlike with noteOpenedFile.
    moveRecentFileToTop(list, "/elsewhere.qdb");
    EXPECT_EQ(list.front(), "/data/Three.qdb");
    removeRecentFile(list, "/data/two.qdb");
    EXPECT_EQ(list, (RecentFileList{"/data/Three.qdb", "/data/One.qdb"}));
    removeRecentFile(list, "/data/Three.qdb");
    removeRecentFile(list, "/data/One.qdb");
    EXPECT_TRUE(list.empty());
}

TEST(Identity, DomainBackslashUserAsTheyStand) {
    struct Case {
        const char* domain;
        const char* user;
        const char* identity;
    } cases[] = {
        {"LAB", "alice", "LAB\\alice"},
        {"", "alice", "\\alice"},
        {"LAB", "", "LAB\\"},
        {"", "", "\\"},
        {" lab ", "Alice", " lab \\Alice"},
    };
    for (auto& c : cases) {
        CurrentDomainName = c.domain;
        CurrentUserName = c.user;
        // The backslash is there even when a part is empty, and neither spaces nor case are
        // changed.
        EXPECT_EQ(GetDomainUserName(), c.identity);
    }
    // The names are global, so they are emptied for whatever test runs next in this process.
    CurrentDomainName.clear();
    CurrentUserName.clear();
}
