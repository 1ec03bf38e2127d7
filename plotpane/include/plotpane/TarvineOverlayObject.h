// TTarvineOverlayObject: one object drawn over an image of an overlay view,
// a region of interest (point, line, rectangle, ellipse, polygon,
// polyline) or an annotation (text, scale bar, scale line, stamp). Its
// geometry is in image pixels; on demand it builds a region of its area
// and a run-length mask of it (through regionkit), both released by every
// change of the geometry. The handler creates, links, numbers and deletes
// the objects; hosts call these methods on the objects it hands out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dib.h"
#include "platform/global_memory.h"
#include "platform/region.h"
#include "platform/wintypes.h"
#include "plotpane/OverlayTypes.h"

#ifndef PLOTPANE_EXPORT
#define PLOTPANE_EXPORT
#endif

class QWidget;

class PLOTPANE_EXPORT TTarvineOverlayObject {
public:
    // Called by TranslatePoints before anything moves; the listener of
    // OnTranslate may change the delta.
    std::function<void(TTarvineOverlayObject* sender, POINT& delta, int mode)> OnTranslate;
    std::function<void(TTarvineOverlayObject* sender)> OnBeginTranslate;

    TTarvineOverlayObject(POINT first, ZQOverlayType type, ZQOverlayMouseAction action);
    ~TTarvineOverlayObject();
    TTarvineOverlayObject(const TTarvineOverlayObject&) = delete;
    TTarvineOverlayObject& operator=(const TTarvineOverlayObject&) = delete;

    int GetNumberOfPoints() const;
    int GetPoint(POINT* out, int index) const;
    // Indices outside the points are ignored.
    int SetPoint(POINT p, int index);
    int SetLastPoint(POINT p);
    int AddPoint(POINT p);
    int UndoLastPoint(POINT* out);
    int TranslatePoint(POINT p, int index);
    int InsertPoint(POINT p, int index);
    int TranslatePoints(POINT delta, int mode);
    int GetBoundingRect(RECT* out) const;
    int SetBoundingRect(const RECT* rect);
    void CalculateBoundingRect();
    int GetBoundingArea() const;
    int IsInRegion(POINT at) const;

    HRGN CreateRegion();
    HRGN GetRegion() const;
    int InvalidateRegion();
    HGLOBAL CreateRLE();
    HGLOBAL GetRLE() const;
    int InvalidateRLE();

    int GetSizeOfLabel() const;
    // The one-argument forms serve hosts that size the buffer with
    // GetSizeOf...; the sized forms cut the text to size - 1 characters.
    char* GetLabel(char* buffer) const;
    char* GetLabel(char* buffer, std::size_t size) const;
    int SetLabel(const char* text);
    int GetSizeOfClassName() const;
    char* GetClassNameA(char* buffer) const;
    char* GetClassNameA(char* buffer, std::size_t size) const;
    int SetClassName(const char* text);
    const char* GetDescription(char* buffer) const;
    const char* GetDescription(char* buffer, std::size_t size) const;
    std::string Description() const;

    COLORREF GetOverlayColour() const;
    COLORREF GetActualOverlayColour() const;
    COLORREF SetOverlayColour(COLORREF colour);
    static COLORREF CreateColour(int n);
    // Open the colour or font dialog owned by owner; on OK the choice is
    // stored (the font as the object's own copy). Both give 0.
    int EditColour(QWidget* owner);
    int EditFont(QWidget* owner);

    // The object's own copy of its font; null for none.
    const OverlayFontRecord* GetFont() const;
    std::optional<OverlayFontRecord> SetFont(const OverlayFontRecord* font);

    ZQOverlayType GetOverlayType() const;
    ZQOverlayMouseAction GetOverlayMouseAction() const;
    int SetOverlayMouseAction(ZQOverlayMouseAction action);
    TTarvineOverlayObject* GetNextRegion() const;
    int SetNextRegion(TTarvineOverlayObject* next);
    int SetImageWidth(int width);
    int SetImageHeight(int height);
    int GetImageWidth() const;
    int GetImageHeight() const;
    int SetUniqueID(int id);
    int GetUniqueID() const;
    int SetSelectionRange(int range);
    int GetSelectionRange() const;
    void GetStampSelection(bool* value, bool* name, bool* units) const;
    void SetStampSelection(bool value, bool name, bool units);

    // Public like the rest of the object's drawing state.
    int LineWidth = 1;
    int PointBitmapIndex = -1;
    std::uint32_t StampFlags = 0x01;
    double ScaleBarWidth = 0.0;
    double ScaleBarHeight = 0.0;
    std::uint8_t ScaleBarType = 1;

private:
    friend class TTarvineOverlayHandler;

    void ReleaseCaches();
    // Tells the handler that holds the object of a change of its points,
    // box or region.
    void AreaChanged() const;

    HGLOBAL ChainHandle = 0;
    HGLOBAL MaskHandle = 0;
    HRGN RegionHandle = 0;
    int ObjectImageWidth = 0;
    int ObjectImageHeight = 0;
    COLORREF OverlayColour = 0x0000FF;
    RECT BoundingRect{};
    std::vector<POINT> Points;
    ZQOverlayType OverlayType;
    ZQOverlayMouseAction OverlayMouseAction;
    int UniqueID = 0;
    std::optional<std::string> Label;
    TTarvineOverlayObject* NextRegion = nullptr;
    int SelectionRange = 5;
    std::optional<std::string> ClassName;
    std::optional<OverlayFontRecord> Font;
    std::function<void(const TTarvineOverlayObject*)> AreaListener;
};
