// The orthogonal viewer's "Orthogonal View Options" dialog (109): depth and
// animation dimensions, "Best Z Slice", the display mode, the intensity
// window as trackbars and edits, the XY and Z zooms, "Apply", "Cancel" and
// "Close". Its choices stay pending until Apply brings them into force.
#pragma once

#include <QDialog>

#include "ortho/ortho_viewer.h"

class QComboBox;

namespace volrender {

class OrtFrame;
class RecordListDialog;

struct OrthoOptions {
    int depthRow = 0, seqRow = 0;
    int mode = kSingleSlice;
    double low = 0, high = 0;
    float xyZoom = 1.0f, zZoom = 1.0f;
};

class OrthoOptionsDialog : public QDialog {
public:
    OrthoOptionsDialog(OrtFrame* frame, RecordListDialog* records);

    const OrthoOptions& pending() const { return pending_; }
    // Fills the controls from the applied values, which become the pending
    // ones, and shows the dialog.
    void ShowOrthoOptions();
    // Enter: the edits' window made valid, shown in both edits and
    // trackbars; no view changes.
    void NormaliseEdits();
    void Apply();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* control(int id) const;
    QComboBox* combo(int id) const;
    void depthChosen(int row);
    void animationChosen(int row);
    void enableBestZ();
    void lowMoved(int position);
    void highMoved(int position);
    void showWindow();
    double maximum() const;

    OrtFrame* frame_;
    RecordListDialog* records_;
    OrthoOptions pending_;
};

// Brings the options into force: mode (with VRN_DISPLAY_MODE to the host),
// window, zooms with their steps and sizes, the section box, the depth and
// sequence rows; a new depth dimension clears the records and reloads the
// image along it; then the views are made again.
void ApplyOrthoOptions(OrtFrame& frame, const OrthoOptions& options, RecordListDialog* records);

} // namespace volrender
