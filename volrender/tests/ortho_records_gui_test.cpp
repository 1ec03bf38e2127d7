// The orthogonal viewer's record list, options and section dialogs and
// stored settings as a host drives them: the right-click menu, the list's
// items, a double-click's message order, saving through the file-dialog
// seam, the options' pending values and Apply, section trackbars, the
// markers in a grabbed PNG and the first load's stored mode and zooms.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "host/host_protocol.h"
#include "options_dialog.h"
#include "ortho/record_list.h"
#include "ortho_frame.h"
#include "platform/folders.h"
#include "platform/msgbox_script.h"
#include "record_dialog.h"
#include "save_file_dialog.h"
#include "section_dialog.h"
#include "testsupport/disk_store.h"
#include "volrender/volrender.h"

namespace ortho_records_gui_test {

using volrender::OrtFrame;

// Works the record list, options and section dialogs through their controls, found by number with
// Control, which gives null if no child has that number. RecordHost points the settings folder
// into the test directory, opens and loads a frame, and logs position and mode notices in order_
// as they arrive. Tests clear order_ just before the step they measure, so its front is the first
// thing that step told the host. Numbers are looked up within one dialog, since 1006 is in both
// the options and the section dialog.
template <class W = QWidget> W* Control(QWidget* dialog, int id) {
    for (W* child : dialog->findChildren<W*>())
        if (child->property("controlId").toInt() == id)
            return child;
    return nullptr;
}

class RecordHost : public testsupport::DiskStoreTest {
protected:
    void SetUp() override {
        DiskStoreTest::SetUp();
        // Set before a frame is opened, because the first load reads the stored settings and
        // hiding the viewer writes them. It can only follow the base SetUp, which prepares dir_,
        // and it lasts as long as the fixture.
        common_ = std::make_unique<testsupport::ScopedEnv>("TARVINE_COMMON_APPDATA",
                                                           (dir_ / "common").string());
        hostHandle_ = platform::RegisterWindow(&host_, [this](UINT message, WPARAM, LPARAM l) {
            // Logs the index found in shared_ when the notice arrives, so an entry also proves
            // that the viewer wrote the position before it told the host.
            if (message == VRN_POSITION_CHANGED)
                order_.push_back("position " + std::to_string(shared_.index[3]));
            if (message == VRN_DISPLAY_MODE)
                order_.push_back("mode " + std::to_string(l));
            return LRESULT(0);
        });
    }
    void TearDown() override {
        // The viewer was given a pointer to shared_, which ends with this fixture.
        volrender::SetSharedPosition(nullptr);
        DiskStoreTest::TearDown();
    }

    OrtFrame* open() {
        const HWND frame = VolrenderMessage(0, VRM_CREATE_ORTHO_VIEWER, hostHandle_);
        auto* ort = dynamic_cast<OrtFrame*>(platform::ObjectOf(frame));
        if (ort != nullptr) {
            ort->resize(420, 380);
            ort->show();
            SendMessage(frame, VRM_SET_HOST, WPARAM(&shared_), LPARAM(hostHandle_));
        }
        return ort;
    }
    // 40 x 30 x 6 planes along "z", 2 frames along "time", a plain ramp.
    MM_IMAGE_HANDLE stack() {
        MM_VECTOR sizes{};
        for (auto& s : sizes.Position)
            s = 1;
        sizes.Position[0] = 40;
        sizes.Position[1] = 30;
        sizes.Position[2] = 6;
        sizes.Position[3] = 2;
        const MM_IMAGE_HANDLE image = create(sizes, MM_8_BIT_GREY);
        MM_SetDimName(image, 2, "z");
        MM_SetDimName(image, 3, "time");
        std::vector<std::uint8_t> plane(40 * 30);
        // Values run from 20 to 219 and start again every 200 samples. All planes and frames hold
        // the same ramp, so moving to another slice or frame does not alter the XY pane's samples.
        for (std::size_t i = 0; i < plane.size(); ++i)
            plane[i] = std::uint8_t(i % 200 + 20);
        for (std::uint32_t t = 0; t < 2; ++t)
            for (std::uint32_t z = 0; z < 6; ++z) {
                MM_VECTOR at{};
                at.Position[2] = z;
                at.Position[3] = t;
                EXPECT_EQ(MM_WriteBufferToLeaf(image, at, plane.data(), plane.size()), 1);
            }
        return image;
    }
    // A frame ready for use: null if opening failed, otherwise returned even when the load or the
    // wait failed, with the failure already recorded.
    OrtFrame* loaded() {
        OrtFrame* frame = open();
        if (frame == nullptr)
            return nullptr;
        EXPECT_EQ(SendMessage(platform::HandleOf(frame), VRM_LOAD_ORTHO, 0, LPARAM(stack())), 1);
        waitFor([&] { return frame->viewer().viewsComplete; });
        EXPECT_TRUE(frame->viewer().viewsComplete);
        return frame;
    }
    // Sent, not posted, so the command's effect can be checked on the next line.
    static void command(OrtFrame* frame, int id) {
        SendMessage(platform::HandleOf(frame), WM_COMMAND, WPARAM(id), 0);
    }
    static void waitFor(const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Records at frame `sequence` at (x, y, z).
    static void record(OrtFrame* frame, int x, int y, int z, int sequence) {
        volrender::OrthoViewer& v = frame->viewer();
        // Cursor and time index keep these values after the call. Tests that need frame 0 again
        // set it themselves.
        v.cursor = {x, y, z};
        v.context.position.Position[3] = std::uint32_t(sequence);
        command(frame, volrender::kRecordCommand);
    }

    std::unique_ptr<testsupport::ScopedEnv> common_;
    QWidget host_;
    HWND hostHandle_ = 0;
    std::vector<std::string> order_;
    SharedPosition shared_{};
};

TEST_F(RecordHost, MenuCommandsAndTheListDialog) {
    OrtFrame* frame = loaded();
    ASSERT_NE(frame, nullptr);
    // Null outside single-slice mode, otherwise a menu the caller owns.
    std::unique_ptr<QMenu> menu = frame->view()->RecordMenu();
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << a->text() + "=" + QString::number(a->data().toInt());
    EXPECT_EQ(texts.join(","), "Record=40001,Save List=40002,View List=40003,Clear List=40004");
    frame->viewer().displayMode = volrender::kMaximumProjection;
    EXPECT_EQ(frame->view()->RecordMenu(), nullptr) << "single-slice mode only";
    frame->viewer().displayMode = volrender::kSingleSlice;

    record(frame, 3, 4, 2, 1);
    menu->actions()[0]->trigger(); // the cursor again, through the menu
    ASSERT_EQ(frame->viewer().records.size(), 2u);
    volrender::RecordListDialog* dialog = frame->records();
    EXPECT_FALSE(dialog->isVisible());
    command(frame, volrender::kViewListCommand);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Record List");
    // The header row and two records, so list row 1 is record 0.
    ASSERT_EQ(dialog->list()->count(), 3);
    dialog->list()->setCurrentRow(1);
    EXPECT_FALSE(dialog->grab().isNull()); // the items drawn at their tab stops
    EXPECT_EQ(dialog->list()->item(0)->text().toStdString(), "\t   x\t   y\tz\ttime\t\t");
    // The record was taken at time index 1, shown here as one millisecond.
    EXPECT_EQ(dialog->list()->item(1)->text().toStdString(),
              "0\t  3.00\t  4.00\t  2.00\t  0:00:00:001\t");
    Control<QPushButton>(dialog, 1070)->click();
    EXPECT_TRUE(frame->viewer().records.empty());
    // Clearing empties the records but keeps the header row.
    EXPECT_EQ(dialog->list()->count(), 1);
    Control<QPushButton>(dialog, 2)->click();
    EXPECT_FALSE(dialog->isVisible());
    SendMessage(platform::HandleOf(frame), VRM_HIDE_ORTHO, 0, 0);
    // The menu goes before the frame, as its actions command that frame.
    menu.reset();
    delete frame;
}

TEST_F(RecordHost, ADoubleClickMovesTheHostBeforeTheViews) {
    OrtFrame* frame = loaded();
    ASSERT_NE(frame, nullptr);
    volrender::OrthoViewer& v = frame->viewer();
    record(frame, 5, 6, 1, 1);
    record(frame, 7, 8, 2, 0);
    // Back to frame 0, so that opening a record of frame 1 is a real change of position.
    v.context.position.Position[3] = 0;
    const auto readout = v.readout;
    // Logs the views' read-out into the same list as the host's notices, which makes their order
    // comparable, and then passes the text on to the original callback.
    v.readout = [&](const std::string& text) {
        order_.push_back("views " + text);
        readout(text);
    };
    order_.clear();
    // Row 1 is the first record, (5, 6, 1) at frame 1, because row 0 is the header.
    frame->records()->OpenRecord(1);
    ASSERT_GE(order_.size(), 2u);
    EXPECT_EQ(order_.front(), "position 1");
    EXPECT_EQ(order_[1].rfind("views", 0), 0u) << order_[1];
    EXPECT_EQ(v.context.position.Position[3], 1u);
    EXPECT_EQ(v.cursor.x, 5);
    EXPECT_EQ(v.cursor.z, 1);

    order_.clear();
    frame->records()->OpenRecord(1); // the same frame: only the views
    ASSERT_FALSE(order_.empty());
    // With the frame unchanged the host hears nothing, while the read-out is still refreshed.
    EXPECT_EQ(std::count(order_.begin(), order_.end(), "position 1"), 0);
    order_.clear();
    frame->records()->OpenRecord(0); // the header
    frame->records()->OpenRecord(-1);
    EXPECT_TRUE(order_.empty());
    // The replacement refers to a local of this test, so the original goes back before the frame
    // is deleted.
    v.readout = readout;
    delete frame;
}

// Answers the file dialog without showing one: path is the chosen file, or a cancel when empty,
// and asked keeps the latest request for the test to inspect.
class Answer : public volrender::SaveFileProvider {
public:
    std::optional<std::string> show(const volrender::SaveFileRequest& request) override {
        asked = request;
        return path;
    }
    std::optional<std::string> path;
    volrender::SaveFileRequest asked;
};

TEST_F(RecordHost, SaveListWritesTheFileOrSaysItCannot) {
    OrtFrame* frame = loaded();
    ASSERT_NE(frame, nullptr);
    record(frame, 1, 2, 3, 1);
    Answer answer;
    // Registered by address, so it has to be withdrawn before answer goes out of scope, as is done
    // at the end of the test.
    volrender::SetSaveFileProvider(&answer);
    platform::MessageBoxScript script;

    answer.path = (dir_ / "list.xld").string();
    command(frame, volrender::kSaveListCommand);
    EXPECT_EQ(answer.asked.title, "Save File");
    EXPECT_EQ(answer.asked.filterDescription, "XLD File");
    EXPECT_EQ(answer.asked.filterPattern, "*.xld");
    EXPECT_EQ(answer.asked.proposedName, "RecordList.xld");
    EXPECT_EQ(answer.asked.defaultSuffix, "xld");
    EXPECT_TRUE(answer.asked.overwritePrompt && answer.asked.createPrompt);
    // The home folder is proposed as long as "Common Files" does not exist. Once it has been
    // created below, the next request starts there.
    EXPECT_EQ(answer.asked.initialFolder, platform::HomeDir().string());
    EXPECT_EQ(testsupport::readFile(*answer.path), volrender::RecordFileText(frame->viewer()));

    // The parent folder does not exist, so the file cannot be opened.
    answer.path = (dir_ / "missing" / "list.xld").string();
    command(frame, volrender::kSaveListCommand);
    const auto shown = script.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Open file error!");
    EXPECT_EQ(shown[0].caption, "Error");
    EXPECT_EQ(shown[0].flags, UINT(MB_ICONEXCLAMATION | MB_TASKMODAL));
    EXPECT_EQ(shown[0].owner, HWND(0));

    const std::filesystem::path commonFiles = platform::CommonAppDataDir() / "Common Files";
    std::filesystem::create_directories(commonFiles);
    answer.path.reset(); // cancelled
    command(frame, volrender::kSaveListCommand);
    // Still the one box from before: a cancelled dialog reports no error.
    EXPECT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(answer.asked.initialFolder, commonFiles.string());
    volrender::SetSaveFileProvider(nullptr);
    delete frame;
}

TEST_F(RecordHost, OptionsKeepPendingValuesUntilApply) {
    OrtFrame* frame = loaded();
    ASSERT_NE(frame, nullptr);
    volrender::OrthoViewer& v = frame->viewer();
    Control<QPushButton>(frame->toolStrip(), 1027)->click();
    volrender::OrthoOptionsDialog* d = frame->options();
    ASSERT_TRUE(d->isVisible());
    EXPECT_EQ(d->windowTitle(), "Orthogonal View Options");
    auto* low = Control<QLineEdit>(d, 1019);
    auto* high = Control<QLineEdit>(d, 1020);
    auto* lowBar = Control<QSlider>(d, 1006);
    auto* highBar = Control<QSlider>(d, 1015);
    EXPECT_EQ(low->text(), "0.00");
    // The top of the window for 8-bit data is 256 here, not 255, which sets the scale of all
    // trackbar values below.
    EXPECT_EQ(high->text(), "256.00");

    // Enter: low 300 above the high 255 becomes 0; no view changes.
    low->setText("300");
    high->setText("255");
    // Enter has to normalise the edits and leave the dialog open.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(d, &enter);
    EXPECT_EQ(low->text(), "0.00");
    EXPECT_EQ(high->text(), "255.00");
    EXPECT_EQ(lowBar->value(), 0);
    // 65025 / 256 = 254.004, so a high of 255 sits one step below the trackbar's end.
    EXPECT_EQ(highBar->value(), int(255 * 255 / 256.0));
    EXPECT_TRUE(d->isVisible());
    // The edits are pending values; the viewer keeps its window until Apply.
    EXPECT_EQ(v.windowHigh, 256.0);
    high->setText("0");
    d->NormaliseEdits();
    EXPECT_EQ(high->text(), "256.00");
    lowBar->setValue(128);
    // 128 x 256 / 255 = 128.50. Going back from that text would give 127.998 and truncate to 127,
    // so the trackbar has to stay where it was put.
    EXPECT_EQ(low->text(), "128.50");
    EXPECT_EQ(lowBar->value(), 128);
    highBar->setValue(64);
    EXPECT_EQ(lowBar->value(), 64) << "a high below the low pulls the low";
    EXPECT_EQ(low->text(), "64.25");
    lowBar->setValue(200);
    EXPECT_EQ(highBar->value(), 200);
    // 200 x 256 / 255 = 200.78, the high having followed the low up.
    EXPECT_EQ(high->text(), "200.78");

    // Cancel restores; Close then Options drops the pending values.
    Control<QPushButton>(d, 1061)->click();
    EXPECT_EQ(low->text(), "0.00");
    EXPECT_EQ(high->text(), "256.00");
    Control<QRadioButton>(d, 1013)->setChecked(true);
    EXPECT_EQ(d->pending().mode, 1);
    Control<QPushButton>(d, 1060)->click();
    EXPECT_FALSE(d->isVisible());
    Control<QPushButton>(frame->toolStrip(), 1027)->click();
    // Opening the dialog again reads the mode from the viewer, so the choice made before Close is
    // gone.
    EXPECT_EQ(d->pending().mode, 0);
    EXPECT_TRUE(Control<QRadioButton>(d, 1012)->isChecked());

    // The two lists never hold the same row; "Best Z Slice" only for "z".
    auto* depth = Control<QComboBox>(d, 1011);
    auto* anim = Control<QComboBox>(d, 1049);
    auto* bestZ = Control<QCheckBox>(d, 1050);
    EXPECT_EQ(depth->itemText(0), "z (6)");
    EXPECT_EQ(anim->itemText(1), "time (2)");
    EXPECT_TRUE(bestZ->isEnabled());
    // Choosing "time" for the depth pushes the animation list off that row to "z", and the choice
    // below does the reverse.
    depth->setCurrentIndex(1);
    EXPECT_EQ(anim->currentIndex(), 0);
    EXPECT_FALSE(bestZ->isEnabled());
    anim->setCurrentIndex(1);
    EXPECT_EQ(depth->currentIndex(), 0);
    EXPECT_TRUE(bestZ->isEnabled());

    // Zoom items and Apply of the mode with the zooms.
    auto* xyZoom = Control<QComboBox>(d, 1016);
    EXPECT_EQ(xyZoom->count(), 5);
    EXPECT_EQ(xyZoom->currentText(), "1");
    // The rows run from zoom 4 down to 0.25, so row 3 is 0.5: step 2, and 40 / 2 = 20 samples
    // across.
    xyZoom->setCurrentIndex(3);
    Control<QRadioButton>(d, 1013)->setChecked(true);
    order_.clear();
    Control<QPushButton>(d, 1018)->click();
    EXPECT_EQ(v.displayMode, volrender::kMaximumProjection);
    EXPECT_EQ(v.geo.xyStep, 2);
    EXPECT_EQ(v.geo.sW, 20);
    ASSERT_FALSE(order_.empty());
    // The mode notice comes ahead of whatever else Apply tells the host.
    EXPECT_EQ(order_.front(), "mode 1");

    // A new depth dimension clears the records and reloads along it.
    Control<QRadioButton>(d, 1012)->setChecked(true);
    record(frame, 1, 1, 1, 0);
    ASSERT_EQ(v.records.size(), 1u);
    depth->setCurrentIndex(1);
    Control<QPushButton>(d, 1018)->click();
    // The record's z counted planes along "z", which means nothing along "time".
    EXPECT_TRUE(v.records.empty());
    EXPECT_EQ(v.depthDimension, 3);
    // The depth now runs over the 2 time frames in place of the 6 planes.
    EXPECT_EQ(v.vs.depth, 2);
    EXPECT_EQ(v.geo.xyStep, 2) << "the applied zoom holds for the reload";
    SendMessage(platform::HandleOf(frame), VRM_HIDE_ORTHO, 0, 0);
    EXPECT_FALSE(d->isVisible());
    delete frame;
}

TEST_F(RecordHost, BestZSliceTakesTheAnimationsPlane) {
    OrtFrame* frame = loaded();
    ASSERT_NE(frame, nullptr);
    volrender::OrthoViewer& v = frame->viewer();
    Control<QPushButton>(frame->toolStrip(), 1027)->click();
    v.cursor = {2, 2, 3};
    frame->Animate();
    // With the option off, an animation leaves the cursor's plane alone.
    EXPECT_EQ(v.cursor.z, 3);
    Control<QCheckBox>(frame->options(), 1050)->setChecked(true);
    // This box takes effect at once, without Apply.
    EXPECT_TRUE(v.bestZSlice);
    frame->Animate();
    // The expected plane comes from BestZSlice itself, as the planes are all alike. It also has to
    // differ from 3, or an unchanged cursor would pass.
    EXPECT_EQ(v.cursor.z, volrender::BestZSlice(v.vs.image, v.context.position));
    EXPECT_NE(v.cursor.z, 3);
    delete frame;
}

TEST_F(RecordHost, SectionTrackbarsDragTheOtherBound) {
    OrtFrame* frame = loaded();
    ASSERT_NE(frame, nullptr);
    Control<QPushButton>(frame->toolStrip(), 1028)->click();
    volrender::SectionDialog* d = frame->section();
    ASSERT_TRUE(d->isVisible());
    EXPECT_EQ(d->windowTitle(), "Rectilinear Section");
    // In this dialog 1021 is the high x bound and 1006 the low one. The high is lowered to 100
    // first, so that moving the low to 200 has to drag it along.
    Control<QSlider>(d, 1021)->setValue(100);
    Control<QSlider>(d, 1006)->setValue(200);
    EXPECT_EQ(Control<QSlider>(d, 1021)->value(), 200);
    EXPECT_EQ(frame->viewer().section[0], 200);
    EXPECT_EQ(frame->viewer().section[1], 200);
    // 10 / 255 x 6 planes = 0.24, which is plane 0.
    Control<QSlider>(d, 1024)->setValue(10); // depth bound 0: trackbar 0
    EXPECT_EQ(Control<QSlider>(d, 1024)->value(), 0);
    Control<QSlider>(d, 1025)->setValue(100);
    // Another image: the whole box again.
    ASSERT_EQ(SendMessage(platform::HandleOf(frame), VRM_LOAD_ORTHO, 0, LPARAM(stack())), 1);
    EXPECT_EQ(Control<QSlider>(d, 1006)->value(), 0);
    EXPECT_EQ(Control<QSlider>(d, 1025)->value(), 255);
    // Lets the projection timer run out before the frame is deleted.
    waitFor([&] { return !frame->timerActive(volrender::kTimerOrthoProjections); });
    delete frame;
}

TEST_F(RecordHost, MarkersOnlyInSingleSliceAndAtTheCurrentFrame) {
    OrtFrame* frame = loaded();
    ASSERT_NE(frame, nullptr);
    volrender::OrthoViewer& v = frame->viewer();
    // Saved as PNG and read back in one fixed format, so that pixels of different grabs can be
    // compared directly.
    const auto grab = [&](const char* name) {
        const std::string png = (dir_ / name).string();
        EXPECT_TRUE(frame->view()->viewport()->grab().save(QString::fromStdString(png), "PNG"));
        return QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
    };
    // Taken before anything is recorded, as the reference for the pixels under the markers.
    const QImage before = grab("before.png");
    record(frame, 20, 15, 0, 0); // at the current frame
    record(frame, 30, 10, 0, 1); // at another frame
    v.context.position.Position[3] = 0;
    // Keeps the cross-hair in the first row and column, away from both sampled points.
    v.cursor = {0, 0, 0};
    frame->UpdateViews(0, 0, 0, false);
    const QImage marked = grab("marked.png");
    const int ox = v.geo.orgX, oy = v.geo.orgY;
    // Samples 6 pixels to the right of the recorded positions, where the marker is drawn, at zoom
    // 1 and offset by the pane's origin.
    const QPoint taking(ox + 20 + 6, oy + 15), other(ox + 30 + 6, oy + 10);
    const QRgb b = before.pixel(taking), m = marked.pixel(taking);
    EXPECT_EQ(qRed(m), 255);
    // Over a marker red is full while green and blue are inverted: a green of 46 turns into 209.
    EXPECT_EQ(qGreen(m), 255 - qGreen(b));
    EXPECT_EQ(qBlue(m), 255 - qBlue(b));
    // The second record belongs to frame 1, so it leaves no mark at frame 0.
    EXPECT_EQ(marked.pixel(other), before.pixel(other));

    v.displayMode = volrender::kMaximumProjection;
    volrender::RenderProjectionViews(v);
    const QImage projected = grab("projected.png");
    // The same projection grabbed with no records at all; an equal pixel means the record had not
    // been drawn.
    v.records.clear();
    const QImage plain = grab("plain.png");
    EXPECT_EQ(projected.pixel(taking), plain.pixel(taking)) << "no markers in projections";
    delete frame;
}

TEST_F(RecordHost, TheFirstLoadTakesTheStoredModeAndZooms) {
    const std::filesystem::path file = volrender::SettingsFile();
    // The file and its folder are made before the viewer's first load, which is when the settings
    // are read.
    std::filesystem::create_directories(file.parent_path());
    testsupport::writeFile(file, "[Volrender]\r\nOrthMode=2\r\nOrthXyZoom=0.5\r\nOrthZZoom=2\r\n");
    OrtFrame* frame = open();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(SendMessage(platform::HandleOf(frame), VRM_LOAD_ORTHO, 0, LPARAM(stack())), 1);
    volrender::OrthoViewer& v = frame->viewer();
    EXPECT_EQ(v.displayMode, volrender::kMinimumProjection);
    EXPECT_EQ(v.geo.xyZoom, 0.5f);
    // Zoom 0.5 brings step 2, so 40 columns give 20 samples and a pane 20 pixels wide.
    EXPECT_EQ(v.geo.xyStep, 2);
    EXPECT_EQ(v.geo.sW, 20);
    EXPECT_EQ(v.geo.paneX, 20);
    EXPECT_EQ(v.geo.zZoom, 2.0f);
    // The stored mode is also reported to the host, at any place among the notices.
    EXPECT_NE(std::find(order_.begin(), order_.end(), "mode 2"), order_.end());
    waitFor([&] { return !frame->timerActive(volrender::kTimerOrthoProjections); });

    // Changed directly in the geometry, so the value read back shows that hiding saves the zoom in
    // use and not the one loaded.
    v.geo.xyZoom = 0.25f;
    SendMessage(platform::HandleOf(frame), VRM_HIDE_ORTHO, 0, 0);
    const volrender::OrthoSettings written = volrender::ReadOrthoSettings();
    EXPECT_EQ(written.mode, 2);
    EXPECT_EQ(written.xyZoom, 0.25f);
    EXPECT_EQ(written.zZoom, 2.0f);
    delete frame;
}

} // namespace ortho_records_gui_test
