// An up-down spinner: two arrow buttons over an integer position. As with
// the desktop control it stands for, the position has already moved one
// unit (within its limits) when the click handler runs.
#pragma once

#include <QToolButton>
#include <QWidget>

#include <functional>

class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QWidget* parent = nullptr);

    void setLimits(int minimum, int maximum); // clamps the position
    void setPosition(int position);           // clamped, raises nothing
    int position() const { return position_; }
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }

    // Presses one arrow as the mouse would: down, click, up.
    void press(bool up);

    std::function<void(bool up)> OnClick;
    std::function<void()> OnMouseDown;
    std::function<void()> OnMouseUp;

    QToolButton* upButton = nullptr;
    QToolButton* downButton = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void step(bool up);

    int minimum_ = 0;
    int maximum_ = 100;
    int position_ = 0;
};
