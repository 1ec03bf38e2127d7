/*
 * Turns an image's run-time pixel type into the matching compile-time class, giving the caller an
 * owned object or null when there is none.
 */
#include "family/qfactory.h"

#include "family/qderived.h"

namespace quotient {

std::unique_ptr<TImage> CreatePolymorphicImage(MM_IMAGE_HANDLE image) {
    std::unique_ptr<TImage> made;
    pixel::VisitPixelType(MM_GetImageType(image), [&](auto tag) {
        constexpr ImageType kType = decltype(tag)::kType;
        if constexpr (kHasQuotientRow<kType>)
            made = std::make_unique<Derived<TPixelImage<kType>>>(image);
    });
    return made;
}

} // namespace quotient
