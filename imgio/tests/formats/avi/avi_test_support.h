// Shared by the AVI tests: a disk store with the image makers, answers to
// the frame-rate form and the compression dialog, and the outside tools.
#pragma once

#include "avi_state.h"
#include "last_error.h"

#include "imgio/imgio.h"
#include "testsupport/disk_store.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace avitest {

// Answers the modal dialogs one after the other as they come up: each
// action gets the dialog shown (the frame-rate form, then the compression
// dialog, for every file).
class DialogAnswers {
public:
    using Action = std::function<void(QDialog*)>;
    explicit DialogAnswers(std::vector<Action> actions) : actions_(std::move(actions)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible() || next_ >= actions_.size())
                return;
            actions_[next_++](d);
        });
        timer_.start();
    }
    size_t answered() const { return next_; }

private:
    std::vector<Action> actions_;
    size_t next_ = 0;
    QTimer timer_;
};

// The frame-rate form: a rate typed in and OK.
inline DialogAnswers::Action rate(const char* text) {
    return [text](QDialog* d) {
        auto* edit = d->findChild<QLineEdit*>("edit_frames");
        ASSERT_NE(edit, nullptr) << d->objectName().toStdString();
        edit->setText(text);
        d->findChild<QPushButton*>("cmd_okay")->click();
    };
}
inline void cancelForm(QDialog* d) {
    ASSERT_EQ(d->objectName(), "frm_FrameDialog");
    d->findChild<QPushButton*>("cmd_cancel")->click();
}
inline void acceptCompression(QDialog* d) {
    ASSERT_EQ(d->objectName(), "aviSaveOptions");
    d->accept();
}
inline void rejectCompression(QDialog* d) {
    ASSERT_EQ(d->objectName(), "aviSaveOptions");
    d->reject();
}

class AviStore : public testsupport::DiskStoreTest {
protected:
    void SetUp() override {
        DiskStoreTest::SetUp();
        imgio::resetLastError();
        FM_SetUseLastSaveOptions(0);
    }
    void TearDown() override {
        FM_SetUseLastSaveOptions(0);
        FM_RegisterProgressAbortFunction(nullptr);
        DiskStoreTest::TearDown();
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    static std::string errorText() { return imgio::lastErrorText(); }
    static int32_t errorCode() { return imgio::lastErrorCode(); }
};

} // namespace avitest
