// The region file: section "Region List 4.0" of an ini file, one group of
// keys per object, Region1 the newest. Reading rebuilds the objects from
// the oldest through the handler's own calls, so points pass the same
// clamps and corner rules as when they are drawn.
#include <QDateTime>
#include <QLocale>

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "object_access.h"
#include "platform/ini/ini_file.h"
#include "platform/msgbox.h"
#include "plotpane/TarvineOverlayHandler.h"
#include "region_file_text.h"

namespace {

using plotpane::kRegionSection;

std::string TextOf(const TTarvineOverlayObject& o, bool label) {
    const int size = label ? o.GetSizeOfLabel() : o.GetSizeOfClassName();
    if (size <= 1)
        return {};
    std::string text(std::size_t(size), '\0');
    if (label)
        o.GetLabel(text.data(), text.size());
    else
        o.GetClassNameA(text.data(), text.size());
    text.resize(text.size() - 1);
    // Kept in 256-byte buffers since the first version of the file.
    if (text.size() > 255)
        text.resize(255);
    return text;
}

void ErrorBox(const char* text) {
    platform::ShowMessageBox(text, "Error", MB_TASKMODAL | MB_ICONEXCLAMATION | MB_OK);
}

std::unique_ptr<platform::MemIniFile> OpenIni(const char* path) {
    try {
        return std::make_unique<platform::MemIniFile>(path);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Where the writer's keys go: replaced in place in a section the file
// already has, or gathered and added as a new section at the end (each
// in-place write looks through the section, and a file holds thousands of
// keys). Both refuse the same texts.
class KeyWriter {
public:
    explicit KeyWriter(platform::MemIniFile& ini)
        : ini_(ini), gather_(!ini.SectionExists(kRegionSection)) {}

    void String(const std::string& key, std::string_view value) {
        if (!gather_) {
            ini_.WriteString(kRegionSection, key, value);
            return;
        }
        if (value.find_first_of("\r\n") != std::string_view::npos)
            throw std::invalid_argument("ini values cannot hold line breaks");
        gathered_.emplace_back(key, value);
    }
    void Integer(const std::string& key, std::int32_t value) { String(key, std::to_string(value)); }
    void Bool(const std::string& key, bool value) { String(key, value ? "1" : "0"); }

    // Adds what was gathered to the document.
    void Finish() {
        if (!gather_ || gathered_.empty())
            return;
        platform::IniDocument& doc = ini_.document();
        const std::string eol = doc.lineEnding() == platform::LineEnding::CrLf ? "\r\n" : "\n";
        std::string text = doc.Serialize() + "[" + kRegionSection + "]" + eol;
        for (const auto& [key, value] : gathered_)
            text += key + "=" + value + eol;
        doc = platform::IniDocument::Parse(text, doc.lineEnding());
    }

private:
    platform::MemIniFile& ini_;
    bool gather_;
    std::vector<std::pair<std::string, std::string>> gathered_;
};

void WriteFont(KeyWriter& out, const std::string& key, const OverlayFontRecord& font) {
    try {
        out.Integer(key + " Font Charset", font.Charset);
        out.Integer(key + " Font Height", font.Height);
        out.String(key + " Font Name", font.Name);
        // The pitch key has always held the height.
        out.Integer(key + " Font Pitch", font.Height);
        out.Integer(key + " Font Size", font.Size);
        out.String(key + " Font Style", plotpane::FontStyleLetters(font));
    } catch (const std::exception&) {
        // The rest of this object's font keys are skipped; the file goes on.
    }
}

void WriteObject(KeyWriter& out, int n, const TTarvineOverlayObject& o) {
    const std::string key = "Region" + std::to_string(n);
    out.String(key + " Label", TextOf(o, true));
    out.String(key + " Class Name", TextOf(o, false));
    out.Integer(key + " Overlay Type", o.GetOverlayType());
    if (const OverlayFontRecord* font = o.GetFont())
        WriteFont(out, key, *font);
    out.Integer(key + " Overlay Colour", std::int32_t(o.GetActualOverlayColour()));
    out.Integer(key + " Overlay Line Width", o.LineWidth);
    out.Integer(key + " Number Of Points", o.GetNumberOfPoints());
    out.String(key + " Region Points", plotpane::FormatRegionPoints(plotpane::PointsOf(o)));
    if (o.GetOverlayType() == otScaleBar) {
        out.Integer(key + " Scale Bar Type", o.ScaleBarType);
        if (o.ScaleBarType == 1)
            out.String(key + " Scale Bar Width", plotpane::FormatRegionFloat(o.ScaleBarWidth));
        else
            out.String(key + " Scale Bar Height", plotpane::FormatRegionFloat(o.ScaleBarHeight));
    }
    if (o.GetOverlayType() == otStamp) {
        bool value = false, name = false, units = false;
        o.GetStampSelection(&value, &name, &units);
        out.Bool(key + " Show Stamp Value", value);
        out.Bool(key + " Show Stamp Name", name);
        out.Bool(key + " Show Stamp Units", units);
    }
}

// The region section's values looked up by key (ignoring case, the first
// of a repeated key winning).
class RegionSection {
public:
    explicit RegionSection(const platform::MemIniFile& ini) : ini_(ini) {}
    bool empty() const { return !ini_.document().HasKeys(kRegionSection); }
    std::string ReadString(const std::string& key, const std::string& fallback) const {
        return ini_.ReadString(kRegionSection, key, fallback);
    }
    std::int32_t ReadInteger(const std::string& key, std::int32_t fallback) const {
        return ini_.ReadInteger(kRegionSection, key, fallback);
    }
    bool ReadBool(const std::string& key, bool fallback) const {
        return ReadInteger(key, fallback ? 1 : 0) != 0;
    }

private:
    const platform::MemIniFile& ini_;
};

int ReadInt(const RegionSection& ini, const std::string& key, int fallback) {
    return ini.ReadInteger(key, fallback);
}

double ReadFloat(const RegionSection& ini, const std::string& key) {
    return plotpane::ParseDecimalFloat(ini.ReadString(key, "0")).value_or(0.0);
}

// The font keys of one object; nullopt (the object keeps its font) when a
// number among them is missing or not a decimal integer. An object's own
// font is changed; one shared with the handler's default is made anew.
std::optional<OverlayFontRecord> ReadFont(const RegionSection& ini, const std::string& key,
                                          const OverlayFontRecord* current,
                                          const std::optional<OverlayFontRecord>& shared) {
    OverlayFontRecord font =
        current != nullptr && !(shared && *current == *shared) ? *current : OverlayFontRecord{};
    font.Name = ini.ReadString(key + " Font Name", "");
    plotpane::ApplyFontStyle(ini.ReadString(key + " Font Style", "NNNN"), font);
    const auto number = [&](const char* suffix, const char* fallback) {
        return plotpane::ParseDecimal(ini.ReadString(key + suffix, fallback));
    };
    const auto charset = number(" Font Charset", "");
    const auto height = number(" Font Height", "12");
    const auto pitchHeight = number(" Font Pitch", "");
    const auto size = number(" Font Size", "12");
    if (!charset || !height || !pitchHeight || !size)
        return std::nullopt;
    font.Charset = *charset;
    // The height keys are read and set in turn, then the size, which
    // decides the height.
    font.Size = *size;
    font.Height = plotpane::HeightForSize(*size);
    return font;
}

// Rebuilds object n; false when its points cannot be read, which ends the
// reading.
bool ReadObject(TTarvineOverlayHandler& handler, const RegionSection& ini, int n,
                OverlaySurface* surface, int width, int height) {
    const std::string key = "Region" + std::to_string(n);
    const auto type = ZQOverlayType(std::uint8_t(ReadInt(ini, key + " Overlay Type", 0)));
    const int colour = ReadInt(ini, key + " Overlay Colour", 0);
    const int lineWidth = ReadInt(ini, key + " Overlay Line Width", 0);
    const int count = ReadInt(ini, key + " Number Of Points", 0);
    // The second point, then at most count - 1 further ones.
    const std::string text = ini.ReadString(key + " Region Points", "");
    const std::size_t limit = 2 + std::size_t(std::max(count, 1) - 1);
    const auto points = plotpane::ParseRegionPoints(text, limit);
    if (!points)
        return false;
    handler.CreateRegion(surface, points->front(), type, width, height, false);
    // A redraw renumbers the objects when they are numbered and does
    // nothing else here (the view paints them); without numbering it would
    // only make reading a file of n objects cost n squared.
    const bool redraw = handler.AutoLabel;
    for (std::size_t i = 1; i < points->size(); ++i) {
        if (i == 1)
            handler.SetLastPoint(surface, (*points)[i], redraw);
        else
            handler.AddPoint(surface, (*points)[i], redraw);
    }
    TTarvineOverlayObject* o = handler.CurrentRegion;
    if (o == nullptr)
        return false;
    o->SetOverlayColour(COLORREF(colour));
    o->LineWidth = lineWidth;
    o->SetClassName(ini.ReadString(key + " Class Name", "").c_str());
    o->SetLabel(ini.ReadString(key + " Label", "").c_str());
    if (type == otScaleBar) {
        o->ScaleBarType = std::uint8_t(ReadInt(ini, key + " Scale Bar Type", 1));
        if (o->ScaleBarType == 1)
            o->ScaleBarWidth = ReadFloat(ini, key + " Scale Bar Width");
        else
            o->ScaleBarHeight = ReadFloat(ini, key + " Scale Bar Height");
    }
    if (type == otStamp)
        o->SetStampSelection(ini.ReadBool(key + " Show Stamp Value", true),
                             ini.ReadBool(key + " Show Stamp Name", false),
                             ini.ReadBool(key + " Show Stamp Units", false));
    if (!ini.ReadString(key + " Font Name", "").empty())
        if (const auto font = ReadFont(ini, key, o->GetFont(), handler.DefaultFont))
            o->SetFont(&*font);
    return true;
}

} // namespace

void TTarvineOverlayHandler::SaveToFile(const char* path, bool overwrite) {
    if (path == nullptr || *path == '\0')
        return;
    const std::unique_ptr<platform::MemIniFile> ini = OpenIni(path);
    if (!ini) {
        ErrorBox("Could not save data file");
        return;
    }
    if (!overwrite && ini->document().HasKeys(kRegionSection))
        return;
    KeyWriter out(*ini);
    try {
        const QLocale locale = QLocale::system();
        const QDateTime now = QDateTime::currentDateTime();
        out.Integer("Number Of Regions", RegionCount);
        out.String("Date", locale.toString(now.date(), QLocale::ShortFormat).toStdString());
        out.String("Time", locale.toString(now.time(), QLocale::LongFormat).toStdString());
        int n = 1;
        for (const TTarvineOverlayObject* o = FirstRegion; o != nullptr; o = o->GetNextRegion())
            WriteObject(out, n++, *o);
    } catch (const std::exception&) {
        // What was written before the failure is kept.
    }
    try {
        out.Finish();
        ini->UpdateFile();
    } catch (const std::exception&) {
    }
}

int TTarvineOverlayHandler::LoadFromFile(const char* path, bool, OverlaySurface* surface, int width,
                                         int height) {
    if (surface == nullptr || path == nullptr)
        return 0;
    const std::unique_ptr<platform::MemIniFile> ini = OpenIni(path);
    if (!ini) {
        ErrorBox("Could not load data file");
        return 0;
    }
    const RegionSection section(*ini);
    if (section.empty())
        return 0;
    DeleteAllRegions(surface, width, height);
    const int count = section.ReadInteger("Number Of Regions", 0);
    for (int n = count; n >= 1; --n)
        if (!ReadObject(*this, section, n, surface, width, height))
            return 0;
    RedrawOverlays(surface);
    return 0;
}
