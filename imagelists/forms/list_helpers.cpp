// The list helpers over a dialog's combo boxes, list boxes and edits,
// found by their control ids.
#include <exception>
#include <string>
#include <vector>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include "data_list.h"
#include "image_walk.h"
#include "imagelists/imagelists.h"
#include "imagestore/imagestore.h"
#include "platform/dialog_items.h"
#include "platform/window_handles.h"

namespace {

using namespace imagelists;

// Combo box notification "selection changed".
constexpr WORD kHelperSelectionChange = 1;
// The control whose selection change shows the preselected image's data.
constexpr WORD kImageCombo = 103;

// Null when the control is of another class than W, so callers test the result before using it.
template <class W> W* ControlOf(HWND dialog, int id) {
    return qobject_cast<W*>(platform::ObjectOf(GetDlgItem(dialog, id)));
}

// Keeps the order of the entries, so that row i of a control is entry i; the indexes from IndexOf
// rely on this.
QStringList Names(const std::vector<ListEntry>& entries) {
    QStringList names;
    for (const ListEntry& e : entries)
        names << QString::fromStdString(e.name);
    return names;
}

void FillCombo(QComboBox* combo, const QStringList& names, int selected) {
    if (combo == nullptr)
        return;
    // Clearing and refilling would otherwise emit index changes for half-filled states. The
    // blocker lifts itself on return.
    const QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItems(names);
    // An index past the end selects nothing. With three names, 2 selects the last one and 3
    // becomes -1. An incoming -1 passes through and also clears the selection.
    combo->setCurrentIndex(selected < names.size() ? selected : -1);
}

void FillList(QListWidget* list, const QStringList& names) {
    if (list == nullptr)
        return;
    const QSignalBlocker quiet(list);
    list->clear();
    list->addItems(names);
}

} // namespace

extern "C" {

IMAGELISTS_EXPORT int32_t ID_UpdateImageCombo(HWND hDlg, int32_t IDList1, int32_t IDList2) {
    try {
        const auto entries = ImageEntries();
        const QStringList names = Names(entries);
        const int current = IndexOf(entries, CurrentImage());
        FillCombo(ControlOf<QComboBox>(hDlg, IDList1), names, current);
        // The second combo preselects the entry after the current image: current at 0 gives 1
        // here. When the current image is not listed, IndexOf gives -1, so the first combo shows
        // no selection and this one shows entry 0.
        FillCombo(ControlOf<QComboBox>(hDlg, IDList2), names, current + 1);
        // The fill was silent, so the selection change is reported here, once, after both combos
        // are complete. It goes out under kImageCombo, whichever ids were passed in.
        platform::PostCommand(hDlg, kImageCombo, kHelperSelectionChange);
    } catch (const std::exception&) {
    }
    return 1;
}

IMAGELISTS_EXPORT int32_t ID_UpdateAcquireCombo(HWND hDlg, int32_t IDList1) {
    try {
        const auto entries = AcquiredEntries();
        // The current image may be missing from the acquired ones; the index is then -1 and the
        // combo shows no selection.
        FillCombo(ControlOf<QComboBox>(hDlg, IDList1), Names(entries),
                  IndexOf(entries, CurrentImage()));
        platform::PostCommand(hDlg, kImageCombo, kHelperSelectionChange);
    } catch (const std::exception&) {
    }
    return 1;
}

IMAGELISTS_EXPORT int32_t ID_UpdateImageList(HWND hDlg, int32_t IDList1) {
    try {
        FillList(ControlOf<QListWidget>(hDlg, IDList1), Names(ImageEntries()));
    } catch (const std::exception&) {
    }
    return 1;
}

IMAGELISTS_EXPORT int32_t ID_UpdateAcquireList(HWND hDlg, int32_t IDList1) {
    try {
        FillList(ControlOf<QListWidget>(hDlg, IDList1), Names(AcquiredEntries()));
    } catch (const std::exception&) {
    }
    return 1;
}

IMAGELISTS_EXPORT int32_t ID_UpdateImageDataList(HWND hDlg, uint32_t image, int32_t IDName,
                                                 int32_t IDNewname) {
    try {
        auto* list = ControlOf<QListWidget>(hDlg, IDName);
        auto* edit = ControlOf<QLineEdit>(hDlg, IDNewname);
        // The two controls are handled independently, so a dialog may have just one of them. Both
        // are emptied before the image is tested, which leaves no stale data for image 0.
        if (list)
            list->clear();
        if (edit)
            edit->clear();
        if (image == 0)
            return 1;
        if (list)
            for (const std::string& line : DataListLines(image))
                list->addItem(QString::fromStdString(line));
        if (edit) {
            // Zeroed, so the edit shows an empty name if the call writes nothing.
            char name[1024] = {};
            MM_GetName(image, name);
            edit->setText(QString::fromUtf8(name));
        }
    } catch (const std::exception&) {
    }
    return 1;
}

} // extern "C"
