// The in-process cache of block views. Every node that holds a block sits in
// its handle's bucket; nodes that no lock of this process holds also sit in
// the free list, most recently released first and empty nodes last, so the
// least recently used view is the one given up when a node is needed.
#pragma once

#include "imagestore/imagestore.h"
#include "platform/ipc/mapped_file.h"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace imagestore {

struct CacheNode {
    CacheNode* bucketNext = nullptr;
    CacheNode* bucketPrev = nullptr;
    CacheNode* freeNext = nullptr;
    CacheNode* freePrev = nullptr;
    bool inBucket = false;
    bool inFree = false;

    MM_HANDLE blockHandle = 0;        // 0: empty node
    platform::ipc::MappedRegion view; // the mapping of the block's file
    uint32_t size = 0;                // 1456 for headers, 0 for own files, else offset + size
    uint32_t viewOffset = 0;          // block's first byte in the view
    uint32_t blockSize = 0;           // bytes of the block behind viewOffset
    uint32_t locks = 0;               // locks this process holds
    uint32_t dirty = 0;               // modified since written back
    uint32_t slotGeneration = 0;      // of the slot when mapped
    uint32_t blockGeneration = 0;     // of the block entry when mapped

    void* address() const { return static_cast<char*>(view.data()) + viewOffset; }
};

class BlockCache {
public:
    static constexpr uint32_t kBuckets = 1024;

    void create(uint32_t nodes);
    // Drops every node (views unmapped).
    void destroy();
    bool exists() const { return !nodes_.empty(); }

    // The node of the block, taken out of the free list; with `create` an
    // empty or least recently used node when the block has none. Null when
    // none is left.
    CacheNode* get(MM_HANDLE handle, bool create);
    // Puts a taken node back.
    void release(CacheNode* node);
    // Writes back a dirty view and unmaps it; the node keeps its handle.
    // A locked node is only written back (false).
    bool evict(CacheNode* node);
    // Visits every node that holds a block (under the data mutex).
    void forEach(const std::function<void(CacheNode&)>& visit);
    // One write-back step of the sweeper: the least recently released
    // modified node of the free list. False when there is none.
    bool sweepOne();

    std::mutex& freeListLock() { return freeLock_; }

private:
    void bucketInsert(CacheNode* n);
    void bucketRemove(CacheNode* n);
    void freePushFront(CacheNode* n);
    void freePushBack(CacheNode* n);
    void freeRemove(CacheNode* n);
    void empty(CacheNode* n);

    std::vector<CacheNode> nodes_;
    std::array<CacheNode*, kBuckets> buckets_{};
    CacheNode* freeFirst_ = nullptr;
    CacheNode* freeLast_ = nullptr;
    std::mutex freeLock_;
};

} // namespace imagestore
