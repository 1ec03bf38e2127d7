// The calibrated distance scale under a record's cell image: a red bar as
// long as the image, with the distances 0 and the bar's length written under
// its ends.
#pragma once

#include <QWidget>

class ScaleBar : public QWidget {
    Q_OBJECT
public:
    explicit ScaleBar(QWidget* parent = nullptr);

    // A bar from 0 to `length` (calibrated units).
    void setLength(double length);
    // No bar (no calibration).
    void clear();

    bool hasBar() const { return hasBar_; }
    double length() const { return length_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool hasBar_ = false;
    double length_ = 0;
};
