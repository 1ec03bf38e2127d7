// Copies of a whole image or of a range of its leaves into a new image:
// header, LUT, comment, pixels and stamps.
#include "image_access.h"
#include "image_deletion.h"

#include <cstring>
#include <deque>
#include <optional>
#include <vector>

namespace imagestore {

namespace {

// Header, LUT and comment of the source go to the copy.
void copyDescription(MM_IMAGE_HANDLE copy, MM_IMAGE_HANDLE source) {
    MM_CopyHeader(copy, source);
    MM_CopyLUT(copy, source);
    uint32_t size = MM_GetCommentSize(source);
    if (size == 0)
        return;
    std::vector<char> text(size, 0);
    if (MM_ReadCommentExt(source, text.data(), size))
        MM_WriteComment(copy, text.data(), size);
}

// Copies one leaf's pixels and stamp through the leaf lookups and views of
// both images; false when the two blocks differ in size (or one is missing).
bool copyLeafThroughViews(MM_IMAGE_HANDLE source, const MM_VECTOR& from, MM_IMAGE_HANDLE copy,
                          const MM_VECTOR& to) {
    MM_HANDLE s = MM_GetData(source, from);
    MM_HANDLE d = MM_GetData(copy, to);
    if (!s || !d)
        return false;
    uint32_t size = MM_GetHandleSize(s);
    if (size != MM_GetHandleSize(d))
        return false;
    {
        BlockAccess in(s, MM_UNLOCK_READ, ViewPages::All, StoreHold::LockOnly);
        BlockAccess out(d, MM_UNLOCK_WRITTEN_NOW, ViewPages::All, StoreHold::LockOnly);
        if (!in || !out)
            return false;
        std::memcpy(out.data(), in.data(), size);
    }
    MM_STAMP stamp{};
    if (MM_GetStamp(source, &stamp, from))
        MM_SetStamp(copy, &stamp, to);
    return true;
}

bool hasOwnLeaves(MM_IMAGE_HANDLE image) {
    MM_DESCRIPTOR_BLOCK d{};
    return peekDescriptor(image, &d) && d.BlockSize != 0 && d.Owner == MM_IMAGE_TAG;
}

bool inside(const MM_VECTOR& position, const MM_VECTOR& sizes) {
    for (int d = 2; d < 10; ++d) {
        if (position.Position[d] >= sizes.Position[d])
            return false;
    }
    return true;
}

// A leaf of the copy that its allocation thread has not made yet, made for
// the copy: registered only, its file comes from the copy of the bytes.
MM_HANDLE makeCopiedLeaf(MM_IMAGE_HANDLE copy, uint32_t size) {
    uint32_t bytes = 0;
    bool singleFile = false;
    if (!allocationRunning(copy, &bytes, &singleFile) || singleFile || bytes != size)
        return 0;
    return MM_AllocNewLeaf(size, copy);
}

// The leaves of an image copied into a new image of the same pixel type.
// When the source keeps leaves of its own (no view), each leaf is prepared
// in one hold of the volume: both records read in place, the stamp copied
// between them, both files opened. A batch of prepared leaves then has its
// bytes moved file to file on several threads without the volume while the
// next batch is prepared; their write-back is waited for a batch later (all
// of them before the copier ends). Anything else takes the lookups and views
// of copyLeafThroughViews. A failed copy stops every byte move before the
// caller deletes the half-made image.
class LeafCopier {
public:
    LeafCopier(MM_IMAGE_HANDLE source, MM_IMAGE_HANDLE copy)
        : source_(source), copy_(copy), direct_(hasOwnLeaves(source)) {
        MM_InitBoundaries(source, &sourceSizes_, nullptr);
        MM_InitBoundaries(copy, &copySizes_, nullptr);
        direct_ = direct_ && leafSizesValid(sourceSizes_) && leafSizesValid(copySizes_);
    }

    bool copy(const MM_VECTOR& from, const MM_VECTOR& to) {
        if (copyLeaf(from, to))
            return true;
        run_.reset();
        return false;
    }

    // Copies the leaves still prepared; called once all leaves are given.
    bool finish() {
        const bool ok = finishBatch() && finishRunning();
        run_.reset();
        return writeBacks_.drain() && ok;
    }

private:
    enum class Step { Prepared, Failed, ThroughViews };
    struct Leaf {
        MM_VECTOR from;
        MM_VECTOR to;
    };
    // Leaves whose bytes move together: enough to keep every copy thread
    // busy up to the end of a batch. The two batches hold at most 512 files
    // open; a leaf whose file cannot be opened takes the views.
    static constexpr size_t kBatch = 128;

    bool copyLeaf(const MM_VECTOR& from, const MM_VECTOR& to) {
        const Step step = direct_ ? prepareDirect(from, to) : Step::ThroughViews;
        switch (step) {
        case Step::Prepared:
            return batch_.size() < kBatch || finishBatch();
        case Step::Failed:
            return false;
        case Step::ThroughViews:
            break;
        }
        return copyLeafThroughViews(source_, from, copy_, to);
    }

    Step prepareDirect(const MM_VECTOR& from, const MM_VECTOR& to) {
        if (!inside(from, sourceSizes_) || !inside(to, copySizes_))
            return Step::ThroughViews;
        VolumeGuard v;
        if (!v)
            return Step::ThroughViews;
        MM_LEAF_RECORD in{};
        MM_DESCRIPTOR_BLOCK block{};
        if (!readLeafRecord(MM_GetDataRoot(source_), MM_CalculateVectorIndex(from, sourceSizes_),
                            &in) ||
            in.Data == 0 || !getDescriptor(in.Data, &block) || block.BlockSize == 0)
            return Step::ThroughViews;
        const uint32_t size = block.BlockSize;
        MM_HANDLE out = 0;
        changeLeafRecord(MM_GetDataRoot(copy_), MM_CalculateVectorIndex(to, copySizes_),
                         [&](MM_LEAF_RECORD& r) {
                             if (r.Data == 0)
                                 r.Data = makeCopiedLeaf(copy_, size);
                             if (r.Data == 0)
                                 return false;
                             out = r.Data;
                             r.Stamp = in.Stamp;
                             return true;
                         });
        if (out == 0)
            return Step::ThroughViews;
        if (!getDescriptor(out, &block) || block.BlockSize != size)
            return Step::Failed;
        BlockCopy& c = batch_.emplace_back();
        if (prepareBlockCopy(in.Data, out, size, c)) {
            leaves_.push_back({from, to});
            return Step::Prepared;
        }
        batch_.pop_back();
        return Step::ThroughViews;
    }

    // Waits for the batch under way and ends its copies, then sets the
    // batch just prepared moving while the next one is prepared.
    bool finishBatch() {
        const bool ok = finishRunning();
        std::swap(running_, batch_);
        std::swap(runningLeaves_, leaves_);
        if (!running_.empty())
            run_.emplace(running_);
        return ok;
    }

    bool finishRunning() {
        if (run_)
            run_->wait();
        run_.reset();
        bool ok = true;
        for (size_t i = 0; i < running_.size(); ++i) {
            if (!finishBlockCopy(running_[i], writeBacks_))
                ok = ok && copyLeafThroughViews(source_, runningLeaves_[i].from, copy_,
                                                runningLeaves_[i].to);
        }
        running_.clear();
        runningLeaves_.clear();
        // Waits for the disk, so never with the volume held.
        writeBacks_.settle();
        return ok;
    }

    MM_IMAGE_HANDLE source_;
    MM_IMAGE_HANDLE copy_;
    bool direct_;
    MM_VECTOR sourceSizes_{};
    MM_VECTOR copySizes_{};
    // Declared in the order they must end: the run's threads stop before
    // the copies they move are closed, and those before the write-backs.
    WriteBackQueue writeBacks_;
    std::deque<BlockCopy> batch_;
    std::vector<Leaf> leaves_;
    std::deque<BlockCopy> running_;
    std::vector<Leaf> runningLeaves_;
    std::optional<BlockCopyRun> run_;
};

MM_IMAGE_HANDLE failCopy(MM_IMAGE_HANDLE copy) {
    store().lastError = 1;
    deleteImage(copy, false);
    return 0;
}

} // namespace

} // namespace imagestore

using namespace imagestore;

extern "C" IMAGESTORE_API MM_IMAGE_HANDLE MM_CopyImage(MM_IMAGE_HANDLE image) {
    return guarded<MM_IMAGE_HANDLE>(0, [&]() -> MM_IMAGE_HANDLE {
        if (image == 0)
            return 0;
        MM_VECTOR sizes{};
        MM_NDROI range{};
        MM_InitBoundaries(image, &sizes, &range);
        MM_IMAGE_HANDLE copy =
            MM_CreateNDIM(sizes, MM_GetImageType(image), MM_GetNumberOfColours(image));
        if (!copy)
            return 0;
        copyDescription(copy, image);
        LeafCopier leaves(image, copy);
        MM_VECTOR p{};
        do {
            if (!leaves.copy(p, p))
                return failCopy(copy);
        } while (MM_IncrementVector(&p, &range));
        if (!leaves.finish())
            return failCopy(copy);
        return copy;
    });
}

extern "C" IMAGESTORE_API MM_IMAGE_HANDLE MM_CopyROI(MM_IMAGE_HANDLE image, MM_VECTOR start,
                                                     MM_VECTOR end) {
    return guarded<MM_IMAGE_HANDLE>(0, [&]() -> MM_IMAGE_HANDLE {
        if (image == 0)
            return 0;
        MM_VECTOR imageSizes{};
        MM_InitBoundaries(image, &imageSizes, nullptr);
        MM_VECTOR sizes = imageSizes;
        for (int d = 2; d < 10; ++d) {
            uint32_t a = start.Position[d], b = end.Position[d];
            uint64_t size = (a > b ? a - b : b - a) + 1ull;
            if (size > imageSizes.Position[d])
                return 0;
            sizes.Position[d] = static_cast<uint32_t>(size);
        }
        MM_IMAGE_HANDLE copy =
            MM_CreateNDIM(sizes, MM_GetImageType(image), MM_GetNumberOfColours(image));
        if (!copy)
            return 0;
        copyDescription(copy, image);
        MM_NDROI range{};
        MM_InitBoundaries(0, &sizes, &range);
        LeafCopier leaves(image, copy);
        MM_VECTOR p{};
        do {
            MM_VECTOR from{};
            MM_AddVector(&from, &start, &p);
            if (!leaves.copy(from, p))
                return failCopy(copy);
        } while (MM_IncrementVector(&p, &range));
        if (!leaves.finish())
            return failCopy(copy);
        return copy;
    });
}

extern "C" IMAGESTORE_API MM_IMAGE_HANDLE MM_CopyROI_ptr(MM_IMAGE_HANDLE image,
                                                         const MM_VECTOR* start,
                                                         const MM_VECTOR* end) {
    return start && end ? MM_CopyROI(image, *start, *end) : 0;
}
