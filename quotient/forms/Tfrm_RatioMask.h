// The "Ratio Mask" dialog: the value masked pixels are set to and either
// numerator and denominator thresholds or a separate mask image. The
// choices stay in its controls; the ratio image does not apply them, as the
// dialog says. At its first showing no choice is checked and every control
// is enabled.
#pragma once

#include <QDialog>

namespace quotient {

class Tfrm_RatioMask : public QDialog {
public:
    explicit Tfrm_RatioMask(QWidget* owner);
};

} // namespace quotient
