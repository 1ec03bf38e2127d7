// An image of the store that a reader or builder is still making: deleted
// when the holder goes out of scope, unless released to the caller.
#pragma once

#include "imagestore/imagestore.h"

namespace imgio {

class OwnedImage {
public:
    explicit OwnedImage(MM_IMAGE_HANDLE image = 0) : image_(image) {}
    ~OwnedImage() { reset(); }
    OwnedImage(const OwnedImage&) = delete;
    OwnedImage& operator=(const OwnedImage&) = delete;

    MM_IMAGE_HANDLE get() const { return image_; }
    explicit operator bool() const { return image_ != 0; }
    // Deletes the image held (if any) and holds `image` instead.
    void reset(MM_IMAGE_HANDLE image = 0) {
        if (image_ != 0)
            MM_DeleteImage(image_);
        image_ = image;
    }
    MM_IMAGE_HANDLE release() {
        const MM_IMAGE_HANDLE image = image_;
        image_ = 0;
        return image;
    }

private:
    MM_IMAGE_HANDLE image_;
};

} // namespace imgio
