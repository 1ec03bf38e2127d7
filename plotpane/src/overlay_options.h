// The overlay options as section "Overlay Options" of the session file:
// the drawing defaults of new objects, the point marker setting and the
// four annotation defaults, read with their defaults and written in five
// groups, each of which a failure ends without touching the others.
#pragma once

#include <optional>
#include <string>

#include "platform/ini/ini_file.h"
#include "plotpane/OverlayDefaults.h"

namespace plotpane {

inline constexpr const char* kOverlayOptionsSection = "Overlay Options";

struct OverlayOptionValues {
    int LineWidth = 0;
    bool LabelVisible = true;
    COLORREF DefaultColour = 255;
    std::optional<OverlayFontRecord> DefaultFont;
    int CustomPoint = 0;
    ScaleBarDefaults ScaleBar;
    StampDefaults Stamp;
    AnnotationDefaults Text;
    AnnotationDefaults ScaleLine;
};

// Every key with its default; a font only when its name is not empty (its
// size read last decides it).
OverlayOptionValues ReadOverlayOptions(const platform::MemIniFile& ini);
// Writes the keys in table order into the document (the caller writes the
// file). The group ends at its first failure; "Custom Point", outside the
// groups, throws.
void WriteOverlayOptions(platform::MemIniFile& ini, const OverlayOptionValues& values);

} // namespace plotpane
