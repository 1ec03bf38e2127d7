// What the main-window tests share: a main window with its own settings
// file, the program's signature utility, scripted message boxes, answers to
// the password prompt, and assay databases made for the test.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <memory>

#include "assay_sample.h"
#include "core/db/integrity_bridge.h"
#include "core/integrity/crypt_utility.h"
#include "forms/DatabaseServices.h"
#include "forms/Tfrm_DatabaseComp.h"
#include "forms/Tfrm_Viewer.h"
#include "platform/msgbox_script.h"
#include "testsupport/testsupport.h"

namespace mainwin_test {

// Answers the modal entry dialogs (the password prompt) that open while it
// lives: each takes the next text, an empty optional cancels it.
class DialogAnswers {
public:
    DialogAnswers() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    void Add(std::optional<QString> text) { answers_.push_back(std::move(text)); }
    int Asked() const { return asked_; }
    std::vector<QString> Prompts() const { return prompts_; }

private:
    void poll() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog == last_)
            return;
        last_ = dialog;
        ++asked_;
        prompts_.push_back(dialog->windowTitle());
        if (answers_.empty() || !answers_.front()) {
            if (!answers_.empty())
                answers_.pop_front();
            dialog->reject();
            return;
        }
        if (auto* edit = dialog->findChild<QLineEdit*>())
            edit->setText(*answers_.front());
        answers_.pop_front();
        if (auto* ok = dialog->findChild<QPushButton*>("OK"))
            ok->click();
        else
            dialog->accept();
    }

    QTimer timer_;
    std::deque<std::optional<QString>> answers_;
    QPointer<QDialog> last_;
    int asked_ = 0;
    std::vector<QString> prompts_;
};

struct ViewerFixture {
    ViewerFixture()
        : crypt(slidebank::TCryptUtility::kContainerName, slidebank::TCryptUtility::kProviderName,
                slidebank::TCryptUtility::kProviderType, 0),
          signer(crypt) {
        CryptUtility = &crypt;
        viewer = std::make_unique<Tfrm_Viewer>(dir / "settings/LastSession");
        viewer->resize(1200, 800);
        viewer->show();
    }
    ~ViewerFixture() {
        viewer.reset();
        CryptUtility = nullptr;
    }

    // A signed database made for the test (the default password unless the
    // options name another).
    std::filesystem::path Sample(const std::string& name,
                                 slidebank::sample::SampleOptions options = smallOptions()) {
        const auto path = dir / name;
        slidebank::sample::GenerateAssayDatabase(path.string(), options, &signer);
        return path;
    }

    static slidebank::sample::SampleOptions smallOptions() {
        slidebank::sample::SampleOptions o;
        o.doses = {"Negative Control", "EMS 100 mg/kg"};
        o.slidesPerDose = 1;
        o.minCells = 20;
        o.maxCells = 30;
        o.imagesPerSlide = 2;
        return o;
    }

    testsupport::TempDir dir;
    slidebank::TCryptUtility crypt;
    slidebank::db::CryptFileSigner signer;
    platform::MessageBoxScript boxes;
    std::unique_ptr<Tfrm_Viewer> viewer;
};

} // namespace mainwin_test
