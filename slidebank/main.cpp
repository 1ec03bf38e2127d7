// slidebank: the assay database viewer. Creates the main window and the
// program's shared services, opens the database named on the command line
// and runs until the main window closes.
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <openssl/evp.h>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "comlite/comlite.h"
#include "core/db/password_check_ahead.h"
#include "core/db/password_setting.h"
#include "core/db/working_folders.h"
#include "core/integrity/crypt_utility.h"
#include "core/session/command_line.h"
#include "core/session/session_settings.h"
#include "forms/DatabaseServices.h"
#include "forms/FontConfigAhead.h"
#include "forms/ImageFormatsAhead.h"
#include "forms/SharedDialogs.h"
#include "forms/SlidebankApplication.h"
#include "forms/Tfrm_DatabaseComp.h"
#include "forms/Tfrm_Viewer.h"
#include "platform/large_page_heap.h"
#include "platform/msgbox.h"
#include "userutility/userutility.h"

namespace {

// Two short jobs of the start share one thread until the scope ends: first
// the account lookups behind the user's identity, which the main window
// notes (they read the system's user and group files), then the sweep of
// ended runs' working folders, which leaves every folder whose owner still
// runs or is not written yet, this run's own among them. With no thread to
// be had, the sweep is done at once and the lookups on the identity's first
// use.
class IdentityAndSweepAhead {
public:
    explicit IdentityAndSweepAhead(std::filesystem::path parent) : parent_(std::move(parent)) {
        try {
            thread_ = std::thread([this] {
                UserUtility::LookUpCurrentUserAhead();
                Sweep();
            });
        } catch (const std::system_error&) {
            Sweep();
        }
    }
    ~IdentityAndSweepAhead() {
        if (thread_.joinable())
            thread_.join();
    }
    IdentityAndSweepAhead(const IdentityAndSweepAhead&) = delete;
    IdentityAndSweepAhead& operator=(const IdentityAndSweepAhead&) = delete;

private:
    void Sweep() const noexcept {
        try {
            slidebank::db::RemoveStaleWorkingFolders(parent_);
        } catch (...) {
            // What is left is swept at the next start.
        }
    }

    std::filesystem::path parent_;
    std::thread thread_;
};

constexpr int kNotOpened = 3;
constexpr int kRefusedCommandLine = 2;

} // namespace

int main(int argc, char** argv) {
    // The windows and the database's tables are thousands of small blocks:
    // a heap that grows in huge pages saves most of their page faults.
    platform::GrowHeapInLargePages(std::size_t(8) << 20);
    const slidebank::StartOptions options =
        slidebank::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc),
                                    std::getenv(slidebank::kQuitWhenShownVariable));
    if (options.help || !options.error.empty()) {
        std::FILE* out = options.help ? stdout : stderr;
        if (!options.help)
            std::fprintf(out, "slidebank: %s\n", options.error.c_str());
        std::fputs(slidebank::UsageText("slidebank").c_str(), out);
        return options.help ? 0 : kRefusedCommandLine;
    }

    // The font configuration is the longest of the work done ahead, and the
    // tool bar waits for it: it starts first. The first fetch of a digest
    // then sets up the crypto library's providers, so that the record
    // checksums' fetch finds them ready.
    const FontConfigAhead fontConfig([] { EVP_MD_free(EVP_MD_fetch(nullptr, "MD5", nullptr)); });
    // The main window notes who runs the program, and working copies of
    // assay data must not linger: the identity is looked up and those of
    // ended runs go while the windows are built, on one thread (each thread
    // started here delays the windows), and this run's go with it when it
    // is terminated.
    const IdentityAndSweepAhead identityAndSweep(slidebank::db::WorkingFolderParent());
    slidebank::db::RemoveWorkingFoldersOnTermination();

    // The database named on the command line is first tried with the
    // default password: its key is derived while the windows are built.
    std::optional<slidebank::db::PasswordCheckAhead> passwordAhead;
    if (!options.file.empty())
        passwordAhead.emplace(options.file,
                              slidebank::db::DefaultPassword(DatabaseServices().settings));

    SlidebankApplication app(argc, argv);
    const ImageFormatsAhead imageFormats;
    // Plug-ins are COM-lite objects that live on this, the UI thread.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    try {
        // The viewer's tool bar measures the first text.
        fontConfig.AwaitConfiguration();
        Tfrm_Viewer viewer(slidebank::settingsBasePath(UserUtility::GetWindowsUserDir()));
        MakeSharedDialogsBeforeShow();
        slidebank::TCryptUtility crypt(
            slidebank::TCryptUtility::kContainerName, slidebank::TCryptUtility::kProviderName,
            slidebank::TCryptUtility::kProviderType, 0,
            [](const std::string& caption, const std::string& text) {
                platform::ShowMessageBox(text, caption, MB_OK | MB_ICONSTOP);
            });
        CryptUtility = &crypt;

        if (options.quitWhenShown) {
            // Nobody is there to answer: each box goes to standard error and
            // counts as backed out of, so the run ends with its status.
            platform::SetMessageBoxHook([](const platform::MessageBoxRequest& box) {
                std::fprintf(stderr, "%s: %s\n", box.caption.c_str(), box.text.c_str());
                return platform::MessageBoxCancelResult(box.flags);
            });
        }
        try {
            viewer.ShowAndOpen(QString::fromLocal8Bit(options.file.c_str()));
        } catch (const std::exception& e) {
            // A table that failed to open: shown as any other failure, and
            // the program goes on without the database.
            SlidebankApplication::ShowException(e.what());
        }
        if (options.quitWhenShown) {
            // Says what is open, then ends as the user would, through the
            // main window's close (settings written, databases closed).
            QTimer::singleShot(0, &viewer, [&viewer, &options] {
                for (const Tfrm_DatabaseComp* window : viewer.OpenDatabases)
                    std::printf("%s\n", window->windowTitle().toLocal8Bit().constData());
                std::fflush(stdout);
                const bool opened = options.file.empty() || !viewer.OpenDatabases.isEmpty();
                viewer.close();
                QApplication::exit(opened ? 0 : kNotOpened);
            });
        }
        // Posted after the line above, so that the window shows first.
        PostSharedDialogsAfterShow(&viewer);
        const int rc = app.exec();
        CryptUtility = nullptr;
        return rc;
    } catch (const std::exception& e) {
        SlidebankApplication::ShowException(e.what());
    }
    return options.file.empty() ? EXIT_FAILURE : kNotOpened;
}
