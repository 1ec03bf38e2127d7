// The calibrated distance scale under a record's cell image: a red bar as
// long as the image, or just two red points at its ends, with the distances
// 0 and the scale's length written under its ends.
#pragma once

#include <QWidget>

class ScaleBar : public QWidget {
    Q_OBJECT
public:
    enum class Marks { Bar, EndPoints };

    explicit ScaleBar(QWidget* parent = nullptr, Marks marks = Marks::Bar);

    // A bar from 0 to `length` (calibrated units).
    void setLength(double length);
    // No bar (no calibration).
    void clear();

    bool hasBar() const { return hasBar_; }
    double length() const { return length_; }
    Marks marks() const { return marks_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Marks marks_;
    bool hasBar_ = false;
    double length_ = 0;
};
