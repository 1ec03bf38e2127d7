// The open road on files that cannot open: it says what happened, asks for
// no password, leaves no window and writes nothing. And the first screen: a
// database named on the command line opens as File > Open opens it.
#include "mainwin_fixture.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <random>
#include <sys/stat.h>

using mainwin_test::DialogAnswers;
using mainwin_test::ViewerFixture;
using testsupport::testData;
namespace fs = std::filesystem;

namespace open_failures_gui_test {

// Every file in a folder with its bytes: what "nothing written" compares.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            out[e.path().string()] = testsupport::readFile(e.path());
    return out;
}

std::string randomBytes(std::size_t n) {
    std::mt19937 gen(7);
    std::string out(n, '\0');
    for (char& c : out)
        c = static_cast<char>(gen() & 0xFF);
    return out;
}

TEST(OpenFailures, SayWhatHappenedWithoutPromptWindowOrWrite) {
    ViewerFixture f;
    const fs::path files = f.dir / "files";
    fs::create_directories(files);
    const std::string jet = testsupport::readFile(testData("jet/assay_small.qdb"));
    testsupport::writeFile(files / "empty.qdb", "");
    testsupport::writeFile(files / "random.qdb", randomBytes(9000));
    testsupport::writeFile(files / "noise.mdb", randomBytes(5000));
    testsupport::writeFile(files / "locked.qdb", jet);
    chmod((files / "locked.qdb").c_str(), 0);
    struct Case {
        std::string name;
        std::string says;
    } cases[] = {
        {"missing.qdb", "' does not exist."},
        {"empty.qdb", "' is empty."},
        {"random.qdb", "' is neither an Access nor an SQLite database."},
        {"noise.mdb", "' is neither an Access nor an SQLite database."},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    if (geteuid() != 0)
        all.push_back({"locked.qdb", "' cannot be read: Permission denied."});
    // Cut signed Access files: inside a page, on a page boundary, one byte
    // into the last page. (Without only its trailer the file is whole: its
    // signature fails, its records verify, and it opens as the tamper check
    // says.)
    for (const std::size_t cut : {std::size_t(3000), std::size_t(4096 * 40),
                                  std::size_t(4096 * 60 + 99), jet.size() - 161}) {
        const std::string name = "cut_" + std::to_string(cut) + ".qdb";
        testsupport::writeFile(files / name, jet.substr(0, cut));
        all.push_back({name, "' is damaged and cannot be opened: "});
    }
    const auto before = snapshot(f.dir.path());
    for (const auto& c : all) {
        SCOPED_TRACE(c.name);
        const fs::path path = files / c.name;
        DialogAnswers answers;
        const std::size_t shownBefore = f.boxes.Shown().size();
        f.viewer->OpenDatabaseFile(QString::fromStdString(path.string()));
        QApplication::processEvents();
        EXPECT_EQ(answers.Asked(), 0) << "a password was asked for";
        ASSERT_EQ(f.boxes.Shown().size(), shownBefore + 1);
        const auto shown = f.boxes.Shown();
        const auto& box = shown.back();
        const std::string says = '\'' + path.string() + c.says;
        EXPECT_NE(box.text.find(says), std::string::npos) << box.text;
        EXPECT_EQ(box.caption, "Open Database");
        EXPECT_EQ(box.flags, 0x2010u);
        EXPECT_TRUE(f.viewer->OpenDatabases.isEmpty());
        EXPECT_EQ(f.viewer->ActiveDatabase, nullptr);
        EXPECT_TRUE(f.viewer->MdiArea()->subWindowList().isEmpty());
        EXPECT_TRUE(f.viewer->findChildren<Tfrm_DatabaseComp*>().isEmpty());
    }
    EXPECT_TRUE(f.viewer->RecentFiles.empty());
    EXPECT_EQ(snapshot(f.dir.path()), before) << "a file was written";
    EXPECT_EQ(f.boxes.Unanswered(), 0);
}

TEST(OpenFailures, WrongPasswordKeepsTheLoop) {
    ViewerFixture f;
    auto options = ViewerFixture::smallOptions();
    options.password = "Kestrel7";
    const auto path = f.Sample("guarded.qdb", options);
    DialogAnswers answers;
    answers.Add(QString("wrong"));
    answers.Add(QString("Kestrel7"));
    f.boxes.Answer(IDYES);
    f.viewer->OpenDatabaseFile(QString::fromStdString(path.string()));
    EXPECT_EQ(answers.Asked(), 2);
    ASSERT_EQ(f.boxes.Shown().size(), 1u);
    EXPECT_EQ(f.boxes.Shown()[0].text, "Failed to open database. Try again?");
    EXPECT_EQ(f.viewer->OpenDatabases.size(), 1);
}

// The command line's road and File > Open give the database window the same
// size and place, and a size a user can work with.
TEST(FirstScreen, CommandLineOpenMatchesTheOpenDialog) {
    testsupport::TempDir shots;
    QSize sizes[2];
    QPoint places[2];
    for (int road = 0; road < 2; ++road) {
        ViewerFixture f;
        f.viewer->hide();
        const auto path = f.Sample("first.qdb");
        if (road == 0) {
            f.viewer->ShowAndOpen(QString::fromStdString(path.string()));
        } else {
            f.viewer->showMaximized();
            QApplication::processEvents();
            f.viewer->OpenDatabaseFile(QString::fromStdString(path.string()));
        }
        QApplication::processEvents();
        ASSERT_EQ(f.viewer->OpenDatabases.size(), 1);
        QMdiSubWindow* frame = f.viewer->MdiArea()->subWindowList().value(0);
        ASSERT_NE(frame, nullptr);
        sizes[road] = frame->size();
        places[road] = frame->pos();
        // Sized from the maximised area, not from the area the window had
        // before the window system answered the show.
        EXPECT_EQ(frame->size(), QSize(std::min(900, f.viewer->MdiArea()->width()),
                                       std::min(600, f.viewer->MdiArea()->height())));
        if (road != 0)
            continue;
        // The render: the database window covers most of the work area, so
        // pixels well inside it are the window's, not the area's backdrop.
        const QString png = QString::fromStdString((shots / "first.png").string());
        ASSERT_TRUE(f.viewer->grab().save(png));
        const QImage shot(png);
        const QRect area(f.viewer->MdiArea()->mapTo(f.viewer.get(), QPoint(0, 0)),
                         f.viewer->MdiArea()->size());
        const QRect window(area.topLeft() + frame->pos(), frame->size());
        EXPECT_GE(window.width(), std::min(600, area.width()));
        EXPECT_GE(window.height(), std::min(400, area.height()));
        const QColor backdrop = f.viewer->MdiArea()->background().color();
        const QPoint inside = window.center();
        EXPECT_NE(shot.pixelColor(inside), backdrop);
        // Outside the window, the backdrop shows (when there is room).
        if (window.right() + 5 < area.right()) {
            EXPECT_EQ(shot.pixelColor(QPoint(area.right() - 2, area.bottom() - 2)), backdrop);
        }
    }
    EXPECT_EQ(sizes[0], sizes[1]);
    EXPECT_EQ(places[0], places[1]);
}

} // namespace open_failures_gui_test
