/*
 * Reads and writes the overlay options as keys of one ini section. Reading gives a default for
 * each missing key, and writing goes group by group so that a failure in one leaves the others
 * intact. The key names stand in both functions and have to match, or a setting would not come
 * back. Fonts take several keys under a common prefix, and colours are stored as whole numbers.
 */
#include "overlay_options.h"

#include <exception>

#include "region_file_text.h"

namespace plotpane {

namespace {

constexpr const char* S = kOverlayOptionsSection;

std::optional<OverlayFontRecord> ReadFont(const platform::MemIniFile& ini,
                                          const std::string& prefix) {
    // The name decides whether there is a font at all: without one the other font keys are not
    // looked at.
    const std::string name = ini.ReadString(S, prefix + " Name", "");
    if (name.empty())
        return std::nullopt;
    OverlayFontRecord font;
    font.Name = name;
    font.Charset = ini.ReadInteger(S, prefix + " Charset", 0);
    font.Height = ini.ReadInteger(S, prefix + " Height", 12);
    font.Pitch = ini.ReadInteger(S, prefix + " Pitch", 0);
    font.Size = ini.ReadInteger(S, prefix + " Size", 12);
    // Setting the size last decides the height.
    font.Height = HeightForSize(font.Size);
    return font;
}

void WriteFont(platform::MemIniFile& ini, const std::string& prefix,
               const std::optional<OverlayFontRecord>& font) {
    // An unset font writes no keys, which fits ReadFont taking a missing name as no font.
    if (!font)
        return;
    ini.WriteString(S, prefix + " Name", font->Name);
    ini.WriteInteger(S, prefix + " Charset", font->Charset);
    ini.WriteInteger(S, prefix + " Height", font->Height);
    ini.WriteInteger(S, prefix + " Pitch", font->Pitch);
    ini.WriteInteger(S, prefix + " Size", font->Size);
}

// Files written where the decimal separator is a comma read as well.
double ReadFloat(const platform::MemIniFile& ini, const char* key) {
    // A missing key and text that does not parse both end as 0.
    return ParseDecimalFloat(ini.ReadString(S, key, "0")).value_or(0.0);
}

COLORREF ReadColour(const platform::MemIniFile& ini, const char* key) {
    // The default of 255 is pure red, since a COLORREF keeps red in its low byte.
    return COLORREF(ini.ReadInteger(S, key, 255));
}

void WriteColour(platform::MemIniFile& ini, const char* key, COLORREF colour) {
    // A colour with the top bit set is written as a negative number, 0xFFFFFFFF as -1, and the
    // cast in ReadColour gives the same bits back.
    ini.WriteInteger(S, key, std::int32_t(colour));
}

// Keys written before the exception stay in the ini; only what follows in the same group is lost.
// Exceptions not derived from std::exception pass through.
template <class F> void Group(F&& write) {
    try {
        write();
    } catch (const std::exception&) {
        // The rest of this group is skipped; the others are written.
    }
}

} // namespace

OverlayOptionValues ReadOverlayOptions(const platform::MemIniFile& ini) {
    OverlayOptionValues v;
    v.LineWidth = ini.ReadInteger(S, "Line Width", 0);
    v.LabelVisible = ini.ReadBool(S, "Label Visible", true);
    v.DefaultColour = ReadColour(ini, "Default Colour");
    v.DefaultFont = ReadFont(ini, "Default Font");
    // A missing key reads 0, so the bitmap is loaded.
    v.CustomPoint = ini.ReadInteger(S, "Custom Point", 0);
    v.ScaleBar.ScaleBarWidth = ReadFloat(ini, "Scale Bar Calibrated Width");
    v.ScaleBar.ScaleBarHeight = ReadFloat(ini, "Scale Bar Calibrated Height");
    // The cast keeps the low eight bits, so a stored 257 reads as 1.
    v.ScaleBar.ScaleBarType = std::uint8_t(ini.ReadInteger(S, "Scale Bar Type", 1));
    v.ScaleBar.OverlayColour = ReadColour(ini, "Scale Bar Colour");
    v.ScaleBar.LineWidth = ini.ReadInteger(S, "Scale Bar LineWidth", 0);
    v.ScaleBar.Font = ReadFont(ini, "Scale Bar Font");
    // Three yes-or-no keys become one byte with the same bits that the overlay object uses: 1 for
    // value, 2 for name, 4 for units. With none of the keys present the result is 1, the value
    // alone.
    v.Stamp.StampFlags = std::uint8_t((ini.ReadBool(S, "Show Stamp Value", true) ? 1 : 0) |
                                      (ini.ReadBool(S, "Show Stamp Name", false) ? 2 : 0) |
                                      (ini.ReadBool(S, "Show Stamp Units", false) ? 4 : 0));
    v.Stamp.OverlayColour = ReadColour(ini, "Stamp Colour");
    v.Stamp.Font = ReadFont(ini, "Stamp Font");
    v.Text.OverlayColour = ReadColour(ini, "Text Colour");
    v.Text.Font = ReadFont(ini, "Text Font");
    v.ScaleLine.OverlayColour = ReadColour(ini, "Scale Line Colour");
    v.ScaleLine.Font = ReadFont(ini, "Scale Line Font");
    return v;
}

void WriteOverlayOptions(platform::MemIniFile& ini, const OverlayOptionValues& v) {
    Group([&] {
        ini.WriteInteger(S, "Line Width", v.LineWidth);
        ini.WriteBool(S, "Label Visible", v.LabelVisible);
        WriteColour(ini, "Default Colour", v.DefaultColour);
        WriteFont(ini, "Default Font", v.DefaultFont);
    });
    // Stands outside the groups: an exception here leaves the function, and the groups below are
    // not written.
    ini.WriteInteger(S, "Custom Point", v.CustomPoint);
    Group([&] {
        ini.WriteFloat(S, "Scale Bar Calibrated Width", v.ScaleBar.ScaleBarWidth);
        ini.WriteFloat(S, "Scale Bar Calibrated Height", v.ScaleBar.ScaleBarHeight);
        ini.WriteInteger(S, "Scale Bar Type", v.ScaleBar.ScaleBarType);
        WriteColour(ini, "Scale Bar Colour", v.ScaleBar.OverlayColour);
        ini.WriteInteger(S, "Scale Bar LineWidth", v.ScaleBar.LineWidth);
        WriteFont(ini, "Scale Bar Font", v.ScaleBar.Font);
    });
    Group([&] {
        // The reverse of the packing in ReadOverlayOptions: flags of 5 write true for value and
        // units and false for name.
        ini.WriteBool(S, "Show Stamp Value", (v.Stamp.StampFlags & 1) != 0);
        ini.WriteBool(S, "Show Stamp Name", (v.Stamp.StampFlags & 2) != 0);
        ini.WriteBool(S, "Show Stamp Units", (v.Stamp.StampFlags & 4) != 0);
        WriteColour(ini, "Stamp Colour", v.Stamp.OverlayColour);
        WriteFont(ini, "Stamp Font", v.Stamp.Font);
    });
    Group([&] {
        WriteColour(ini, "Text Colour", v.Text.OverlayColour);
        WriteFont(ini, "Text Font", v.Text.Font);
    });
    Group([&] {
        WriteColour(ini, "Scale Line Colour", v.ScaleLine.OverlayColour);
        WriteFont(ini, "Scale Line Font", v.ScaleLine.Font);
    });
}

} // namespace plotpane
