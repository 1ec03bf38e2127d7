// Session files from outside: the overlay options read from them, written
// into a fresh document and read again must be the same values (short of
// what the writer cannot store).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "overlay_options.h"
#include "testsupport/fuzz_memfile.h"

namespace {

bool Same(const plotpane::OverlayOptionValues& a, const plotpane::OverlayOptionValues& b) {
    const auto sameBar = a.ScaleBar.Font == b.ScaleBar.Font &&
                         a.ScaleBar.OverlayColour == b.ScaleBar.OverlayColour &&
                         a.ScaleBar.LineWidth == b.ScaleBar.LineWidth &&
                         a.ScaleBar.ScaleBarType == b.ScaleBar.ScaleBarType;
    return a.LineWidth == b.LineWidth && a.LabelVisible == b.LabelVisible &&
           a.DefaultColour == b.DefaultColour && a.DefaultFont == b.DefaultFont &&
           a.CustomPoint == b.CustomPoint && sameBar && a.Stamp.Font == b.Stamp.Font &&
           a.Stamp.StampFlags == b.Stamp.StampFlags &&
           a.Stamp.OverlayColour == b.Stamp.OverlayColour && a.Text.Font == b.Text.Font &&
           a.Text.OverlayColour == b.Text.OverlayColour && a.ScaleLine.Font == b.ScaleLine.Font &&
           a.ScaleLine.OverlayColour == b.ScaleLine.OverlayColour;
}

// A font name holding a line break cannot be written: its group of keys
// ends there, as the writer's groups do.
bool Writable(const plotpane::OverlayOptionValues& v) {
    for (const auto* font :
         {&v.DefaultFont, &v.ScaleBar.Font, &v.Stamp.Font, &v.Text.Font, &v.ScaleLine.Font})
        if (*font && (*font)->Name.find_first_of("\r\n") != std::string::npos)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const testsupport::FuzzMemFile file(data, size);
    const platform::MemIniFile ini(file.path(), platform::TextEncoding::Cp1252);
    const plotpane::OverlayOptionValues values = plotpane::ReadOverlayOptions(ini);

    platform::MemIniFile copy("/nonexistent/LastSession.ini");
    plotpane::WriteOverlayOptions(copy, values);
    const auto again = platform::IniDocument::Parse(copy.document().Serialize());
    platform::MemIniFile reread("/nonexistent/LastSession.ini");
    reread.document() = again;
    if (Writable(values) && !Same(plotpane::ReadOverlayOptions(reread), values))
        std::abort();
    return 0;
}
