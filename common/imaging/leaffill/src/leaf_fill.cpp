// A leaf filled through scratch memory and written whole, or, in a disk
// store or when no scratch can be mapped, locked and filled in place.
#include "leaffill/leaf_fill.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace leaffill {
namespace {

// Maps a locked leaf's pages in one call rather than one fault per page;
// where the system cannot, the fill faults them in as it goes.
void leafFillPopulate(uint8_t* data, size_t bytes) {
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(data) / page * page;
    const uintptr_t end = reinterpret_cast<uintptr_t>(data) + bytes;
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

// A disk store puts every whole leaf handed to it on disk before it
// returns, a sync per plane; a lock leaves that write to the store's cache.
bool leafFillInDiskStore() {
    char folder[4096];
    return MM_GetCurrentDiskImagePath(folder, sizeof folder) != 0;
}

} // namespace

LeafFill::LeafFill(MM_IMAGE_HANDLE image, const MM_VECTOR& position, size_t bytes, Cover cover)
    : image_(image), position_(position), bytes_(bytes) {
    fillInPlaceOrScratch(bytes, cover);
}

LeafFill::LeafFill(MM_IMAGE_HANDLE image, const MM_VECTOR& position, size_t bytes,
                   LeafWrites& writes)
    : image_(image), position_(position), bytes_(bytes) {
    if (bytes != 0 && !leafFillInDiskStore()) {
        pending_ = writes.begin(image, position_, bytes);
        if (pending_) {
            writes_ = &writes;
            data_ = LeafWrites::data(*pending_);
            return;
        }
    }
    fillInPlaceOrScratch(bytes, Cover::Whole);
}

void LeafFill::fillInPlaceOrScratch(size_t bytes, Cover cover) {
    leaf_ = MM_GetData_ptr(image_, &position_);
    leafBytes_ = leaf_ != 0 ? MM_GetHandleSize(leaf_) : 0;
    if (leafBytes_ == 0 || leafBytes_ < bytes)
        return;
    // A view kept from a freed leaf of the size has its pages mapped
    // already: a reader that writes every byte fills it in place, with no
    // copy and no fault.
    if (cover == Cover::Whole) {
        data_ = static_cast<uint8_t*>(MM_LockNewLeafToOverwrite(leaf_));
        if (data_ != nullptr) {
            locked_ = true;
            overwriting_ = true;
            std::memset(data_ + bytes, 0, leafBytes_ - bytes);
            return;
        }
    }
    if (!leafFillInDiskStore()) {
        scratch_.emplace(leafBytes_);
        if (uint8_t* scratch = scratch_->data()) {
            scratch_->clearLeftovers(cover == Cover::Whole ? bytes : 0, leafBytes_);
            data_ = scratch;
            return;
        }
        scratch_.reset();
    }
    data_ = static_cast<uint8_t*>(MM_Lock(leaf_, 0));
    locked_ = data_ != nullptr;
    if (locked_)
        leafFillPopulate(data_, bytes);
}

LeafFill::~LeafFill() {
    if (!locked_)
        return;
    // A leaf taken unzeroed reads as zeros when its fill ends uncommitted.
    if (overwriting_)
        std::memset(data_, 0, leafBytes_);
    MM_Unlock(leaf_, MM_UNLOCK_WRITTEN_LATER);
}

bool LeafFill::found() {
    if (pending_)
        return LeafWrites::found(*pending_);
    return data_ != nullptr;
}

void LeafFill::restart() {
    if (data_)
        std::memset(data_, 0, pending_ ? bytes_ : leafBytes_);
}

bool LeafFill::commitWherePresent(const LeafWrites::Prepare& prepare) {
    if (!data_)
        return false;
    if (pending_) {
        data_ = nullptr;
        writes_->commit(std::move(pending_), prepare, true);
        return true;
    }
    prepare(data_);
    return commit();
}

void LeafFill::commitPart(size_t end) {
    if (pending_)
        writes_->commitPart(pending_, end);
}

bool LeafFill::copyFromFile(MM_IMAGE_HANDLE image, const MM_VECTOR& position, int fd,
                            uint64_t offset, size_t bytes, LeafWrites& writes) {
    if (fd < 0 || bytes == 0 || bytes > UINT32_MAX || leafFillInDiskStore())
        return false;
    writes.run([image, position, fd, offset, bytes] {
        return MM_WriteFileToLeafPart(image, &position, 0, fd, offset,
                                      static_cast<uint32_t>(bytes)) == 1;
    });
    return true;
}

bool LeafFill::commit() {
    if (!data_)
        return false;
    if (pending_) {
        data_ = nullptr;
        writes_->commit(std::move(pending_));
        return true;
    }
    if (locked_) {
        // The pages are shared with every process already; their write to
        // disk is left to the store's cache.
        locked_ = false;
        return MM_Unlock(leaf_, MM_UNLOCK_WRITTEN_LATER) != 0;
    }
    return MM_WriteBufferToLeaf(image_, position_, data_, leafBytes_) == 1;
}

} // namespace leaffill
