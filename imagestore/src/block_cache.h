// The in-process cache of block views. Every node that holds a block sits in
// its handle's bucket, and every node sits in one recency list: most recently
// used first, empty nodes last. A node is given up for another block from the
// back of the list, passing over locked nodes, so the least recently used view
// goes first. Store calls change the lists under the data mutex and, for the
// recency list, also under its own lock, which the sweeper takes to walk it.
#pragma once

#include "imagestore/imagestore.h"
#include "platform/ipc/mapped_file.h"

#include <array>
#include <atomic>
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

    MM_HANDLE blockHandle = 0;        // 0: empty node
    platform::ipc::MappedRegion view; // the mapping of the block's file
    uint32_t size = 0;                // 1456 for headers, 0 for own files, else offset + size
    uint32_t viewOffset = 0;          // block's first byte in the view
    uint32_t blockSize = 0;           // bytes of the block behind viewOffset
    std::atomic<uint32_t> locks{0};   // locks this process holds
    std::atomic<uint32_t> dirty{0};   // modified since written back
    uint32_t slotGeneration = 0;      // of the slot when mapped
    uint32_t blockGeneration = 0;     // of the block entry when mapped
    MM_HANDLE fileHandle = 0;         // the block whose file the view maps
    bool fresh = false;               // its file was made when the view was mapped
    bool populated = false;           // the view's pages were mapped in one step

    void* address() const { return static_cast<char*>(view.data()) + viewOffset; }
};

class BlockCache {
public:
    static constexpr uint32_t kBuckets = 1024;

    void create(uint32_t nodes);
    // Drops every node (views unmapped).
    void destroy();
    bool exists() const { return !nodes_.empty(); }

    // The node of the block, made the most recently used; with `create` an
    // empty or least recently used unlocked node when the block has none.
    // Null when none is left. Called under the data mutex.
    CacheNode* get(MM_HANDLE handle, bool create);
    // Ends a use of a node: a node that holds no view becomes empty again;
    // releasing a large modified node while memory is low wakes the sweeper.
    void release(CacheNode* node);
    // Writes back a dirty view and unmaps it; the node keeps its handle.
    // A locked node is only written back (false).
    bool evict(CacheNode* node);
    // Unmaps an unlocked node's view without a write-back: its modified
    // pages stay in the file's pages, for the caller to synchronise.
    void unmap(CacheNode* node);
    // Visits every node that holds a block (under the data mutex).
    void forEach(const std::function<void(CacheNode&)>& visit);
    // How many nodes hold a block of the slot: most slots a new image takes
    // have none, and need no walk of every node.
    uint32_t nodesOfSlot(uint32_t slot) const {
        return slot < slotNodes_.size() ? slotNodes_[slot] : 0;
    }
    // Slots counted by nodesOfSlot, as many as the store has.
    static constexpr uint32_t kCountedSlots = 4096;
    // One write-back step of the sweeper: the least recently used modified
    // unlocked node. False when there is none.
    bool sweepOne();

private:
    void bucketInsert(CacheNode* n);
    void bucketRemove(CacheNode* n);
    void freePushFront(CacheNode* n);
    void freePushBack(CacheNode* n);
    void freeRemove(CacheNode* n);
    void empty(CacheNode* n);
    bool evictLocked(CacheNode* n);

    std::vector<CacheNode> nodes_;
    std::array<CacheNode*, kBuckets> buckets_{};
    std::array<uint32_t, kCountedSlots> slotNodes_{};
    CacheNode* freeFirst_ = nullptr;
    CacheNode* freeLast_ = nullptr;
    std::mutex freeLock_;
};

} // namespace imagestore
