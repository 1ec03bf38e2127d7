/*
 * Splits the last four characters off a file name, rewrites the rest by its marker and joins both
 * again; the path form leaves the folders alone.
 */
#include "core/standalone/copy_name.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

namespace slidebank {

namespace {

constexpr std::size_t kExtensionLength = 4;

// Text that is not a whole number counts as 0, so "_COPY7b" becomes "_COPY001".
std::int64_t CopyCounter(const std::string& text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || at != end || text.empty())
        return 0;
    return value;
}

// The sign is written apart from the padding, so -4 gives "-004". The caller has already added 1,
// so the lowest value never arrives and the negation cannot overflow.
std::string ThreeDigits(std::int64_t value) {
    char buf[32];
    if (value < 0)
        std::snprintf(buf, sizeof buf, "-%03lld", static_cast<long long>(-value));
    else
        std::snprintf(buf, sizeof buf, "%03lld", static_cast<long long>(value));
    return buf;
}

} // namespace

std::string StandaloneCopyFileName(const std::string& fileName) {
    const std::size_t split =
        fileName.size() > kExtensionLength ? fileName.size() - kExtensionLength : 0;
    std::string part = fileName.substr(0, split);
    const std::string extension = fileName.substr(split);
    if (part.find("_RAW") != std::string::npos) {
        // Finding "_RAW" proves that four characters are there to cut: "run_RAW.qdb" gives
        // "run_COPY.qdb".
        part = part.substr(0, part.size() - kExtensionLength) + "_COPY";
    } else if (const auto at = part.find("_COPY"); at != std::string::npos) {
        const std::int64_t counter = CopyCounter(part.substr(at + 5));
        // The highest number stays as it is, since adding 1 would overflow; otherwise "_COPY009"
        // gives 9, then "_COPY010".
        const std::int64_t next = counter == INT64_MAX ? counter : counter + 1;
        part = part.substr(0, at) + "_COPY" + ThreeDigits(next);
    }
    return part + extension;
}

std::string StandaloneCopyPath(const std::string& sourcePath) {
    const auto slash = sourcePath.find_last_of('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    return sourcePath.substr(0, start) + StandaloneCopyFileName(sourcePath.substr(start));
}

} // namespace slidebank
