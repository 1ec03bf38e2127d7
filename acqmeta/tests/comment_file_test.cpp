// Text files of comment sections: the bytes on disk are those of a text-mode
// file of the acquisition program's platform, and the file is replaced whole
// without ever being left half written.

#include <csignal>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <testsupport/testsupport.h>

#include "acqmeta_core/text_mode_file.h"
#include "comment_file.h"

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace comment_file_test {

TEST(TextModeLineEnds, FollowTheTextModeRules) {
    struct Case {
        std::string disk;
        std::string text;
    };
    // Reading: each CR LF pair becomes LF, other CRs stay.
    for (const Case& c : {Case{"a\r\nb\r\n", "a\nb\n"}, Case{"a\r\r\nb", "a\r\nb"},
                          Case{"a\rb\n\r", "a\rb\n\r"}, Case{"\r\n\r\n", "\n\n"}}) {
        EXPECT_EQ(acqmeta::fromDiskLineEnds(c.disk), c.text);
    }
    // Writing: each LF becomes CR LF, whatever comes before it.
    for (const Case& c :
         {Case{"a\r\nb\r\n", "a\nb\n"}, Case{"a\r\r\nb", "a\r\nb"}, Case{"\r\n\r\n", "\n\n"}}) {
        EXPECT_EQ(acqmeta::toDiskLineEnds(c.text), c.disk);
    }
}

TEST(CommentFile, LibraryLinesLieOnDiskAsCrCrLf) {
    TempDir dir;
    const std::string path = dir / "params.txt";
    ASSERT_EQ(acqmeta::fileSet(path.c_str(), "Acquisition Parameters", "Gain Ch2", "1.500000"), 1);
    ASSERT_EQ(acqmeta::fileSet(path.c_str(), "Title", nullptr, "Slide 7"), 1);
    EXPECT_EQ(readFile(path), "[Acquisition Parameters]\r\r\n"
                              "Gain Ch2=1.500000\r\r\n"
                              "[Acquisition Parameters End]\r\r\n"
                              "[Title]\r\r\n"
                              "Slide 7\r\r\n"
                              "[Title End]\r\r\n");
    char buffer[32];
    EXPECT_EQ(
        acqmeta::fileGet(path.c_str(), "Acquisition Parameters", "Gain Ch2", buffer, sizeof buffer),
        8);
    EXPECT_STREQ(buffer, "1.500000");
    EXPECT_EQ(acqmeta::fileList(path.c_str(), buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "Acquisition Parameters\nTitle\n");
}

TEST(CommentFile, BytesAgreeWithPythonsTextModeFiles) {
    TARVINE_REQUIRE_TOOL(testsupport::python());
    TempDir dir;
    const std::string ours = dir / "ours.txt";
    const std::string theirs = dir / "theirs.txt";
    // A file as a Windows editor saves it: CR LF lines. Ours reads it with LF
    // lines, edits and writes it back.
    writeFile(ours, "note\r\n[A]\r\nk=v\r\n[A End]\r\n");
    ASSERT_EQ(acqmeta::fileSet(ours.c_str(), "A", "z", "2"), 1);
    ASSERT_EQ(acqmeta::fileSet(ours.c_str(), "A", "k", "w"), 1);
    ASSERT_EQ(acqmeta::fileDelete(ours.c_str(), "A", "z"), 1);
    ASSERT_EQ(acqmeta::fileSet(ours.c_str(), "B", "x", "1"), 1);

    // The same edits on text read and written by Python's newline
    // translation, which is the text mode of that platform.
    const auto r = testsupport::runPython(R"(
import sys
def read(p):
    with open(p, 'rb') as f:
        return f.read().decode('latin-1').replace('\r\n', '\n')
def write(p, t):
    with open(p, 'w', newline='\r\n', encoding='latin-1') as f:
        f.write(t)
p = sys.argv[1]
with open(p, 'wb') as f:
    f.write(b'note\r\n[A]\r\nk=v\r\n[A End]\r\n')
t = read(p)
t = t.replace('[A End]', 'z=2\r\n[A End]', 1); write(p, t); t = read(p)
t = t.replace('k=v\n', 'k=w\r\n', 1); write(p, t); t = read(p)
t = t.replace('z=2\r\n', '', 1); write(p, t); t = read(p)
t = t + '[B]\r\nx=1\r\n[B End]\r\n'; write(p, t)
)",
                                          {theirs});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(ours), readFile(theirs));
    EXPECT_EQ(readFile(ours), "note\r\n[A]\r\nk=w\r\r\n[A End]\r\n[B]\r\r\nx=1\r\r\n[B End]\r\r\n");
}

TEST(CommentFile, MissingFile) {
    TempDir dir;
    const std::string path = dir / "none.txt";
    char buffer[8] = "keep";
    EXPECT_EQ(acqmeta::fileGet(path.c_str(), "A", "k", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(acqmeta::fileList(path.c_str(), buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(acqmeta::fileDelete(path.c_str(), "A", "k"), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    // Set creates it.
    EXPECT_EQ(acqmeta::fileSet(path.c_str(), "A", "k", "v"), 1);
    EXPECT_EQ(readFile(path), "[A]\r\r\nk=v\r\r\n[A End]\r\r\n");
}

TEST(CommentFile, FailedDeleteStillRewritesInTextMode) {
    TempDir dir;
    const std::string path = dir / "lf.txt";
    writeFile(path, "[A]\nk=v\n[A End]\n");
    EXPECT_EQ(acqmeta::fileDelete(path.c_str(), "A", "missing"), 0);
    EXPECT_EQ(readFile(path), "[A]\r\nk=v\r\n[A End]\r\n");
}

TEST(CommentFile, ReplacementKeepsModeAndFollowsLinks) {
    TempDir dir;
    const std::string path = dir / "params.txt";
    const std::string link = dir / "link.txt";
    writeFile(path, "[A]\r\nk=v\r\n[A End]\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);

    ASSERT_EQ(acqmeta::fileSet(link.c_str(), "A", "k", "w"), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFile(path), "[A]\r\nk=w\r\r\n[A End]\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);
}

TEST(CommentFile, ADiskThatRefusesTheNewContentKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir / "params.txt";
    ASSERT_EQ(acqmeta::fileSet(path.c_str(), "Title", nullptr, std::string(300, 't').c_str()), 1);
    const std::string before = readFile(path);
    // A file size limit makes every longer write fail, for root as well.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    limit.rlim_cur = 400;
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::int32_t result =
        acqmeta::fileSet(path.c_str(), "Description", nullptr, std::string(300, 'd').c_str());
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readFile(path), before);
}

TEST(CommentFile, UnwritableOrUnreadableFileIsLeftAlone) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    TempDir dir;
    const std::string path = dir / "params.txt";
    const std::string content = "[A]\r\nk=v\r\n[A End]\r\n";
    writeFile(path, content);

    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(acqmeta::fileSet(path.c_str(), "A", "k", "w"), 0);
    EXPECT_EQ(acqmeta::fileDelete(path.c_str(), "A", "k"), 0);
    EXPECT_EQ(readFile(path), content);

    // A file that exists but cannot be read is not replaced by the new
    // section alone.
    ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
    EXPECT_EQ(acqmeta::fileSet(path.c_str(), "B", "x", "1"), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(readFile(path), content);
}

} // namespace comment_file_test
