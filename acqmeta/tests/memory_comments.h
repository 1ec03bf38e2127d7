// An image store's comments held in memory: stored bytes per image, with the
// stored size being the length of the bytes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "acqmeta_core/comment_access.h"

class MemoryComments : public acqmeta::CommentAccess {
public:
    std::set<std::uint32_t> images;
    std::map<std::uint32_t, std::string> stored;
    bool refuseWrites = false;
    bool failReads = false;
    int writes = 0;

    bool isImage(std::uint32_t handle) override { return images.count(handle) != 0; }

    std::optional<std::string> read(std::uint32_t image) override {
        if (failReads)
            return std::nullopt;
        const auto it = stored.find(image);
        return it == stored.end() ? std::string{} : it->second;
    }

    bool write(std::uint32_t image, std::string_view bytes) override {
        ++writes;
        if (refuseWrites)
            return false;
        stored[image] = std::string(bytes);
        return true;
    }
};
