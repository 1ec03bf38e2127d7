// A safe view of one plane (leaf) of an image store image: the leaf is
// locked while the view lives and unlocked on every path out, including an
// exception.
//
//   pixel::PlaneView<MM_16_BIT_GREY> plane(image, position);   // read only
//   for (uint32_t y = 0; y < plane.height(); ++y) {
//       const uint16_t* row = plane.row(y);
//       ...                                        // plane.width() pixels
//   }
//
// The position names the leaf by its entries 2 to 9 (entries 0 and 1 are not
// used). Opening throws PlaneError, with its PlaneFailure, when the handle is
// no image of the store (BadHandle), the image has another pixel type than
// the view (WrongType), the position names no leaf or a leaf too small for
// the plane (MissingLeaf), or the store does not lock it or hands out an
// address not aligned for the pixel type (LockFailed).
//
// Rows lie one after another without padding: rowBytes() is width() times
// the pixel size. A ReadWrite view tells the store, when it unlocks, that the
// plane was written; a ReadOnly view hands out const rows only.
//
// Code for any pixel type opens an untyped LockedPlane and dispatches on its
// type:
//
//   pixel::LockedPlane locked(image, position);
//   pixel::VisitPixelType(locked.type(), [&](auto tag) {
//       pixel::PlaneView<decltype(tag)::kType> plane(std::move(locked));
//       ...
//   });
//
// StoreLock is the same guard for any store block.
//
// The functions called are the image store's exports; a library using this
// header links libimagestore.so.
#pragma once

#include "imagestore/imagestore.h"
#include "pixel/pixel_types.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>

namespace pixel {

enum class PlaneFailure { BadHandle, WrongType, MissingLeaf, LockFailed };

class PlaneError : public std::runtime_error {
public:
    PlaneError(PlaneFailure failure, const char* text)
        : std::runtime_error(text), failure_(failure) {}
    PlaneFailure failure() const { return failure_; }

private:
    PlaneFailure failure_;
};

// ReadWriteLater: written, for the store to write back when it chooses.
enum class PlaneAccess { ReadOnly, ReadWrite, ReadWriteLater };

// One lock of a store block (a leaf, a map table, any MM_HANDLE), undone on
// every path out: unlocked as read, or as written now once the access is
// ReadWrite. It holds nothing (false) for handle 0, for a block smaller
// than `minimumBytes` (left unlocked) and when the store does not lock it.
//
//   pixel::StoreLock table(map);
//   if (!table)
//       return false;
//   const auto* levels = table.as<const std::uint8_t>(); // table.size() bytes
class StoreLock {
public:
    StoreLock() = default;
    explicit StoreLock(MM_HANDLE block, std::size_t minimumBytes = 0,
                       PlaneAccess access = PlaneAccess::ReadOnly)
        : access_(access) {
        if (block == 0)
            return;
        const std::size_t size = MM_GetHandleSize(block);
        if (size < minimumBytes)
            return;
        data_ = static_cast<std::byte*>(MM_Lock(block, 0));
        if (data_ != nullptr) {
            block_ = block;
            size_ = size;
        }
    }
    StoreLock(StoreLock&& other) noexcept
        : access_(other.access_), block_(std::exchange(other.block_, 0)),
          data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    StoreLock& operator=(StoreLock&& other) noexcept {
        if (this != &other) {
            unlock();
            access_ = other.access_;
            block_ = std::exchange(other.block_, 0);
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    ~StoreLock() { unlock(); }

    explicit operator bool() const { return data_ != nullptr; }
    MM_HANDLE handle() const { return block_; }
    std::byte* bytes() const { return data_; }
    template <class T> T* as() const { return reinterpret_cast<T*>(data_); }
    // The block's size when it was locked (0 when nothing is held).
    std::size_t size() const { return size_; }
    PlaneAccess access() const { return access_; }
    // Changes how the block is unlocked: a holder that learns only after
    // locking whether it wrote the block marks it ReadWrite before the end.
    void setAccess(PlaneAccess access) { access_ = access; }
    // Unlocks now; the guard then holds nothing.
    void unlock() {
        if (data_ != nullptr)
            MM_Unlock(block_, access_ == PlaneAccess::ReadWrite        ? MM_UNLOCK_WRITTEN_NOW
                              : access_ == PlaneAccess::ReadWriteLater ? MM_UNLOCK_WRITTEN_LATER
                                                                       : MM_UNLOCK_READ);
        block_ = 0;
        data_ = nullptr;
        size_ = 0;
    }

private:
    PlaneAccess access_ = PlaneAccess::ReadOnly;
    MM_HANDLE block_ = 0;
    std::byte* data_ = nullptr;
    std::size_t size_ = 0;
};

// One locked leaf, whatever its pixel type.
class LockedPlane {
public:
    LockedPlane(MM_IMAGE_HANDLE image, const MM_VECTOR& position,
                PlaneAccess access = PlaneAccess::ReadOnly) {
        if (image == 0 || MM_IsValidImageHandle(image) == 0)
            throw PlaneError(PlaneFailure::BadHandle, "not an image of the store");
        type_ = MM_GetImageType(image);
        std::uint32_t bytes = PixelBytes(type_);
        if (bytes == 0)
            throw PlaneError(PlaneFailure::WrongType, "unknown pixel type");
        width_ = MM_GetWidth(image);
        height_ = MM_GetHeight(image);
        rowBytes_ = std::size_t(width_) * bytes;
        MM_VECTOR at = position;
        const MM_HANDLE leaf = MM_GetData_ptr(image, &at);
        if (leaf == 0 || MM_GetHandleSize(leaf) < rowBytes_ * height_)
            throw PlaneError(PlaneFailure::MissingLeaf, "no leaf holds the plane");
        lock_ = StoreLock(leaf, 0, access);
        if (!lock_)
            throw PlaneError(PlaneFailure::LockFailed, "the leaf could not be locked");
    }
    LockedPlane(LockedPlane&& other) noexcept = default;
    LockedPlane(const LockedPlane&) = delete;
    LockedPlane& operator=(const LockedPlane&) = delete;
    LockedPlane& operator=(LockedPlane&&) = delete;

    // The ImageType number of the image.
    std::int32_t type() const { return type_; }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    std::size_t rowBytes() const { return rowBytes_; }
    PlaneAccess access() const { return lock_.access(); }
    // Changes how the leaf is unlocked: a holder that learns only after
    // locking whether it wrote the plane marks it ReadWrite before the end.
    void setAccess(PlaneAccess access) { lock_.setAccess(access); }
    MM_HANDLE leaf() const { return lock_.handle(); }
    std::byte* bytes() const { return lock_.bytes(); }

private:
    std::int32_t type_ = 0;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::size_t rowBytes_ = 0;
    StoreLock lock_;
};

// A locked leaf of an image of pixel type T, seen as rows of PixelOf<T>.
template <ImageType T> class PlaneView {
public:
    using Pixel = PixelOf<T>;

    PlaneView(MM_IMAGE_HANDLE image, const MM_VECTOR& position,
              PlaneAccess access = PlaneAccess::ReadOnly)
        : PlaneView(LockedPlane(image, position, access)) {}
    // Takes over a locked leaf; WrongType (the leaf is unlocked) unless its
    // image has type T.
    explicit PlaneView(LockedPlane&& locked) : plane_(std::move(locked)) {
        if (plane_.type() != T)
            throw PlaneError(PlaneFailure::WrongType, "the image has another pixel type");
        if (reinterpret_cast<std::uintptr_t>(plane_.bytes()) % alignof(Pixel) != 0)
            throw PlaneError(PlaneFailure::LockFailed, "the leaf is not aligned for its pixels");
    }

    std::uint32_t width() const { return plane_.width(); }
    std::uint32_t height() const { return plane_.height(); }
    std::size_t rowBytes() const { return plane_.rowBytes(); }
    MM_HANDLE leaf() const { return plane_.leaf(); }

    // Row y (0 at the top) of width() pixels; y must be below height().
    const Pixel* row(std::uint32_t y) const { return pixels(y); }
    // Writable rows: only for a ReadWrite view.
    Pixel* writableRow(std::uint32_t y) {
        if (plane_.access() != PlaneAccess::ReadWrite)
            throw std::logic_error("a read-only plane view has no writable rows");
        return pixels(y);
    }

private:
    Pixel* pixels(std::uint32_t y) const {
        // Every pixel type's C++ type has the size of a stored pixel, and the
        // constructor checked the leaf's alignment.
        return reinterpret_cast<Pixel*>(plane_.bytes() + std::size_t(y) * plane_.rowBytes());
    }

    LockedPlane plane_;
};

} // namespace pixel
