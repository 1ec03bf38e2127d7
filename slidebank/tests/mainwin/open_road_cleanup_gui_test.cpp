// The open road takes the signature's digest on a thread of its own while
// it copies and opens the database. However the road ends (opened, refused
// after a failed signature, cancelled at the password prompt), the thread
// has ended and no working copy is left behind; and the check is settled
// before the prompt shows, so its reports keep their place ahead of it.
#include "mainwin_fixture.h"

#include <QLineEdit>
#include <fstream>

#include "core/db/working_folders.h"

using mainwin_test::ViewerFixture;

namespace open_road_cleanup_gui_test {

namespace fs = std::filesystem;

// Threads of this process that take a signature's digest.
int DigestThreads() {
    return testsupport::threadsNamed(slidebank::kSignatureDigestThreadName);
}

int WorkingFolders() {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(slidebank::db::WorkingFolderParent()))
        count += entry.path().filename().string().starts_with(slidebank::db::kWorkingFolderPrefix)
                     ? 1
                     : 0;
    return count;
}

// Answers each password prompt with the next text (an empty one cancels),
// noting how many digest threads ran when it showed.
class PromptWatch {
public:
    explicit PromptWatch(std::vector<QString> answers) : answers_(std::move(answers)) {
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }
    std::vector<int> threadsAtPrompt;

private:
    void Poll() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog == last_)
            return;
        last_ = dialog;
        threadsAtPrompt.push_back(DigestThreads());
        const QString answer = answers_.empty() ? QString() : answers_.front();
        if (!answers_.empty())
            answers_.erase(answers_.begin());
        if (answer.isEmpty()) {
            dialog->reject();
            return;
        }
        if (auto* edit = dialog->findChild<QLineEdit*>())
            edit->setText(answer);
        if (auto* ok = dialog->findChild<QPushButton*>("OK"))
            ok->click();
        else
            dialog->accept();
    }

    QTimer timer_;
    std::vector<QString> answers_;
    QPointer<QDialog> last_;
};

TEST(OpenRoadCleanup, NoDigestThreadOrWorkingCopyOutlivesTheOpen) {
    ViewerFixture f;
    auto options = ViewerFixture::smallOptions();
    options.password = "Kestrel7";
    const fs::path guarded = f.Sample("guarded_source.qdb", options);
    // Content after the database pages is signed but never copied: the
    // digest then runs well past the moment the password prompt is reached.
    const fs::path padded = f.dir / "guarded.qdb";
    ASSERT_TRUE(f.crypt.CopyWithoutSignature(guarded, padded));
    {
        std::ofstream out(padded, std::ios::binary | std::ios::app);
        const std::string block(1 << 20, '\x5A');
        for (int i = 0; i < 32; ++i)
            out.write(block.data(), std::streamsize(block.size()));
    }
    ASSERT_TRUE(f.crypt.SignFile(padded));
    const fs::path tampered = f.dir / "tampered.qdb";
    fs::copy_file(testsupport::testData("jet/assay_small_tampered.qdb"), tampered);
    fs::permissions(tampered, fs::perms::owner_write, fs::perm_options::add);
    const int foldersBefore = WorkingFolders();

    // Cancelled at the prompt: nothing opened, nothing left.
    {
        PromptWatch prompts({QString()});
        f.viewer->OpenDatabaseFile(QString::fromStdString(padded.string()));
        EXPECT_EQ(prompts.threadsAtPrompt, std::vector<int>{0});
        EXPECT_EQ(f.boxes.Shown().back().text, "Open Database cancelled");
    }
    EXPECT_TRUE(f.viewer->OpenDatabases.isEmpty());
    EXPECT_EQ(DigestThreads(), 0);
    EXPECT_EQ(WorkingFolders(), foldersBefore);

    // A failed signature whose records differ, refused by the user.
    f.boxes.Answer(IDNO);
    f.viewer->OpenDatabaseFile(QString::fromStdString(tampered.string()));
    EXPECT_TRUE(f.viewer->OpenDatabases.isEmpty());
    EXPECT_EQ(DigestThreads(), 0);
    EXPECT_EQ(WorkingFolders(), foldersBefore);

    // Opened with the right password: one working copy, the thread gone.
    {
        PromptWatch prompts({QString("Kestrel7")});
        f.viewer->OpenDatabaseFile(QString::fromStdString(padded.string()));
        EXPECT_EQ(prompts.threadsAtPrompt, std::vector<int>{0});
    }
    ASSERT_EQ(f.viewer->OpenDatabases.size(), 1);
    EXPECT_EQ(DigestThreads(), 0);
    EXPECT_EQ(WorkingFolders(), foldersBefore + 1);
    EXPECT_EQ(f.boxes.Unanswered(), 0);
}

} // namespace open_road_cleanup_gui_test
