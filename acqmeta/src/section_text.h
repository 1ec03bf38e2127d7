// The section grammar of comment text: "[Name]" header lines, "[Name End]"
// end lines, and either key=value lines or one free-text body between them.
// Pure functions on text; the callers decide where the text lives and how an
// edit is stored.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace acqmeta {

// Where the text lives decides two details of the grammar.
enum class Dialect {
    // An image's comment: header and end lines must carry their CR LF, and
    // Get accepts a section whose end line is missing, ending it at the next
    // "[".
    ImageComment,
    // A caller's text or a text file: "[Name]" and "[Name End]" alone, with
    // or without a line end, and the end line is always required.
    CallerText,
};

// One text edit: `removed` bytes at `at` give way to `inserted`. An appended
// section has `at` at the end of the text.
struct TextEdit {
    std::size_t at = 0;
    std::size_t removed = 0;
    std::string inserted;
    bool appended = false;
};

// The value of `key` in `section`, or the whole body of a keyless section
// when `key` is empty. Nothing when the section, its end or the key is
// missing.
std::optional<std::string_view> findValue(std::string_view text, Dialect dialect,
                                          std::string_view section, std::string_view key);

// The edit that stores `value` under `key` of `section` (keyless when `key`
// is empty); a missing section is appended whole.
TextEdit planSet(std::string_view text, Dialect dialect, std::string_view section,
                 std::string_view key, std::string_view value);

// The edit that removes the key line, or the whole section when `key` is
// empty. Nothing when there is nothing to remove.
std::optional<TextEdit> planDelete(std::string_view text, Dialect dialect, std::string_view section,
                                   std::string_view key);

std::string applyEdit(std::string_view text, const TextEdit& edit);

// The names of the complete sections from the start of the text, each
// followed by LF, as many as fit a buffer of `bufferSize` bytes with its NUL.
// False when not even the first name was listed.
bool listSections(std::string_view text, std::size_t bufferSize, std::string& names);

} // namespace acqmeta
