// The "Record List" dialog of the orthogonal viewer (list 1067 with tab
// stops, "Save XLD File" 1069, "Clear List" 1070, "Close" 2), the viewer's
// record commands of its right-click menu (40001 "Record" .. 40004 "Clear
// List") and saving the list as an ".xld" file.
#pragma once

#include <QDialog>

#include "ortho/ortho_viewer.h"

class QListWidget;

namespace volrender {

class OrtFrame;

inline constexpr int kRecordCommand = 40001;
inline constexpr int kSaveListCommand = 40002;
inline constexpr int kViewListCommand = 40003;
inline constexpr int kClearListCommand = 40004;

class RecordListDialog : public QDialog {
public:
    explicit RecordListDialog(OrtFrame* frame);

    QListWidget* list() const { return list_; }
    // The list's items anew: the header, then one line per record.
    void RefreshRecordList();
    // A double-click on item k: the header (0) does nothing; record k - 1
    // moves the host to its sequence index when that differs, then the
    // views to its position.
    void OpenRecord(int item);

private:
    OrtFrame* frame_;
    QListWidget* list_;
};

// Asks for a file name and writes the list; "Open file error!" when the
// file cannot be opened or written.
void SaveRecordList(const OrthoViewer& v, HWND owner);
// Commands 40001 .. 40004 of the view's menu.
void RecordCommand(OrtFrame& frame, RecordListDialog& dialog, int id);

} // namespace volrender
