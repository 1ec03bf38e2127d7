#include "acqmeta_core/image_comment.h"

#include <string>

#include "copy_out.h"
#include "section_text.h"

namespace acqmeta {

namespace {

std::string_view orEmpty(const char* text) {
    return text == nullptr ? std::string_view{} : text;
}

// The text of stored comment bytes: up to the first NUL or the stored size.
std::string_view textOf(const std::string& stored) {
    const std::size_t nul = stored.find('\0');
    return std::string_view(stored).substr(0, nul == std::string::npos ? stored.size() : nul);
}

} // namespace

std::optional<std::string> imageValue(CommentAccess& store, std::uint32_t image,
                                      const char* section, const char* key) {
    if (section == nullptr || !store.isImage(image))
        return std::nullopt;
    const auto stored = store.read(image);
    if (!stored || stored->empty())
        return std::nullopt;
    const auto value = findValue(textOf(*stored), Dialect::ImageComment, section, orEmpty(key));
    if (!value)
        return std::nullopt;
    return std::string(*value);
}

std::int32_t imageGet(CommentAccess& store, std::uint32_t image, const char* section,
                      const char* key, char* buffer, std::uint32_t bufferSize) {
    // An invalid handle leaves the buffer as it was; every other failure
    // empties it.
    if (buffer == nullptr || bufferSize == 0 || !store.isImage(image))
        return 0;
    clearOut(buffer, bufferSize);
    const auto value = imageValue(store, image, section, key);
    return value ? copyOut(*value, buffer, bufferSize) : 0;
}

std::int32_t imageSet(CommentAccess& store, std::uint32_t image, const char* section,
                      const char* key, const char* value) {
    if (section == nullptr || value == nullptr || !store.isImage(image))
        return 0;
    const auto stored = store.read(image);
    if (!stored)
        return 0;
    const std::string_view text = textOf(*stored);
    const TextEdit edit = planSet(text, Dialect::ImageComment, section, orEmpty(key), value);
    std::string result = applyEdit(text, edit);
    // An edited comment is stored with its NUL. An appended section keeps
    // the old stored size and adds its own length and a NUL, so the bytes
    // behind the old text's NUL stay counted.
    const std::size_t storedSize =
        edit.appended ? stored->size() + edit.inserted.size() + 1 : result.size() + 1;
    result.resize(storedSize, '\0');
    return store.write(image, result) ? 1 : 0;
}

std::int32_t imageDelete(CommentAccess& store, std::uint32_t image, const char* section,
                         const char* key) {
    if (section == nullptr || !store.isImage(image))
        return 0;
    auto stored = store.read(image);
    if (!stored || stored->empty())
        return 0;
    const auto edit = planDelete(textOf(*stored), Dialect::ImageComment, section, orEmpty(key));
    if (!edit)
        return 0;
    // The removed text leaves the stored bytes; what follows the text's NUL
    // stays, and a comment with nothing left is stored empty.
    stored->erase(edit->at, edit->removed);
    return store.write(image, *stored) ? 1 : 0;
}

std::int32_t imageList(CommentAccess& store, std::uint32_t image, char* buffer,
                       std::uint32_t bufferSize) {
    clearOut(buffer, bufferSize);
    if (buffer == nullptr || bufferSize == 0 || !store.isImage(image))
        return 0;
    const auto stored = store.read(image);
    if (!stored)
        return 0;
    std::string names;
    if (!listSections(textOf(*stored), bufferSize, names))
        return 0;
    copyOut(names, buffer, bufferSize);
    return 1;
}

} // namespace acqmeta
