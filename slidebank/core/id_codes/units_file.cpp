/*
 * Keeps the list of units on disk between runs. Loading opens the file, lets ReadUnits take the
 * count and then one token per line, and closes the handle. Saving goes through UnitsTempFile: the
 * list is written to a uniquely named file beside the target, flushed, closed and only then
 * renamed over it. Until Keep is called the guard owns that file, and its destructor removes it
 * when a save returns early.
 */
#include "core/id_codes/units_file.h"

#include "platform/codepage.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <unistd.h>

namespace slidebank::id_codes {

namespace {

// Closes and, unless kept, removes the temporary file of a save.
class UnitsTempFile {
public:
    explicit UnitsTempFile(const std::filesystem::path& target)
        : name_(target.string() + ".XXXXXX") {
        // mkstemp replaces the X's inside name_ itself, so Name() gives the real file afterwards.
        // Lying in the target's folder keeps the later rename within one file system.
        fd_ = ::mkstemp(name_.data());
    }
    ~UnitsTempFile() {
        Close();
        if (!kept_ && fd_ != textfile::kInvalidTextFileHandle)
            ::unlink(name_.c_str());
    }
    UnitsTempFile(const UnitsTempFile&) = delete;
    UnitsTempFile& operator=(const UnitsTempFile&) = delete;

    textfile::TextFileHandle Handle() const {
        return open_ ? fd_ : textfile::kInvalidTextFileHandle;
    }
    bool Valid() const { return fd_ != textfile::kInvalidTextFileHandle; }
    const std::string& Name() const { return name_; }
    // Flushes to the disk and closes; false when either failed.
    bool Finish() {
        const bool synced = ::fsync(fd_) == 0;
        // Cleared before the close, whatever its result, so that the destructor cannot close the
        // descriptor a second time.
        open_ = false;
        return ::close(fd_) == 0 && synced;
    }
    void Keep() { kept_ = true; }

private:
    void Close() {
        if (open_ && fd_ != textfile::kInvalidTextFileHandle)
            ::close(fd_);
        open_ = false;
    }

    std::string name_;
    int fd_ = textfile::kInvalidTextFileHandle;
    bool open_ = true;
    bool kept_ = false;
};

bool WriteUnits(textfile::TextFileHandle file, const std::vector<std::string>& units) {
    // The count line is a 32-bit integer, and a longer list could not be counted in it.
    if (units.size() > std::size_t(INT32_MAX))
        return false;
    if (!textfile::WriteInteger(file, static_cast<std::int32_t>(units.size())) ||
        !textfile::WriteNewLine(file))
        return false;
    for (const std::string& unit : units)
        if (!textfile::WriteText(file, platform::Utf8ToCp1252(unit)) ||
            !textfile::WriteNewLine(file))
            return false;
    return true;
}

} // namespace

std::filesystem::path UnitsFilePath(const std::filesystem::path& userAppDataDir) {
    return userAppDataDir / "Tarvine Dodizov" / "Slidebank" / "Units.ini";
}

std::vector<std::string> ReadUnits(textfile::TextFileHandle file) {
    std::vector<std::string> units;
    try {
        // A count of zero or less gives an empty list, since the loop is never entered.
        const std::int32_t count = textfile::ReadIntegerLine(file);
        textfile::SkipLine(file);
        for (std::int32_t i = 0; i < count; ++i) {
            units.push_back(platform::Cp1252ToUtf8(textfile::ReadToken(file)));
            textfile::SkipLine(file);
        }
    } catch (const textfile::TextFileError&) {
        // The file ended early: the units read so far are the list.
    }
    return units;
}

bool LoadUnitsFile(const std::filesystem::path& file, std::vector<std::string>& units) {
    const textfile::TextFileHandle handle = textfile::OpenTextFile(file.string());
    if (handle == textfile::kInvalidTextFileHandle)
        return false;
    units = ReadUnits(handle);
    textfile::CloseTextFile(handle);
    return true;
}

bool SaveUnitsFile(const std::filesystem::path& file, const std::vector<std::string>& units) {
    std::error_code ec;
    // The error is not looked at here: without the folder mkstemp fails and Valid() is false.
    std::filesystem::create_directories(file.parent_path(), ec);
    UnitsTempFile temp(file);
    if (!temp.Valid() || !WriteUnits(temp.Handle(), units) || !temp.Finish())
        return false;
    if (std::rename(temp.Name().c_str(), file.c_str()) != 0)
        return false;
    temp.Keep();
    return true;
}

} // namespace slidebank::id_codes
