/*
 * Holds an ini file as an in-memory document and moves it between disk and callers. MemIniFile
 * reads and decodes the file once, in its constructor; reads and edits then work on doc_, and the
 * disk stays as it was until UpdateFile. IniFile answers each call from disk instead: reads go
 * through readable(), which turns a failed load into defaults, and edits through change(), which
 * loads, edits and saves under locks. Text in the document is UTF-8 whatever the file's encoding,
 * so conversion happens at load and save.
 */
#include "platform/ini/ini_file.h"

#include <cstdint>
#include <cstring>
#include <system_error>

#include "ini_lock.h"
#include "platform/atomic_file.h"
#include "platform/codepage.h"
#include "platform/file_lock.h"

namespace platform {
namespace detail {
// Built on first use, so code that runs before main can take it too. It is not recursive: code
// holding it, such as the callback given to change(), must not start another ini write.
std::mutex& IniWriteMutex() {
    static std::mutex m;
    return m;
}
} // namespace detail

namespace {
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Whether every byte is below 0x80, read a word at a time.
bool isAscii(std::string_view bytes) {
    std::uint64_t any = 0;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        any |= word;
    }
    for (; i < bytes.size(); ++i)
        any |= std::uint8_t(bytes[i]);
    // Masks the top bit of each of the eight bytes. Tail bytes were ORed into the lowest one, so
    // 19 bytes take two words and three single steps; empty text counts as ASCII.
    return (any & 0x8080808080808080ull) == 0;
}
} // namespace

// A missing file is no error: it leaves an empty document, which the next UpdateFile writes out as
// a new file. A file that exists but cannot be read throws IniError.
MemIniFile::MemIniFile(std::filesystem::path fileName, TextEncoding encoding)
    : fileName_(std::move(fileName)), encoding_(encoding) {
    std::optional<std::string> bytes;
    try {
        bytes = ReadWholeFile(fileName_);
    } catch (const std::system_error& e) {
        throw IniError(e.what());
    }
    if (!bytes)
        return;
    // A mark settles the encoding as UTF-8 even against the encoding argument, and is stripped so
    // that it does not become part of the first line. substr clamps, so a file shorter than three
    // bytes just fails the comparison.
    if (std::string_view(*bytes).substr(0, kBom.size()) == kBom) {
        byteOrderMark_ = true;
        bytes->erase(0, kBom.size());
    }
    // Plain ASCII reads the same in every encoding: most settings files are
    // that, and need no converted copy.
    if (byteOrderMark_ || encoding_ == TextEncoding::Utf8 || isAscii(*bytes))
        doc_ = IniDocument::ParseText(std::move(*bytes));
    else
        doc_ = IniDocument::ParseText(Cp1252ToUtf8(*bytes));
}

std::string MemIniFile::ReadString(std::string_view section, std::string_view key,
                                   std::string_view defaultValue) const {
    auto v = doc_.Value(section, key);
    return v ? *v : std::string(defaultValue);
}

std::int32_t MemIniFile::ReadInteger(std::string_view section, std::string_view key,
                                     std::int32_t defaultValue) const {
    auto v = doc_.Value(section, key);
    auto n = v ? initext::ParseInteger(*v) : std::nullopt;
    return n ? *n : defaultValue;
}

// Goes through the integer parser, so 2 and -1 count as true, while a word such as yes is no
// number and gives the default.
bool MemIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

double MemIniFile::ReadFloat(std::string_view section, std::string_view key,
                             double defaultValue) const {
    auto v = doc_.Value(section, key);
    auto n = v ? initext::ParseFloat(*v) : std::nullopt;
    return n ? *n : defaultValue;
}

void MemIniFile::WriteString(std::string_view section, std::string_view key,
                             std::string_view value) {
    doc_.SetValue(section, key, value);
}

void MemIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
    doc_.SetValue(section, key, std::to_string(value));
}

void MemIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    doc_.SetValue(section, key, value ? "1" : "0");
}

void MemIniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    doc_.SetValue(section, key, initext::FormatFloat(value));
}

void MemIniFile::EraseSection(std::string_view section) {
    doc_.EraseSection(section);
}

void MemIniFile::DeleteKey(std::string_view section, std::string_view key) {
    doc_.DeleteKey(section, key);
}

std::vector<std::string> MemIniFile::ReadSections() const {
    return doc_.Sections();
}

std::vector<std::string> MemIniFile::ReadSection(std::string_view section) const {
    return doc_.Keys(section);
}

std::vector<std::pair<std::string, std::string>>
MemIniFile::ReadSectionValues(std::string_view section) const {
    return doc_.Entries(section);
}

bool MemIniFile::SectionExists(std::string_view section) const {
    return doc_.HasSection(section);
}

bool MemIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return doc_.Value(section, key).has_value();
}

// Chooses the encoding as the constructor did, mark first, so a marked file stays marked UTF-8. It
// takes no lock itself; change() holds both locks around its call.
void MemIniFile::UpdateFile() const {
    std::string text = doc_.Serialize();
    std::string bytes;
    if (byteOrderMark_)
        bytes = std::string(kBom) + text;
    else if (encoding_ == TextEncoding::Utf8)
        bytes = std::move(text);
    else
        bytes = Utf8ToCp1252(text);
    try {
        WriteFileAtomically(fileName_, bytes);
    } catch (const std::system_error& e) {
        throw IniError(e.what());
    }
}

MemIniFile IniFile::readable() const {
    try {
        return load();
    } catch (const IniError&) {
        // Reads never fail: a file that cannot be read gives the defaults.
        return MemIniFile(std::filesystem::path(), encoding_);
    }
}

// creates tells whether a missing file may be made; f returns whether it changed anything, and
// false skips the save.
template <class F> void IniFile::change(F&& f, bool creates) {
    std::lock_guard lock(detail::IniWriteMutex());
    std::error_code ec;
    // Deleting from a missing file is done at once, before the lock or the save could create
    // anything.
    if (!creates && !std::filesystem::exists(fileName_, ec))
        return;
    // Optional so that it can be built inside the try and still be held until the save is done.
    std::optional<FileUpdateLock> fileLock;
    try {
        fileLock.emplace(fileName_);
    } catch (const std::system_error& e) {
        throw IniError(e.what());
    }
    // Loaded only once both locks are held, or a change saved in between would be overwritten. It
    // calls load() and not readable(), whose empty fallback would otherwise replace a file that
    // could not be read.
    MemIniFile file = load();
    if (f(file))
        file.UpdateFile();
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    return readable().ReadString(section, key, defaultValue);
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                                  std::int32_t defaultValue) const {
    return readable().ReadInteger(section, key, defaultValue);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    return readable().ReadBool(section, key, defaultValue);
}

double IniFile::ReadFloat(std::string_view section, std::string_view key,
                          double defaultValue) const {
    return readable().ReadFloat(section, key, defaultValue);
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    change(
        [&](MemIniFile& f) {
            f.WriteString(section, key, value);
            return true;
        },
        true);
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
    change(
        [&](MemIniFile& f) {
            f.WriteInteger(section, key, value);
            return true;
        },
        true);
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    change(
        [&](MemIniFile& f) {
            f.WriteBool(section, key, value);
            return true;
        },
        true);
}

void IniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    change(
        [&](MemIniFile& f) {
            f.WriteFloat(section, key, value);
            return true;
        },
        true);
}

// The document's own edit is called because it reports whether the section was there;
// MemIniFile::EraseSection drops that result.
void IniFile::EraseSection(std::string_view section) {
    change([&](MemIniFile& f) { return f.document().EraseSection(section); }, false);
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
    change([&](MemIniFile& f) { return f.document().DeleteKey(section, key); }, false);
}

std::vector<std::string> IniFile::ReadSections() const {
    return readable().ReadSections();
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
    return readable().ReadSection(section);
}

std::vector<std::pair<std::string, std::string>>
IniFile::ReadSectionValues(std::string_view section) const {
    return readable().ReadSectionValues(section);
}

bool IniFile::SectionExists(std::string_view section) const {
    return readable().SectionExists(section);
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
    return readable().ValueExists(section, key);
}

} // namespace platform
