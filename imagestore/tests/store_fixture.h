// A fresh store per test: a disk store in a temporary folder (or a store
// without folder), closed again when the test ends.
#pragma once

#include "imagestore/imagestore.h"
#include "settings_registry.h"
#include "store.h"
#include "store_trace.h"

#include "testsupport/testsupport.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace storetest {

inline const std::string kMain = "Software\\Tarvine\\DU50";
inline const std::string kDefaultKey = kMain + "\\Default";

// Clears every store setting of the registry.
inline void clearSettings() {
    auto& r = imagestore::settingsRegistry();
    r.deleteKey(imagestore::RegRoot::LocalMachine, kMain);
    r.deleteKey(imagestore::RegRoot::CurrentUser, kMain);
}

inline void setText(const std::string& key, const std::string& name, const std::string& value) {
    auto& r = imagestore::settingsRegistry();
    r.createKey(imagestore::RegRoot::LocalMachine, key, nullptr);
    r.writeText(imagestore::RegRoot::LocalMachine, key, name, value);
}

inline void setNumber(const std::string& key, const std::string& name, uint32_t value) {
    auto& r = imagestore::settingsRegistry();
    r.createKey(imagestore::RegRoot::LocalMachine, key, nullptr);
    r.writeNumber(imagestore::RegRoot::LocalMachine, key, name, value);
}

// Points the "Default" profile at `folder` with the shared user sub-folder.
inline void useDiskStore(const std::filesystem::path& folder) {
    clearSettings();
    setText(kDefaultKey, "DiskImage", folder.string() + "/");
    setNumber(kDefaultKey, "Shared", 1);
}

// Collects the store's trace lines, which its own threads may write too,
// from its making until it is destroyed, when the hook it replaced is put
// back. One at a time: the hook is a plain function.
class TraceCapture {
public:
    TraceCapture() : saved_(g_pfnTrace) {
        std::lock_guard<std::mutex> g(mutex());
        lines().clear();
        g_pfnTrace = capture;
    }
    ~TraceCapture() { g_pfnTrace = saved_; }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    // Whether a line was exactly `text`.
    bool has(const std::string& text) const {
        std::lock_guard<std::mutex> g(mutex());
        return std::find(lines().begin(), lines().end(), text) != lines().end();
    }
    // The lines so far.
    std::vector<std::string> all() const {
        std::lock_guard<std::mutex> g(mutex());
        return lines();
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> v;
        return v;
    }
    static void capture(const char* text) {
        std::lock_guard<std::mutex> g(mutex());
        lines().push_back(text);
    }

    MM_TRACE_HOOK saved_;
};

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The store's log is a relative name: keep it in the test's folder.
        oldCwd_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        MM_Uninitialise();
        imagestore::store().profileChosen = false;
        useDiskStore(dir_.path());
    }
    void TearDown() override {
        MM_Uninitialise();
        g_iTraceLevel = 0;
        imagestore::freePhysicalMemory = savedFree_;
        std::filesystem::current_path(oldCwd_);
    }
    std::filesystem::path folder() const { return dir_.path() / "Shared"; }
    imagestore::Store& s() { return imagestore::store(); }
    MM_DESCRIPTOR_BLOCK descriptor(MM_HANDLE h) {
        MM_DESCRIPTOR_BLOCK d{};
        imagestore::VolumeGuard v;
        imagestore::getDescriptor(h, &d);
        return d;
    }

    testsupport::TempDir dir_;
    std::filesystem::path oldCwd_;
    uint64_t (*savedFree_)() = imagestore::freePhysicalMemory;
};

} // namespace storetest
