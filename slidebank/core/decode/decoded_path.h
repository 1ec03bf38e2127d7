// Where the decoded copy of a blinded database goes: beside it, under the
// file name with its first "_RAW" taken out and "_DECODED.qdb" at the end.
#pragma once

#include <optional>
#include <string>

namespace slidebank::decode {

// The copy's path for a raw database, or nothing for a database that is
// already decoded (its file name holds "_DECODED"). Both marks are matched
// with their letter case; the folder is left as it stands.
std::optional<std::string> DecodedCopyPath(const std::string& rawPath);

} // namespace slidebank::decode
