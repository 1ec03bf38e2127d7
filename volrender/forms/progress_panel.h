// The small progress panel of the volume viewers (dialog 111 "Progress"):
// bar 1038, text 1039, button 1046 "Abort". A panel is owned by the active
// frame at the time it opens; its Abort posts VRM_ABORT (both parameters 0)
// to whatever frame is active when it is pressed. Closing the panel
// destroys the dialog; a dialog that went with its owner first is simply
// gone.
#pragma once

#include <string>

#include <QDialog>
#include <QPointer>

#include "host/progress_report.h"
#include "platform/window_handles.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace volrender {

inline constexpr int kProgressBarId = 1038;
inline constexpr int kProgressTextId = 1039;
inline constexpr int kProgressAbortId = 1046;

class ProgressDialog : public QDialog, public platform::MessageReceiver {
public:
    explicit ProgressDialog(QWidget* owner);

    // TRUE to WM_INITDIALOG; WM_COMMAND from the Abort button posts
    // VRM_ABORT to the active frame.
    LRESULT WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    QWidget* Control(int id) const;

    QProgressBar* bar;
    QLabel* text;
    QPushButton* abort;
};

class ProgressPanel final : public ProgressReport {
public:
    // Opens and shows the dialog, owned by the active frame (none when no
    // frame is active).
    ProgressPanel();
    ~ProgressPanel();
    ProgressPanel(const ProgressPanel&) = delete;
    ProgressPanel& operator=(const ProgressPanel&) = delete;

    void SetText(const std::string& text) override;
    void SetRange(int low, int high) override;
    void SetPosition(int position) override;
    void ShowAbort(bool show);
    // Destroys the dialog; the panel's operations do nothing afterwards.
    void Close();

    // Null once closed or destroyed with its owner.
    ProgressDialog* dialog() const { return dialog_; }

private:
    QPointer<ProgressDialog> dialog_;
};

// The shared panel for a scope: opens a panel, makes it the one the loops
// report into, and closes it at the end of the scope. When a shared panel
// is already open it is used and left open.
class SharedProgressScope {
public:
    explicit SharedProgressScope(const std::string& text = {});
    ~SharedProgressScope();
    SharedProgressScope(const SharedProgressScope&) = delete;
    SharedProgressScope& operator=(const SharedProgressScope&) = delete;

private:
    ProgressPanel* own_ = nullptr;
};

} // namespace volrender
