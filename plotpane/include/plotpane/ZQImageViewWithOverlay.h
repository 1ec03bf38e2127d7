// TZQImageViewWithOverlay: the image view with editable overlay objects,
// kept by the view's own overlay handler and drawn over every composed
// frame: outlines and point markers, selection frames, labels, texts,
// stamps with the shown image's details, scale bars and scale lines with
// their lengths, and the rubber band of the tool in use.
#pragma once

#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plotpane/MouseSelection.h"
#include "plotpane/OverlayDefaults.h"
#include "plotpane/TarvineOverlayHandler.h"
#include "plotpane/ZQImageView.h"

#ifndef PLOTPANE_EXPORT
#define PLOTPANE_EXPORT
#endif

namespace plotpane {
class FrameArea;
struct ImageDetails;
} // namespace plotpane

class QTimer;
class Tfrm_ImageOverlayOptions;
class TfrmEditZoomPercentage;
class Tfrm_ImageToolBar;

// A text's extent in pixels.
struct TextSize {
    int cx = 0;
    int cy = 0;
};

// One drawing primitive in image pixels. Shapes: 0 a line, 1 a rectangle,
// 2 the ellipse in that rectangle, 3 a corner from (x1, y1) down to
// (x1, y2) and across to (x2, y2). Width 0 is the thinnest pen; invert
// draws by inverting the pixels under the pen.
struct ImagePrim {
    int x1 = 0, y1 = 0;
    int x2 = 0, y2 = 0;
    int width = 0;
    COLORREF colour = 0;
    int invert = 0;
    int shape = 0;
};

// The point menu's commands.
enum : int {
    pmUndoLastPoint = 256,
    pmClose = 257,
    pmDelete = 258,
    pmCancel = 259,
};

// The message that opens the tool bar's text box at the pointer.
inline constexpr UINT WM_EDITREGION = WM_USER + 116;

namespace plotpane {
// The point menu of an open polygon or polyline: shown at the screen point
// with the (id, caption) items, a 0 id standing for a separator; answers the
// chosen id or 0 when dismissed. An empty function restores the toolkit's
// menu.
using PointMenuAsk =
    std::function<int(const std::vector<std::pair<int, std::string>>& items, POINT at)>;
PLOTPANE_EXPORT void SetPointMenuAsk(PointMenuAsk ask);
// Shows the user-defined zoom's entry dialog and answers its modal result
// (1 OK, 2 Cancel). An empty function restores the modal showing.
using ZoomEntryAsk = std::function<int(TfrmEditZoomPercentage& dialog)>;
PLOTPANE_EXPORT void SetZoomEntryAsk(ZoomEntryAsk ask);
// For tests: makes the next screen copy fail at a step the display never
// refuses here (1 making the memory context, 3 selecting the bitmap into
// it); 0 clears it.
PLOTPANE_EXPORT void FailNextScreenCopyStep(int step);
// For tests: called on the frame thread by every live frame of an overlay
// view once the frame has taken its area and before the area is used, so
// that a test can change the regions at exactly that point. Set while no
// frames arrive; an empty function removes it.
PLOTPANE_EXPORT void SetFrameAreaProbe(std::function<void()> probe);
} // namespace plotpane

class PLOTPANE_EXPORT TZQImageViewWithOverlay : public TZQImageView {
    Q_OBJECT

public:
    using TShiftState = Qt::KeyboardModifiers;
    using TMouseButton = Qt::MouseButton;
    using MouseButtonHandler = void (TZQImageViewWithOverlay::*)(TMouseButton, TShiftState, int,
                                                                 int);
    using MouseMoveHandler = void (TZQImageViewWithOverlay::*)(TShiftState, int, int);
    using DblClickHandler = void (TZQImageViewWithOverlay::*)();
    using PointEvent = std::function<void(TZQImageViewWithOverlay* sender, int x, int y)>;
    using MoveEvent =
        std::function<void(TZQImageViewWithOverlay* sender, TShiftState shift, int x, int y)>;
    using OverlayNotifyEvent = std::function<void(TZQImageViewWithOverlay* sender)>;
    using TranslateEvent =
        std::function<bool(TZQImageViewWithOverlay* sender, int* x, int* y, int tx, int ty)>;

    explicit TZQImageViewWithOverlay(QWidget* owner = nullptr);
    ~TZQImageViewWithOverlay() override;

    // Tool choice.
    bool SetMouseSelection(ZQOverlayMouseSelection tool);
    bool SetMouseSelectionWithButtonUpdate(ZQOverlayMouseSelection tool, bool update);
    bool SetMouseSelectionToPointer();
    bool SetMouseSelectionToPoint();
    bool SetMouseSelectionToLine();
    bool SetMouseSelectionToRectangle();
    bool SetMouseSelectionToEllipse();
    bool SetMouseSelectionToPolygon();
    bool SetMouseSelectionToFreeHand();
    bool SetMouseSelectionToZoom();
    bool SetMouseSelectionToPolyLine();
    bool SetMouseSelectionToFreeHandPolyLine();
    bool SetMouseSelectionToZoomOut();
    bool SetMouseSelectionToText();
    bool SetMouseSelectionToScaleBar();
    bool SetMouseSelectionToScaleLine();
    bool SetMouseSelectionToStamp();
    bool SetMouseSelectionToMovePointer();
    int SetRegionMinimum(int minimum);

    // Mouse dispatch (window coordinates of the control).
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void MouseMove(TShiftState shift, int x, int y);
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void DblClick();
    bool DoPixelString(TShiftState shift, int x, int y);

    // Region auto-map: the current object's region when it is a rectangle,
    // ellipse or polygon (made when it has none yet), else 0; the automatic
    // mapping reads through it. Live frames, which arrive on the host's
    // frame thread, map through a copy of that area that the view keeps
    // up to date as the objects change (they never read the objects).
    HRGN AreaRegion();
    bool AutoMapData(unsigned long image, MM_VECTOR position, bool force) override;
    bool AutoMapCurrentBits(unsigned long image, void* bits) override;
    bool UpdateMappingForRegionMouseUp();
    void UpdatePixelString() override;
    // The read-out of the pixel under the window point; false off the drawn
    // image (its right and bottom edges excluded), without an image or when
    // the plane cannot be had. The text is left as it was for pixel types
    // without a read-out (the result is true then).
    bool GetPixelString(int x, int y, std::string* text);

    // Blinking of the overlay image: each tick of the timer flips whether
    // the overlay image is shown. Stopping leaves the state of the last tick.
    int OverlayImageToggleStart(int interval);
    int OverlayImageToggleStop();
    virtual void WMTimer();
    // The window's messages: a timer tick blinks the overlay image; the rest
    // go to the image view.
    LRESULT MessageHandler(UINT message, WPARAM wParam, LPARAM lParam) override;
    // 1 without the view's surfaces; else shows or hides the overlay image,
    // repaints and answers 0.
    int SetOverlayImageVisible(int visible);
    int GetOverlayImageVisible();

    // Device-dependent bitmaps of the image's size (null, with a beep,
    // without the surfaces): the overlay objects alone; the plane with the
    // overlay image and, while the overlay is visible, the objects; the
    // overlay image; the plane. The caller deletes the bitmap.
    HBITMAP CopyOverlayScreenToBitmap();
    HBITMAP CopyMixScreenToBitmap();
    HBITMAP CopyOverlayPictureScreenToBitmap();
    HBITMAP CopyPictureScreenToBitmap();
    // Copies the top-left width x height pixels of the context into a new
    // bitmap: 0 done (*out the bitmap); 1 no memory context; 2 no bitmap;
    // 3 the bitmap could not be selected; 4 the copy failed (*out null).
    int CopyScreenToBitmap(HDC source, int width, int height, HBITMAP* out);
    // Fills the surface with 0; 1 for none.
    int BlankSurf(platform::Surface* surface);

    // The image with its overlay image and, while the overlay is visible,
    // its objects, as a packed 24-bit DIB of size->right x size->bottom
    // pixels: the source rectangle of image pixels (null: the whole image)
    // magnified by a positive scale or reduced by a negative one, centred,
    // white where it does not reach. 0 without a size, for a size below 1
    // pixel or too large, or without the view's surfaces. The caller frees
    // the DIB.
    HGLOBAL ScaledBitmap(const RECT* source, int scale, const RECT* size);
    // The same, after storing the view's display object in *display.
    HGLOBAL GetScaledBitmap(void** display, const RECT* source, int scale, const RECT* size);
    // The zeroed DIB with its header; 0 for a size below 1 or too large.
    HGLOBAL MakeNewBitmap(int width, int height);

    // Copy the current object's settings, when it is of the named kind, into
    // the annotation defaults, so that the next annotation of that kind
    // looks like the last one edited. Nothing while the overlay options form
    // does not exist.
    void UpdateDefaultScaleBar();
    void UpdateDefaultStamp();
    void UpdateDefaultText();
    void UpdateDefaultScaleLine();
    // All four, then a repaint.
    void RefreshOverlays(QObject* sender);

    // The region editor of the tool bar, shown when the tool bar exists;
    // the message WM_EDITREGION shows it at the pointer.
    void ShowEditBox(int x, int y);
    void WMEditRegion();
    // Shows or hides the overlay objects, tells the tool bar (the pointer
    // tool, region tools enabled with the objects shown) and repaints. The
    // published property keeps the image view's setter, which only stores
    // and repaints.
    void SetOverlayVisible(bool visible);

    // Asks for a zoom in percent until a whole number from 3 to 3200 is
    // entered or the dialog is cancelled; a number entered raises OnZoom
    // once.
    void UserDefinedZoom(QObject* sender);

    // Coordinates and pointer following (window points less the margin).
    void TranslateImagePoint(int* x, int* y);
    int IsInGuardRegion(int* x, int* y);
    bool AdjustScrollPosition(int* x, int* y, int guardX, int guardY);
    void AdjustCursorPosition(int x, int y);
    void UpdateOverlays(TZQImageView* sender);
    void DrawOverlayObject(const RECT* rect, ZQOverlayMouseSelection shape, bool repaint);

    // Tool handlers: four per tool, installed by its setter (the text,
    // scale bar and stamp tools share the Annotation ones, the scale line
    // tool the Line ones). Double clicks do nothing.
    void StandardPointerMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void StandardPointerMouseMove(TShiftState shift, int x, int y);
    void StandardPointerMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void StandardPointerDblClick();
    void MovePointerMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void MovePointerMouseMove(TShiftState shift, int x, int y);
    void MovePointerMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void MovePointerDblClick();
    void ZoomMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void ZoomMouseMove(TShiftState shift, int x, int y);
    void ZoomMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void ZoomDblClick();
    void ZoomOutMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void ZoomOutMouseMove(TShiftState shift, int x, int y);
    void ZoomOutMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void ZoomOutDblClick();
    void PointMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void PointMouseMove(TShiftState shift, int x, int y);
    void PointMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void PointDblClick();
    void LineMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void LineMouseMove(TShiftState shift, int x, int y);
    void LineMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void LineDblClick();
    void RectangleMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void RectangleMouseMove(TShiftState shift, int x, int y);
    void RectangleMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void RectangleDblClick();
    void EllipseMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void EllipseMouseMove(TShiftState shift, int x, int y);
    void EllipseMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void EllipseDblClick();
    void AnnotationMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void AnnotationMouseMove(TShiftState shift, int x, int y);
    void AnnotationMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void AnnotationDblClick();
    void PolygonMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void PolygonMouseMove(TShiftState shift, int x, int y);
    void PolygonMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void PolygonDblClick();
    void PolyLineMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void PolyLineMouseMove(TShiftState shift, int x, int y);
    void PolyLineMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void PolyLineDblClick();
    void FreeHandMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void FreeHandMouseMove(TShiftState shift, int x, int y);
    void FreeHandMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void FreeHandDblClick();
    void FreeHandPolyLineMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void FreeHandPolyLineMouseMove(TShiftState shift, int x, int y);
    void FreeHandPolyLineMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void FreeHandPolyLineDblClick();
    // The handlers of tools for which a message does nothing.
    void NoMouseButton(TMouseButton button, TShiftState shift, int x, int y);
    void NoMouseMove(TShiftState shift, int x, int y);
    void NoDblClick();

    // The pointer shape last set by a tool.
    int ToolCursor() const { return ToolCursor_; }

    // Events.
    PointEvent OnImageRightMouse;
    PointEvent OnRegionRightMouse;
    OverlayNotifyEvent OnCloseRegion;
    MoveEvent OnMouseMove;
    TranslateEvent OnTranslateImage;
    OverlayNotifyEvent OnModifyRegion;
    std::function<void(ZQOverlayMouseSelection tool)> OnMouseSelectionChange;

    // Tool state.
    int FPointerAction = 0;
    int FDragHandle = 0;
    MouseButtonHandler FToolMouseUp = nullptr;
    MouseButtonHandler FToolMouseDown = nullptr;
    MouseMoveHandler FToolMouseMove = nullptr;
    DblClickHandler FToolDblClick = nullptr;
    bool FDrawing = false;
    int FPolygonPointCount = 0;
    bool GuardRegionEnabled = false;
    ZQOverlayType FAreaType = otRectangle;
    ZQOverlayType FLineType = otLine;
    int FRegionMinimum = MinRegionSize;
    int ShowPointMenu = 0;
    OverlayAnnotationDefaults AnnotationDefaultsRecord;

    TTarvineOverlayHandler* GetOverlayHandler() const;

    int RenderOverlay(HDC dc) override;
    int RenderCreate(HDC dc) override;
    int RenderObject(HDC dc, TTarvineOverlayObject* object);
    int RenderSelectBox(HDC dc, TTarvineOverlayObject* object);
    int RenderLabel(HDC dc, TTarvineOverlayObject* object);
    int RenderPrim(HDC dc, const ImagePrim* prim);
    void ToScreen(POINT* p) const;
    int GetImageDetails();
    // The stamp text of a title (the title itself when it names nothing).
    std::string GetStamp(const std::string& title, bool showValue, bool showName,
                         bool showUnits) const;
    static std::string Convert_ms_to_hmsms(int milliseconds);
    static std::string ConvertFloatToString(double value, int unused = 0);
    int CheckCalibratedValues(TTarvineOverlayObject* object);
    int CalculateTextWidthAndHeight(TTarvineOverlayObject* object, TextSize* out);
    int AdjustStampSize(HDC dc, const std::string& text, TTarvineOverlayObject* object);
    int FailureBeep();

    // The overlay options form, made and bound with the folders of the
    // first call; later calls only show it (modal when asked). Freed, and
    // so saved, with the view.
    Tfrm_ImageOverlayOptions* ShowImageOverlayOptions(const std::string& settingsFolder,
                                                      const std::string& secondSettingsFolder,
                                                      bool saveToBothFolders, bool modal);
    Tfrm_ImageOverlayOptions* ImageOverlayOptions() const;

    // The tool bar, made on the first call with the view's owner as its
    // owner (the view itself when it has none), bound to this view's tool
    // choice and user-defined zoom, its panels placed into the parent and
    // its session file looked for in the folders, together with its region
    // editor for this view (reloaded by the overlay handler, refreshing the
    // annotation defaults, naming the default stamp field); later calls
    // only show it. The view never frees them.
    bool ShowImageToolBar(QWidget* parent, const std::string& settingsFolder,
                          const std::string& secondSettingsFolder, bool saveToBothFolders);
    // Pops the tool bar's menu up at the screen point; false without one.
    bool ShowToolSelection(int x, int y);
    // Null before the first ShowImageToolBar or once its owner freed it.
    Tfrm_ImageToolBar* ImageToolBar() const;

    // The rubber band of the tool in use, in image pixels; no band while
    // the shape is below 0.
    RECT FBand{};
    int FBandShape = -1;
    // What stamps show, refreshed at every paint.
    std::unique_ptr<plotpane::ImageDetails> Details;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool ChooseTool(bool needsOverlay, MouseButtonHandler down, MouseMoveHandler move,
                    MouseButtonHandler up, DblClickHandler dblClick);
    POINT ImagePoint(int x, int y);
    bool InsideImage(POINT p);
    void SetToolCursor(int cursor);
    void UpdateDerivedFlag();
    void RightClickRule(int x, int y);
    // The pointer-follow step; the drawing tools shift the band anchor by
    // what a host's translation moved. True when the pointer was moved.
    bool FollowPointer(int* x, int* y, bool shiftAnchor);
    void PointerPress(TMouseButton button, TShiftState shift, int x, int y, bool moveOnly);
    void PointerDrag(TShiftState shift, int x, int y, bool snap);
    void PointerHover(int x, int y, bool moveOnly);
    void ApplyScaleBarLength(TTarvineOverlayObject* bar);
    void ZoomStep(TMouseButton button, int x, int y, bool in);
    void BandPress(TMouseButton button, int x, int y, int shape);
    void BandMove(TShiftState shift, int x, int y, ZQOverlayMouseSelection shape, bool ctrlRule);
    void AreaRelease(ZQOverlayType type, ZQOverlayMouseSelection shape);
    void ShapePress(TMouseButton button, int x, int y, ZQOverlayType type);
    void ShapeCommand(int command, ZQOverlayType type);

    int ToolCursor_ = crArrow;
    std::unique_ptr<TTarvineOverlayHandler> OverlayHandler;
    std::unique_ptr<Tfrm_ImageOverlayOptions> OverlayOptions;
    // A surface of the image's size with the shown plane, the overlay image
    // keyed over it and, when asked and the overlay is visible, the objects
    // drawn at image scale; null without the surfaces.
    std::unique_ptr<platform::Surface> ComposeAtImageScale(bool objects, bool plane = true);
    // The same into a surface of the image's size, composing the plane and
    // the overlay image only in the marked rows (all rows without marks):
    // a scaled bitmap reads no others. False when the objects cannot be
    // drawn.
    bool ComposeInto(platform::Surface& surface, bool objects, bool plane,
                     const std::vector<char>* rows);
    // The composition scaled bitmaps sample, kept for the next one of the
    // same image size.
    std::unique_ptr<platform::Surface> ScaledScratch_;
    HBITMAP CopySurfaceToBitmap(platform::Surface* surface);
    // The current object when the options form exists and the object is of
    // the type; else null.
    TTarvineOverlayObject* DefaultsSource(ZQOverlayType type);
    QTimer* BlinkTimer_ = nullptr;
    QPointer<Tfrm_ImageToolBar> FToolBar;
    // The copy of the current area that live frames map through, published
    // again whenever the handler reports a change of it.
    std::unique_ptr<plotpane::FrameArea> FrameArea_;
    void PublishFrameArea();
};
