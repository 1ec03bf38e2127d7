// Ini files read and written whole, in the manner of the class library's ini
// objects: MemIniFile keeps the file in memory until UpdateFile, IniFile
// writes every change straight through. Both keep the sections, keys and
// comments they do not touch, and the file's line ending (new files get
// CR LF). The text inside the program is UTF-8; on disk it is Windows-1252
// unless the encoding says UTF-8 or the file starts with a UTF-8 byte order
// mark (which is then kept).
#pragma once

#include "platform/platform_export.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ini/ini_document.h"

namespace TARVINE_PLATFORM_EXPORT platform {

enum class TextEncoding { Cp1252, Utf8 };

// A file that exists but cannot be read or written.
class IniError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Text form of the typed values: integers in decimal (read also as "$1F" or
// "0x1F"), booleans as "1" and "0" (any integer other than 0 reads as true),
// floats with 15 significant digits and "." as decimal separator. Text that
// is not a number of the asked type reads as the default.
namespace initext {
std::optional<std::int32_t> ParseInteger(std::string_view text);
std::optional<double> ParseFloat(std::string_view text);
std::string FormatFloat(double value);
} // namespace initext

class MemIniFile {
public:
    // Loads the file when it exists; a missing file is an empty document.
    // Throws IniError when the file exists but cannot be read.
    explicit MemIniFile(std::filesystem::path fileName,
                        TextEncoding encoding = TextEncoding::Cp1252);

    const std::filesystem::path& FileName() const { return fileName_; }

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    std::int32_t ReadInteger(std::string_view section, std::string_view key,
                             std::int32_t defaultValue) const;
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
    double ReadFloat(std::string_view section, std::string_view key, double defaultValue) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);
    void WriteFloat(std::string_view section, std::string_view key, double value);

    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);

    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(std::string_view section) const; // its key names
    std::vector<std::pair<std::string, std::string>>
    ReadSectionValues(std::string_view section) const;
    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;

    // Writes the document back (atomically: see WriteFileAtomically). The
    // folder must exist. Throws IniError on failure.
    void UpdateFile() const;

    IniDocument& document() { return doc_; }
    const IniDocument& document() const { return doc_; }

private:
    std::filesystem::path fileName_;
    TextEncoding encoding_;
    bool byteOrderMark_ = false;
    IniDocument doc_;
};

// The same operations, each one reading the file afresh and every change
// written at once under a FileUpdateLock, so several objects and processes
// on one file see each other's changes and lose none of them. Deleting from
// a file that does not exist leaves it missing.
class IniFile {
public:
    explicit IniFile(std::filesystem::path fileName, TextEncoding encoding = TextEncoding::Cp1252)
        : fileName_(std::move(fileName)), encoding_(encoding) {}

    const std::filesystem::path& FileName() const { return fileName_; }

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    std::int32_t ReadInteger(std::string_view section, std::string_view key,
                             std::int32_t defaultValue) const;
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
    double ReadFloat(std::string_view section, std::string_view key, double defaultValue) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);
    void WriteFloat(std::string_view section, std::string_view key, double value);

    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);

    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(std::string_view section) const;
    std::vector<std::pair<std::string, std::string>>
    ReadSectionValues(std::string_view section) const;
    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;

private:
    MemIniFile load() const { return MemIniFile(fileName_, encoding_); }
    MemIniFile readable() const;
    template <class F> void change(F&& f, bool creates);

    std::filesystem::path fileName_;
    TextEncoding encoding_;
};

} // namespace platform
