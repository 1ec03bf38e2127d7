// The image store's comment exports, found by name at run time: first among
// the symbols the process already has (a host links the image store), then in
// an image store library loaded beside this one or on the library path.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

#include <dlfcn.h>

#include "comment_access.h"

namespace acqmeta {

namespace {

using IsValidHandleFn = std::int32_t (*)(std::uint32_t);
using GetCommentSizeFn = std::uint32_t (*)(std::uint32_t);
using ReadCommentExtFn = char* (*)(std::uint32_t, char*, std::uint32_t);
using WriteCommentFn = std::int32_t (*)(std::uint32_t, const char*, std::uint32_t);

constexpr const char* kStoreLibrary = "libimagestore.so";

struct StoreExports {
    IsValidHandleFn isValidImageHandle = nullptr;
    IsValidHandleFn isValidGrabHandle = nullptr; // optional
    GetCommentSizeFn getCommentSize = nullptr;
    ReadCommentExtFn readCommentExt = nullptr;
    WriteCommentFn writeComment = nullptr;

    bool complete() const {
        return isValidImageHandle && getCommentSize && readCommentExt && writeComment;
    }
};

template <class Fn> Fn symbol(void* scope, const char* name) {
    return reinterpret_cast<Fn>(dlsym(scope, name));
}

StoreExports resolveIn(void* scope) {
    StoreExports e;
    e.isValidImageHandle = symbol<IsValidHandleFn>(scope, "MM_IsValidImageHandle");
    e.isValidGrabHandle = symbol<IsValidHandleFn>(scope, "MM_IsValidGrabHandle");
    e.getCommentSize = symbol<GetCommentSizeFn>(scope, "MM_GetCommentSize");
    e.readCommentExt = symbol<ReadCommentExtFn>(scope, "MM_ReadCommentExt");
    e.writeComment = symbol<WriteCommentFn>(scope, "MM_WriteComment");
    return e;
}

// The folder this library was loaded from.
std::filesystem::path ownFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ownFolder), &info) == 0 || info.dli_fname == nullptr)
        return {};
    return std::filesystem::path(info.dli_fname).parent_path();
}

StoreExports resolve() {
    StoreExports e = resolveIn(RTLD_DEFAULT);
    if (e.complete())
        return e;
    const std::filesystem::path beside = ownFolder() / kStoreLibrary;
    for (const std::string& name : {beside.string(), std::string(kStoreLibrary)}) {
        // The store stays loaded for the life of the process.
        if (void* lib = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            e = resolveIn(lib);
            if (e.complete())
                return e;
            dlclose(lib);
        }
    }
    return {};
}

class StoreCommentAccess final : public CommentAccess {
public:
    bool isImage(std::uint32_t handle) override {
        const StoreExports* e = exports();
        if (e == nullptr)
            return false;
        return e->isValidImageHandle(handle) != 0 ||
               (e->isValidGrabHandle != nullptr && e->isValidGrabHandle(handle) != 0);
    }

    std::optional<std::string> read(std::uint32_t image) override {
        const StoreExports* e = exports();
        if (e == nullptr)
            return std::nullopt;
        const std::uint32_t size = e->getCommentSize(image);
        std::string bytes(size, '\0');
        if (size > 0 && e->readCommentExt(image, bytes.data(), size) == nullptr)
            return std::nullopt;
        return bytes;
    }

    bool write(std::uint32_t image, std::string_view bytes) override {
        const StoreExports* e = exports();
        if (e == nullptr || bytes.size() > UINT32_MAX)
            return false;
        return e->writeComment(image, bytes.data(), static_cast<std::uint32_t>(bytes.size())) != 0;
    }

private:
    // Resolved once found; a store that is not there yet is looked for again
    // at the next call.
    const StoreExports* exports() {
        if (const StoreExports* e = found_.load(std::memory_order_acquire))
            return e;
        std::lock_guard lock(mutex_);
        if (!found_.load(std::memory_order_relaxed)) {
            const StoreExports e = resolve();
            if (e.complete()) {
                exports_ = e;
                found_.store(&exports_, std::memory_order_release);
            }
        }
        return found_.load(std::memory_order_relaxed);
    }

    std::mutex mutex_;
    StoreExports exports_;
    std::atomic<const StoreExports*> found_{nullptr};
};

} // namespace

CommentAccess& storeComments() {
    static StoreCommentAccess access;
    return access;
}

} // namespace acqmeta
