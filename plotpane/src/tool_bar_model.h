// The overlay tool bar's buttons and their rules, without widgets: which
// tool button is down (one at a time), whether automatic zoom is on, which
// buttons are shown and enabled, and how a choice reaches the view. The
// form mirrors this state into its buttons after every change.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "plotpane/MouseSelection.h"

namespace plotpane {

// One button of the tool bar: its control name, left edge, hint, the tool
// it chooses (msAutoZoom for the automatic zoom toggle), a short caption
// in place of a glyph, and its menu item.
struct ToolButtonSpec {
    const char* name;
    int left;
    const char* hint;
    ZQOverlayMouseSelection tool;
    const char* glyph;
    const char* menuName;
    const char* menuCaption;
};

// The seventeen buttons from left to right.
inline constexpr std::size_t kToolButtonCount = 17;
std::span<const ToolButtonSpec, kToolButtonCount> ToolButtonTable();

// The popup menu's entries in order: a tool value (msAutoZoom for "Auto
// Zoom"), kMenuSeparator or kMenuUserDefined.
inline constexpr int kMenuSeparator = -1;
inline constexpr int kMenuUserDefined = -2;
std::span<const int> ToolMenuOrder();

// One byte per tool value: 0 hidden, 1 shown but disabled, 2 shown and
// enabled.
using ToolBarStatusBytes = std::array<std::uint8_t, 128>;

// Answers true when the view took the tool.
using SelectionHandler = std::function<bool(ZQOverlayMouseSelection)>;

struct ToolButtonState {
    bool shown = true;
    bool enabled = true;
};

class ToolBarModel {
public:
    // True for the tool values with a button (msAutoZoom included).
    static bool HasButton(int tool);

    // The tool whose button is down in the radio group, and the automatic
    // zoom toggle.
    ZQOverlayMouseSelection DownTool() const { return down_; }
    bool AutoZoomDown() const { return autoZoom_; }
    void SetAutoZoomDown(bool down) { autoZoom_ = down; }
    const ToolButtonState& Button(ZQOverlayMouseSelection tool) const;

    // A tool button or its menu item: the view is asked for the tool (with
    // the automatic zoom bit while that is on); its button goes down only
    // when the view took it. Nothing without a handler.
    void ChooseTool(ZQOverlayMouseSelection tool, const SelectionHandler& handler);
    // Zoom in or out: automatic zoom is released first and never asked for.
    void ChooseZoom(ZQOverlayMouseSelection tool, const SelectionHandler& handler);
    // After the automatic zoom toggle turned: a zoom tool gives way to the
    // pointer when automatic zoom came on; the view gets the whole choice.
    void AutoZoomTurned(const SelectionHandler& handler);
    // "User Defined": automatic zoom gives way to the pointer, then the view
    // gets the whole choice.
    void UserDefinedZoom(const SelectionHandler& handler);

    // Shows the tool as the view's: automatic zoom from bit 7 (zoom buttons
    // disabled while it is on), the tool's button down, the region buttons
    // enabled exactly with the region tools; without region tools and with
    // no view tool down, the pointer is forced.
    void CheckSelection(ZQOverlayMouseSelection tool, bool regionTools,
                        const SelectionHandler& handler);
    // The down tool in the fixed test order, with bit 7 for automatic zoom.
    ZQOverlayMouseSelection CurrentSelection() const;

    // Shows and enables, or hides, the button of the tool; false for a value
    // without a button.
    bool EnableTool(int tool, bool shown, bool enabled);
    ToolBarStatusBytes Status() const;
    void SetStatus(const ToolBarStatusBytes& status);

private:
    ToolButtonState& At(ZQOverlayMouseSelection tool);

    ZQOverlayMouseSelection down_ = msMovePointer;
    bool autoZoom_ = false;
    std::array<ToolButtonState, kToolButtonCount> buttons_{};
};

} // namespace plotpane
