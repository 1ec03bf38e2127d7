/*
 * Keeps one process-wide pointer to the host's position record, turns that record's ten signed
 * indices into a volume position, and stores the perspective flag in the settings file. The
 * pointer is stored without taking ownership, so the host's record has to outlive its use here.
 * Settings are not cached: each read or write builds the path and goes to the file again.
 */
#include "host/host_protocol.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/ini/profile.h"
#include "userutility/userutility.h"

namespace volrender {
namespace {

std::atomic<SharedPosition*> g_sharedPosition{nullptr};

constexpr const char* kSection = "Volrender";

} // namespace

void SetSharedPosition(SharedPosition* shared) {
    g_sharedPosition = shared;
}

SharedPosition* GetSharedPosition() {
    return g_sharedPosition;
}

bool ReadSharedPosition(const SharedPosition* shared, MM_VECTOR& position) {
    if (shared == nullptr)
        return false;
    bool inside = true;
    for (int d = 0; d < 10; ++d) {
        position.Position[d] = std::uint32_t(shared->index[d]);
        if (shared->index[d] < 0 || std::uint32_t(shared->index[d]) >= MM_GetSize(shared->image, d))
            inside = false;
    }
    // One bad index discards all ten, and the result is still true: the caller gets the origin,
    // not a failure.
    if (!inside)
        position = MM_VECTOR{};
    return true;
}

std::filesystem::path SettingsFile() {
    return std::filesystem::path(UserUtility::GetWindowsAllUsersDir()) / "Tarvine Dodizov" /
           "Common" / "ZQ.INI";
}

std::int32_t ReadPerspectiveSetting() {
    const std::string value =
        platform::GetProfileString(kSection, "Perspective", "1", SettingsFile());
    // atoi gives 0 for text that starts with no number, so such a value reads as parallel.
    return std::atoi(value.c_str()) == 1 ? 1 : 0;
}

void WritePerspectiveSetting(std::int32_t perspective) {
    platform::WriteProfileString(kSection, "Perspective", std::to_string(perspective),
                                 SettingsFile());
}

} // namespace volrender
