// Whether a file can be an assay database at all, before any password is
// tried: a file that is missing, unreadable, empty, of another kind or cut
// short is refused with a message that says so, and never reaches the
// password prompt.
#pragma once

#include "core/db/file_kind.h"

#include <filesystem>
#include <string>

namespace slidebank::db {

enum class FileProblem { None, Missing, Unreadable, Empty, NotADatabase, Damaged };

struct FileCheck {
    FileProblem problem = FileProblem::None;
    std::string detail; // why, for Unreadable and Damaged
    // What the file is by its first bytes, decided here once for the whole
    // road (Unreadable when the file could not be read or is empty).
    FileKind kind = FileKind::Unreadable;
};

FileCheck CheckDatabaseFile(const std::filesystem::path& file);

// The message for a refused file, naming it.
std::string FileProblemMessage(const std::string& path, const FileCheck& check);

// The message for a file whose reading failed part-way (`reason` says how).
std::string DamagedFileMessage(const std::string& path, const std::string& reason);

} // namespace slidebank::db
