// Where the TIFF tests find their samples: the repository's own copies.
#pragma once

#include <filesystem>
#include <string>

inline std::filesystem::path tiffTestData(const std::string& relative = {}) {
    const std::filesystem::path root =
        std::filesystem::path(TARVINE_SOURCE_DIR) / "testdata" / "tiff";
    return relative.empty() ? root : root / relative;
}
