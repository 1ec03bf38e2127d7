// The orthogonal viewer's "Rectilinear Section" dialog (106): six trackbars
// (x, y and depth, low bound first) that restrict all three panes at once,
// and "Close".
#pragma once

#include <QDialog>

namespace volrender {

class OrtFrame;

inline constexpr int kSectionTrackbarIds[6] = {1006, 1021, 1022, 1023, 1024, 1025};

class SectionDialog : public QDialog {
public:
    explicit SectionDialog(OrtFrame* frame);

    // Shows and activates the dialog with the viewer's box.
    void ShowSection();
    // Trackbar `index` moved to `position` (as a drag reports it).
    void TrackbarMoved(int index, int position);
    // The trackbars at the viewer's box (a load resets it).
    void ShowTrackbars();

private:
    OrtFrame* frame_;
};

} // namespace volrender
