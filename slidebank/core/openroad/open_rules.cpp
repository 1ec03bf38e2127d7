/*
 * Answers the questions asked on the way to opening a database, from path text and file
 * permissions alone. The plan made from a path combines the read-only and plain Access rules, and
 * the signature rule later reads that plan together with the check's result.
 */
#include "core/openroad/open_rules.h"

#include <algorithm>
#include <cctype>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace slidebank {

// The match may be anywhere in the path, so "old.mdb.bak" counts as well.
bool isPlainAccessFile(const std::string& path) {
    std::string upper = path;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return upper.find(".MDB") != std::string::npos;
}

// The read-only attribute of the desktop maps onto a file without any write
// permission bit; a file this user may not write counts the same.
bool isWritableFile(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    // Both tests are needed: access() succeeds for the superuser even when no write bit is set,
    // while a write bit alone may belong to another user. A path that cannot be examined counts as
    // not writable.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && ::access(path.c_str(), W_OK) == 0;
}

bool opensReadOnly(const std::string& path) {
    return path.find("_DECODED") == std::string::npos || !isWritableFile(path);
}

OpenPlan planOpen(const std::string& path) {
    return {opensReadOnly(path), !isPlainAccessFile(path)};
}

bool signatureFailed(const OpenPlan& plan, std::optional<bool> verified) {
    // An empty result is treated like false, so a signature that was not checked counts as failed.
    return plan.verifiesSignature && !verified.value_or(false);
}

bool asksBeforeRetry(int attempts) {
    return attempts > 0;
}

std::string alreadyOpenMessage(const std::string& path) {
    return "Database '" + path + "' already open!";
}

std::string passwordPrompt(const std::string& fileName) {
    return "Password for '" + baseNameWithoutExtension(fileName) + "'";
}

std::string databaseCaption(const std::string& path) {
    return kDatabaseCaptionPrefix + path;
}

std::string captionPath(const std::string& caption) {
    // 15 is the length of "Database Open: ", so this must change together with the prefix; a
    // caption of 15 characters or fewer gives an empty path.
    return caption.size() > 15 ? caption.substr(15) : std::string();
}

bool sameDatabaseFile(const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    std::error_code ec;
    // Different spellings and links to one file compare equal here. An error, such as a path that
    // does not exist, means not the same.
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

std::string baseNameWithoutExtension(const std::string& path) {
    // Only the last extension goes: "run.v2.db" becomes "run.v2".
    return std::filesystem::path(path).stem().string();
}

} // namespace slidebank
