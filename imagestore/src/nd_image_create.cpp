// Creating images: the checks of sizes, memory and disk, the header, leaf
// index and LUT, the listing and naming, and the start of the allocation
// thread that makes the leaves after the creation has returned.
#include "image_access.h"
#include "image_deletion.h"
#include "store_trace.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace imagestore {

namespace {

// Starts at 0 and hands out the value before the increment, so the first image named in a process
// gets the number 0. Being atomic, it gives concurrent creations different numbers.
std::atomic<int32_t> imageCounter{0};

constexpr const char* kLeafTooLarge =
    "Image Allocation Error!\n\nIndividual image leaves cannot exceed the 2Gb\nTry again using a "
    "smaller image size.\n";
constexpr const char* kTooManyLeaves =
    "Image Allocation Error!\n\nThis allocation would exceed the maximum number of image leaves "
    "( 997,950).\nTry again using a smaller number of leaves.";
constexpr const char* kFourGigabytes =
    "Image Allocation Error!\n\nThis allocation would exceed the NT 4Gb image limit.\nTry again "
    "using a smaller number of leaves.";
constexpr const char* kNoSpace =
    "Image Allocation Error!\n\nDelete Images From Image List\nor Delete Files to Increase Disk "
    "Space";
constexpr const char* kNdCreateNoExclusiveAccess =
    "Image Allocation Error!\n\nCould not gain exclusive access to Image Disk\nOther process has "
    "exclusive lock to the disk.";

// The progress text of the creation running in this process.
char progressTitle[256];

// Puts the title in front of the step, so createNDIM must fill progressTitle before the first
// call. The title holds at most 255 characters, which leaves room for the step in the 512 here.
void progressText(MM_IMAGE_HANDLE image, const char* step) {
    char text[512];
    std::snprintf(text, sizeof text, "%s : %s", progressTitle, step);
    relayProgressText(image, text);
}

// The machine's memory does not change while the process runs: it is read
// (a parse of the system's memory table) once, not for every image.
uint32_t physicalMemory() {
    static const uint32_t bytes = MM_GetPhysicalMemory();
    return bytes;
}

// Every size must be at least 1 and the leaf count must fit in 32 bits.
bool sizesAcceptable(const MM_VECTOR& sizes) {
    return leafSizesValid(sizes);
}

// Multiplies dimensions 2 to 9; 0 and 1 are the width and height of a leaf. Sizes of 512, 512, 3,
// 4 and then ones give 12 leaves. Callers check the sizes first, which keeps the product within
// range.
uint64_t leafCountOf(const MM_VECTOR& sizes) {
    uint64_t n = 1;
    for (int d = 2; d < 10; ++d)
        n *= sizes.Position[d];
    return n;
}

// Names a new image with the creation counter, made unique.
bool nameNewImage(MM_IMAGE_HANDLE image) {
    char name[16];
    std::snprintf(name, sizeof name, "%d", nextImageCounter());
    return MM_SetName(image, name) != 0;
}

// The fill clears the whole header, so it must come before the sizes and before anything else is
// stored there. Both creations call this straight after allocating the header.
void writeNewHeader(MM_IMAGE_HANDLE image, const MM_VECTOR& sizes, bool zeroFill) {
    HeaderAccess h(image, MM_UNLOCK_WRITTEN_LATER);
    if (!h)
        return;
    if (zeroFill)
        std::memset(h.data(), 0, sizeof(MM_IMAGE_HEADER));
    for (int d = 0; d < 10; ++d)
        h->Dim[d].Size = sizes.Position[d];
}

// Colours block (unless the caller makes the channels, which brings its
// own), empty comment, pixel type: the common tail of both creations before
// listing.
enum class NewColours { Block, FromChannels };

// A false result can leave the header partly filled; the callers then free the root and the image,
// so nothing is undone here.
bool finishHeader(MM_IMAGE_HANDLE image, int32_t type, NewColours colours) {
    if (colours == NewColours::Block) {
        MM_HANDLE block = MM_Alloc(sizeof(MM_LUT), image);
        if (!block || !MM_SetColours(image, block))
            return false;
    }
    if (!MM_SetCommentSize(image, 0) || !MM_SetComment(image, 0))
        return false;
    return MM_SetImageType(image, static_cast<uint8_t>(type)) != 0;
}

// An image whose header and leaves all take files kept from freed blocks
// needs no new space: the file system is not asked for its free space.
bool keptFilesServe(bool singleFile, uint32_t leafBytes, uint64_t leaves) {
    // In single-file mode the leaves share the header's block, so its size is not the
    // kHeaderBlockSize asked about below.
    if (singleFile)
        return false;
    // The guard lasts only for this query; createNDIM takes its own afterwards.
    VolumeGuard v;
    return v && recycledFilesServe(kHeaderBlockSize, leafBytes, leaves);
}

// The name is copied out under a read lock, and the inner scope ends that lock before MM_AddImage
// is called with the copy. Needs nameNewImage to have run.
bool listImage(MM_IMAGE_HANDLE image) {
    char name[256] = {};
    {
        HeaderAccess h(image, MM_UNLOCK_READ);
        if (!h)
            return false;
        std::memcpy(name, h->ImageName, sizeof name);
    }
    return MM_AddImage(image, name) != 0;
}

// Works in three stages: checks that need no lock, then header, root, colours and listing under
// the volume guard and the change lock, then the defaults once the change lock is released. It
// allocates no leaf data itself; MM_CreateNDIM starts the thread for that. Returns 0 on failure,
// with lastError set to 1.
MM_IMAGE_HANDLE createNDIM(const MM_VECTOR& sizes, int32_t pixelType) {
    Store& s = store();
    // Only the low byte counts as the pixel type: 0x103 is treated as 3.
    int32_t type = static_cast<uint8_t>(pixelType);
    if (!sizesAcceptable(sizes)) {
        s.lastError = 1;
        return 0;
    }
    uint32_t b = bytesPerPixel(type);
    // 128 bits are needed because the product is made before any limit is applied: two sizes near
    // 2^32 at 4 bytes a pixel give about 2^66, which would wrap in 64 bits and could pass the
    // check.
    unsigned __int128 leaf128 =
        static_cast<unsigned __int128>(b) * sizes.Position[0] * sizes.Position[1];
    // A leaf may take half the physical memory, at most 2147483647 bytes. A machine with 2 GiB
    // allows 1 GiB. With 8 GiB the memory figure is already clamped to 4294967295, and half of
    // that is the same 2147483647.
    uint64_t limit = std::min<uint64_t>(uint64_t(physicalMemory()) / 2, 2147483647u);
    if (leaf128 > limit) {
        systemModalWarning(kLeafTooLarge);
        s.lastError = 1;
        return 0;
    }
    uint32_t leafBytes = static_cast<uint32_t>(leaf128);
    uint64_t n = leafCountOf(sizes);
    if (n > MM_MAX_LEAVES) {
        warningMsg("%s", kTooManyLeaves);
        s.lastError = 1;
        return 0;
    }
    bool singleFile = singleFileMode();
    // Dividing avoids a product that could overflow. For leaves of 1048576 bytes the quotient is
    // 4095, so 4095 leaves pass and 4096 are refused.
    if (singleFile && (0xFFFFFFFFull - 1457) / leafBytes < n) {
        warningMsg("%s", kFourGigabytes);
        s.lastError = 1;
        return 0;
    }
    // The sum is made in 64 bits: a leaf is below 2^31 bytes and the leaf count is capped above.
    uint64_t total = kHeaderBlockSize + n * leafBytes;
    // The test for kept files comes first, so the file system is asked for free space only when
    // new space is needed.
    if (!keptFilesServe(singleFile, leafBytes, n) && MM_GetAvailableImageMemoryExt() < total) {
        warningMsg("%s", kNoSpace);
        STORE_TRACE(1, "MM_CreateNDIM failed. (MM_GetAvailableImageMemoryExt() < i64totalBytes)");
        s.lastError = 1;
        return 0;
    }

    VolumeGuard volume;
    if (!volume) {
        s.lastError = 1;
        return 0;
    }
    if (lockChange() != 0) {
        warningMsg("%s", kNdCreateNoExclusiveAccess);
        s.lastError = 1;
        return 0;
    }
    bool changeHeld = true;
    // The flag makes a second call harmless, so fail and the normal path can share this without
    // unlocking twice.
    auto releaseChange = [&] {
        if (changeHeld) {
            unlockChange();
            changeHeld = false;
        }
    };
    // The change lock is released before the box appears, so it is not held while the box waits
    // for an answer. Blocks already allocated must be freed before calling this, as it knows
    // nothing of them.
    auto fail = [&](bool warn) -> MM_IMAGE_HANDLE {
        releaseChange();
        if (warn)
            warningMsg("%s", kNoSpace);
        s.lastError = 1;
        return 0;
    };

    char typeName[32];
    GetPixelTypeInfo(type, typeName);
    // Handle 0 stands for the creation as a whole here, since no image exists yet; later steps
    // pass the real handle.
    relayProgressPercent(0, 0);
    std::snprintf(progressTitle, sizeof progressTitle,
                  "Allocating %s Image\r\n : Size %d by %d of %d leaves\r\n", typeName,
                  int(sizes.Position[0]), int(sizes.Position[1]), int(n));
    relayProgressText(0, progressTitle);
    progressText(0, "Allocating Image Header");

    // In single-file mode one block holds the header and all the leaves; otherwise it holds the
    // header alone.
    uint32_t headerSize =
        singleFile ? static_cast<uint32_t>(kHeaderBlockSize + n * leafBytes) : kHeaderBlockSize;
    MM_IMAGE_HANDLE image = allocImageHeader(headerSize, MM_IMAGE_TAG, static_cast<uint32_t>(n));
    if (!image)
        return fail(true);
    writeNewHeader(image, sizes, true);

    progressText(image, "Allocating Image Leaves");
    clearAllocationStop(image);
    MM_HANDLE root = MM_AllocRoot(sizes, image);
    if (!root) {
        MM_Free(image);
        // When the host's abort callback reports an abort, the failure was wanted and no lack of
        // space is shown.
        return fail(queryProgressAbort() == 0);
    }
    if (!MM_SetDataRoot(image, root)) {
        // The root is freed while the image still exists, and both before fail releases the change
        // lock.
        MM_FreeRoot(root, sizes);
        MM_Free(image);
        return fail(false);
    }

    progressText(image, "Allocating Image LUT");
    // The channels' LUT block, zeroed as a colours block of its own would
    // be, is the image's colours: making both would map, write and drop one
    // block more for every image.
    if (!finishHeader(image, type, NewColours::FromChannels) || !MM_SetChannelDim(image, -1)) {
        MM_FreeRoot(root, sizes);
        MM_Free(image);
        return fail(false);
    }
    MM_LoadDefLUT();

    progressText(image, "Adding Image to Image List");
    if (!nameNewImage(image) || !listImage(image)) {
        MM_Free(image);
        return fail(false);
    }
    // The change is announced only once the image is named and listed, and while the change lock
    // is still held.
    notifyChange();
    releaseChange();

    MM_CopyDefHeader(image);
    MM_CopyDefLUT(image);
    progressText(image, "Image Complete");
    relayProgressPercent(image, 100);
    return image;
}

} // namespace

int32_t nextImageCounter() {
    return imageCounter.fetch_add(1);
}

} // namespace imagestore

using namespace imagestore;

extern "C" IMAGESTORE_API MM_IMAGE_HANDLE MM_CreateNDIM(MM_VECTOR sizes, int32_t pixelType,
                                                        int32_t) {
    return guarded<MM_IMAGE_HANDLE>(0, [&]() -> MM_IMAGE_HANDLE {
        // Every block the creation writes goes to the disk once, in the
        // write-back of all modified blocks before the call returns.
        MM_IMAGE_HANDLE image = 0;
        {
            // The inner scope ends the deferral before the modified blocks are written below.
            DeferredWriteBack deferred;
            image = createNDIM(sizes, pixelType);
        }
        if (!image)
            return 0;
        MM_PurgeDirtyBlocks();
        {
            // The tables are flushed under a guard of their own, since the one in createNDIM ended
            // with that call. If the guard cannot be had, the flush is skipped and the creation
            // goes on.
            VolumeGuard v;
            if (v)
                flushTables();
        }
        // Started last, after the header and tables have been written back. The image is already
        // listed by then, so a failed start removes it through deleteImage instead of just freeing
        // its blocks.
        if (!fireLeafThread(image, sizes, bytesPerPixel(pixelType), singleFileMode())) {
            deleteImage(image, false);
            return 0;
        }
        return image;
    });
}

extern "C" IMAGESTORE_API MM_IMAGE_HANDLE MM_CreateNDIM_ptr(const MM_VECTOR* sizes,
                                                            int32_t pixelType,
                                                            int32_t numberOfColours) {
    return sizes ? MM_CreateNDIM(*sizes, pixelType, numberOfColours) : 0;
}

extern "C" IMAGESTORE_API MM_IMAGE_HANDLE MM_CreateImage(uint32_t width, uint32_t height,
                                                         int32_t pixelType,
                                                         int32_t numberOfColours) {
    // Sizes of 1 in the other eight dimensions make leafCountOf return 1, a single leaf. A zero
    // there would make the whole product 0.
    MM_VECTOR sizes{{width, height, 1, 1, 1, 1, 1, 1, 1, 1}};
    return MM_CreateNDIM(sizes, pixelType, numberOfColours);
}

extern "C" IMAGESTORE_API MM_IMAGE_HANDLE MM_CreateStack(uint32_t width, uint32_t height,
                                                         uint32_t depth, int32_t pixelType,
                                                         int32_t numberOfColours) {
    // The depth is dimension 2, the first that leafCountOf multiplies, so a depth of 20 gives 20
    // leaves.
    MM_VECTOR sizes{{width, height, depth, 1, 1, 1, 1, 1, 1, 1}};
    return MM_CreateNDIM(sizes, pixelType, numberOfColours);
}

// Makes the header, the root and leaves through MM_AllocDefoliatedLeaves, all within the call: no
// leaf thread is started and no progress is relayed. It asks neither for free space nor for the
// memory limit of createNDIM; a leaf may have up to 4294967295 bytes.
extern "C" IMAGESTORE_API MM_IMAGE_HANDLE MM_CreateDefoliatedNDIM(MM_VECTOR sizes,
                                                                  int32_t pixelType, int32_t) {
    return guarded<MM_IMAGE_HANDLE>(0, [&]() -> MM_IMAGE_HANDLE {
        Store& s = store();
        int32_t type = static_cast<uint8_t>(pixelType);
        uint64_t leaf = uint64_t(bytesPerPixel(type)) * sizes.Position[0] * sizes.Position[1];
        if (!sizesAcceptable(sizes) || leaf > 0xFFFFFFFFull) {
            s.lastError = 1;
            return 0;
        }
        VolumeGuard volume;
        if (!volume)
            return 0;
        if (lockChange() != 0) {
            warningMsg("%s", kNdCreateNoExclusiveAccess);
            return 0;
        }
        uint64_t n = leafCountOf(sizes);
        if (n > MM_MAX_LEAVES) {
            // The change lock is already held here, so it is released before the warning box is
            // shown.
            unlockChange();
            warningMsg("%s", kTooManyLeaves);
            return 0;
        }
        MM_IMAGE_HANDLE image =
            allocImageHeader(kHeaderBlockSize, MM_IMAGE_TAG, static_cast<uint32_t>(n));
        MM_HANDLE root = 0;
        if (image) {
            writeNewHeader(image, sizes, false);
            clearAllocationStop(image);
            root = MM_AllocRoot(sizes, image);
        }
        // Covers a failed header, root or link in one place: root stays 0 when there is no image,
        // and only what was really allocated is freed, the root before the image.
        if (!root || !MM_SetDataRoot(image, root)) {
            if (root)
                MM_FreeRoot(root, sizes);
            if (image)
                MM_Free(image);
            unlockChange();
            s.lastError = 1;
            return 0;
        }
        // Unlike createNDIM, this announces the change and releases the lock before the leaves,
        // name and listing are done. Only the volume guard covers the steps that follow.
        notifyChange();
        unlockChange();
        // The order matters: the leaves need the root, and listImage reads the name that
        // nameNewImage has set. The first failure skips the rest.
        if (!MM_AllocDefoliatedLeaves(root, sizes, static_cast<int32_t>(bytesPerPixel(type)),
                                      image) ||
            !finishHeader(image, type, NewColours::Block) || !nameNewImage(image) ||
            !listImage(image)) {
            MM_FreeRoot(root, sizes);
            MM_Free(image);
            s.lastError = 1;
            return 0;
        }
        return image;
    });
}

extern "C" IMAGESTORE_API MM_IMAGE_HANDLE MM_CreateDefoliatedNDIM_ptr(const MM_VECTOR* sizes,
                                                                      int32_t pixelType,
                                                                      int32_t numberOfColours) {
    // A null pointer gives 0 without touching lastError.
    return sizes ? MM_CreateDefoliatedNDIM(*sizes, pixelType, numberOfColours) : 0;
}

// Kept for older hosts: creates nothing.
extern "C" IMAGESTORE_API int32_t MM_CreateMultiGrabNDIM(int32_t, int32_t, int32_t) {
    return 0;
}
