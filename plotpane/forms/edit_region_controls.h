// The two small controls of the region details editor that the toolkit has
// no exact match for: a shape filled with a colour that reports presses of
// any mouse button, and an up-down pair of arrows that steps a position
// within its bounds and writes it into the edit box it is tied to.
#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;

namespace plotpane {

class ColourShape : public QWidget {
public:
    explicit ColourShape(QWidget* parent);

    void SetBrush(QColor colour);
    QColor Brush() const { return brush_; }
    std::function<void()> OnMouseDown;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QColor brush_ = Qt::red;
};

class UpDown : public QWidget {
public:
    UpDown(QWidget* parent, QLineEdit* associate, int minimum, int maximum);

    // Moves to the position (within the bounds) and writes it into the
    // associated edit.
    void SetPosition(int position);
    int Position() const { return position_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* associate_;
    QToolButton* up_;
    QToolButton* down_;
    int minimum_;
    int maximum_;
    int position_ = 0;
};

} // namespace plotpane
