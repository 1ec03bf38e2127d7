/*
 * Exercises the registry calls of platform/winreg.h the way a desktop caller would: through key
 * handles, return codes and buffers whose size is passed in and out. gtest builds a new fixture
 * for each test, so each one starts with its own temporary folder named as the registry root in
 * the environment. The tests go from creating and opening keys through values and enumeration to
 * access rights, deleted keys and the classes root.
 */
#include "platform/winreg.h"

#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/testsupport.h"

namespace winreg_api_test {

using testsupport::ScopedEnv;
using testsupport::TempDir;

class WinReg : public ::testing::Test {
protected:
    // Must stay declared before `root`, whose initializer calls dir.path(). Destruction runs in
    // reverse, so the variable's scope ends before the folder object does.
    TempDir dir;
    ScopedEnv root{"TARVINE_REGISTRY_ROOT", dir.path().string()};
};

TEST_F(WinReg, CreateOpenAndCloseKeys) {
    HKEY a = 0, b = 0, c = 0;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Tarvine\\DU50\\Lab", 0, nullptr,
                             REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &a, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // The path differs from the first one only in letter case, so it must open the same key
    // instead of creating a second.
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\tarvine\\du50\\lab", 0, nullptr, 0,
                             KEY_WRITE, nullptr, &b, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Tarvine\\DU50", 0, KEY_READ, &c),
              ERROR_SUCCESS);
    // a and b name the same key, yet each open must hand out a handle of its own.
    EXPECT_EQ(std::set<HKEY>({a, b, c}).size(), 3u);
    EXPECT_NE(a, 0u);

    // Starts at a non-zero value so that the check below proves a failed open writes 0 to the
    // result.
    HKEY missing = 123;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Nope", 0, KEY_READ, &missing),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing, 0u);
    HKEY sub = 0; // relative to an open key
    EXPECT_EQ(RegOpenKeyEx(c, "LAB", 0, KEY_READ, &sub), ERROR_SUCCESS);

    for (HKEY k : {a, b, c, sub})
        EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
    // A closed handle is refused both for a second close and as the parent of an open. No key is
    // opened in between, so the old number cannot have been given out again.
    EXPECT_EQ(RegCloseKey(a), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyEx(a, "x", 0, KEY_READ, &sub), ERROR_INVALID_HANDLE);
}

TEST_F(WinReg, TextAndDwordValuesWithCallerBuffers) {
    HKEY k = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Tarvine", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &k, nullptr),
              ERROR_SUCCESS);
    // The array is 16 bytes: 7 of path, a null, 7 more letters and the closing null. All 16 are
    // passed in, but the stored text must end at the first null, hence the size of 8 below.
    const char text[] = "C:/data\0ignored";
    ASSERT_EQ(
        RegSetValueEx(k, "DiskImage", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
        ERROR_SUCCESS);
    DWORD dword = 1234;
    ASSERT_EQ(RegSetValueEx(k, "Count", 0, REG_DWORD, reinterpret_cast<BYTE*>(&dword), 4),
              ERROR_SUCCESS);
    // A REG_DWORD must come with 4 bytes; 2 are refused.
    EXPECT_EQ(RegSetValueEx(k, "Bad", 0, REG_DWORD, reinterpret_cast<BYTE*>(&dword), 2),
              ERROR_INVALID_PARAMETER);

    DWORD type = 0, size = 0;
    // With a null data pointer the call reports only type and size. The name's case differs from
    // the one it was set with.
    ASSERT_EQ(RegQueryValueEx(k, "diskimage", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 8u); // "C:/data" and its null
    char small[4];
    // `size` goes in as the room available, 4, and comes back as the room needed, 8, even though
    // the call fails.
    size = sizeof small;
    EXPECT_EQ(
        RegQueryValueEx(k, "DiskImage", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size),
        ERROR_MORE_DATA);
    EXPECT_EQ(size, 8u);
    char buf[32];
    size = sizeof buf;
    ASSERT_EQ(RegQueryValueEx(k, "DiskImage", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(buf, "C:/data");

    DWORD back = 0;
    // Reset before reuse: the last query left the text's length in `size`, which would claim more
    // room than the 4 bytes of `back`.
    size = sizeof back;
    ASSERT_EQ(RegQueryValueEx(k, "COUNT", nullptr, &type, reinterpret_cast<BYTE*>(&back), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(back, 1234u);
    EXPECT_EQ(RegQueryValueEx(k, "Gone", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);

    EXPECT_EQ(RegDeleteValue(k, "count"), ERROR_SUCCESS);
    // The second delete finds nothing, which proves that the first removed the value.
    EXPECT_EQ(RegDeleteValue(k, "count"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(k);
}

TEST_F(WinReg, EnumeratesKeysAndValuesToTheEnd) {
    HKEY k = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Tarvine\\DU50", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    // Created out of order, so the sorted list expected below cannot come from creation order.
    for (const char* name : {"Default", "lab", "Archive"}) {
        HKEY child = 0;
        RegCreateKeyEx(k, name, 0, nullptr, 0, KEY_WRITE, nullptr, &child, nullptr);
        RegCloseKey(child);
    }
    std::vector<std::string> names;
    char name[64];
    for (DWORD i = 0;; ++i) {
        // Set again on each pass, because the call replaces the capacity with the name's length,
        // not counting the null.
        DWORD size = sizeof name;
        LONG rc = RegEnumKeyEx(k, i, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        EXPECT_EQ(size, std::strlen(name));
        names.emplace_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Archive", "Default", "lab"}));
    // Three characters cannot hold "Archive", which needs 7 and a null.
    DWORD tiny = 3;
    EXPECT_EQ(RegEnumKeyEx(k, 0, name, &tiny, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    const char profile[] = "lab";
    // 4 counts the three letters and the null; the enumeration below must report the same size.
    RegSetValueEx(k, "DefaultProfile", 0, REG_SZ, reinterpret_cast<const BYTE*>(profile), 4);
    DWORD size = sizeof name, type = 0, dataSize = 0;
    ASSERT_EQ(RegEnumValue(k, 0, name, &size, nullptr, &type, nullptr, &dataSize), ERROR_SUCCESS);
    EXPECT_STREQ(name, "DefaultProfile");
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(dataSize, 4u);
    size = sizeof name;
    EXPECT_EQ(RegEnumValue(k, 1, name, &size, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    RegCloseKey(k);
}

TEST_F(WinReg, AccessRightsDeletedKeysAndDeletingTrees) {
    HKEY w = 0, r = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\A\\B", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &w, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\A\\B", 0, KEY_READ, &r), ERROR_SUCCESS);
    DWORD v = 1;
    EXPECT_EQ(RegSetValueEx(r, "x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
              ERROR_ACCESS_DENIED);
    // No value "x" exists, so this answer shows that the missing right is reported before the
    // missing value.
    EXPECT_EQ(RegDeleteValue(r, "x"), ERROR_ACCESS_DENIED);

    // Software\A still holds B, so the plain delete refuses it; the tree delete takes both.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\A"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Software\\A"), ERROR_SUCCESS);
    DWORD size = 4;
    // Both handles outlive their key and must say so. The write goes through w, which has the
    // right to set values, so the rights check cannot answer first.
    EXPECT_EQ(RegQueryValueEx(r, "x", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(RegSetValueEx(w, "x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
              ERROR_KEY_DELETED);
    RegCloseKey(w);
    RegCloseKey(r);
}

TEST_F(WinReg, ClassesRootThroughHandles) {
    HKEY cls = 0, dll = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Classes\\Carl_Zeiss_MTB\\DLL", 0,
                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &dll, nullptr),
              ERROR_SUCCESS);
    const char folder[] = "/opt/mtb";
    // The null name sets the key's default value.
    RegSetValueEx(dll, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder), sizeof folder);
    RegCloseKey(dll);

    // The key was made under the current user's Software\Classes and must be visible through the
    // classes root, here and relative to the handle opened from it.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "Carl_Zeiss_MTB", 0, KEY_READ, &cls), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyEx(cls, "DLL", 0, KEY_READ, &dll), ERROR_SUCCESS);
    char buf[256];
    DWORD size = sizeof buf;
    ASSERT_EQ(RegQueryValueEx(dll, "", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(buf, "/opt/mtb");
    RegCloseKey(dll);
    RegCloseKey(cls);
}

} // namespace winreg_api_test
