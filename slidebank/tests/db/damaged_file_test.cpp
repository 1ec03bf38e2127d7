// Files that cannot be an assay database, or that lost their end, are
// refused for what they are and never opened with part of their rows.
#include "assay_sample.h"
#include "core/db/database_comp.h"
#include "core/db/file_check.h"
#include "core/db/trace_log.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sys/stat.h>

using namespace slidebank::db;
namespace fs = std::filesystem;

namespace damaged_file_test {

// Keeps each message text and answers 1 at once, so a refused open can be checked without a
// dialog.
struct RecordingMessages : MessageSink {
    int Execute(const std::string& text, const std::string&, int) override {
        shown.push_back(text);
        return 1;
    }
    std::vector<std::string> shown;
};

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The fixed seed gives the same bytes in every run, so the file cannot turn into a valid header by
// chance on some later run.
std::string RandomBytes(std::size_t n) {
    std::mt19937 gen(16);
    std::string out(n, '\0');
    for (char& c : out)
        c = static_cast<char>(gen() & 0xFF);
    return out;
}

TEST(DamagedFiles, CheckNamesTheProblem) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "empty.qdb", "");
    testsupport::writeFile(dir / "random.qdb", RandomBytes(20000));
    testsupport::writeFile(dir / "unreadable.qdb", "SQLite format 3");
    chmod((dir / "unreadable.qdb").c_str(), 0);
    const std::string jet = Bytes(testsupport::testData("jet/assay_small.qdb"));
    // Ends 1000 bytes into the page after the twentieth, so the size is no multiple of the page
    // size. The next file is shorter than a single page. Both keep a genuine start, and so count
    // as damaged rather than as no database.
    testsupport::writeFile(dir / "jet_short_page.qdb", jet.substr(0, 4096 * 20 + 1000));
    testsupport::writeFile(dir / "jet_header_only.qdb", jet.substr(0, 600));
    struct Case {
        const char* name;
        FileProblem problem;
    } cases[] = {
        {"missing.qdb", FileProblem::Missing},
        {"empty.qdb", FileProblem::Empty},
        {"random.qdb", FileProblem::NotADatabase},
        {"jet_short_page.qdb", FileProblem::Damaged},
        {"jet_header_only.qdb", FileProblem::Damaged},
        {"no_such_folder/x.qdb", FileProblem::Missing},
    };
    // The last case has no folder either, and is reported like a missing file instead of raising
    // an error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckDatabaseFile(dir / c.name).problem, c.problem);
    }
    // A directory and a file without read permission (root reads it anyway).
    EXPECT_EQ(CheckDatabaseFile(dir.path()).problem, FileProblem::Unreadable);
    if (geteuid() != 0) {
        EXPECT_EQ(CheckDatabaseFile(dir / "unreadable.qdb").problem, FileProblem::Unreadable);
    }
    // Whole files, signed or not, pass.
    EXPECT_EQ(CheckDatabaseFile(testsupport::testData("jet/assay_small.qdb")).problem,
              FileProblem::None);
    EXPECT_EQ(CheckDatabaseFile(testsupport::testData("jet/plain_copy.mdb")).problem,
              FileProblem::None);
}

// Every cut of a signed Access file and of a signed SQLite file is refused:
// the cuts on page boundaries only the import itself can notice.
TEST(DamagedFiles, TruncatedFilesNeverOpen) {
    testsupport::TempDir dir;
    const fs::path lite = dir / "lite.qdb";
    // One slide with exactly 20 cells keeps the SQLite sample small, as it is reopened for every
    // cut.
    slidebank::sample::SampleOptions options;
    options.doses = {"Negative Control"};
    options.slidesPerDose = 1;
    options.minCells = 20;
    options.maxCells = 20;
    options.imagesPerSlide = 1;
    slidebank::sample::GenerateAssayDatabase(lite.string(), options, nullptr);
    struct Source {
        fs::path file;
        std::size_t page;
    } sources[] = {{testsupport::testData("jet/assay_small.qdb"), 4096},
                   {testsupport::testData("jet/assay_upper.qdb"), 4096},
                   {lite, 4096}};
    std::vector<std::string> traced;
    const TraceSink old = SetTraceSink([&](const std::string& line) { traced.push_back(line); });
    for (const auto& source : sources) {
        const std::string whole = Bytes(source.file);
        const std::size_t pages = whole.size() / source.page;
        // Cuts inside the first page, on page boundaries, inside a page, and close to the end. For
        // 40 whole pages the first five are 2048, 12288, 81920, 82697 and 159744 bytes. The last
        // two remove only 161 bytes and 1 byte from the end, so nearly all the content is still
        // there.
        const std::size_t cuts[] = {source.page / 2,           source.page * 3,
                                    source.page * (pages / 2), source.page * (pages / 2) + 777,
                                    source.page * (pages - 1), whole.size() - 161,
                                    whole.size() - 1};
        for (const std::size_t cut : cuts) {
            SCOPED_TRACE(source.file.filename().string() + " cut at " + std::to_string(cut));
            const fs::path file = dir / "cut.qdb";
            testsupport::writeFile(file, whole.substr(0, cut));
            RecordingMessages messages;
            DatabaseComp db({nullptr, nullptr, &messages});
            // The password is the right one for the whole file, so the refusal can only come from
            // the lost end.
            EXPECT_EQ(db.OpenDatabase(file.string(), "morsand", true), DatabaseComp::kFileRefused);
            // Exactly one message is expected; the next check reads the first entry and needs it
            // to exist.
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_NE(messages.shown[0].find(std::string("'") + file.string() + "' is damaged"),
                      std::string::npos)
                << messages.shown[0];
            EXPECT_TRUE(db.Tables.empty());
            // Opening must not repair or extend the file: its bytes are still those written before
            // the attempt.
            EXPECT_EQ(Bytes(file), whole.substr(0, cut)) << "the file was written";
        }
    }
    SetTraceSink(old);
}

} // namespace damaged_file_test
