#include "core/decode/decoded_path.h"

#include <filesystem>

namespace slidebank::decode {

std::optional<std::string> DecodedCopyPath(const std::string& rawPath) {
    const std::filesystem::path path(rawPath);
    // Only the file name is looked at: a folder named "..._RAW" must not
    // send the copy into another folder.
    std::string base = path.stem().string();
    if (const auto at = base.find("_RAW"); at != std::string::npos)
        base.erase(at, 4);
    else if (base.find("_DECODED") != std::string::npos)
        return std::nullopt;
    return (path.parent_path() / (base + "_DECODED.qdb")).string();
}

} // namespace slidebank::decode
