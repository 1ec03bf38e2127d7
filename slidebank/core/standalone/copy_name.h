// The name under which the stand-alone CD carries the database.
#pragma once

#include <string>

namespace slidebank {

// The rule on the part of the file name before its extension (the last four
// characters, which stay): a part holding "_RAW" has its last four
// characters replaced by "_COPY"; else a part holding "_COPY" ends after
// its first "_COPY" with the number written after it plus 1, at least
// three digits ("_COPY" alone counts as 0); else the name stays.
std::string StandaloneCopyFileName(const std::string& fileName);

// The source's path with its file name changed by that rule.
std::string StandaloneCopyPath(const std::string& sourcePath);

} // namespace slidebank
