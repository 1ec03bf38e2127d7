/*
 * Lets the user type the 3-D camera's rotations and depth translation as numbers. showCamera
 * copies the block's camera settings into the edits, which the constructor leaves empty;
 * Button1Click parses them back into the same settings, then has the frame compute the camera and
 * start a render. The settings hold radians and the edits degrees, so both directions convert.
 */
#include "position_editor.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "host/position_text.h"
#include "tsn_frame.h"
#include "viewer3d/key_frames.h"

namespace volrender {

// The dialog has no Qt parent, so the frame does not delete it. It keeps plain pointers to the
// frame and the block, and both must outlive its use.
PositionEditor::PositionEditor(TsnFrame* frame, Viewer3DBlock* block)
    : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), frame_(frame),
      block_(block) {
    setObjectName("Posi");
    setWindowTitle("Position Editor");
    setModal(false);
    setFont(QFont("MS Sans Serif", 8));
    auto* grid = new QGridLayout(this);
    Label1 = new QLabel("Rotation about Y", this);
    Label2 = new QLabel("Rotation about X", this);
    Label3 = new QLabel("Translation in Z", this);
    Edit1 = new QLineEdit(this);
    Edit2 = new QLineEdit(this);
    Edit3 = new QLineEdit(this);
    Button1 = new QPushButton("Set Position", this);
    Label1->setObjectName("Label1");
    Label2->setObjectName("Label2");
    Label3->setObjectName("Label3");
    Edit1->setObjectName("Edit1");
    Edit2->setObjectName("Edit2");
    Edit3->setObjectName("Edit3");
    Button1->setObjectName("Button1");
    Button1->setDefault(true);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Edit2, 1, 1);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(Edit3, 2, 1);
    grid->addWidget(Button1, 3, 1);
    setFixedSize(310, 134);
    // Needs the fixed size set just above, because rect() supplies the half size: for 310 x 134
    // its centre is (154, 66).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void PositionEditor::showCamera() {
    const CameraSettings& s = block_->viewer.settings;
    Edit1->setText(
        QString::fromStdString(FormatNumber("%.0f", double(s.rotationY) * kDegreesPerRadian)));
    Edit2->setText(
        QString::fromStdString(FormatNumber("%.0f", double(s.rotationX) * kDegreesPerRadian)));
    Edit3->setText(QString::fromStdString(FormatNumber("%.1f", double(s.translationZ))));
}

void PositionEditor::Button1Click() {
    CameraSettings& s = block_->viewer.settings;
    // Stores the wrapped angle and writes it back to the edit, so the user sees what was applied:
    // 270 is shown as -90 and stored as about -1.571.
    const auto angle = [](QLineEdit* edit) {
        const double degrees = WrapDegrees(ReadDecimalPrefix(edit->text().toStdString()));
        edit->setText(QString::fromStdString(FormatGeneral(degrees)));
        return float(degrees / kDegreesPerRadian);
    };
    s.rotationY = angle(Edit1);
    s.rotationX = angle(Edit2);
    s.translationZ = float(ReadDecimalPrefix(Edit3->text().toStdString()));
    frame_->computeCamera();
    frame_->StartTask(kTaskRender);
}

} // namespace volrender
