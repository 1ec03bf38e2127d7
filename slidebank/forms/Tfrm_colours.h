// The series colour dialog of the multi-database charts: one swatch per
// series with its title beside it; a click on a swatch opens the colour
// dialog, and OK hands every swatch's colour back by its position.
#pragma once

#include <QColor>
#include <QDialog>
#include <QFrame>
#include <QStringList>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;

// One coloured square; its tag is its position in the caller's list.
class TShape : public QFrame {
    Q_OBJECT
public:
    TShape(int tag, const QColor& colour, QWidget* parent);
    int Tag() const { return tag_; }
    QColor BrushColour() const { return colour_; }
    void SetBrushColour(const QColor& colour);

signals:
    void MouseDown(TShape* shape, Qt::MouseButton button);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int tag_;
    QColor colour_;
};

class Tfrm_colours : public QDialog {
    Q_OBJECT
public:
    // colours holds at least one entry per title; it is read, not kept.
    Tfrm_colours(QWidget* owner, const QStringList& titles, const std::vector<QColor>& colours);

    // Each swatch's colour into colours at the swatch's tag.
    void GetColours(std::vector<QColor>& colours) const;
    // Opens the colour dialog on the swatch's colour; OK recolours it.
    void ShapeMouseDown(TShape* shape, Qt::MouseButton button);

    // Shows the dialog modally; true for OK. Tests replace it.
    static std::function<bool(Tfrm_colours&)> Run;

    QScrollArea* pnl_colours;
    QWidget* pnl_buttons;
    QLabel* Label1;
    QPushButton* Button1;
    QPushButton* Button2;
    QList<TShape*> Swatches;
    QList<QLabel*> Labels;
};
