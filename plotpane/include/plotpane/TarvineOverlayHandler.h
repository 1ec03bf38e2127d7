// TTarvineOverlayHandler: the overlay objects of one overlay view, a list
// from the newest object to the oldest. It makes objects with the view's
// drawing defaults, numbers regions per colour, selects and deletes them at
// points, keeps the selection that hosts read through ISelectedRegions,
// hands out objects and their masks by position or identity, and writes
// and reads the region file (section "Region List 4.0").
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/surface.h"
#include "plotpane/OverlayTypes.h"
#include "plotpane/PointLibrary.h"
#include "plotpane/SelectedRegions.h"
#include "plotpane/TarvineOverlayObject.h"

#ifndef PLOTPANE_EXPORT
#define PLOTPANE_EXPORT
#endif

// Index of the class palette GetColour gives.
using Colour = int;

// The overlay surface the handler's operations take (may be null).
using OverlaySurface = platform::Surface;

class PLOTPANE_EXPORT TTarvineOverlayHandler {
public:
    TTarvineOverlayHandler();
    ~TTarvineOverlayHandler();
    TTarvineOverlayHandler(const TTarvineOverlayHandler&) = delete;
    TTarvineOverlayHandler& operator=(const TTarvineOverlayHandler&) = delete;

    int CreateRegion(OverlaySurface* surface, POINT at, ZQOverlayType type, int width, int height,
                     bool draw);
    int SetLastPoint(OverlaySurface* surface, POINT at, bool redraw);
    int AddPoint(OverlaySurface* surface, POINT at, bool redraw);
    int TranslatePoints(OverlaySurface* surface, POINT delta, int mode);
    int DeleteRegion(OverlaySurface* surface, POINT at, bool redraw);
    int DeleteRegion(OverlaySurface* surface, TTarvineOverlayObject* region, bool redraw);
    int DeleteAllRegions(OverlaySurface* surface, int width, int height);
    int ValidateAllRegions(int width, int height);
    int SelectRegion(OverlaySurface* surface, POINT at, bool select);
    int MultiSelectRegion(OverlaySurface* surface, POINT at, bool select, int mode);
    void DoSelectSingleRegion(bool wasSelected);
    void DoSelectMultipleRegions(bool wasSelected);
    int RemoveSelectionHighlight(OverlaySurface* surface);
    int CalculateRegionColours();
    int RecalculateRegionNumbers(OverlaySurface* surface);
    int RedrawOverlays(OverlaySurface* surface);
    int ClearOverlay(OverlaySurface* surface, int width, int height);
    void HideOverlayRegion(OverlaySurface* surface, TTarvineOverlayObject* region);
    void DrawOverlayRegion(OverlaySurface* surface, TTarvineOverlayObject* region);
    void HideOverlayNumbers(OverlaySurface* surface, TTarvineOverlayObject* region);
    int UpdateEditRegion();

    TTarvineOverlayObject* GetOverlayObject(int position) const;
    TTarvineOverlayObject* GetSpecificOverlayObject(int id) const;
    HGLOBAL GetRegionRLE(int position);
    HGLOBAL GetSpecificRegionRLE(int id);

    static COLORREF GetColour(Colour index);
    COLORREF GetDefaultOverlayColour() const;
    COLORREF SetDefaultOverlayColour(COLORREF colour);
    int GetSizeOfDefaultClassName() const;
    // The one-argument forms serve hosts that size the buffer with
    // GetSizeOf...; the sized forms cut the text to size - 1 characters.
    char* GetDefaultClassName(char* buffer) const;
    char* GetDefaultClassName(char* buffer, std::size_t size) const;
    int SetDefaultClassName(const char* text);
    int GetSizeOfDefaultStampName() const;
    char* GetDefaultStampName(char* buffer) const;
    char* GetDefaultStampName(char* buffer, std::size_t size) const;
    int SetDefaultStampName(const char* text);
    int SetAutoLabel(bool on);
    bool IsLabelVisible() const;
    ISelectedRegions* GetSelectedRegions();

    // The region file. Reading replaces the objects (unless the file holds
    // no region section) and always gives 0.
    int LoadFromFile(const char* path, bool unused, OverlaySurface* surface, int width, int height);
    void SaveToFile(const char* path, bool overwrite);

    bool ClampToImage = true;
    int RegionCount = 0;
    int NextUniqueID = 0;
    TTarvineOverlayObject* FirstRegion = nullptr;
    TTarvineOverlayObject* CurrentRegion = nullptr;
    COLORREF DefaultOverlayColour = 0x0000FF;
    std::optional<std::string> DefaultClassName;
    bool AutoLabel = false;
    PointLibrary PointMarkers;
    int DefaultLineWidth = 1;
    int DefaultPointBitmap = -1;
    std::function<void()> OnUpdateEditRegion;
    // Called after the current object changed, or the points, box or region
    // of the current object did (the frame thread's area follows them).
    std::function<void()> OnCurrentAreaChange;
    TTarvineOverlayObject* LastHitRegion = nullptr;
    std::string DefaultStampName = "Image Name";
    COLORREF NewObjectColour = 0x0000FF;
    // The font new objects get a copy of; none by default.
    std::optional<OverlayFontRecord> DefaultFont;
    bool LabelVisible = true;

private:
    bool SelectionSearch(POINT at);
    // The point kept inside the image when ClampToImage is set.
    POINT Clamped(POINT at, int width, int height) const;
    void Unlink(TTarvineOverlayObject* region, TTarvineOverlayObject* previous);
    void Forget(TTarvineOverlayObject* region);
    void CurrentAreaChanged();

    std::unique_ptr<TSelectedRegionContainer> SelectedRegions;
};
