// The key-frame panel (101), docked under the 3-D view: the key frames'
// list, "Length", "Key Frame", "Delete", "Animate", "Show", the time plane
// of the sequence row and the zoom slider. Its controls carry their ids as
// object names.
#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTableWidget;

namespace volrender {

class TsnFrame;
struct Viewer3DBlock;

class KeyFramePanel : public QWidget {
public:
    KeyFramePanel(TsnFrame* frame, Viewer3DBlock* block);

    QTableWidget* list() const { return list_; }
    // Zoom slider position x 0.1.
    float zoom() const;
    int timeIndex() const;
    QString lengthText() const;

    // "Time" label and choice: the row's name and its planes, set to 0;
    // disabled without a sequence row.
    void setTimeChoice(bool enabled, const QString& name, int planes);
    void insertRow(int row, const QString& text);
    void removeRow(int row);
    void clearRows();
    // Selected rows, lowest first.
    std::vector<int> selectedRows() const;
    void enableAnimationControls(bool enable);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TsnFrame* frame_;
    Viewer3DBlock* block_;
    QTableWidget* list_;
    QLineEdit* length_;
    QPushButton* keyFrame_;
    QPushButton* deleteAll_;
    QPushButton* animate_;
    QPushButton* show_;
    QLabel* timeLabel_;
    QComboBox* time_;
    QSlider* zoom_;
    QLabel* zoomLabel_;
};

} // namespace volrender
