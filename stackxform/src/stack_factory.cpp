/*
 * Turns an image's run-time pixel type into a compile-time one and makes the matching Derived
 * object, which the caller owns through a TImage pointer.
 */
#include "stack_factory.h"

#include "stack_derived.h"

#include "pixelfamily/factory.h"

#include <new>

namespace stackxform {

std::unique_ptr<TImage> CreatePolymorphicImage(MM_IMAGE_HANDLE image) {
    std::unique_ptr<TImage> object;
    if (MM_IsValidImageHandle(image) == 0)
        return object;
    pixel::VisitPixelType(MM_GetImageType(image), [&](auto tag) {
        constexpr ImageType T = decltype(tag)::kType;
        // Types without a pixel class compile to nothing here, and object stays null.
        if constexpr (pixelfamily::IsPolymorphicType(T))
            object.reset(new (std::nothrow) Derived<StackPixelImage<T>>(image));
    });
    return object;
}

} // namespace stackxform
