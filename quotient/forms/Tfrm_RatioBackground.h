// The "Ratio Background" dialog: a background correction for numerator and
// denominator (a constant, the mean of an area of interest, an image along
// the operating dimension or a separate image). The choices stay in its
// controls; the ratio image does not apply them, as the dialog says.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quotient {

class Tfrm_RatioBackground : public QDialog {
public:
    explicit Tfrm_RatioBackground(QWidget* owner);

private:
    // The controls of one side (numerator or denominator); each choice
    // enables its own controls and disables the others of its side.
    struct Side {
        QRadioButton* choice[4]; // constant, mean, frame, separate image
        QLineEdit* value[3];     // constant, region, frame
        QLineEdit* image;
        QPushButton* select;
        void Choose(int which);
    };
    QWidget* SideGroup(Side& side, const char* caption, const char* const names[10],
                       const char* imageGroup, const char* imageCaption);

    Side num_;
    Side denom_;
};

} // namespace quotient
