// The progress box: caption, preview of the last finished plane, "Display
// Current Image Slice", the bar, the message line and Cancel, with the
// control ids of the box's dialog template (102, 104, 101, 200, 2) kept as
// each widget's "controlId" property.
#pragma once

#include <memory>

#include <QDialog>

#include "imagestore/images.h"
#include "platform/gdi.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace progress {

struct Box;

class TProgressBox : public QDialog {
    Q_OBJECT
public:
    explicit TProgressBox(std::shared_ptr<Box> box);
    ~TProgressBox() override;

    void SetPercent(int percent);
    void SetMessage(const std::string& message);
    void UpdateImage(MM_IMAGE_HANDLE image, MM_VECTOR position);
    // Draws the preview into the item rectangle of a device context.
    void EvDrawItem(HDC dc, const RECT& item);

    QWidget* Control(int id) const;
    HGLOBAL PreviewDib() const { return hDIB; }

private:
    void SetupWindow();
    void EvDisplayImage(bool checked);
    void Cancel();

    std::shared_ptr<Box> box_;
    MM_IMAGE_HANDLE hMMHeader = 0;
    HGLOBAL hDIB = 0;
    MM_VECTOR v_index{};
    HPALETTE hpalCurrent = 0;

    QWidget* preview_ = nullptr;
    QCheckBox* displayImage_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace progress
