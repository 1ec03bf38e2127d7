// The position editor form (TPosi, "Position Editor"): the view's rotations
// about Y and X in degrees and its translation in Z, set by number.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace volrender {

class TsnFrame;
struct Viewer3DBlock;

class PositionEditor : public QDialog {
public:
    PositionEditor(TsnFrame* frame, Viewer3DBlock* block);

    // Writes the camera's values: "%.0f" degrees for the rotations, "%.1f"
    // for the translation.
    void showCamera();
    // "Set Position": each rotation read, wrapped into [-180, 180] and shown
    // back in general format; the translation read as it stands.
    void Button1Click();

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QPushButton* Button1;

private:
    TsnFrame* frame_;
    Viewer3DBlock* block_;
};

} // namespace volrender
