/*
 * Makes the pixel object that fits an image's type and hands its ownership to the caller. An image
 * type without a case gives null, and so does a failed allocation of the object, so callers must
 * test the result.
 */
#include "pixelfamily/factory.h"

#include <new>

namespace pixelfamily {

namespace {

template <class T> std::unique_ptr<TImage> Make(MM_IMAGE_HANDLE image) {
    return std::unique_ptr<TImage>(new (std::nothrow) Derived<T>(image));
}

} // namespace

std::unique_ptr<TImage> CreatePolymorphicImage(MM_IMAGE_HANDLE image) {
    switch (MM_GetImageType(image)) {
    case MM_8_BIT_BINARY:
        return Make<T8BitBinaryImage>(image);
    case MM_8_BIT_GREY:
        return Make<T8BitGreyImage>(image);
    case MM_12_BIT_GREY:
        return Make<T12BitImage>(image);
    case MM_16_BIT_GREY:
        return Make<T16BitImage>(image);
    case MM_24_BIT_COLOUR:
        return Make<T24BitColourImage>(image);
    case MM_32_BIT_FLOAT:
        return Make<T32BitFloatImage>(image);
    default:
        return nullptr;
    }
}

std::unique_ptr<TImage> CreateNewImageObject(MM_IMAGE_HANDLE image, bool whole) {
    // Must outlive the construction below: a FamilyPlane copies the thread's cover setting in its
    // constructor, and the end of the scope puts the outer setting back.
    const FamilyPlane::NewLeavesScope scope(whole ? leaffill::LeafFill::Cover::Whole
                                                  : leaffill::LeafFill::Cover::Partial);
    return CreatePolymorphicImage(image);
}

} // namespace pixelfamily
