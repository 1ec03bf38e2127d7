/*
 * Holds one overlay shape: its points, box, texts, colours and font, plus the region and RLE
 * handles built from them. The shape arithmetic, hit test and description are worked out by the
 * plotpane helpers from the members passed in. Moving the shape or setting its box ends in
 * ReleaseCaches, which frees handles that no longer fit the geometry. CreateRegion and CreateRLE
 * build them anew; GetRegion and GetRLE only return what is there, 0 included, so a create call
 * has to come first. AreaChanged tells AreaListener, when one is set, that the area may differ.
 */
#include "plotpane/TarvineOverlayObject.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "overlay_shape.h"
#include "plotpane/OverlayDialogs.h"
#include "regionkit/regionkit.h"
#include "text_copy.h"

TTarvineOverlayObject::TTarvineOverlayObject(POINT first, ZQOverlayType type,
                                             ZQOverlayMouseAction action)
    : OverlayType(type), OverlayMouseAction(action) {
    // A single point gets its box from PointsBox, which is given SelectionRange; with one point
    // CalculateBoundingRect leaves the caches alone.
    if (type == otPoint) {
        Points = {first};
        CalculateBoundingRect();
    } else {
        // The second point exists from the start, so SetLastPoint can drag it and SetBoundingRect
        // can write Points[1]. A first point of (10, 20) gives points (10, 20) and (11, 21) and
        // the box 10, 20, 11, 21.
        Points = {first, POINT{first.x + 1, first.y + 1}};
        BoundingRect = RECT{first.x, first.y, first.x + 1, first.y + 1};
    }
    if (type == otText)
        Label = "Text";
    else if (type == otStamp)
        Label = "Image Name";
}

TTarvineOverlayObject::~TTarvineOverlayObject() {
    // An object going away is no change the handler follows: it forgets
    // the object itself.
    AreaListener = nullptr;
    // InvalidateRegion calls AreaChanged, so the listener has to be cleared before this line or it
    // would be handed an object half destroyed.
    ReleaseCaches();
}

// The listener hears of this once, from InvalidateRegion; InvalidateRLE is silent.
void TTarvineOverlayObject::ReleaseCaches() {
    InvalidateRegion();
    InvalidateRLE();
}

void TTarvineOverlayObject::AreaChanged() const {
    if (AreaListener)
        AreaListener(this);
}

int TTarvineOverlayObject::GetNumberOfPoints() const {
    return int(Points.size());
}

// Returns 1 with the point in *out, or 0 with *out untouched when the index is outside 0 to size -
// 1.
int TTarvineOverlayObject::GetPoint(POINT* out, int index) const {
    if (index < 0 || std::size_t(index) >= Points.size())
        return 0;
    *out = Points[std::size_t(index)];
    return 1;
}

int TTarvineOverlayObject::SetPoint(POINT p, int index) {
    if (index >= 0 && std::size_t(index) < Points.size()) {
        Points[std::size_t(index)] = p;
        AreaChanged();
    }
    return 0;
}

int TTarvineOverlayObject::SetLastPoint(POINT p) {
    // Keeps the dragged corner at least one pixel right of and below the box's top left, so a
    // rectangle cannot collapse or turn over: with left at 10, an x of 4 becomes 11.
    if (plotpane::IsRectangleLike(OverlayType)) {
        p.x = std::max(p.x, BoundingRect.left + 1);
        p.y = std::max(p.y, BoundingRect.top + 1);
    }
    Points.back() = p;
    // With two or more points this also frees the caches and so tells the listener.
    CalculateBoundingRect();
    return 1;
}

int TTarvineOverlayObject::AddPoint(POINT p) {
    if (OverlayType != otPolygon && OverlayType != otPolyLine)
        return 0;
    Points.push_back(p);
    // Only the new point can widen the box, so there is no need to walk the others: a box from 10
    // to 20 across with a new x of 25 becomes 10 to 25.
    BoundingRect.left = std::min(BoundingRect.left, p.x);
    BoundingRect.top = std::min(BoundingRect.top, p.y);
    BoundingRect.right = std::max(BoundingRect.right, p.x);
    BoundingRect.bottom = std::max(BoundingRect.bottom, p.y);
    AreaChanged();
    return 1;
}

// The result runs the other way from AddPoint: 0 means a point was removed and *out holds the new
// last one, 1 means nothing changed and *out was not written. Two points are needed so that one is
// left for Points.back().
int TTarvineOverlayObject::UndoLastPoint(POINT* out) {
    if ((OverlayType != otPolygon && OverlayType != otPolyLine) || Points.size() < 2)
        return 1;
    Points.pop_back();
    *out = Points.back();
    AreaChanged();
    return 0;
}

int TTarvineOverlayObject::TranslatePoint(POINT, int) {
    return 0;
}

int TTarvineOverlayObject::InsertPoint(POINT, int) {
    return 0;
}

int TTarvineOverlayObject::TranslatePoints(POINT delta, int mode) {
    // Both hooks run before the geometry is touched, so they see the old points, and they run even
    // when TranslateShape then refuses the move.
    if (OnBeginTranslate)
        OnBeginTranslate(this);
    if (OnTranslate)
        OnTranslate(this, delta, mode);
    if (!plotpane::TranslateShape({OverlayType, OverlayMouseAction, Points, BoundingRect,
                                   SelectionRange, ObjectImageWidth, ObjectImageHeight},
                                  delta, mode))
        return 0;
    // The handles were built from the old position. A refused move returns earlier and keeps them.
    ReleaseCaches();
    return 1;
}

int TTarvineOverlayObject::GetBoundingRect(RECT* out) const {
    *out = BoundingRect;
    return 1;
}

int TTarvineOverlayObject::SetBoundingRect(const RECT* rect) {
    // For rectangle-like shapes the box and the two corner points say the same thing and must be
    // set together.
    if (plotpane::IsRectangleLike(OverlayType)) {
        BoundingRect = *rect;
        Points[0] = POINT{rect->left, rect->top};
        Points[1] = POINT{rect->right, rect->bottom};
        ReleaseCaches();
        return 1;
    }
    // Other types are only moved, and the right and bottom of rect play no part. The offset is old
    // minus new: a box left of 30 and a rect left of 10 give an x of 20.
    return TranslatePoints(POINT{BoundingRect.left - rect->left, BoundingRect.top - rect->top}, 0);
}

void TTarvineOverlayObject::CalculateBoundingRect() {
    BoundingRect = plotpane::PointsBox(Points, SelectionRange);
    if (Points.size() > 1)
        ReleaseCaches();
}

// Both edges count as part of the box: 10 to 12 across and 5 to 6 down is 3 * 2 = 6.
int TTarvineOverlayObject::GetBoundingArea() const {
    return (BoundingRect.right - BoundingRect.left + 1) *
           (BoundingRect.bottom - BoundingRect.top + 1);
}

// Works from the geometry and not from RegionHandle, so no CreateRegion call is needed first.
int TTarvineOverlayObject::IsInRegion(POINT at) const {
    return plotpane::ShapeHitFlags(OverlayType, OverlayMouseAction, Points, BoundingRect,
                                   SelectionRange, at);
}

HRGN TTarvineOverlayObject::CreateRegion() {
    // The old region goes first, so when no outline can be had GetRegion returns 0 and not a
    // handle to an outdated shape.
    InvalidateRegion();
    const std::vector<POINT> outline = plotpane::RegionOutline(OverlayType, Points, BoundingRect);
    if (outline.empty())
        return 0;
    RegionHandle = CreatePolygonRgn(outline.data(), int(outline.size()), WINDING);
    // A second call for the listener: the one from InvalidateRegion came while the handle was 0.
    // The object goes on owning the handle it returns and deletes it in InvalidateRegion.
    AreaChanged();
    return RegionHandle;
}

HRGN TTarvineOverlayObject::GetRegion() const {
    return RegionHandle;
}

int TTarvineOverlayObject::InvalidateRegion() {
    if (RegionHandle != 0)
        platform::DeleteRegion(RegionHandle);
    // Cleared before the listener runs, so a listener that calls GetRegion cannot pick up the
    // deleted handle.
    RegionHandle = 0;
    // Every change of the geometry comes here (through ReleaseCaches).
    AreaChanged();
    return 0;
}

HGLOBAL TTarvineOverlayObject::CreateRLE() {
    if (MaskHandle != 0)
        GlobalFree(MaskHandle);
    // Cleared before the early returns below, which would otherwise leave a freed handle for
    // GetRLE to return.
    MaskHandle = 0;
    std::vector<POINT> outline = plotpane::MaskOutline(OverlayType, Points, BoundingRect);
    if (outline.empty())
        return 0;
    ChainHandle = ROI_CreateChainFromPoints(outline.data(), int(outline.size()), 1);
    if (ChainHandle == 0)
        return 0;
    MaskHandle = ROI_CreateRLEFromChain(ChainHandle);
    // The chain is only a step towards the mask and is freed whether or not the mask was made; a
    // mask of 0 is passed on to the caller.
    GlobalFree(ChainHandle);
    ChainHandle = 0;
    return MaskHandle;
}

HGLOBAL TTarvineOverlayObject::GetRLE() const {
    return MaskHandle;
}

int TTarvineOverlayObject::InvalidateRLE() {
    if (ChainHandle != 0)
        GlobalFree(ChainHandle);
    if (MaskHandle != 0)
        GlobalFree(MaskHandle);
    ChainHandle = 0;
    MaskHandle = 0;
    return 0;
}

// Counts the terminator: "Text" gives 5, an empty label 1 and no label 0.
int TTarvineOverlayObject::GetSizeOfLabel() const {
    return Label ? int(Label->size()) + 1 : 0;
}

// The size passed on comes from the label, not from the buffer, so the caller makes room for
// GetSizeOfLabel() bytes first.
char* TTarvineOverlayObject::GetLabel(char* buffer) const {
    return plotpane::CopyText(Label, buffer, plotpane::SizeOf(Label));
}

char* TTarvineOverlayObject::GetLabel(char* buffer, std::size_t size) const {
    return plotpane::CopyText(Label, buffer, size);
}

// The text must not be null, unlike in SetClassName, where null removes the name.
int TTarvineOverlayObject::SetLabel(const char* text) {
    Label = std::string(text);
    return 1;
}

int TTarvineOverlayObject::GetSizeOfClassName() const {
    return ClassName ? int(ClassName->size()) + 1 : 0;
}

char* TTarvineOverlayObject::GetClassNameA(char* buffer) const {
    return plotpane::CopyText(ClassName, buffer, plotpane::SizeOf(ClassName));
}

char* TTarvineOverlayObject::GetClassNameA(char* buffer, std::size_t size) const {
    return plotpane::CopyText(ClassName, buffer, size);
}

int TTarvineOverlayObject::SetClassName(const char* text) {
    if (text != nullptr)
        ClassName = std::string(text);
    else
        ClassName.reset();
    return 1;
}

std::string TTarvineOverlayObject::Description() const {
    return plotpane::DescribeShape(OverlayType, ClassName ? &*ClassName : nullptr,
                                   Label ? &*Label : nullptr, Points, BoundingRect,
                                   GetOverlayColour());
}

// The description arrives in the buffer, terminator included; the returned pointer is to an empty
// string, not to the buffer.
const char* TTarvineOverlayObject::GetDescription(char* buffer) const {
    const std::string text = Description();
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return "";
}

const char* TTarvineOverlayObject::GetDescription(char* buffer, std::size_t size) const {
    plotpane::CopyText(Description(), buffer, size);
    return "";
}

// The colour to draw with, which ShownColour may choose from the class name, label and ID;
// GetActualOverlayColour returns the stored one.
COLORREF TTarvineOverlayObject::GetOverlayColour() const {
    return plotpane::ShownColour(OverlayColour, ClassName ? &*ClassName : nullptr,
                                 Label ? &*Label : nullptr, UniqueID);
}

COLORREF TTarvineOverlayObject::GetActualOverlayColour() const {
    return OverlayColour;
}

COLORREF TTarvineOverlayObject::SetOverlayColour(COLORREF colour) {
    return std::exchange(OverlayColour, colour);
}

COLORREF TTarvineOverlayObject::CreateColour(int n) {
    return plotpane::CycleColour(n);
}

int TTarvineOverlayObject::EditColour(QWidget* owner) {
    // An empty answer leaves the colour as it was.
    if (const std::optional<COLORREF> chosen = plotpane::AskColour(owner, OverlayColour))
        OverlayColour = *chosen;
    return 0;
}

int TTarvineOverlayObject::EditFont(QWidget* owner) {
    if (std::optional<OverlayFontRecord> chosen = plotpane::AskFont(owner, GetFont()))
        Font = std::move(*chosen);
    return 0;
}

// Null when no font is set. The pointer is into this object, so it must not be kept across SetFont
// or EditFont.
const OverlayFontRecord* TTarvineOverlayObject::GetFont() const {
    return Font ? &*Font : nullptr;
}

std::optional<OverlayFontRecord> TTarvineOverlayObject::SetFont(const OverlayFontRecord* font) {
    std::optional<OverlayFontRecord> previous = std::move(Font);
    // Moving from an optional leaves it holding a moved-from value, so without the reset a null
    // font would not clear it.
    Font.reset();
    if (font != nullptr)
        Font = *font;
    return previous;
}

ZQOverlayType TTarvineOverlayObject::GetOverlayType() const {
    return OverlayType;
}

ZQOverlayMouseAction TTarvineOverlayObject::GetOverlayMouseAction() const {
    return OverlayMouseAction;
}

int TTarvineOverlayObject::SetOverlayMouseAction(ZQOverlayMouseAction action) {
    OverlayMouseAction = action;
    return 0;
}

TTarvineOverlayObject* TTarvineOverlayObject::GetNextRegion() const {
    return NextRegion;
}

// A plain link: the destructor does not delete the next object.
int TTarvineOverlayObject::SetNextRegion(TTarvineOverlayObject* next) {
    NextRegion = next;
    return 1;
}

int TTarvineOverlayObject::SetImageWidth(int width) {
    return ObjectImageWidth = width;
}

int TTarvineOverlayObject::SetImageHeight(int height) {
    return ObjectImageHeight = height;
}

int TTarvineOverlayObject::GetImageWidth() const {
    return ObjectImageWidth;
}

int TTarvineOverlayObject::GetImageHeight() const {
    return ObjectImageHeight;
}

int TTarvineOverlayObject::SetUniqueID(int id) {
    UniqueID = id;
    return 1;
}

int TTarvineOverlayObject::GetUniqueID() const {
    return UniqueID;
}

int TTarvineOverlayObject::SetSelectionRange(int range) {
    if (OverlayType != otPoint)
        return 0;
    // Smaller ranges are raised to 5, so 2 becomes 5 and 8 stays 8.
    SelectionRange = std::max(range, 5);
    return 1;
}

int TTarvineOverlayObject::GetSelectionRange() const {
    return SelectionRange;
}

void TTarvineOverlayObject::GetStampSelection(bool* value, bool* name, bool* units) const {
    *value = (StampFlags & 0x01) != 0;
    *name = (StampFlags & 0x02) != 0;
    *units = (StampFlags & 0x04) != 0;
}

void TTarvineOverlayObject::SetStampSelection(bool value, bool name, bool units) {
    // One bit for each part, as GetStampSelection reads them: value and units without name give 1
    // + 4 = 5.
    StampFlags = (value ? 0x01u : 0u) + (name ? 0x02u : 0u) + (units ? 0x04u : 0u);
}
