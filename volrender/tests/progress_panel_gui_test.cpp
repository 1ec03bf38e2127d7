// The progress panel: its controls, the bar's 16-bit range, Abort posting
// VRM_ABORT to the frame active when it is pressed, closing, and the shared
// panel's scope.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>
#include <vector>

#include "platform/dialog_items.h"
#include "progress_panel.h"
#include "volrender/volrender.h"

namespace progress_panel_gui_test {

using volrender::ProgressPanel;

// One message as a frame's handler received it, kept whole so that a test can check both how many
// arrived and with which arguments.
struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Gives each test a registered, active frame that records its messages. googletest builds a new
// fixture object per test, so received_ starts empty.
class Panel : public ::testing::Test {
protected:
    void SetUp() override {
        frameHandle_ = platform::RegisterWindow(&frame_, [this](UINT m, WPARAM w, LPARAM l) {
            received_.push_back({m, w, l});
            return LRESULT(0);
        });
        // Has to come before a test builds its ProgressPanel, because the dialog takes the frame
        // active at that moment as its parent.
        volrender::SetActiveFrame(frameHandle_);
    }
    // The active frame outlives the fixture, while frame_ is destroyed with it. Clearing it here
    // keeps a stale handle from reaching the next test.
    void TearDown() override { volrender::SetActiveFrame(0); }

    QWidget frame_;
    HWND frameHandle_ = 0;
    std::vector<Message> received_;
};

TEST_F(Panel, OpensOwnedByTheActiveFrameWithItsControls) {
    ProgressPanel panel;
    auto* dialog = panel.dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), &frame_);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Progress");
    EXPECT_EQ(dialog->Control(volrender::kProgressBarId), dialog->bar);
    EXPECT_EQ(dialog->Control(volrender::kProgressTextId), dialog->text);
    EXPECT_EQ(dialog->Control(volrender::kProgressAbortId), dialog->abort);
    EXPECT_EQ(dialog->text->text(), "Generate MIP");
    EXPECT_EQ(SendMessage(platform::HandleOf(dialog), WM_INITDIALOG, 0, 0), 1);

    panel.SetText("Preparing Views");
    EXPECT_EQ(dialog->text->text(), "Preparing Views");
    panel.SetRange(0, 70000); // kept as 16 bits: 70000 - 65536
    EXPECT_EQ(dialog->bar->maximum(), 4464);
    // No position is set between this call and the check, so setting the range must itself put the
    // bar at its lower end, 3.
    panel.SetRange(3, 40);
    EXPECT_EQ(dialog->bar->value(), 3);
    panel.SetPosition(20);
    EXPECT_EQ(dialog->bar->value(), 20);
    // One past the maximum. QProgressBar::setValue ignores a value outside its range, which would
    // leave 20, so the expected 40 means the panel limits the position itself.
    panel.SetPosition(41);
    EXPECT_EQ(dialog->bar->value(), 40);
    panel.ShowAbort(false);
    EXPECT_TRUE(dialog->abort->isHidden());
    panel.ShowAbort(true);
    EXPECT_FALSE(dialog->abort->isHidden());
}

TEST_F(Panel, AbortPostsToTheFrameActiveWhenPressed) {
    ProgressPanel panel;
    QWidget other;
    std::vector<UINT> otherReceived;
    const HWND otherHandle = platform::RegisterWindow(&other, [&](UINT m, WPARAM, LPARAM) {
        otherReceived.push_back(m);
        return LRESULT(0);
    });
    panel.dialog()->abort->click();
    // The posted message waits in the event queue until events are processed; without this call
    // received_ would still be empty.
    QApplication::processEvents();
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].message, UINT(VRM_ABORT));
    EXPECT_EQ(received_[0].wParam, 0u);
    EXPECT_EQ(received_[0].lParam, 0);

    // The panel was opened under frame_, so a message arriving at the other window shows that the
    // target is looked up at the press, not at construction.
    volrender::SetActiveFrame(otherHandle);
    panel.dialog()->abort->click();
    EXPECT_EQ(received_.size(), 1u); // posted, not sent
    QApplication::processEvents();
    EXPECT_EQ(received_.size(), 1u);
    EXPECT_EQ(otherReceived, std::vector<UINT>{VRM_ABORT});
}

TEST_F(Panel, ClosingDestroysTheDialogAndAnOwnerMayGoFirst) {
    ProgressPanel panel;
    // A QPointer turns null when its object is destroyed, so it can be tested after Close() where
    // a plain pointer would dangle. No events are processed in between, so the dialog has to be
    // gone when Close() returns.
    QPointer<volrender::ProgressDialog> dialog = panel.dialog();
    panel.Close();
    EXPECT_TRUE(dialog.isNull());
    panel.SetText("after close"); // does nothing

    // On the heap so that it can be deleted before the panel. Qt deletes child widgets with their
    // parent, so the orphan's dialog goes too and dialog() must then give null.
    auto* owner = new QWidget;
    volrender::SetActiveFrame(platform::RegisterWindow(owner));
    ProgressPanel orphan;
    delete owner;
    EXPECT_EQ(orphan.dialog(), nullptr);
    orphan.SetPosition(3);
}

TEST_F(Panel, SharedScopeOpensOnceAndReportsThroughTheInterface) {
    EXPECT_EQ(volrender::SharedProgress(), nullptr);
    {
        volrender::SharedProgressScope outer("Preparing View Data");
        volrender::ProgressReport* shared = volrender::SharedProgress();
        ASSERT_NE(shared, nullptr);
        {
            // A nested scope reuses the open panel and leaves it open at its end. It passes no
            // text, and the label checked further down still holds the outer scope's.
            volrender::SharedProgressScope inner;
            EXPECT_EQ(volrender::SharedProgress(), shared);
        }
        EXPECT_EQ(volrender::SharedProgress(), shared);
        auto* panel = static_cast<ProgressPanel*>(shared);
        EXPECT_EQ(panel->dialog()->text->text(), "Preparing View Data");
    }
    EXPECT_EQ(volrender::SharedProgress(), nullptr);
}

} // namespace progress_panel_gui_test
