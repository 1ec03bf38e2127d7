// How the image variants reach an image's comment: the image store keeps the
// comment as stored bytes with their size and hands it out and takes it back
// whole. Production goes to the image store's exports; tests give an
// in-memory store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace acqmeta {

class CommentAccess {
public:
    virtual ~CommentAccess() = default;

    // True for a listed image or an acquisition (grab) image.
    virtual bool isImage(std::uint32_t handle) = 0;
    // The stored bytes, as many as the stored size says (empty for an image
    // without a comment); nothing when they cannot be read.
    virtual std::optional<std::string> read(std::uint32_t image) = 0;
    // Stores `bytes` whole as the comment, its size being the stored size.
    virtual bool write(std::uint32_t image, std::string_view bytes) = 0;
};

// The image store of this process, reached by the names of its comment
// exports.
CommentAccess& storeComments();

} // namespace acqmeta
