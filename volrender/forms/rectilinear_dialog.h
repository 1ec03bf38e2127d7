// The 3-D viewer's Rectilinear Section dialog (104): six sliders that set
// the section box's bounds (the wireframe follows at once, nothing is
// rendered) and "Render", which reads "Stop" while a task runs. Made hidden
// at each load, destroyed at each release.
#pragma once

#include <array>

#include <QDialog>

class QPushButton;
class QSlider;

namespace volrender {

class TsnFrame;
struct Viewer3DBlock;

class RectilinearDialog : public QDialog {
public:
    RectilinearDialog(TsnFrame* frame, Viewer3DBlock* block);

    // Ranges 0 .. size - 1 per axis, positions from the section box; shows.
    void showSection();
    // Task controls: the sliders and the button's text.
    void enableTaskControls(bool enable);

private:
    void sliderMoved(int index, int position);

    TsnFrame* frame_;
    Viewer3DBlock* block_;
    std::array<QSlider*, 6> sliders_{};
    QPushButton* render_;
    bool filling_ = false;
};

} // namespace volrender
