// The orthogonal viewer's windows: the frame ("VolrenderOrtFrame") with its
// tool strip (dialog 110), read-out panel (dialog 112) and the band of the
// docked display dialog, and the scrolling view ("VolrenderOrtView") that
// paints the panes and takes the pointer. The frame owns the viewer's state
// and frees it when it is destroyed; the view shares it.
#pragma once

#include <memory>

#include <QAbstractScrollArea>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "display_band.h"
#include "ortho/ortho_options.h"
#include "ortho/ortho_viewer.h"
#include "platform/window_handles.h"

class QLabel;
class QPushButton;
class QCheckBox;
class QMenu;

namespace volrender {

class OrthoOptionsDialog;
class RecordListDialog;
class SectionDialog;

inline constexpr int kTimerOrthoProjections = 1175;
inline constexpr int kTimerOrthoRepaint = 1176;

class OrtView : public QAbstractScrollArea {
public:
    OrtView(QWidget* parent, OrthoViewer* viewer);

    bool focused() const { return focused_; }
    int dragPane() const { return dragPane_; }
    // Scroll bar ranges, pages and positions from the extents and the
    // client size; the origin follows.
    void UpdateOrthoScrollBars();
    void ScrollOrthoView();

    void BeginPaneDrag(QPoint at);
    void TrackPaneDrag(QPoint at);
    void EndPaneDrag();
    // The right-click menu ("Record", "Save List", "View List", "Clear
    // List"), only in single-slice mode (null otherwise).
    std::unique_ptr<QMenu> RecordMenu();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    OrthoViewer* v_;
    bool focused_ = false;
    int dragPane_ = 0;
};

class OrtFrame : public QWidget, public platform::MessageReceiver {
public:
    explicit OrtFrame(QWidget* parent);
    ~OrtFrame() override;

    LRESULT WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    OrthoViewer& viewer() { return *v_; }
    OrtView* view() const { return view_; }
    QWidget* toolStrip() const { return toolStrip_; }
    QLabel* readout() const { return readout_; }
    bool timerActive(int id) const;
    RecordListDialog* records() const { return records_; }
    OrthoOptionsDialog* options() const { return options_; }
    SectionDialog* section() const { return section_; }

    // 1 loaded, 0 failed.
    int LoadOrthoView(MM_IMAGE_HANDLE image, int depthDimension);
    void CloseOrthoView();
    // Sends the host its notice and takes its position (validated).
    void TakeHostPosition();
    // True when a dimension other than depth and wavelength changed.
    bool SyncPositionOrtho();
    void PublishPositionOrtho();
    void Animate();
    void Snap();
    // A slice update at (x, y, z), under the shared panel with the repaint
    // timer when asked; a close or load that arrived meanwhile runs after.
    void UpdateViews(int x, int y, int z, bool withPanel);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    LRESULT load(MM_IMAGE_HANDLE image);
    void ReleaseOrthoVolume();
    // The first load's display mode and zooms from the settings file.
    void applyStoredSettings();
    void FreeOrthoBitmap();
    void firstViews();
    void render();
    void command(int id);
    // Runs a close or load that arrived while a loop was running.
    void finishDeferred();

    std::unique_ptr<OrthoViewer> v_;
    OrtView* view_ = nullptr;
    QWidget* toolStrip_ = nullptr;
    QWidget* readoutPanel_ = nullptr;
    QLabel* readout_ = nullptr;
    QPointer<QWidget> displayDialog_;
    QTimer projectionsTimer_;
    QTimer repaintTimer_;
    RecordListDialog* records_ = nullptr;
    OrthoOptionsDialog* options_ = nullptr;
    SectionDialog* section_ = nullptr;
    // The display mode and zooms of the settings file, which the first load
    // takes.
    OrthoSettings stored_;
    bool closePending_ = false;
    MM_IMAGE_HANDLE loadPending_ = 0;
};

} // namespace volrender
