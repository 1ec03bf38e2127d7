// The default header that every new image receives, and the header copy
// between two images.
#include "image_access.h"

#include <cstring>

namespace imagestore {

// Gives the default image the LUT block and map table its values live in
// (stores made before images had them lack both), then its values.
bool prepareDefaultImage() {
    MM_IMAGE_HANDLE image = defaultImage();
    if (image == 0)
        return false;
    // Blocks already present are kept, so calling this again only resets the values.
    if (MM_GetColours(image) == 0) {
        MM_HANDLE colours = MM_Alloc(sizeof(MM_LUT), image);
        if (!colours || !MM_SetColours(image, colours))
            return false;
    }
    if (MM_GetMapTable(image) == 0 && !MM_SetMapTable(image, 1))
        return false;
    // The values come last because they are written into the two blocks ensured above. If the
    // header cannot be loaded, the LUT is not attempted.
    return MM_LoadDefHeader() && MM_LoadDefLUT();
}

} // namespace imagestore

using namespace imagestore;

extern "C" IMAGESTORE_API int32_t MM_LoadDefHeader(void) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        MM_IMAGE_HANDLE image = defaultImage();
        {
            HeaderAccess h(image, MM_UNLOCK_WRITTEN_LATER);
            if (!h)
                return 0;
            for (int d = 0; d < 10; ++d) {
                MM_DIMENSION& dim = h->Dim[d];
                dim.Origin = d == 8 ? 1.0 : 0.0;
                dim.Resolution = 1.0;
                // The whole field is cleared, not just terminated, because MM_CopyHeader copies
                // all its bytes into other images.
                std::memset(dim.Units, 0, sizeof dim.Units);
                std::memset(dim.Name, 0, sizeof dim.Name);
            }
            std::strcpy(h->Dim[0].Units, "um");
            std::strcpy(h->Dim[0].Name, "x");
            std::strcpy(h->Dim[1].Units, "um");
            std::strcpy(h->Dim[1].Name, "y");
            h->Gamma = 0.0;
            h->Offset = 0.0;
            h->Grey.Resolution = 1.0;
            std::memset(h->Grey.Units, 0, sizeof h->Grey.Units);
            std::strcpy(h->Grey.Units, "lux");
        }
        // The header access has ended with the scope above before these setters work on the same
        // image.
        MM_SetMapType(image, MM_MAP_GAMMA);
        MM_SetMapMin(image, 0.0);
        MM_SetMapMax(image, 255.0);
        return 1;
    });
}

extern "C" IMAGESTORE_API int32_t MM_SetDefHeader(MM_IMAGE_HANDLE image) {
    return image != 0 ? 1 : 0;
}

// With the default image as source, MM_CopyHeader also clears the names of dimensions 2 to 9 in
// the destination.
extern "C" IMAGESTORE_API int32_t MM_CopyDefHeader(MM_IMAGE_HANDLE image) {
    return image == 0 ? 0 : MM_CopyHeader(image, defaultImage());
}

// Copies the descriptive fields and the map. The channel dimension and the handles of the LUT, map
// table and comment blocks are left alone; copying those handles would make two images share
// blocks that each may free.
extern "C" IMAGESTORE_API int32_t MM_CopyHeader(MM_IMAGE_HANDLE destination,
                                                MM_IMAGE_HANDLE source) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        if (destination == 0 || source == 0)
            return 0;
        CallHold hold;
        if (!hold)
            return 0;
        // The source is copied to a local first, so the two headers are never open together and
        // source and destination may be the same image.
        MM_IMAGE_HEADER from;
        {
            HeaderAccess s(source, MM_UNLOCK_READ);
            if (!s)
                return 0;
            std::memcpy(&from, s.data(), sizeof from);
        }
        // Names beyond x and y do not pass to or from the default image. A "Wavelength" on
        // dimension 2 arriving that way would let MM_GetChannelDim choose that dimension for an
        // image that never named it.
        bool withDefault = destination == defaultImage() || source == defaultImage();
        {
            HeaderAccess d(destination, MM_UNLOCK_WRITTEN_LATER);
            if (!d)
                return 0;
            for (int i = 0; i < 10; ++i) {
                MM_DIMENSION& to = d->Dim[i];
                to.Origin = from.Dim[i].Origin;
                to.Resolution = from.Dim[i].Resolution;
                std::memcpy(to.Units, from.Dim[i].Units, sizeof to.Units);
                std::memcpy(to.Name, from.Dim[i].Name, sizeof to.Name);
                if (withDefault && i >= 2)
                    std::memset(to.Name, 0, sizeof to.Name);
            }
            d->Gamma = from.Gamma;
            d->Offset = from.Offset;
            d->Grey.Resolution = from.Grey.Resolution;
            std::memcpy(d->Grey.Units, from.Grey.Units, sizeof d->Grey.Units);
        }
        // Runs once the destination header is released; its result does not affect the 1 returned.
        MM_Copy_Map(destination, source);
        return 1;
    });
}
