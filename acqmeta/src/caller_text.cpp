/*
 * Looks up, lists and edits sections in a text the caller holds, adding null checks, bounds and
 * copying to the section functions. Reads go through a bounded view of the text and end in
 * copyOut. Edits are planned on such a view, built in a separate string and copied over the text
 * only once complete.
 */
#include "acqmeta_core/caller_text.h"

#include <cstring>
#include <string>
#include <string_view>

#include "copy_out.h"
#include "section_text.h"

namespace acqmeta {

namespace {

// A string_view must not be built from a null pointer, so a null key becomes the empty, keyless
// one.
std::string_view callerTextOrEmpty(const char* text) {
    return text == nullptr ? std::string_view{} : text;
}

// The caller's text up to its NUL, and never beyond `bound` bytes when a
// bound is given.
std::string_view callerText(const char* text, std::uint32_t bound) {
    // `text` must not be null here, so each caller tests it first.
    return std::string_view(text, bound == 0 ? std::strlen(text) : strnlen(text, bound));
}

} // namespace

std::optional<std::string> textValue(const char* text, std::uint32_t textSize, const char* section,
                                     const char* key) {
    if (text == nullptr || section == nullptr)
        return std::nullopt;
    const auto value =
        findValue(callerText(text, textSize), Dialect::CallerText, section, callerTextOrEmpty(key));
    if (!value)
        return std::nullopt;
    return std::string(*value);
}

std::int32_t textGet(const char* text, std::uint32_t textSize, const char* section, const char* key,
                     char* buffer, std::uint32_t bufferSize) {
    if (buffer == nullptr || bufferSize == 0)
        return 0;
    clearOut(buffer, bufferSize);
    const auto value = textValue(text, textSize, section, key);
    return value ? copyOut(*value, buffer, bufferSize) : 0;
}

std::int32_t textSet(char* text, std::uint32_t capacity, const char* section, const char* key,
                     const char* value) {
    // Capacity 0 is refused: unlike textSize 0, it does not mean unbounded.
    if (text == nullptr || capacity == 0 || section == nullptr || value == nullptr)
        return 0;
    const std::string_view old(text, strnlen(text, capacity));
    const std::string result =
        applyEdit(old, planSet(old, Dialect::CallerText, section, callerTextOrEmpty(key), value));
    // The NUL counts too: with capacity 64, a result of 63 characters fits and one of 64 is
    // refused, the text unchanged.
    if (result.size() + 1 > capacity)
        return 0;
    std::memcpy(text, result.c_str(), result.size() + 1);
    return 1;
}

std::int32_t textDelete(char* text, std::uint32_t textSize, const char* section, const char* key) {
    if (text == nullptr || section == nullptr)
        return 0;
    const std::string_view old = callerText(text, textSize);
    const auto edit = planDelete(old, Dialect::CallerText, section, callerTextOrEmpty(key));
    if (!edit)
        return 0;
    // The result is shorter than the old text, so it and its NUL stay inside
    // the caller's text.
    const std::string result = applyEdit(old, *edit);
    std::memcpy(text, result.c_str(), result.size() + 1);
    return 1;
}

std::int32_t textList(const char* text, std::uint32_t textSize, char* buffer,
                      std::uint32_t bufferSize) {
    // Cleared before the checks so that a null text also leaves an empty list; clearOut accepts a
    // null buffer.
    clearOut(buffer, bufferSize);
    if (buffer == nullptr || bufferSize == 0 || text == nullptr)
        return 0;
    std::string names;
    if (!listSections(callerText(text, textSize), bufferSize, names))
        return 0;
    copyOut(names, buffer, bufferSize);
    return 1;
}

} // namespace acqmeta
