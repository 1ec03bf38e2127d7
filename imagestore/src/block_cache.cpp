/*
 * Keeps block views in a fixed pool of nodes, found through hash buckets and reused by recency. A
 * node that get() claims has no view yet: the caller maps one, and release() then leaves the node
 * cached, or empties it if no view came. Modified views are written back before a claim reuses
 * their node, or earlier by sweepOne(). The private helpers that touch the recency list take no
 * lock themselves, so once the pool is set up their callers hold freeLock_.
 */
#include "block_cache.h"

#include "store.h"
#include "store_trace.h"

namespace imagestore {

// With more slots than counters, nodesOfSlot() would answer 0 for the slots past the end and
// dropCachedSlot() would skip their nodes.
static_assert(BlockCache::kCountedSlots == kSlots);

namespace {

// A count per thread, so that scopes nest: after two constructors and one destructor it is 1 and
// active() still holds.
thread_local int deferredWriteBacks = 0;

} // namespace

DeferredWriteBack::DeferredWriteBack() {
    ++deferredWriteBacks;
}

DeferredWriteBack::~DeferredWriteBack() {
    --deferredWriteBacks;
}

bool DeferredWriteBack::active() {
    return deferredWriteBacks > 0;
}

void BlockCache::create(uint32_t count) {
    // At least one node, as exists() and get() take an empty pool for no cache. The lists point
    // into this vector, so it must not be resized.
    nodes_ = std::vector<CacheNode>(count == 0 ? 1 : count);
    buckets_.fill(nullptr);
    slotNodes_.fill(0);
    freeFirst_ = freeLast_ = nullptr;
    for (auto& n : nodes_)
        freePushBack(&n);
}

void BlockCache::destroy() {
    std::lock_guard<std::mutex> g(freeLock_);
    nodes_.clear();
    buckets_.fill(nullptr);
    slotNodes_.fill(0);
    freeFirst_ = freeLast_ = nullptr;
}

void BlockCache::bucketInsert(CacheNode* n) {
    CacheNode*& head = buckets_[n->blockHandle & (kBuckets - 1)];
    n->bucketPrev = nullptr;
    n->bucketNext = head;
    if (head)
        head->bucketPrev = n;
    head = n;
    n->inBucket = true;
    ++slotNodes_[slotOf(n->blockHandle) % kCountedSlots];
}

void BlockCache::bucketRemove(CacheNode* n) {
    // An empty node has null links and handle 0: going on would take it for the head and clear
    // bucket 0.
    if (!n->inBucket)
        return;
    CacheNode*& head = buckets_[n->blockHandle & (kBuckets - 1)];
    if (n->bucketPrev)
        n->bucketPrev->bucketNext = n->bucketNext;
    else
        head = n->bucketNext;
    if (n->bucketNext)
        n->bucketNext->bucketPrev = n->bucketPrev;
    n->bucketNext = n->bucketPrev = nullptr;
    n->inBucket = false;
    --slotNodes_[slotOf(n->blockHandle) % kCountedSlots];
}

void BlockCache::freePushFront(CacheNode* n) {
    n->freePrev = nullptr;
    n->freeNext = freeFirst_;
    if (freeFirst_)
        freeFirst_->freePrev = n;
    else
        freeLast_ = n;
    freeFirst_ = n;
}

void BlockCache::freePushBack(CacheNode* n) {
    n->freeNext = nullptr;
    n->freePrev = freeLast_;
    if (freeLast_)
        freeLast_->freeNext = n;
    else
        freeFirst_ = n;
    freeLast_ = n;
}

void BlockCache::freeRemove(CacheNode* n) {
    if (n->freePrev)
        n->freePrev->freeNext = n->freeNext;
    else
        freeFirst_ = n->freeNext;
    if (n->freeNext)
        n->freeNext->freePrev = n->freePrev;
    else
        freeLast_ = n->freePrev;
    n->freeNext = n->freePrev = nullptr;
}

void BlockCache::empty(CacheNode* n) {
    // Comes first, because the bucket and the slot counter are worked out from blockHandle.
    bucketRemove(n);
    n->view.reset();
    n->blockHandle = 0;
    n->size = n->viewOffset = n->blockSize = 0;
    n->locks = n->dirty = 0;
    n->slotGeneration = n->blockGeneration = 0;
    n->fileHandle = 0;
    n->fresh = n->populated = false;
}

CacheNode* BlockCache::get(MM_HANDLE handle, bool create) {
    if (handle == 0 || nodes_.empty())
        return nullptr;
    for (CacheNode* n = buckets_[handle & (kBuckets - 1)]; n; n = n->bucketNext) {
        if (n->blockHandle == handle) {
            // Only data-mutex holders reorder the list, so the front can be
            // read without the list lock.
            if (freeFirst_ != n) {
                std::lock_guard<std::mutex> g(freeLock_);
                freeRemove(n);
                freePushFront(n);
            }
            return n;
        }
    }
    if (!create)
        return nullptr;
    std::lock_guard<std::mutex> g(freeLock_);
    CacheNode* n = freeLast_;
    while (n && n->locks > 0)
        n = n->freePrev;
    if (!n) {
        STORE_TRACE(1, "*** GetMemoryBlock() out of blocks\n");
        return nullptr;
    }
    if (n->blockHandle) {
        // Not evict(), which would lock freeLock_ a second time.
        evictLocked(n);
        empty(n);
    }
    freeRemove(n);
    freePushFront(n);
    n->blockHandle = handle;
    bucketInsert(n);
    return n;
}

void BlockCache::release(CacheNode* n) {
    if (!n)
        return;
    if (n->view) {
        if (n->locks == 0 && store().settings.sweeper && n->dirty && n->size > 65536 &&
            freePhysicalMemory() < kLowMemory)
            wakeSweeper();
        return;
    }
    std::lock_guard<std::mutex> g(freeLock_);
    empty(n);
    freeRemove(n);
    freePushBack(n);
}

bool BlockCache::evict(CacheNode* n) {
    std::lock_guard<std::mutex> g(freeLock_);
    return evictLocked(n);
}

void BlockCache::unmap(CacheNode* n) {
    std::lock_guard<std::mutex> g(freeLock_);
    // dirty keeps its value, but without a view nothing is written back for it.
    n->view.reset();
    n->size = n->viewOffset = n->blockSize = 0;
    n->fresh = n->populated = false;
}

bool BlockCache::evictLocked(CacheNode* n) {
    // Lock holders may be using addresses in the view, so it stays mapped. To discard changes, a
    // caller clears dirty first, as MM_Free() does.
    if (n->locks > 0) {
        if (n->dirty && n->view) {
            writeBack(*n);
            n->dirty = 0;
        }
        return false;
    }
    if (n->dirty && n->view)
        writeBackUnmapping(*n);
    n->dirty = 0;
    n->view.reset();
    n->size = n->viewOffset = n->blockSize = 0;
    n->fresh = n->populated = false;
    return true;
}

void BlockCache::forEach(const std::function<void(CacheNode&)>& visit) {
    // Walks the pool and not a list, so a visitor may evict and release the node it is given.
    for (auto& n : nodes_) {
        if (n.blockHandle)
            visit(n);
    }
}

bool BlockCache::sweepOne() {
    std::lock_guard<std::mutex> g(freeLock_);
    for (CacheNode* n = freeLast_; n; n = n->freePrev) {
        if (n->blockHandle && n->view && n->locks == 0 && n->dirty) {
            // Cleared before the write, so that a change marked meanwhile sets it again and a
            // later step writes it. Holding freeLock_ keeps evict() from unmapping the view during
            // the write.
            n->dirty = 0;
            writeBack(*n);
            return true;
        }
    }
    return false;
}

} // namespace imagestore
