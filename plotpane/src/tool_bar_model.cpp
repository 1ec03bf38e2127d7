/*
 * Keeps the tool bar's state as one down tool, an automatic zoom flag and a shown/enabled pair per
 * button, the pairs sharing their index with the button table. User choices go out through a
 * handler, which can refuse a tool and so leave the old button down; CheckSelection works the
 * other way and takes over a tool decided elsewhere. Status and SetStatus turn the pairs into
 * bytes indexed by tool value and back. Automatic zoom is a bit joined to the tool, not a member
 * of the radio group, so it is handled apart throughout.
 */
#include "tool_bar_model.h"

#include <algorithm>
#include <iterator>

namespace plotpane {

namespace {

// A row's position here is also its index in buttons_, so the two must have the same length; the
// fixed-size span returned by ToolButtonTable stops compiling when the row count differs from
// kToolButtonCount.
constexpr ToolButtonSpec kButtons[] = {
    {"OverlayMoveBtn", 1, "ImageTool - Pointer - Select Move ROI", msMovePointer, "M", "Move1",
     "Move"},
    {"OverlayPointerBtn", 27, "ImageTool - Pointer - Adjust ROI", msPointer, "P", "Pointer1",
     "Pointer"},
    {"OverlayZoomInBtn", 57, "ImageTool - Zoom Image Window", msZoom, "+", "Zoom1", "Zoom In"},
    {"OverlayZoomOutBtn", 83, "ImageTool - Zoom Out Image Window", msZoomOut, "-", "Zoom2",
     "Zoom Out"},
    {"OverlayAutoZoomBtn", 109, "ImageTool - Auto Zoom Image Window", msAutoZoom, "A", "AutoZoom1",
     "Auto Zoom"},
    {"OverlayPointBtn", 139, "ImageTool - Define Point", msPoint, ".", "Point1", "Point"},
    {"OverlayLineBtn", 172, "ImageTool - Define Line", msLine, "/", "Line1", "Line"},
    {"OverlayPolyLineBtn", 197, "ImageTool - Define PolyLine", msPolyLine, "N", "PolyLine1",
     "Polyline"},
    {"OverlayFreehandPolyLineBtn", 222, "ImageTool - Define FreeHand PolyLine", msFreeHandPolyLine,
     "~", "FreeHandLine1", "Freehand Polyline"},
    {"OverlayRectangleBtn", 258, "ImageTool - Define Rectangle", msRectangle, "[]", "Rectangle1",
     "Rectangle"},
    {"OverlayEllipseBtn", 283, "ImageTool - Define Ellipse", msEllipse, "O", "Ellipse1", "Ellipse"},
    {"OverlayPolygonBtn", 308, "ImageTool - Define Polygon", msPolygon, "<>", "Polygon1",
     "Polygon"},
    {"OverlayFreeHandBtn", 333, "ImageTool - Define FreeHand Polygon", msFreeHand, "@",
     "FreehandPolygon1", "Freehand Polygon"},
    {"OverlayTextBtn", 366, "ImageTool - Define Text (Click to Create)", msText, "T", "Text1",
     "Text"},
    {"OverlayStampBtn", 392, "ImageTool - Define Stamp Field (Click to Create)", msStamp, "S",
     "Stamp1", "Stamp"},
    {"OverlayScaleBarBtn", 418, "ImageTool - Define ScaleBar (Click to Create)", msScaleBar, "|-|",
     "ScaleBar1", "Scale Bar"},
    {"OverlayScaleLineBtn", 444, "ImageTool - Define Scale Line (Drag to Create)", msScaleLine,
     "<->", "ScaleLine1", "Scale Line"},
};

constexpr int kMenu[] = {
    msMovePointer,  msPointer,   msZoom,         msZoomOut,   msAutoZoom, kMenuUserDefined,
    kMenuSeparator, msPoint,     kMenuSeparator, msLine,      msPolyLine, msFreeHandPolyLine,
    kMenuSeparator, msRectangle, msEllipse,      msPolygon,   msFreeHand, kMenuSeparator,
    msText,         msStamp,     msScaleBar,     msScaleLine,
};

// The buttons the region tools switch on and off together.
constexpr ZQOverlayMouseSelection kRegionTools[] = {
    msPoint, msRectangle, msEllipse, msPolygon, msFreeHand, msLine, msPolyLine, msFreeHandPolyLine,
};

// Gives -1 for a value without a button. Button and At turn that into a huge index, on which at()
// throws std::out_of_range, so a value from outside has to pass HasButton first.
int IndexOf(int tool) {
    const auto* it = std::find_if(std::begin(kButtons), std::end(kButtons),
                                  [tool](const ToolButtonSpec& b) { return b.tool == tool; });
    return it == std::end(kButtons) ? -1 : int(it - std::begin(kButtons));
}

} // namespace

std::span<const ToolButtonSpec, kToolButtonCount> ToolButtonTable() {
    return kButtons;
}

std::span<const int> ToolMenuOrder() {
    return kMenu;
}

bool ToolBarModel::HasButton(int tool) {
    return IndexOf(tool) >= 0;
}

const ToolButtonState& ToolBarModel::Button(ZQOverlayMouseSelection tool) const {
    return buttons_.at(std::size_t(IndexOf(tool)));
}

ToolButtonState& ToolBarModel::At(ZQOverlayMouseSelection tool) {
    return buttons_.at(std::size_t(IndexOf(tool)));
}

void ToolBarModel::ChooseTool(ZQOverlayMouseSelection tool, const SelectionHandler& handler) {
    if (!handler)
        return;
    // The zoom bit goes only to the handler; down_ keeps the bare tool, because later lookups and
    // comparisons expect it without that bit.
    if (handler(ZQOverlayMouseSelection(tool | (autoZoom_ ? msAutoZoom : 0))))
        down_ = tool;
}

void ToolBarModel::ChooseZoom(ZQOverlayMouseSelection tool, const SelectionHandler& handler) {
    if (!handler)
        return;
    // Cleared before the view is asked, so automatic zoom stays off even when the handler refuses
    // the tool.
    autoZoom_ = false;
    if (handler(tool))
        down_ = tool;
}

// Expects the toggle's new state to be in autoZoom_ already, set through SetAutoZoomDown. The
// handler's answer is not used here, since the state has already changed.
void ToolBarModel::AutoZoomTurned(const SelectionHandler& handler) {
    if (!handler)
        return;
    if (autoZoom_ && (down_ == msZoom || down_ == msZoomOut))
        down_ = msPointer;
    handler(CurrentSelection());
}

void ToolBarModel::UserDefinedZoom(const SelectionHandler& handler) {
    if (!handler)
        return;
    if (autoZoom_) {
        down_ = msPointer;
        autoZoom_ = false;
    }
    handler(CurrentSelection());
}

void ToolBarModel::CheckSelection(ZQOverlayMouseSelection tool, bool regionTools,
                                  const SelectionHandler& handler) {
    autoZoom_ = (tool & msAutoZoom) != 0;
    At(msZoom).enabled = !autoZoom_;
    At(msZoomOut).enabled = !autoZoom_;
    // The low seven bits name the tool once the automatic zoom bit is split off. A value without a
    // button leaves the previous one down.
    const int low = tool & 0x7F;
    if (HasButton(low))
        down_ = ZQOverlayMouseSelection(low);
    // The move pointer is not counted as a view tool, so without region tools it gives way to the
    // pointer just as a rectangle does. Automatic zoom keeps whatever tool is down.
    const bool viewTool = down_ == msPointer || down_ == msZoom || down_ == msZoomOut || autoZoom_;
    if (!regionTools && !viewTool) {
        down_ = msPointer;
        // autoZoom_ is false whenever this branch runs, so the bare pointer is the whole
        // selection.
        if (handler)
            handler(msPointer);
    }
    for (const ZQOverlayMouseSelection region : kRegionTools)
        At(region).enabled = regionTools;
}

ZQOverlayMouseSelection ToolBarModel::CurrentSelection() const {
    // One button of the radio group is always down, so the order in which
    // the buttons are tested never decides.
    return ZQOverlayMouseSelection(down_ | (autoZoom_ ? msAutoZoom : 0));
}

bool ToolBarModel::EnableTool(int tool, bool shown, bool enabled) {
    if (!HasButton(tool))
        return false;
    ToolButtonState& b = At(ZQOverlayMouseSelection(tool));
    b.shown = shown;
    // Hiding leaves the enabled flag as it was; it has no effect on Status until the button is
    // shown again.
    if (shown)
        b.enabled = enabled;
    return true;
}

ToolBarStatusBytes ToolBarModel::Status() const {
    ToolBarStatusBytes status{};
    for (const ToolButtonSpec& spec : kButtons) {
        // The automatic zoom bit is 128, one past the last index of the 128 status bytes, so its
        // button has no byte and is left out both here and in SetStatus.
        if (spec.tool == msAutoZoom)
            continue;
        const ToolButtonState& b = Button(spec.tool);
        status[spec.tool] = !b.shown ? 0 : b.enabled ? 2 : 1;
    }
    return status;
}

void ToolBarModel::SetStatus(const ToolBarStatusBytes& status) {
    for (const ToolButtonSpec& spec : kButtons) {
        if (spec.tool == msAutoZoom)
            continue;
        ToolButtonState& b = At(spec.tool);
        b.shown = status[spec.tool] != 0;
        // Any byte other than 0 and 2 means shown but disabled: a 7 stored here reads back from
        // Status as 1.
        if (b.shown)
            b.enabled = status[spec.tool] == 2;
    }
}

} // namespace plotpane
