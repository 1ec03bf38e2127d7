#include "acqmeta_core/text_mode_file.h"

#include "platform/write_all.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace acqmeta {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool writeInPlace(const char* path, std::string_view bytes) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool written = platform::WriteAll(fd, bytes.data(), bytes.size());
    return ::close(fd) == 0 && written;
}

enum class Replacement { Done, FolderRefused, Failed };

// Writes a sibling temporary file with the old file's permissions and renames
// it over the target. Nothing is changed unless it is Done; FolderRefused
// says the folder took no new file at all.
Replacement replaceAtomically(const std::filesystem::path& target, mode_t mode,
                              std::string_view bytes) {
    std::string name = ".";
    name += target.filename().string();
    name += ".XXXXXX";
    // A path made from the moved string, not from a source template: the
    // template's instantiation would be exported from the library.
    std::string temp = (target.parent_path() / std::filesystem::path(std::move(name))).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return Replacement::FolderRefused;
    const bool written = ::fchmod(fd, mode) == 0 &&
                         platform::WriteAll(fd, bytes.data(), bytes.size()) && ::fdatasync(fd) == 0;
    if (::close(fd) != 0 || !written || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return Replacement::Failed;
    }
    return Replacement::Done;
}

} // namespace

std::string fromDiskLineEnds(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        text += bytes[i];
    }
    return text;
}

std::string toDiskLineEnds(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n')
            bytes += '\r';
        bytes += c;
    }
    return bytes;
}

std::optional<TextFile> readTextFile(const char* path) {
    if (path == nullptr)
        return std::nullopt;
    File f(std::fopen(path, "rb"));
    if (!f)
        return std::nullopt;
    std::string bytes;
    char chunk[4096];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0)
        bytes.append(chunk, n);
    if (std::ferror(f.get()))
        return std::nullopt;
    TextFile file;
    file.diskSize = bytes.size();
    file.text = fromDiskLineEnds(bytes);
    return file;
}

bool writeTextFile(const char* path, std::string_view text) {
    if (path == nullptr)
        return false;
    const std::string bytes = toDiskLineEnds(text);
    std::error_code ec;
    // A link is followed, so the file it names gets the new content.
    const std::filesystem::path target = std::filesystem::weakly_canonical(path, ec);
    struct stat st {};
    if (ec || ::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return writeInPlace(path, bytes);
    // A file that cannot be opened for writing is left alone, even where its
    // folder would take a replacement.
    const int probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (probe < 0)
        return false;
    ::close(probe);
    switch (replaceAtomically(target, st.st_mode & 07777, bytes)) {
    case Replacement::Done:
        return true;
    case Replacement::FolderRefused:
        // A folder that takes no new file may still hold a writable file.
        return writeInPlace(path, bytes);
    case Replacement::Failed:
        break;
    }
    // The disk did not take the new content (full, over a size limit, an I/O
    // error): writing it in place would only destroy the old one as well.
    return false;
}

} // namespace acqmeta
