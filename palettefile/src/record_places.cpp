/*
 * Each replacement deletes the old section and sets the new one on a private copy, and hands that
 * copy over only if the set returned 1. The result of the delete is ignored in all three places,
 * so a first record and a replacement take the same path. An image's copy lives in StagedComment,
 * which stands in for the store while the section code edits it.
 */
#include "record_places.h"

#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "acqmeta_core/caller_text.h"
#include "acqmeta_core/image_comment.h"
#include "acqmeta_core/text_mode_file.h"

namespace palettefile {

namespace {

// Takes the image's comment once and keeps every edit in memory until the
// caller stores the result.
class StagedComment final : public acqmeta::CommentAccess {
public:
    explicit StagedComment(acqmeta::CommentAccess& store) : store_(store) {}

    bool isImage(std::uint32_t handle) override { return store_.isImage(handle); }
    std::optional<std::string> read(std::uint32_t image) override {
        // The first successful read is kept and serves later ones, so the set sees what the delete
        // left. The image number plays no part in this, so one object serves one image.
        if (!bytes_)
            bytes_ = store_.read(image);
        return bytes_;
    }
    bool write(std::uint32_t, std::string_view bytes) override {
        bytes_ = std::string(bytes);
        return true;
    }
    bool store(std::uint32_t image) { return bytes_ && store_.write(image, *bytes_); }

private:
    acqmeta::CommentAccess& store_;
    std::optional<std::string> bytes_;
};

} // namespace

std::int32_t replaceImageSection(acqmeta::CommentAccess& store, std::uint32_t image,
                                 const char* section, const char* body) {
    StagedComment staged(store);
    acqmeta::imageDelete(staged, image, section, nullptr);
    if (acqmeta::imageSet(staged, image, section, nullptr, body) != 1)
        return 0;
    return staged.store(image) ? 1 : 0;
}

std::int32_t replaceTextSection(char* text, std::uint32_t capacity, const char* section,
                                const char* body) {
    if (text == nullptr || capacity == 0)
        return 0;
    // The copy has a NUL of its own behind the caller's bytes, so a text
    // without one ends at `capacity`.
    std::vector<char> copy(std::size_t(capacity) + 1, '\0');
    std::memcpy(copy.data(), text, strnlen(text, capacity));
    acqmeta::textDelete(copy.data(), capacity, section, nullptr);
    if (acqmeta::textSet(copy.data(), capacity, section, nullptr, body) != 1)
        return 0;
    std::memcpy(text, copy.data(), std::strlen(copy.data()) + 1);
    return 1;
}

std::int32_t replaceFileSection(const char* path, const char* section, const char* body) {
    if (path == nullptr || section == nullptr || body == nullptr)
        return 0;
    const auto file = acqmeta::readTextFile(path);
    std::error_code ec;
    // A missing file counts as empty text. A file that exists but gave no text, or a check that
    // itself fails, ends here before anything is written.
    if (!file && (std::filesystem::exists(path, ec) || ec))
        return 0;
    const std::string old = file ? file->text : std::string{};
    // Room for the old text, the body and the section name twice, in its start and end lines. The
    // 32 bytes cover brackets, " End", line ends and the NUL. The sum is taken in 64 bits so that
    // it can be compared with the 32-bit limit before it is narrowed.
    const std::uint64_t capacity =
        std::uint64_t(old.size()) + 2 * std::strlen(section) + std::strlen(body) + 32;
    if (capacity > std::numeric_limits<std::uint32_t>::max())
        return 0;
    std::vector<char> copy(capacity, '\0');
    std::memcpy(copy.data(), old.data(), old.size());
    acqmeta::textDelete(copy.data(), std::uint32_t(capacity), section, nullptr);
    if (acqmeta::textSet(copy.data(), std::uint32_t(capacity), section, nullptr, body) != 1)
        return 0;
    return acqmeta::writeTextFile(path, copy.data()) ? 1 : 0;
}

} // namespace palettefile
