/*
 * Keeps the overlay objects in a singly linked list, newest at the head, and creates, edits,
 * finds, selects, numbers and deletes them. A new object becomes both the head and CurrentRegion,
 * and the calls that edit points act on CurrentRegion. The list owns its objects, while
 * CurrentRegion, LastHitRegion and SelectedRegions only point into it, so a removal has to clear
 * them too. Listeners hear of changes through OnUpdateEditRegion and OnCurrentAreaChange.
 */
#include "plotpane/TarvineOverlayHandler.h"

#include <QPainter>

#include <algorithm>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "object_access.h"
#include "platform/gdi.h"
#include "platform/ini/ini_document.h"
#include "plotpane/OverlayDialogs.h"
#include "text_copy.h"

namespace {

// Starting value of the smallest-area searches. The comparison is strict, so an object whose
// bounding area reaches this number is not picked by its body.
constexpr int kNoArea = 16777216;

// Relies on the order of ZQOverlayType: types below otText are the ones that get numbers, the
// default class and colour, and the check against the image bounds.
bool IsRegionType(const TTarvineOverlayObject* o) {
    return o->GetOverlayType() < otText;
}

// Labels and class names are compared and written as 255 characters at
// most, as they were always kept in 256-byte buffers.
std::string Cut255(std::string text) {
    if (text.size() > 255)
        text.resize(255);
    return text;
}

std::string ClassOf(const TTarvineOverlayObject* o) {
    // A size of 0 has to leave here, since size() - 1 on an empty string would wrap round and make
    // the resize below throw.
    if (o == nullptr || o->GetSizeOfClassName() == 0)
        return {};
    std::string text(std::size_t(o->GetSizeOfClassName()), '\0');
    o->GetClassNameA(text.data(), text.size());
    // Drops the closing zero that the size includes: "Cell" is fetched as five characters and cut
    // to four.
    text.resize(text.size() - 1);
    return Cut255(std::move(text));
}

// Where a label stands below an object (its anchor moved 20 pixels away
// from the image's top-left, or toward it near the edge).
POINT LabelPoint(const TTarvineOverlayObject& o) {
    RECT box;
    o.GetBoundingRect(&box);
    POINT p0{}, p1{};
    o.GetPoint(&p0, 0);
    o.GetPoint(&p1, 1);
    POINT a{};
    switch (o.GetOverlayType()) {
    case otPoint:
        a = p0;
        break;
    case otLine:
    case otScaleLine:
        a = POINT{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2};
        break;
    case otEllipse:
        a = POINT{(box.left + box.right) / 2, box.top};
        break;
    case otPolygon:
    case otPolyLine: {
        // Starts from the box's top-right corner and moves to the leftmost vertex on the top edge.
        // Points (30, 5), (10, 5) and (20, 40) give (10, 5). GetPoint returning false past the
        // last point ends the loop.
        a = POINT{box.right, box.top};
        POINT p{};
        for (int i = 0; o.GetPoint(&p, i); ++i)
            if (p.y == box.top && p.x < a.x)
                a = p;
        break;
    }
    default:
        a = POINT{box.left, box.top};
        break;
    }
    // Each axis is decided by itself: an anchor of (100, 15) gives (80, 35), because 15 - 20 would
    // be negative.
    a.x = a.x - 20 < 0 ? a.x + 20 : a.x - 20;
    a.y = a.y - 20 < 0 ? a.y + 20 : a.y - 20;
    return a;
}

} // namespace

TTarvineOverlayHandler::TTarvineOverlayHandler()
    : SelectedRegions(std::make_unique<TSelectedRegionContainer>()) {}

TTarvineOverlayHandler::~TTarvineOverlayHandler() {
    // The next pointer is read before the delete because it is stored in the object being freed.
    while (FirstRegion != nullptr) {
        TTarvineOverlayObject* next = FirstRegion->GetNextRegion();
        delete FirstRegion;
        FirstRegion = next;
    }
}

POINT TTarvineOverlayHandler::Clamped(POINT at, int width, int height) const {
    // In an image 640 wide, x = 700 becomes 639. The inner max keeps the upper bound at 0 for an
    // empty image, as std::clamp needs a low bound that is not above the high one.
    if (ClampToImage) {
        at.x = std::clamp(at.x, 0, std::max(width - 1, 0));
        at.y = std::clamp(at.y, 0, std::max(height - 1, 0));
    }
    return at;
}

// Links a new object in as the head and makes it current and selected. When the allocation fails
// it returns 0 with the handler's state unchanged.
int TTarvineOverlayHandler::CreateRegion(OverlaySurface* surface, POINT at, ZQOverlayType type,
                                         int width, int height, bool draw) {
    at = Clamped(at, width, height);
    auto* object = new (std::nothrow) TTarvineOverlayObject(at, type, 0);
    if (object == nullptr)
        return 0;
    // CurrentRegion is compared at the time of the call, so the listener follows later changes of
    // the current object. While the new object is being set up it is not yet current, and the
    // single call at the end reports it instead.
    object->AreaListener = [this](const TTarvineOverlayObject* changed) {
        if (changed == CurrentRegion)
            CurrentAreaChanged();
    };
    object->LineWidth = DefaultLineWidth;
    object->SetFont(DefaultFont ? &*DefaultFont : nullptr);
    // Lasts only for types from otText on; CalculateRegionColours gives the others
    // DefaultOverlayColour.
    object->SetOverlayColour(NewObjectColour);
    if (type == otPoint)
        object->PointBitmapIndex = DefaultPointBitmap;
    if (type == otStamp)
        object->SetLabel(DefaultStampName.c_str());
    TTarvineOverlayObject* oldHead = FirstRegion;
    object->SetNextRegion(oldHead);
    FirstRegion = object;
    object->SetImageWidth(width);
    object->SetImageHeight(height);
    // DeleteRegion does not lower NextUniqueID, so an id is not given out again until
    // DeleteAllRegions starts over at 0.
    object->SetUniqueID(NextUniqueID);
    ++RegionCount;
    ++NextUniqueID;
    // Has to come after the linking, since it works on FirstRegion and counts the new object with
    // the rest.
    CalculateRegionColours();
    HideOverlayRegion(surface, oldHead);
    CurrentRegion = object;
    // Only the former head leaves the selection here; other selected objects stay in it beside the
    // new one.
    if (oldHead != nullptr && SelectedRegions->IsRegionSelected(oldHead))
        SelectedRegions->RemoveRegion(oldHead);
    SelectedRegions->AddRegion(object);
    UpdateEditRegion();
    if (draw) {
        DrawOverlayRegion(surface, oldHead);
        DrawOverlayRegion(surface, object);
    }
    CurrentAreaChanged();
    return 1;
}

// Clamps to the image size stored in the object, not to one from the caller. With nothing current
// it still returns 1, where AddPoint returns 0.
int TTarvineOverlayHandler::SetLastPoint(OverlaySurface* surface, POINT at, bool redraw) {
    if (CurrentRegion == nullptr)
        return 1;
    CurrentRegion->SetLastPoint(
        Clamped(at, CurrentRegion->GetImageWidth(), CurrentRegion->GetImageHeight()));
    UpdateEditRegion();
    if (redraw)
        RedrawOverlays(surface);
    return 1;
}

int TTarvineOverlayHandler::AddPoint(OverlaySurface* surface, POINT at, bool redraw) {
    if (CurrentRegion == nullptr)
        return 0;
    CurrentRegion->AddPoint(
        Clamped(at, CurrentRegion->GetImageWidth(), CurrentRegion->GetImageHeight()));
    if (redraw)
        RedrawOverlays(surface);
    return 1;
}

int TTarvineOverlayHandler::TranslatePoints(OverlaySurface* surface, POINT delta, int mode) {
    if (CurrentRegion == nullptr)
        return 0;
    // The delta is passed on without clamping. The callback and the redraw follow even when
    // nothing moved; only the result tells the difference.
    const int moved = CurrentRegion->TranslatePoints(delta, mode);
    UpdateEditRegion();
    RedrawOverlays(surface);
    return moved != 0 ? 1 : 0;
}

int TTarvineOverlayHandler::DeleteRegion(OverlaySurface* surface, POINT at, bool redraw) {
    if (RegionCount == 0)
        return 0;
    TTarvineOverlayObject* chosen = nullptr;
    int best = kNoArea;
    // Takes the smallest body under the point, so an object inside a bigger one can be reached: of
    // areas 400 and 90 the second wins. Equal areas go to the newer object, which comes first in
    // the list.
    for (TTarvineOverlayObject* o = FirstRegion; o != nullptr; o = o->GetNextRegion()) {
        if ((o->IsInRegion(at) & hitBody) != 0 && o->GetBoundingArea() < best) {
            best = o->GetBoundingArea();
            chosen = o;
        }
    }
    // maNoDelete on the chosen object ends the call; no larger object beneath it is tried.
    if (chosen == nullptr || (chosen->GetOverlayMouseAction() & maNoDelete) != 0)
        return 0;
    return DeleteRegion(surface, chosen, redraw);
}

// previous must be the object just before region, or null when region is the head. Freeing the
// object and lowering RegionCount are left to the caller.
void TTarvineOverlayHandler::Unlink(TTarvineOverlayObject* region,
                                    TTarvineOverlayObject* previous) {
    if (previous == nullptr)
        FirstRegion = region->GetNextRegion();
    else
        previous->SetNextRegion(region->GetNextRegion());
}

// Drops every reference the handler keeps to an object leaving the list.
void TTarvineOverlayHandler::Forget(TTarvineOverlayObject* region) {
    SelectedRegions->RemoveRegion(region);
    if (LastHitRegion == region)
        LastHitRegion = nullptr;
    if (CurrentRegion == region) {
        // Set to null before the callbacks, so that listeners find no current object instead of
        // one about to be freed.
        CurrentRegion = nullptr;
        UpdateEditRegion();
        CurrentAreaChanged();
    }
}

void TTarvineOverlayHandler::CurrentAreaChanged() {
    if (OnCurrentAreaChange)
        OnCurrentAreaChange();
}

int TTarvineOverlayHandler::DeleteRegion(OverlaySurface* surface, TTarvineOverlayObject* region,
                                         bool redraw) {
    if (region == nullptr)
        return 0;
    TTarvineOverlayObject* previous = nullptr;
    TTarvineOverlayObject* o = FirstRegion;
    // Finds the predecessor and also proves that the object is in this list. Only addresses are
    // compared, so a pointer not found here is never followed, and the call returns 0.
    while (o != nullptr && o != region) {
        previous = o;
        o = o->GetNextRegion();
    }
    if (o == nullptr)
        return 0;
    Unlink(region, previous);
    // The same colour 0 that HideOverlayRegion draws with; it need not be put back because the
    // object is freed below.
    region->SetOverlayColour(0);
    DrawOverlayRegion(surface, region);
    // Must run before the delete. Its callbacks fire when the object is already out of the list
    // but still counted in RegionCount.
    Forget(region);
    delete region;
    --RegionCount;
    if (redraw)
        RedrawOverlays(surface);
    return 1;
}

int TTarvineOverlayHandler::DeleteAllRegions(OverlaySurface* surface, int width, int height) {
    while (FirstRegion != nullptr) {
        TTarvineOverlayObject* next = FirstRegion->GetNextRegion();
        delete FirstRegion;
        FirstRegion = next;
    }
    // Everything that refers to the freed objects is reset before the callbacks below, so a
    // listener sees an empty handler.
    NextUniqueID = 0;
    RegionCount = 0;
    CurrentRegion = nullptr;
    LastHitRegion = nullptr;
    SelectedRegions->ClearSelection();
    UpdateEditRegion();
    CurrentAreaChanged();
    ClearOverlay(surface, width, height);
    RedrawOverlays(surface);
    return 1;
}

// Removes objects of the region types that reach outside the image and stores the new size in
// those that stay. Other types keep their old size, and without ClampToImage nothing is checked.
// Redrawing is left to the caller.
int TTarvineOverlayHandler::ValidateAllRegions(int width, int height) {
    if (!ClampToImage)
        return 1;
    TTarvineOverlayObject* previous = nullptr;
    TTarvineOverlayObject* o = FirstRegion;
    while (o != nullptr) {
        TTarvineOverlayObject* next = o->GetNextRegion();
        if (IsRegionType(o)) {
            RECT box;
            o->GetBoundingRect(&box);
            // A rectangle's region ends at column right - 1, so right may
            // equal the width.
            if (box.left < 0 || box.top < 0 || box.right > width || box.bottom > height) {
                Unlink(o, previous);
                Forget(o);
                delete o;
                --RegionCount;
                // previous stays where it is, since it now links to next; moving it on would leave
                // it pointing at the freed object.
                o = next;
                continue;
            }
            o->SetImageWidth(width);
            o->SetImageHeight(height);
        }
        previous = o;
        o = next;
    }
    return 1;
}

// Leaves the object under the point in LastHitRegion, or null. Objects hit only in the body
// compete by smallest area, as in DeleteRegion.
bool TTarvineOverlayHandler::SelectionSearch(POINT at) {
    LastHitRegion = nullptr;
    if (RegionCount == 0)
        return false;
    int best = kNoArea;
    for (TTarvineOverlayObject* o = FirstRegion; o != nullptr; o = o->GetNextRegion()) {
        const int flags = o->IsInRegion(at);
        if (flags == 0)
            continue;
        // A hit with any other flags wins at once, even over a smaller body found earlier, and
        // ends the search.
        if (flags != hitBody) {
            LastHitRegion = o;
            break;
        }
        if (o->GetBoundingArea() < best) {
            best = o->GetBoundingArea();
            LastHitRegion = o;
        }
    }
    return LastHitRegion != nullptr;
}

int TTarvineOverlayHandler::SelectRegion(OverlaySurface*, POINT at, bool select) {
    if (!SelectionSearch(at))
        return 0;
    // With select false the call is only a test: LastHitRegion is set, but the current object and
    // the selection stay as they were.
    if (!select)
        return 1;
    TTarvineOverlayObject* previous = CurrentRegion;
    CurrentRegion = LastHitRegion;
    // Swaps only the previous current object for the new one; the rest of the selection stays. A
    // null previous is turned away by RemoveRegion.
    if (previous != CurrentRegion) {
        SelectedRegions->RemoveRegion(previous);
        SelectedRegions->AddRegion(CurrentRegion);
    }
    UpdateEditRegion();
    CurrentAreaChanged();
    return 1;
}

// Mode 1 toggles the object under the point, mode 2 toggles it with all objects of its class, and
// other values select as SelectRegion does.
int TTarvineOverlayHandler::MultiSelectRegion(OverlaySurface* surface, POINT at, bool select,
                                              int mode) {
    if (mode == 0)
        return SelectRegion(surface, at, select);
    if (!SelectionSearch(at))
        return 0;
    if (!select)
        return 1;
    TTarvineOverlayObject* previous = CurrentRegion;
    CurrentRegion = LastHitRegion;
    // Has to be read before the helpers change the selection, since it tells them whether to add
    // or remove.
    const bool wasSelected = SelectedRegions->IsRegionSelected(CurrentRegion);
    if (mode == 2) {
        DoSelectMultipleRegions(wasSelected);
    } else if (mode == 1) {
        DoSelectSingleRegion(wasSelected);
    } else if (previous != CurrentRegion) {
        SelectedRegions->RemoveRegion(previous);
        SelectedRegions->AddRegion(CurrentRegion);
    }
    UpdateEditRegion();
    CurrentAreaChanged();
    return 1;
}

void TTarvineOverlayHandler::DoSelectSingleRegion(bool wasSelected) {
    if (wasSelected) {
        SelectedRegions->RemoveRegion(LastHitRegion);
        const int count = SelectedRegions->GetSelectedCount();
        // The object added last among those left becomes current: taking C out of A, B, C makes B
        // current, and taking out the only one leaves none.
        CurrentRegion = count > 0 ? SelectedRegions->GetSelectedRegion(count - 1) : nullptr;
    } else {
        SelectedRegions->AddRegion(LastHitRegion);
    }
    CurrentAreaChanged();
}

void TTarvineOverlayHandler::DoSelectMultipleRegions(bool wasSelected) {
    // Names are compared up to 255 characters. Objects without a class name yield an empty one and
    // so form a group of their own.
    const std::string cls = ClassOf(LastHitRegion);
    if (wasSelected) {
        SelectedRegions->RemoveRegion(LastHitRegion);
        for (TTarvineOverlayObject* o = FirstRegion; o != nullptr; o = o->GetNextRegion())
            if (SelectedRegions->IsRegionSelected(o) && platform::EqualsNoCase(ClassOf(o), cls))
                SelectedRegions->RemoveRegion(o);
        const int count = SelectedRegions->GetSelectedCount();
        CurrentRegion = count > 0 ? SelectedRegions->GetSelectedRegion(count - 1) : nullptr;
    } else {
        // Added before the loop, so the check there passes over it and it is not entered twice. It
        // also stays current, although the others are appended after it.
        SelectedRegions->AddRegion(LastHitRegion);
        for (TTarvineOverlayObject* o = FirstRegion; o != nullptr; o = o->GetNextRegion())
            if (!SelectedRegions->IsRegionSelected(o) && platform::EqualsNoCase(ClassOf(o), cls))
                SelectedRegions->AddRegion(o);
    }
    CurrentAreaChanged();
}

int TTarvineOverlayHandler::RemoveSelectionHighlight(OverlaySurface*) {
    // With no current object the call ends here, before the selection is touched or a listener is
    // called.
    if (CurrentRegion == nullptr)
        return 0;
    CurrentRegion = nullptr;
    SelectedRegions->ClearSelection();
    UpdateEditRegion();
    CurrentAreaChanged();
    return 1;
}

// Prepares only the newest object, and only when it is of a region type: default colour, default
// class and a label.
int TTarvineOverlayHandler::CalculateRegionColours() {
    TTarvineOverlayObject* head = FirstRegion;
    if (head == nullptr || !IsRegionType(head))
        return 0;
    head->SetOverlayColour(DefaultOverlayColour);
    head->SetClassName(DefaultClassName ? DefaultClassName->c_str() : nullptr);
    // Objects are counted only for a number to give: counting them on each
    // new one would make reading a file of n objects cost n squared.
    if (!AutoLabel) {
        head->SetLabel("");
        return 0;
    }
    // The head has just been given the default colour and is counted too, so with two older
    // objects of that colour its label is 3.
    int n = 0;
    for (TTarvineOverlayObject* o = FirstRegion; o != nullptr; o = o->GetNextRegion())
        if (IsRegionType(o) && o->GetActualOverlayColour() == DefaultOverlayColour)
            ++n;
    head->SetLabel(std::to_string(n).c_str());
    return 0;
}

// Numbers the objects of each colour separately, the oldest being 1. As the list runs from the
// newest, one pass counts m and the next hands out m down to 1: three objects of one colour read
// 3, 2, 1 from the head. Gaps left by deletions close this way.
int TTarvineOverlayHandler::RecalculateRegionNumbers(OverlaySurface* surface) {
    if (!AutoLabel)
        return 0;
    std::set<COLORREF> colours;
    for (TTarvineOverlayObject* o = FirstRegion; o != nullptr; o = o->GetNextRegion())
        if (IsRegionType(o))
            colours.insert(o->GetActualOverlayColour());
    for (const COLORREF colour : colours) {
        int m = 0;
        for (TTarvineOverlayObject* o = FirstRegion; o != nullptr; o = o->GetNextRegion())
            if (IsRegionType(o) && o->GetActualOverlayColour() == colour)
                ++m;
        for (TTarvineOverlayObject* o = FirstRegion; o != nullptr; o = o->GetNextRegion()) {
            if (!IsRegionType(o) || o->GetActualOverlayColour() != colour)
                continue;
            // Must come before SetLabel, because the text to paint over is read from the object.
            HideOverlayNumbers(surface, o);
            o->SetLabel(std::to_string(m).c_str());
            --m;
        }
    }
    return 0;
}

int TTarvineOverlayHandler::RedrawOverlays(OverlaySurface* surface) {
    // Comes first so that the drawing would use the new numbers. While AutoLabel is on, this
    // replaces any label set by hand on an object of a region type.
    RecalculateRegionNumbers(surface);
    for (TTarvineOverlayObject* o = FirstRegion; o != nullptr; o = o->GetNextRegion())
        DrawOverlayRegion(surface, o);
    return 0;
}

int TTarvineOverlayHandler::ClearOverlay(OverlaySurface* surface, int width, int height) {
    if (surface == nullptr)
        return 0;
    surface->ColourFill(RECT{0, 0, width, height}, 0);
    return 1;
}

void TTarvineOverlayHandler::HideOverlayRegion(OverlaySurface* surface,
                                               TTarvineOverlayObject* region) {
    if (region == nullptr)
        return;
    // SetOverlayColour returns the colour it replaces, which is put back after drawing with 0.
    const COLORREF colour = region->SetOverlayColour(0);
    DrawOverlayRegion(surface, region);
    region->SetOverlayColour(colour);
}

// Draws nothing, as the view paints the objects; what a redraw does here is the renumbering and
// the erasing of old labels that goes with it.
void TTarvineOverlayHandler::DrawOverlayRegion(OverlaySurface*, TTarvineOverlayObject*) {}

void TTarvineOverlayHandler::HideOverlayNumbers(OverlaySurface* surface,
                                                TTarvineOverlayObject* region) {
    if (surface == nullptr || region == nullptr)
        return;
    const HDC dc = surface->GetDC();
    QPainter* p = dc != 0 ? platform::PainterOfDC(dc) : nullptr;
    // A label size of 1 is the closing zero alone, so there is no text to erase.
    if (p != nullptr && LabelVisible && region->GetSizeOfLabel() > 1) {
        const std::string label = plotpane::LabelOf(*region);
        p->save();
        // Erases by writing the same text in the same font, black on an opaque black background.
        p->setPen(QPen(Qt::black, 1));
        if (const OverlayFontRecord* font = region->GetFont())
            p->setFont(plotpane::ToQFont(*font));
        const QString text = QString::fromLocal8Bit(label.c_str());
        const ZQOverlayType type = region->GetOverlayType();
        if (type == otText || type == otStamp) {
            RECT box;
            region->GetBoundingRect(&box);
            p->setBackgroundMode(Qt::OpaqueMode);
            p->setBackground(Qt::black);
            // QRect takes a width and a height, and the box's last column and row are included: 10
            // to 19 gives 10.
            p->drawText(
                QRect(box.left, box.top, box.right - box.left + 1, box.bottom - box.top + 1),
                Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        } else {
            const POINT at = LabelPoint(*region);
            p->setBackgroundMode(Qt::OpaqueMode);
            p->setBackground(Qt::black);
            // The rectangle of 32768 by 32768 pixels just leaves the text room; with this
            // alignment only its top-left corner decides the position.
            p->drawText(QRect(at.x, at.y, 1 << 15, 1 << 15), Qt::AlignLeft | Qt::AlignTop, text);
        }
        p->restore();
    }
    // Stands outside the painter check, so a DC that was obtained is given back even when nothing
    // was painted.
    if (dc != 0)
        surface->ReleaseDC(dc);
}

int TTarvineOverlayHandler::UpdateEditRegion() {
    if (OnUpdateEditRegion)
        OnUpdateEditRegion();
    return 0;
}

// Position 0 is the newest object, so positions shift with each creation, while the id used by
// GetSpecificOverlayObject stays with its object. A position past the end gives null.
TTarvineOverlayObject* TTarvineOverlayHandler::GetOverlayObject(int position) const {
    if (position < 0)
        return nullptr;
    TTarvineOverlayObject* o = FirstRegion;
    for (int i = 0; o != nullptr && i < position; ++i)
        o = o->GetNextRegion();
    return o;
}

TTarvineOverlayObject* TTarvineOverlayHandler::GetSpecificOverlayObject(int id) const {
    for (TTarvineOverlayObject* o = FirstRegion; o != nullptr; o = o->GetNextRegion())
        if (o->GetUniqueID() == id)
            return o;
    return nullptr;
}

namespace {

// Hands back the mask the object already has and creates one only when there is none. A null
// object, from a bad position or an unknown id, gives 0.
HGLOBAL MaskOf(TTarvineOverlayObject* o) {
    if (o == nullptr)
        return 0;
    const HGLOBAL mask = o->GetRLE();
    return mask != 0 ? mask : o->CreateRLE();
}

} // namespace

HGLOBAL TTarvineOverlayHandler::GetRegionRLE(int position) {
    return MaskOf(GetOverlayObject(position));
}

HGLOBAL TTarvineOverlayHandler::GetSpecificRegionRLE(int id) {
    return MaskOf(GetSpecificOverlayObject(id));
}

COLORREF TTarvineOverlayHandler::GetColour(Colour index) {
    static constexpr COLORREF kPalette[8] = {0x2020FF, 0x20FF20, 0xFF2020, 0xFFFF20,
                                             0x20FFFF, 0xFF20FF, 0x000000, 0xFFFFFF};
    // Indexes wrap round the eight entries: 10 gives entry 2, 0xFF2020, a blue because COLORREF
    // keeps blue in the high byte. In C++ the remainder of a negative index can be negative, and
    // that yields white.
    const int i = index % 8;
    return i < 0 ? 0xFFFFFF : kPalette[i];
}

COLORREF TTarvineOverlayHandler::GetDefaultOverlayColour() const {
    return DefaultOverlayColour;
}

COLORREF TTarvineOverlayHandler::SetDefaultOverlayColour(COLORREF colour) {
    // Returns the former default so that the caller can restore it. Existing objects keep their
    // colour, and new ones are numbered among those of the new colour.
    return std::exchange(DefaultOverlayColour, colour);
}

int TTarvineOverlayHandler::GetSizeOfDefaultClassName() const {
    // 0 means that no default class was set, and 1 that it was set to an empty text; "Cell" gives
    // 5.
    return DefaultClassName ? int(DefaultClassName->size()) + 1 : 0;
}

char* TTarvineOverlayHandler::GetDefaultClassName(char* buffer) const {
    return plotpane::CopyText(DefaultClassName, buffer, plotpane::SizeOf(DefaultClassName));
}

char* TTarvineOverlayHandler::GetDefaultClassName(char* buffer, std::size_t size) const {
    return plotpane::CopyText(DefaultClassName, buffer, size);
}

int TTarvineOverlayHandler::SetDefaultClassName(const char* text) {
    // text must not be null, since a std::string is built from it directly. An empty text sets an
    // empty name; it does not unset the default.
    DefaultClassName = std::string(text);
    return 1;
}

int TTarvineOverlayHandler::GetSizeOfDefaultStampName() const {
    return int(DefaultStampName.size()) + 1;
}

char* TTarvineOverlayHandler::GetDefaultStampName(char* buffer) const {
    // Without a size argument, the buffer must have room for GetSizeOfDefaultStampName()
    // characters.
    return plotpane::CopyText(DefaultStampName, buffer, DefaultStampName.size() + 1);
}

char* TTarvineOverlayHandler::GetDefaultStampName(char* buffer, std::size_t size) const {
    return plotpane::CopyText(DefaultStampName, buffer, size);
}

int TTarvineOverlayHandler::SetDefaultStampName(const char* text) {
    // Needs a text that is not null. CreateRegion uses the name as the label of later stamps;
    // existing ones are not changed.
    DefaultStampName = text;
    return 1;
}

// Turning numbering off blanks the labels of all region types, including those set by hand, and
// returns 1. Turning it on only sets the flag and returns 0; existing objects get their numbers at
// the next RedrawOverlays.
int TTarvineOverlayHandler::SetAutoLabel(bool on) {
    AutoLabel = on;
    if (on)
        return 0;
    for (TTarvineOverlayObject* o = FirstRegion; o != nullptr; o = o->GetNextRegion())
        if (IsRegionType(o))
            o->SetLabel("");
    return 1;
}

bool TTarvineOverlayHandler::IsLabelVisible() const {
    return LabelVisible;
}

ISelectedRegions* TTarvineOverlayHandler::GetSelectedRegions() {
    // The handler remains the owner, so the pointer must not be deleted or used after the handler
    // is gone.
    return SelectedRegions.get();
}
