// The real box, offscreen.
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include "TProgressBox.h"
#include "box_stack.h"
#include "platform/ini/profile.h"
#include "progress/progress.h"
#include "store_fixture.h"

namespace progress_gui_test {

using progress::TProgressBox;

// The exported functions take char* but only read the text, so casting a literal is enough here.
char* Text(const char* s) {
    return const_cast<char*>(s);
}

// Counts the events posted to it that have been delivered.
class Probe : public QObject {
public:
    // Swallows the User events it counts and leaves the others to QObject.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            ++delivered;
            return true;
        }
        return QObject::event(e);
    }
    // A posted event waits until events are processed, so the count shows whether a call
    // dispatched them. The event queue owns the new event.
    void post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }
    int delivered = 0;
};

// Control's result is used without a null test, so the box must be an existing one with its
// controls built.
int Bar(TProgressBox* box) {
    return static_cast<QProgressBar*>(box->Control(101))->value();
}

class ProgressBox : public progresstest::StoreTest {
protected:
    void SetUp() override {
        DiskStoreTest::SetUp();
        // Tests here change this setting, so each one starts from a known value.
        ASSERT_TRUE(platform::WriteProfileString("Processing", "Display Image", "TRUE", "zq.ini"));
    }
    void TearDown() override {
        // The stack belongs to the whole process; a box left open by a failed test would be the
        // current one in the next.
        while (progress::OpenBoxCount() > 0)
            EndProgressDlg();
        // Runs window work that a worker thread may have left queued, before the store goes away.
        QCoreApplication::processEvents();
        DiskStoreTest::TearDown();
    }
};

TEST_F(ProgressBox, ShowsTheTemplatesControlsAndTexts) {
    // Longer than the limit of 63, so the title shows whether the caption was cut.
    const std::string hundred(100, 'c');
    OpenProgressDlg(Text(hundred.c_str()), Text("Plane %d of %d"), 1, 9);
    TProgressBox* box = progress::CurrentWindow();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowTitle().toStdString(), hundred.substr(0, 63));
    EXPECT_EQ(static_cast<QLabel*>(box->Control(200))->text(), "Plane 1 of 9");
    EXPECT_EQ(static_cast<QPushButton*>(box->Control(2))->text(), "Cancel");
    auto* check = static_cast<QCheckBox*>(box->Control(104));
    EXPECT_EQ(check->text(), "Display Current Image Slice");
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(Bar(box), 0);
    // The preview area is higher than wide.
    QWidget* preview = box->Control(102);
    // The template area comes to 222 by 261 pixels.
    EXPECT_GT(preview->height(), preview->width());

    UpdateProgressImage(Text("%s"), std::string(80, 'm').c_str());
    EXPECT_EQ(static_cast<QLabel*>(box->Control(200))->text().toStdString(), std::string(63, 'm'));

    // Unchecking is remembered for the next box.
    check->click();
    // The click runs EvDisplayImage, which writes the setting at once; the box need not be closed
    // first.
    EXPECT_EQ(platform::GetProfileString("Processing", "Display Image", "", "zq.ini"), "FALSE");
}

TEST_F(ProgressBox, PercentagesAreClampedAndOnlyAChangeDispatches) {
    OpenProgressDlg(Text("Sum"), Text(""));
    TProgressBox* box = progress::CurrentWindow();
    ASSERT_NE(box, nullptr);
    // Clears what opening the box left pending, so that the counts below depend on the percentage
    // calls alone.
    QCoreApplication::processEvents();
    Probe probe;

    probe.post();
    // Clamped to 0, which equals the box's starting percentage, so the call returns before any
    // dispatch and the posted event stays pending.
    UpdateProgressPercent(-5);
    EXPECT_EQ(Bar(box), 0);
    EXPECT_EQ(probe.delivered, 0) << "0 is already shown";

    // Clamped to 100, a change from 0. The event posted before the previous call is delivered now.
    UpdateProgressPercent(150);
    EXPECT_EQ(Bar(box), 100);
    EXPECT_EQ(probe.delivered, 1) << "a change dispatches pending events";

    probe.post();
    UpdateProgressPercent(100);
    EXPECT_EQ(probe.delivered, 1) << "no change, nothing dispatched";
    // The event was still waiting, not lost: handling events directly delivers it and raises the
    // count to 2.
    QCoreApplication::processEvents();
    EXPECT_EQ(probe.delivered, 2);
}

TEST_F(ProgressBox, NestedBoxesAndCancel) {
    EXPECT_EQ(Cancelled(), 0);
    OpenProgressDlg(Text("Outer"), Text(""));
    // QPointer turns null when the window is deleted, which lets the test see the deletion without
    // touching a dangling pointer.
    QPointer<TProgressBox> outer = progress::CurrentWindow();
    OpenProgressDlg(Text("Inner"), Text(""));
    QPointer<TProgressBox> inner = progress::CurrentWindow();
    ASSERT_TRUE(outer && inner);
    ASSERT_NE(outer, inner);

    UpdateProgressPercent(40);
    EXPECT_EQ(Bar(inner), 40);
    EXPECT_EQ(Bar(outer), 0);

    // Sets the flag of the outer box while the inner one is on top, so Cancelled does not see it
    // yet.
    static_cast<QPushButton*>(outer->Control(2))->click();
    EXPECT_EQ(Cancelled(), 0) << "the inner box was not cancelled";
    EndProgressDlg();
    // On the GUI thread the window is deleted within the call, so no event processing is needed
    // before this check.
    EXPECT_TRUE(inner.isNull());
    EXPECT_EQ(progress::CurrentWindow(), outer.data());

    OpenProgressDlg(Text("Inner again"), Text(""));
    static_cast<QPushButton*>(progress::CurrentWindow()->Control(2))->click();
    EXPECT_EQ(Cancelled(), 1);
    EXPECT_EQ(progress::CurrentWindow(), outer.data()) << "the cancelled box is gone";
    // The outer box's flag, set by the earlier click, has outlasted both inner boxes.
    EXPECT_EQ(Cancelled(), 1) << "then the box below is asked";
    EXPECT_TRUE(outer.isNull());
    EXPECT_EQ(progress::OpenBoxCount(), 0u);
    EXPECT_EQ(Cancelled(), 0);
}

TEST_F(ProgressBox, LowerCaseTrueLeavesTheBoxUncheckedAndMakesNoPreview) {
    ASSERT_TRUE(platform::WriteProfileString("Processing", "Display Image", "true", "zq.ini"));
    // A real image, so the cleared check box is the only reason for the missing preview.
    const MM_IMAGE_HANDLE image = create(64, 32, MM_8_BIT_GREY);
    ASSERT_NE(image, 0u);
    OpenProgressDlg(Text("Map"), Text(""));
    TProgressBox* box = progress::CurrentWindow();
    EXPECT_FALSE(static_cast<QCheckBox*>(box->Control(104))->isChecked());
    UpdateProgressImage(image, MM_VECTOR{});
    EXPECT_EQ(box->PreviewDib(), 0u);
}

// A plane twice as wide as high, white with a black first column.
class Preview : public ProgressBox {
protected:
    MM_IMAGE_HANDLE makePlane() {
        const MM_IMAGE_HANDLE image = create(300, 150, MM_8_BIT_GREY);
        std::vector<uint8_t> plane(300 * 150, 255);
        for (int y = 0; y < 150; ++y)
            plane[std::size_t(y) * 300] = 0;
        fill(image, plane);
        return image;
    }
    // grab() paints the preview at once through EvDrawItem, so no pending paint has to be handled
    // first. RGB32 makes the pixels comparable with qRgb values.
    static QImage Grab(TProgressBox* box) {
        return box->Control(102)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(Preview, AWidePlaneFillsTheWidthCentredVertically) {
    const MM_IMAGE_HANDLE image = makePlane();
    ASSERT_NE(image, 0u);
    OpenProgressDlg(Text("Preview"), Text(""));
    TProgressBox* box = progress::CurrentWindow();
    const QImage before = Grab(box);
    // Before the first image there is no DIB, and EvDrawItem stops after blackening the area.
    EXPECT_EQ(before.pixel(before.width() / 2, before.height() / 2), qRgb(0, 0, 0));

    UpdateProgressImage(image, MM_VECTOR{});
    ASSERT_NE(box->PreviewDib(), 0u);
    const QImage shot = Grab(box);
    const int w = shot.width(), h = shot.height();
    const double ratio = std::min(w / 300.0, h / 150.0);
    // Makes sure the width is the limit. For a 222 by 261 area the ratio is 0.74, drawnHeight is
    // 111, top is 75 and mid is 130.
    ASSERT_DOUBLE_EQ(ratio, w / 300.0);
    const int drawnHeight = int(150 * ratio);
    const int top = int((h - 150 * ratio) * 0.5);
    const int mid = top + drawnHeight / 2;
    // The automatic map decides the grey; the plane's white shows as one
    // colour that is not black.
    const QRgb white = shot.pixel(w / 2, mid);
    EXPECT_NE(white, qRgb(0, 0, 0));
    EXPECT_EQ(shot.pixel(w - 1, mid), white) << "reaches the right edge";
    // The checks keep a pixel or more away from the plane's edges, where rounding could shift a
    // row: with top 75 they read rows 76 and 184 inside, 73 and 187 outside.
    EXPECT_EQ(shot.pixel(w / 2, top + 1), white);
    EXPECT_EQ(shot.pixel(w / 2, top + drawnHeight - 2), white);
    EXPECT_EQ(shot.pixel(w / 2, top - 2), qRgb(0, 0, 0)) << "black above";
    EXPECT_EQ(shot.pixel(w / 2, top + drawnHeight + 1), qRgb(0, 0, 0)) << "black below";
    EXPECT_NE(shot.pixel(0, mid), white) << "the black first column at the left edge";

    // Deleted meanwhile: the preview has no size to fit and is drawn black.
    ASSERT_EQ(MM_DeleteImage(image), 1);
    // The box still holds its DIB here, but the deleted image reports no size, so the repaint ends
    // after the black fill.
    const QImage gone = Grab(box);
    EXPECT_EQ(gone.pixel(w - 1, mid), qRgb(0, 0, 0));
    EXPECT_EQ(gone.pixel(w / 2, mid), qRgb(0, 0, 0));
}

TEST_F(Preview, AWorkerThreadsCallsReachTheBoxOnTheGuiThread) {
    const MM_IMAGE_HANDLE image = makePlane();
    ASSERT_NE(image, 0u);
    std::atomic<bool> done{false};
    // Starts at -1, so the 0 expected later can only come from the worker's call.
    std::atomic<int> cancelled{-1};
    std::thread worker([&] {
        OpenProgressDlg(Text("Worker"), Text("%d planes"), 3);
        UpdateProgressPercent(0);
        for (int plane = 0; plane < 3; ++plane) {
            // Gives 20, 60 and 100. The 0 before the loop and the 100 after it are therefore no
            // changes and queue nothing.
            UpdateProgressPercent(20 + 40 * plane);
            UpdateProgressImage(image, MM_VECTOR{});
            UpdateProgressImage(Text("Plane %d"), plane);
        }
        cancelled = Cancelled();
        UpdateProgressPercent(100);
        done = true;
    });
    // The worker's calls only queue window work, so this thread has to keep handling events for
    // the box to appear and change.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    // The worker may set done with calls still queued; this runs the rest before the box is
    // examined.
    QCoreApplication::processEvents();
    EXPECT_EQ(cancelled, 0);
    TProgressBox* box = progress::CurrentWindow();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Worker");
    EXPECT_EQ(Bar(box), 100);
    EXPECT_EQ(static_cast<QLabel*>(box->Control(200))->text(), "Plane 2");
    EXPECT_NE(box->PreviewDib(), 0u);

    std::thread closer([] { EndProgressDlg(); });
    closer.join();
    // The worker's call has already popped the box, but its window is deleted only when this
    // thread handles the queued call.
    QCoreApplication::processEvents();
    EXPECT_EQ(progress::OpenBoxCount(), 0u);
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_TRUE(std::none_of(windows.begin(), windows.end(),
                             [](QWidget* w) { return qobject_cast<TProgressBox*>(w) != nullptr; }));
}

} // namespace progress_gui_test
