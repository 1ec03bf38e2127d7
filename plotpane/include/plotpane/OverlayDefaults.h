// The defaults the overlay view gives new annotations, kept by the overlay
// options form. Fonts are records owned by their holder.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/dib.h"
#include "plotpane/OverlayTypes.h"

struct AnnotationDefaults {
    std::optional<OverlayFontRecord> Font;
    COLORREF OverlayColour = 255;
};

struct StampDefaults {
    std::optional<OverlayFontRecord> Font;
    COLORREF OverlayColour = 255;
    // Bit 0 the value, bit 1 the name, bit 2 the units.
    std::uint8_t StampFlags = 1;
};

struct ScaleBarDefaults {
    std::optional<OverlayFontRecord> Font;
    COLORREF OverlayColour = 255;
    std::int32_t LineWidth = 0;
    double ScaleBarWidth = 0.0;
    double ScaleBarHeight = 0.0;
    // 1: the length lies along x (ScaleBarWidth); 0: along y.
    std::uint8_t ScaleBarType = 1;
};

// The annotation defaults new texts, stamps, scale bars and scale lines
// take. The overlay view holds them, so every tool works without the overlay
// options form; the form edits these records.
struct OverlayAnnotationDefaults {
    ScaleBarDefaults ScaleBar;
    StampDefaults Stamp;
    AnnotationDefaults Text;
    AnnotationDefaults ScaleLine;
};
