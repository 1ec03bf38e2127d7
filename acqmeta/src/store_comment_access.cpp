// The image store's comment exports: the store keeps an image's comment as
// stored bytes with their size and hands them out and takes them back whole.

#include <cstdint>
#include <string>

#include "acqmeta_core/comment_access.h"
#include "imagestore/imagestore.h"

namespace acqmeta {

namespace {

class StoreCommentAccess final : public CommentAccess {
public:
    // Acquisition (grab) images are never valid in this store, so a listed
    // image is the only kind there is.
    bool isImage(std::uint32_t handle) override { return MM_IsValidImageHandle(handle) != 0; }

    std::optional<std::string> read(std::uint32_t image) override {
        const std::uint32_t size = MM_GetCommentSize(image);
        std::string bytes(size, '\0');
        if (size > 0 && MM_ReadCommentExt(image, bytes.data(), size) == nullptr)
            return std::nullopt;
        return bytes;
    }

    bool write(std::uint32_t image, std::string_view bytes) override {
        if (bytes.size() > UINT32_MAX)
            return false;
        return MM_WriteComment(image, bytes.data(), static_cast<std::uint32_t>(bytes.size())) != 0;
    }
};

} // namespace

CommentAccess& storeComments() {
    static StoreCommentAccess access;
    return access;
}

} // namespace acqmeta
