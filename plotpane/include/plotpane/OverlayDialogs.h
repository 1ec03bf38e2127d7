// The colour and font dialogs the overlay objects open, behind seams a
// host or a test may answer in their place, and the font record turned
// into a toolkit font to draw with (and back from a chosen font).
#pragma once

#include <QFont>

#include <functional>
#include <optional>
#include <string>

#include "platform/dib.h"
#include "plotpane/OverlayTypes.h"

#ifndef PLOTPANE_EXPORT
#define PLOTPANE_EXPORT
#endif

class QWidget;

namespace plotpane {

// nullopt when the user cancels.
using ColourAsk = std::function<std::optional<COLORREF>(QWidget* owner, COLORREF current)>;
using FontAsk = std::function<std::optional<OverlayFontRecord>(QWidget* owner,
                                                               const OverlayFontRecord* current)>;

// A file to open, or nullopt; the filter in the toolkit's form
// ("Bitmaps (*.bmp)").
using PictureAsk = std::function<std::optional<std::string>(QWidget* owner)>;

// An empty function restores the toolkit's dialog.
PLOTPANE_EXPORT void SetColourAsk(ColourAsk ask);
PLOTPANE_EXPORT void SetFontAsk(FontAsk ask);
PLOTPANE_EXPORT void SetPictureAsk(PictureAsk ask);
PLOTPANE_EXPORT std::optional<COLORREF> AskColour(QWidget* owner, COLORREF current);
PLOTPANE_EXPORT std::optional<OverlayFontRecord> AskFont(QWidget* owner,
                                                         const OverlayFontRecord* current);
// A bitmap file to open.
PLOTPANE_EXPORT std::optional<std::string> AskPicture(QWidget* owner);

// A negative height is the character height in pixels, a positive one the
// cell height; 0 takes the point size.
PLOTPANE_EXPORT QFont ToQFont(const OverlayFontRecord& record);
PLOTPANE_EXPORT OverlayFontRecord FontRecordOf(const QFont& font);

} // namespace plotpane
