// Ini text from outside: parsed as a document and as a file in both
// encodings, every section and key read back through each typed reader.
// A document written out and read again must hold the same sections and
// keys.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ini/ini_document.h"
#include "platform/ini/ini_file.h"
#include "testsupport/fuzz_memfile.h"

namespace {

// A carriage return anywhere but right before a line feed. Such a return
// ends up at the end of a line, where the next read takes it for part of
// the line break; only texts without one survive a rewrite unchanged.
bool HasStrayReturn(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
            return true;
    return false;
}

void ReadAll(const platform::MemIniFile& ini) {
    for (const auto& section : ini.ReadSections()) {
        for (const auto& key : ini.ReadSection(section)) {
            ini.ReadString(section, key, "");
            ini.ReadInteger(section, key, 0);
            ini.ReadBool(section, key, false);
            ini.ReadFloat(section, key, 0);
        }
        ini.ReadSectionValues(section);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Without carriage returns the text must come back byte for byte: every
    // line kept as read, each ended by one line feed.
    if (text.find('\r') == std::string_view::npos) {
        std::string expected(text);
        if (!expected.empty() && expected.back() != '\n')
            expected += '\n';
        if (platform::IniDocument::Parse(text, platform::LineEnding::Lf).Serialize() != expected)
            std::abort();
    }

    const auto doc = platform::IniDocument::Parse(text);
    const auto again = platform::IniDocument::Parse(doc.Serialize(), doc.lineEnding());
    const bool stable = !HasStrayReturn(text);
    if (stable && again.Sections() != doc.Sections())
        std::abort();
    for (const auto& section : doc.Sections()) {
        for (const auto& [key, value] : doc.Entries(section)) {
            if (!doc.Value(section, key))
                std::abort();
            platform::initext::ParseInteger(value);
            platform::initext::ParseFloat(value);
        }
        if (stable && again.Keys(section) != doc.Keys(section))
            std::abort();
    }

    const testsupport::FuzzMemFile file(data, size);
    ReadAll(platform::MemIniFile(file.path(), platform::TextEncoding::Cp1252));
    ReadAll(platform::MemIniFile(file.path(), platform::TextEncoding::Utf8));
    return 0;
}
