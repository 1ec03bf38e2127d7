// A private image store for one benchmark program: a temporary folder holds
// the store's registry, shared memory, home and (when asked) disk store, so
// a run never touches the user's store or another run's. Images made through
// it are handed back once the store reports their leaves allocated.
// Header-only: the including benchmark links imagestore.
#pragma once

#include "imagestore/imagestore.h"
#include "platform/registry.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

namespace bench_support {

// The folders and the environment that point the store at them; removed
// again when the object goes. The store's shared files lie on tmpfs, as in
// the product, when /dev/shm is there.
class PrivateStoreFolders {
public:
    explicit PrivateStoreFolders(const std::string& name) {
        std::string pattern = "/tmp/" + name + "-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        root_ = pattern;
        namespace fs = std::filesystem;
        for (const char* sub : {"registry", "shm", "store", "home"}) {
            fs::create_directories(root_ / sub);
            fs::permissions(root_ / sub, fs::perms::owner_all, fs::perm_options::replace);
        }
        std::string shmPattern = "/dev/shm/" + name + "-XXXXXX";
        if (fs::is_directory("/dev/shm") && mkdtemp(shmPattern.data()) != nullptr)
            shm_ = shmPattern;
        setenv("TARVINE_REGISTRY_ROOT", (root_ / "registry").c_str(), 1);
        setenv("TARVINE_SHM_DIR", (shm_.empty() ? root_ / "shm" : shm_).c_str(), 1);
        setenv("HOME", (root_ / "home").c_str(), 1);
    }
    ~PrivateStoreFolders() {
        std::error_code ignored;
        if (!root_.empty())
            std::filesystem::remove_all(root_, ignored);
        if (!shm_.empty())
            std::filesystem::remove_all(shm_, ignored);
    }
    PrivateStoreFolders(const PrivateStoreFolders&) = delete;
    PrivateStoreFolders& operator=(const PrivateStoreFolders&) = delete;

    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
    std::filesystem::path shm_;
};

// Leaf allocations the store has reported complete in this process.
inline std::atomic<int>& storeAllocationsDone() {
    static std::atomic<int> done{0};
    return done;
}

struct StoreOptions {
    bool diskStore = false; // the leaves in files under the folder, not in memory
    bool shared = false;    // images visible to other processes
};

// The folders with the store initialised in them; every image is deleted
// and the store closed when the object goes.
class PrivateStore : public PrivateStoreFolders {
public:
    explicit PrivateStore(const std::string& name, StoreOptions options = {})
        : PrivateStoreFolders(name) {
        if (root().empty())
            return;
        namespace reg = platform::registry;
        const std::string key = "Software\\Tarvine\\DU50\\Default";
        reg::CreateKey(reg::Hive::LocalMachine, key);
        if (options.diskStore)
            reg::SetValue(reg::Hive::LocalMachine, key, "DiskImage",
                          reg::Value::String((root() / "store").string() + "/"));
        if (options.shared)
            reg::SetValue(reg::Hive::LocalMachine, key, "Shared", reg::Value::Dword(1));
        MM_RegisterAllocationCompleteFunction([](MM_IMAGE_HANDLE) -> int32_t {
            ++storeAllocationsDone();
            return 0;
        });
        ready_ = MM_Initialise() == 1;
    }
    ~PrivateStore() {
        if (ready_) {
            MM_DeleteAllImages();
            MM_Uninitialise();
        }
        MM_RegisterAllocationCompleteFunction(nullptr);
    }

    bool ready() const { return ready_; }

    // The image make() returns once its leaves all exist, or 0.
    template <class Make> static MM_IMAGE_HANDLE waitForLeaves(Make make) {
        const int before = storeAllocationsDone();
        const MM_IMAGE_HANDLE image = make();
        if (image == 0)
            return 0;
        for (int i = 0; i < 60000 && storeAllocationsDone() == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return storeAllocationsDone() > before ? image : 0;
    }
    static MM_IMAGE_HANDLE createStack(uint32_t width, uint32_t height, uint32_t depth,
                                       int32_t type) {
        return waitForLeaves([&] { return MM_CreateStack(width, height, depth, type, 1); });
    }
    static MM_IMAGE_HANDLE createND(MM_VECTOR sizes, int32_t type) {
        return waitForLeaves([&] { return MM_CreateNDIM(sizes, type, 1); });
    }

private:
    bool ready_ = false;
};

} // namespace bench_support
