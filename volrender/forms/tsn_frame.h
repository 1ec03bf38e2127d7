// The 3-D viewer's frame ("VolrenderTsnFrame") and view ("VolrenderTsnView"):
// the tool bar, the view with the rendered image and the wireframe, the
// key-frame panel, the display object's dialog docked at the bottom, the
// Render Options and Rectilinear Section dialogs and the position editor.
// Work runs as tasks in steps of a zero-interval timer: a render of the
// current view, or an animation between key frames into a new image.
#pragma once

#include <memory>
#include <vector>

#include <QPainter>
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include "platform/window_handles.h"
#include "viewer3d/key_frames.h"
#include "viewer3d/snapshot.h"
#include "viewer3d/viewer3d.h"

class QToolBar;
class QAction;

namespace volrender {

class KeyFramePanel;
class PositionEditor;
class ProgressPanel;
class RectilinearDialog;
class RenderOptionsDialog;
class TsnFrame;

// Tool commands of the frame (WM_COMMAND, low word).
enum ToolCommand : WORD {
    kCommandOptions = 512,
    kCommandSnap = 513,
    kCommandKeyFramePanel = 514,
    kCommandAnimate = 515,
    kCommandRectilinear = 517,
    kCommandStop = 518,
    kCommandPosition = 519,
    kCommandCloseWindow = 520,
};

enum ViewerTask : int { kTaskIdle = 0, kTaskRender = 1, kTaskAnimation = 2 };

// The state frame and view share.
struct Viewer3DBlock {
    Viewer3D viewer;
    HWND host = 0;
    TsnFrame* frame = nullptr;
    int task = kTaskIdle;
    // The Render Options' working copy of the intensity window.
    double pendingLow = 0;
    double pendingHigh = 0;
    std::vector<KeyFrame> keyFrames;
    AnimationCursor animation;
    ResultImage result;
    // Set while the channel displays could not be rebuilt: nothing is
    // rendered (the view stays black) until a rebuild succeeds.
    bool displaysMissing = false;
};

class TsnView : public QWidget {
public:
    TsnView(QWidget* parent, Viewer3DBlock* block);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The rendered bitmap (black while none is shown), the grey margins,
    // then the volume box.
    void PaintView3D(QPainter& painter);
    void DrawVolumeBox(QPainter& painter);

    Viewer3DBlock* block_;
};

class TsnFrame : public QWidget, public platform::MessageReceiver {
public:
    explicit TsnFrame(QWidget* parent);
    ~TsnFrame() override;

    LRESULT WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    Viewer3DBlock& block() { return *block_; }
    int task() const { return block_->task; }
    bool rendering() const { return timer_.isActive(); }

    QToolBar* toolBar() const { return toolBar_; }
    QWidget* view() const { return view_; }
    KeyFramePanel* keyFramePanel() const { return keyFramePanel_; }
    RenderOptionsDialog* renderOptions() const { return optionsDialog_; }
    RectilinearDialog* rectilinear() const { return rectilinearDialog_; }
    PositionEditor* positionEditor() const { return positionEditor_.get(); }

    // The operations of the viewer, for its dialogs and panel.
    int StartTask(int task);
    int StopTask();
    int StopQuery();
    void computeCamera();
    // Frees and allocates the result for a new size or split, then renders.
    void reallocateResult();
    // Loads the image again along the table's depth row (after a change of
    // the depth or sequence row).
    void reloadAlongDepthRow();
    // The view's rotation and translation from the mouse (view messages).
    void MouseRotate3D(UINT message, const QPoint& globalPosition, bool moveAlongZ);
    // The current position's plane of the sequence row, then a render.
    void showTimePlane(int index);
    void AddKeyFrame();
    void DeleteAllKeyFrames();
    void DeleteSelectedKeyFrames();
    void showResult();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateView3D();
    void CreateKeyFramePanel();
    void ResetAnimation();
    void createToolBar();
    void LayoutView3D();
    LRESULT LoadView3D(MM_IMAGE_HANDLE image, int depthDimension);
    void ReleaseVolume3D();
    void CloseView3D();
    bool SyncPosition3D();
    void SyncPositionAtLoad();
    void rebuildDisplays();
    void TaskTimerStep();
    int startAnimation();
    void animationTimerStep();
    void reportAnimation();
    bool applyAnimationStep();
    void EnableTaskControls(int kind, bool enable);
    void ToggleKeyFramePanel();
    void ShowRenderOptions();
    void ShowRectilinear();
    void snapshot();
    void command(WORD id);

    std::unique_ptr<Viewer3DBlock> block_;
    QToolBar* toolBar_ = nullptr;
    QAction* animateAction_ = nullptr;
    QWidget* view_ = nullptr;
    KeyFramePanel* keyFramePanel_ = nullptr;
    RenderOptionsDialog* optionsDialog_ = nullptr;
    RectilinearDialog* rectilinearDialog_ = nullptr;
    std::unique_ptr<PositionEditor> positionEditor_;
    // The running animation's own panel.
    std::unique_ptr<ProgressPanel> progress_;
    QWidget* displayDialog_ = nullptr;
    QTimer timer_;
    QPoint lastCursor_;
    bool dragging_ = false;
};

} // namespace volrender
