/*
 * Exercises atomic replacement and whole-file reading on real files in a temporary folder,
 * covering content, permission bits, leftovers and failures.
 */
#include "platform/atomic_file.h"

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "testsupport/testsupport.h"

namespace atomic_file_test {

namespace fs = std::filesystem;
using testsupport::TempDir;

TEST(AtomicFile, ReplacesContentAndLeavesNoTemporaryFile) {
    TempDir dir;
    fs::path p = dir / "a.ini";
    platform::WriteFileAtomically(p, "first");
    // The explicit length of 7 carries the bytes after the embedded zero, which a plain C string
    // would lose.
    platform::WriteFileAtomically(p, std::string("sec\0ond", 7));
    EXPECT_EQ(platform::ReadWholeFile(p), std::string("sec\0ond", 7));
    // A single folder entry means that only the target itself is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(AtomicFile, KeepsThePermissionsOfTheFileItReplaces) {
    TempDir dir;
    fs::path p = dir / "private.ini";
    testsupport::writeFile(p, "x");
    ::chmod(p.c_str(), 0600);
    platform::WriteFileAtomically(p, "y");
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(AtomicFile, GivenModeKeepsItsExecuteBitsLessTheUmask) {
    TempDir dir;
    fs::path p = dir / "run.sh";
    // The umask belongs to the whole process, so it is put back straight after the write.
    mode_t old = ::umask(027);
    platform::WriteFileAtomically(p, "#!/bin/sh\n", 0775);
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    // 0775 less the mask bits 027 is 0750.
    EXPECT_EQ(st.st_mode & 0777, 0750u);
}

TEST(AtomicFile, MissingFolderThrowsAndMissingFileReadsAsNothing) {
    TempDir dir;
    EXPECT_THROW(platform::WriteFileAtomically(dir / "no" / "f", "x"), std::system_error);
    EXPECT_FALSE(platform::ReadWholeFile(dir / "absent").has_value());
    // A folder exists but cannot be read as a file, so it throws instead of counting as absent.
    EXPECT_THROW(platform::ReadWholeFile(dir.path()), std::system_error);
}

} // namespace atomic_file_test
