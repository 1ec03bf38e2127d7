// Which reader a file goes to: the file's name and first bytes decide its
// open type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace imgio {

// How many leading bytes the magic test of an open type reads (0: the
// type has no magic test).
size_t magicLength(int32_t type);
// Whether the leading bytes of a file (at least magicLength of the type)
// carry the type's magic.
bool magicMatches(int32_t type, std::span<const uint8_t> head);

// 1 when the file's first bytes match the type, else 0. A file that cannot
// be opened records code 1 (when no error is recorded yet).
int32_t IdentifyByMagic(const char* path, int32_t type);

// The open type of the file at the path; openExt (the open dialog's type)
// takes part only for the user-defined raw type. 0 when the file cannot be
// opened (code 1 recorded) or nothing matches. The path is not changed.
int32_t identifyFileFormat(const std::string& path, uint8_t openExt);

// Whether the file can be opened for reading (a folder cannot); records
// code 1 with the file-name part when it cannot.
bool openableForIdentification(const std::string& path);

} // namespace imgio
