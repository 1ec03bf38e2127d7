// ZQ.INI's "Single File Size Limit MB".
#include "size_limit.h"

#include "imgio/imgio.h"
#include "platform/ini/ini_file.h"
#include "userutility/userutility.h"

#include <system_error>

namespace imgio {

namespace {

constexpr const char* kSizeLimitSection = "Single File Size Limit MB";
constexpr const char* kSizeLimitKey = "Maximum";

} // namespace

std::filesystem::path commonSettingsFile() {
    return std::filesystem::path(UserUtility::GetWindowsAllUsersDir()) / "Tarvine Dodizov" /
           "Common" / "ZQ.INI";
}

int32_t ReadFileSizeLimit(uint32_t* bytes) {
    int32_t mebibytes = kDefaultFileSizeLimitMiB;
    // Exceptions stop here, since the exported C function below calls this directly.
    try {
        const platform::IniFile ini(commonSettingsFile());
        mebibytes = ini.ReadInteger(kSizeLimitSection, kSizeLimitKey, kDefaultFileSizeLimitMiB);
    } catch (const std::exception&) {
        mebibytes = kDefaultFileSizeLimitMiB;
    }
    if (mebibytes < 1 || mebibytes > kDefaultFileSizeLimitMiB)
        mebibytes = kDefaultFileSizeLimitMiB;
    // The range check above keeps the shift within 32 bits: 2000 MiB is 2097152000 bytes, whereas
    // 4096 would shift to 0. A null pointer is accepted and nothing is stored.
    if (bytes)
        *bytes = uint32_t(mebibytes) << 20;
    return 1;
}

int32_t WriteFileSizeLimit(int32_t mebibytes) {
    try {
        const std::filesystem::path file = commonSettingsFile();
        // The error code keeps create_directories from throwing on a file system error; its result
        // is not looked at, and the write goes on.
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        platform::IniFile ini(file);
        // A stored value outside 1..2000 is read back by ReadFileSizeLimit as 2000.
        ini.WriteInteger(kSizeLimitSection, kSizeLimitKey, mebibytes);
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace imgio

extern "C" {

IMGIO_API int32_t FM_GetMaximumFileSavingSize(uint32_t* bytes) {
    return imgio::ReadFileSizeLimit(bytes);
}

} // extern "C"
