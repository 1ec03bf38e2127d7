// TZQRTImageViewWithOverlay: the rotatable image view with overlay regions
// drawn by five mouse tools (pointer, rectangle, ellipse, polygon, zoom).
// Shapes in progress show as a rubber band inverted on the overlay surface;
// the pointer tool drags regions and their edges, the turned overlay image,
// or the view itself. Finished regions are drawn on the overlay surface
// with the overlay view's renderer, so users see what they drew.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>

#include "plotpane/TarvineOverlayHandler.h"
#include "plotpane/ZQRTImageView.h"

#ifndef PLOTPANE_EXPORT
#define PLOTPANE_EXPORT
#endif

class TZQImageViewWithOverlay;

class PLOTPANE_EXPORT TZQRTImageViewWithOverlay : public TZQRTImageView {
    Q_OBJECT

public:
    using TShiftState = Qt::KeyboardModifiers;
    using TMouseButton = Qt::MouseButton;
    using ButtonHandler = void (TZQRTImageViewWithOverlay::*)(TMouseButton, TShiftState, int, int);
    using MoveHandler = void (TZQRTImageViewWithOverlay::*)(TShiftState, int, int);
    using DblClickHandler = void (TZQRTImageViewWithOverlay::*)();
    using PointEvent = std::function<void(TZQRTImageViewWithOverlay* sender, int x, int y)>;
    using MoveEvent =
        std::function<void(TZQRTImageViewWithOverlay* sender, TShiftState shift, int x, int y)>;
    using CloseEvent = std::function<void(TZQRTImageViewWithOverlay* sender)>;

    // The rubber band's shapes.
    enum BandShape { bsRectangle = 2, bsEllipse = 3, bsLine = 4 };

    explicit TZQRTImageViewWithOverlay(QWidget* owner = nullptr);
    ~TZQRTImageViewWithOverlay() override;

    bool SetMouseSelectionToPointer();
    bool SetMouseSelectionToRectangle();
    bool SetMouseSelectionToEllipse();
    bool SetMouseSelectionToPolygon();
    bool SetMouseSelectionToZoom();

    TTarvineOverlayHandler* GetOverlayHandler() const { return FOverlayHandler.get(); }
    void UpdateOverlays(TZQRTImageView* sender);
    // Inverts the band's outline on the overlay surface: twice restores it.
    void DrawOverlayObject(const RECT* rect, int shape, bool refresh);
    void TranslateImagePoint(int* x, int* y);
    // The read-out of the window point; false (text unchanged) off the
    // image or when its plane cannot be read.
    bool GetPixelString(int x, int y, std::string* text);
    bool DoPixelString(TShiftState shift, int x, int y);
    int DoResize(int, int) { return 0; }

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void MouseMove(TShiftState shift, int x, int y);
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    // The current tool's double click, also without an image.
    void DblClick();

    void StandardPointerMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void StandardPointerMouseMove(TShiftState shift, int x, int y);
    void StandardPointerMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void StandardPointerDblClick();
    void RectangleMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void RectangleMouseMove(TShiftState shift, int x, int y);
    void RectangleMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void RectangleDblClick();
    void EllipseMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void EllipseMouseMove(TShiftState shift, int x, int y);
    void EllipseMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void EllipseDblClick();
    void PolygonMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void PolygonMouseMove(TShiftState shift, int x, int y);
    void PolygonMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void PolygonDblClick();
    void ZoomMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void ZoomMouseMove(TShiftState shift, int x, int y);
    void ZoomMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void ZoomDblClick();
    void NoMouseButton(TMouseButton button, TShiftState shift, int x, int y);
    void NoMouseMove(TShiftState shift, int x, int y);

    int ToolCursor() const { return ToolCursor_; }

    PointEvent OnRegionRightMouse;
    PointEvent OnImageRightMouse;
    PointEvent OnOverlayRightMouse;
    CloseEvent OnCloseRegion;
    MoveEvent OnMouseMove;

    int FPointerAction = 0;
    int FDragHandle = 0;
    ButtonHandler FToolMouseUp = nullptr;
    ButtonHandler FToolMouseDown = nullptr;
    MoveHandler FToolMouseMove = nullptr;
    DblClickHandler FToolDblClick = nullptr;
    RECT FBand{};
    bool FDrawing = false;
    bool FScrolling = false;
    bool FTranslating = false;
    int FPolygonPointCount = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    POINT ImagePoint(int x, int y);
    void SetToolCursor(int cursor);
    void BandMove(int x, int y, int shape);
    void CloseArea(ZQOverlayType type, int shape);
    // Shows the regions after one was closed (the overlay surface only while
    // any is left) and raises OnCloseRegion.
    void ShowClosedRegion();
    // Clears the overlay surface and draws every region on it again.
    void RedrawRegions();

    int ToolCursor_ = crArrow;
    std::unique_ptr<TTarvineOverlayHandler> FOverlayHandler;
    // The overlay view's renderer, windowless, so that it draws in image
    // pixels: the overlay surface is image-sized.
    std::unique_ptr<TZQImageViewWithOverlay> Renderer_;
};
