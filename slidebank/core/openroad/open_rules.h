// The rules of the road from a file name to an open database window: which
// files are plain Access files, which open for writing, when a signature
// counts as failed, when the password loop asks before trying again, how a
// window's caption names its file and what the road tells the user.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace slidebank {

// A path that holds ".MDB" anywhere (in upper case) is a plain Access file:
// it carries no signature trailer to verify.
bool isPlainAccessFile(const std::string& path);

// Only a path holding "_DECODED" (case as written) may open for writing,
// and then only when the file is writable for this user.
bool opensReadOnly(const std::string& path);
bool isWritableFile(const std::filesystem::path& path);

// What the road does with a file before opening it.
struct OpenPlan {
    bool readOnly = true;
    bool verifiesSignature = false; // false for a plain Access file
};
OpenPlan planOpen(const std::string& path);

// The signature failed when the plan verifies one and the check either did
// not run (`verified` empty: no signing service) or did not verify it.
bool signatureFailed(const OpenPlan& plan, std::optional<bool> verified);

// A refused password is asked for again at once the first time; from the
// second refusal on (`attempts` passwords typed) the road asks first whether
// to try again.
bool asksBeforeRetry(int attempts);

inline constexpr const char* kRetryQuestion = "Failed to open database. Try again?";
inline constexpr const char* kOpenCancelled = "Open Database cancelled";
std::string alreadyOpenMessage(const std::string& path);
// "Password for '<file name without folder and extension>'".
std::string passwordPrompt(const std::string& fileName);

// "Database Open: <path>", and the path back from such a caption (the first
// 15 characters removed).
inline constexpr const char* kDatabaseCaptionPrefix = "Database Open: ";
std::string databaseCaption(const std::string& path);
std::string captionPath(const std::string& caption);

// True when both paths name the same existing file, or are the same text.
bool sameDatabaseFile(const std::string& a, const std::string& b);

// The file name without folder and extension, as the password prompt shows it.
std::string baseNameWithoutExtension(const std::string& path);

} // namespace slidebank
