/*
 * Lists the orthogonal viewer's records and runs the commands on them. The viewer's record vector
 * is the data; the list widget is a text copy that RefreshRecordList rebuilds. Menu commands and
 * the Clear List button meet in RecordCommand, which changes the vector first, then the visible
 * list, then the views. A double-click goes the other way, from a list row through OpenRecord to
 * the viewer's position.
 */
#include "record_dialog.h"

#include <filesystem>

#include <QFontMetrics>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "ortho/record_list.h"
#include "ortho_frame.h"
#include "platform/folders.h"
#include "platform/msgbox.h"
#include "save_file_dialog.h"

namespace volrender {
namespace {

constexpr int kRecordListId = 1067;
constexpr int kRecordSaveId = 1069;
constexpr int kRecordClearId = 1070;
constexpr int kRecordCloseId = 2;

// The folder the save dialog starts in: "Common Files" under the common
// data folder when it exists, else the home folder.
std::string InitialRecordFolder() {
    // The error_code overload makes a failed lookup count as a missing folder instead of throwing.
    std::error_code ec;
    const std::filesystem::path common = platform::CommonAppDataDir() / "Common Files";
    return (std::filesystem::is_directory(common, ec) ? common : platform::HomeDir()).string();
}

// Tabs in the items stand at equal stops, as a list box with tab stops
// shows them.
class TabStopDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const int stop = QFontMetrics(o.font).horizontalAdvance(QLatin1Char('x')) * 8;
        const QStringList cells = o.text.split(QLatin1Char('\t'));
        // With its text emptied, the base class draws just the item's background and selection;
        // the cells are then drawn on top, one by one.
        o.text.clear();
        QStyledItemDelegate::paint(painter, o, QModelIndex());
        painter->save();
        painter->setPen(o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                         : QPalette::Text));
        int x = o.rect.left() + 2;
        for (const QString& cell : cells) {
            painter->drawText(QRect(x, o.rect.top(), o.rect.right() - x, o.rect.height()),
                              Qt::AlignVCenter | Qt::AlignLeft, cell);
            const int end = x + QFontMetrics(o.font).horizontalAdvance(cell);
            // Moves to the first stop strictly past the cell's end, measured from the text's left
            // edge. With stops 56 apart, a cell 60 wide puts the next at 112, and so does one
            // exactly 56 wide.
            x = o.rect.left() + 2 + ((end - o.rect.left() - 2) / stop + 1) * stop;
        }
        painter->restore();
    }
};

} // namespace

RecordListDialog::RecordListDialog(OrtFrame* frame)
    : QDialog(frame, Qt::Tool), frame_(frame), list_(new QListWidget(this)) {
    setProperty("controlId", 114);
    setWindowTitle("Record List");
    list_->setProperty("controlId", kRecordListId);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setItemDelegate(new TabStopDelegate(list_));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    const auto button = [&](int id, const char* text) {
        auto* b = new QPushButton(text, this);
        b->setProperty("controlId", id);
        // Keeps Enter from pressing whichever of these buttons has the focus or comes first.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    connect(button(kRecordSaveId, "Save XLD File"), &QPushButton::clicked, this,
            [this] { SaveRecordList(frame_->viewer(), platform::HandleOf(frame_->view())); });
    connect(button(kRecordClearId, "Clear List"), &QPushButton::clicked, this,
            [this] { RecordCommand(*frame_, *this, kClearListCommand); });
    // Close hides the dialog without destroying it, so it can be shown again later; the frame is
    // its Qt parent and deletes it.
    connect(button(kRecordCloseId, "Close"), &QPushButton::clicked, this, &QWidget::hide);
    connect(list_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { OpenRecord(item != nullptr ? list_->row(item) : -1); });
    resize(460, 300);
}

void RecordListDialog::RefreshRecordList() {
    // takeItem hands ownership to the caller, hence the delete. Going from the end avoids shifting
    // the items that remain.
    while (list_->count() > 0)
        delete list_->takeItem(list_->count() - 1);
    for (const std::string& item : RecordListItems(frame_->viewer()))
        list_->addItem(QString::fromStdString(item));
}

void RecordListDialog::OpenRecord(int item) {
    OrthoViewer& v = frame_->viewer();
    // Row 0 is the header and -1 stands for no item. The upper check covers a row whose record is
    // no longer in the vector: with 3 records, rows 1 to 3 pass.
    if (item < 1 || std::size_t(item - 1) >= v.records.size())
        return;
    // Copied, because the calls below get the viewer or frame to modify and the position is still
    // needed at the end.
    const OrthoViewer::RecordMark record = v.records[std::size_t(item - 1)];
    if (ApplyRecordSequence(v, item - 1)) {
        frame_->PublishPositionOrtho();
        LockVolumeSlices(v.vs, v.context.position, v.depthDimension);
    }
    // Runs whether or not the sequence changed, so a record at the current sequence index still
    // moves the views.
    frame_->UpdateViews(record.x, record.y, record.z, !v.viewsComplete);
}

void SaveRecordList(const OrthoViewer& v, HWND owner) {
    SaveFileRequest request;
    request.owner = owner;
    request.title = "Save File";
    request.filterDescription = "XLD File";
    request.filterPattern = "*.xld";
    request.proposedName = "RecordList.xld";
    request.initialFolder = InitialRecordFolder();
    request.defaultSuffix = "xld";
    const std::optional<std::string> path = AskSaveFileName(request);
    if (!path)
        return;
    // A file that cannot be opened, or is left short, gets the same box.
    if (!WriteRecordFile(*path, RecordFileText(v)))
        platform::ShowMessageBox(
            {"Open file error!", "Error", MB_ICONEXCLAMATION | MB_TASKMODAL, 0});
}

void RecordCommand(OrtFrame& frame, RecordListDialog& dialog, int id) {
    OrthoViewer& v = frame.viewer();
    switch (id) {
    case kRecordCommand:
    case kClearListCommand:
        if (id == kRecordCommand)
            AddRecord(v);
        else
            ClearRecordList(v);
        // A hidden list is left stale on purpose of no cost: kViewListCommand rebuilds it whenever
        // it shows the dialog.
        if (dialog.isVisible())
            dialog.RefreshRecordList();
        // The cursor is passed unchanged, so the views stay where they are while being updated for
        // the added or cleared marks.
        frame.UpdateViews(v.cursor.x, v.cursor.y, v.cursor.z, false);
        return;
    case kSaveListCommand:
        SaveRecordList(v, platform::HandleOf(frame.view()));
        return;
    case kViewListCommand:
        dialog.show();
        dialog.activateWindow();
        dialog.RefreshRecordList();
        return;
    default:
        return;
    }
}

} // namespace volrender
