// The 3-D viewer's Render Options dialog (102): the depth and sequence
// rows, the ray method, the intensity window on a 0..255 slider scale, the
// output size, perspective and the split of 24-bit colour. Modeless, made
// hidden with the viewer; its controls carry their ids as object names.
#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace volrender {

class TsnFrame;
struct Viewer3DBlock;

class RenderOptionsDialog : public QDialog {
public:
    RenderOptionsDialog(TsnFrame* frame, Viewer3DBlock* block);

    // Fills the controls from the viewer and shows the dialog.
    void showOptions();
    // Enables or disables what an animation must not change.
    void enableAnimationControls(bool enable);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fillRows();
    void setSliders();
    void lowSliderMoved(int position, bool endTrack);
    void highSliderMoved(int position, bool endTrack);
    void applyWindow();
    void applySize();
    void methodChosen(int method);
    void rowChosen(bool depth);

    TsnFrame* frame_;
    Viewer3DBlock* block_;
    QComboBox* depth_;
    QComboBox* sequence_;
    QLabel* depthLabel_;
    QLabel* sequenceLabel_;
    QButtonGroup* methods_;
    QSlider* low_;
    QSlider* high_;
    QLineEdit* lowEdit_;
    QLineEdit* highEdit_;
    QLineEdit* width_;
    QLineEdit* height_;
    QPushButton* setSize_;
    QCheckBox* perspective_;
    QCheckBox* split_;
    bool filling_ = false;
};

} // namespace volrender
