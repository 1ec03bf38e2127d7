// Ini text from outside: parsed as a document and as a file in both
// encodings, every section and key read back through each typed reader.
// A document written out and read again must say the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ini/ini_document.h"
#include "platform/ini/ini_file.h"
#include "testsupport/fuzz_memfile.h"

namespace {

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

    const auto doc = platform::IniDocument::Parse(text);
    const std::string once = doc.Serialize();
    const auto again = platform::IniDocument::Parse(once, doc.lineEnding());
    if (again.Serialize() != once)
        std::abort();
    for (const auto& section : doc.Sections()) {
        for (const auto& [key, value] : doc.Entries(section)) {
            if (!doc.Value(section, key))
                std::abort();
            platform::initext::ParseInteger(value);
            platform::initext::ParseFloat(value);
        }
        if (again.Keys(section) != doc.Keys(section))
            std::abort();
    }

    const testsupport::FuzzMemFile file(data, size);
    ReadAll(platform::MemIniFile(file.path(), platform::TextEncoding::Cp1252));
    ReadAll(platform::MemIniFile(file.path(), platform::TextEncoding::Utf8));
    return 0;
}
