// A second process for the multi-process tests. It opens the store the
// registry names (the test's sandbox is inherited) and runs one command:
//   write <size> <text>       allocate a block, write, unlock; prints the handle
//   read <handle> <n>         prints the block's first n bytes
//   hold-volume               takes the volume lock, prints "held", waits
//   hold-change               takes the change lock, prints "held", waits
//   hold-lock <handle>...     locks the blocks, prints "held", waits
//   lock-and-exit <handle>    locks the block and ends without unlocking it
//   refill <handle> <text>    frees the slot's block, allocates a block of the
//                             same size anew, writes; prints the new handle
//   free <handle>             frees the block; prints the result
//   create <w> <h> <n> <c>    creates an 8-bit image of n leaves, each filled
//                             with the character c; prints the handle
//   read-leaf <image> <i> <n> prints the first n bytes of leaf i
//   list                      prints the listed handles, then "end"
//   delete <image>            deletes the image; prints the result
//   reuse <image> <w> <h> <c> deletes the image and creates one of w x h in
//                             its slot, filled with c; prints the handle
//   create-slow <n>           creates an image of n leaves made 2 ms apart;
//                             prints the handle, then "ended" once the
//                             allocation thread is done
//   churn <rounds> <c>        creates, fills, checks, locks and deletes an
//                             image per round; prints "ok" or what failed
//   half-add                  takes the volume lock, moves the listed
//                             entries one place back as an addition does,
//                             prints "held" and waits before the new entry
#include "image_access.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace imagestore;

namespace {

std::atomic<int> allocationsDone{0};

void waitForever() {
    std::puts("held");
    std::fflush(stdout);
    for (;;)
        pause();
}

MM_HANDLE handleArg(const char* text) {
    return static_cast<MM_HANDLE>(std::strtoul(text, nullptr, 0));
}

void printHandle(MM_HANDLE h) {
    std::printf("0x%08x\n", h);
    std::fflush(stdout);
}

int writeBlock(uint32_t size, const char* text) {
    MM_HANDLE h = MM_Alloc(size, MM_EXTENDED_TAG);
    auto* p = static_cast<char*>(MM_Lock(h, 0));
    if (!p)
        return 2;
    std::memcpy(p, text, std::strlen(text));
    MM_Unlock(h, MM_UNLOCK_WRITTEN_NOW);
    printHandle(h);
    return 0;
}

MM_VECTOR leafPosition(MM_IMAGE_HANDLE image, uint32_t index) {
    MM_VECTOR sizes{}, position{};
    for (int d = 0; d < 10; ++d)
        sizes.Position[d] = MM_GetSize(image, d);
    MM_CalculateIndexVector(index, &position, &sizes);
    return position;
}

// An 8-bit image of `leaves` leaves of w x h, each filled with `fill`.
MM_IMAGE_HANDLE createFilled(uint32_t w, uint32_t h, uint32_t leaves, char fill) {
    MM_VECTOR sizes{};
    for (int d = 0; d < 10; ++d)
        sizes.Position[d] = 1;
    sizes.Position[0] = w;
    sizes.Position[1] = h;
    sizes.Position[2] = leaves;
    int before = allocationsDone;
    MM_IMAGE_HANDLE image = MM_CreateNDIM(sizes, MM_8_BIT_GREY, 0);
    if (!image)
        return 0;
    for (int i = 0; i < 20000 && allocationsDone == before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::string bytes(size_t(w) * h, fill);
    for (uint32_t i = 0; i < leaves; ++i) {
        MM_VECTOR p = leafPosition(image, i);
        if (MM_WriteBufferToLeaf(image, p, bytes.data(), uint32_t(bytes.size())) != 1)
            return 0;
    }
    return image;
}

// The next image goes to the image's slot, now free.
MM_IMAGE_HANDLE createInSlotOf(MM_IMAGE_HANDLE image, uint32_t w, uint32_t h, char fill) {
    {
        VolumeGuard v;
        if (!v)
            return 0;
        v.header()->LastHandle = image - (1u << MM_SLOT_SHIFT);
    }
    return createFilled(w, h, 1, fill);
}

bool leafHolds(MM_IMAGE_HANDLE image, uint32_t index, char fill) {
    std::vector<char> buffer(MM_GetLeafSize(image));
    return !buffer.empty() &&
           MM_ReadBufferFromLeaf(image, leafPosition(image, index), buffer.data(),
                                 uint32_t(buffer.size())) == 1 &&
           std::all_of(buffer.begin(), buffer.end(), [&](char c) { return c == fill; });
}

// Rounds of creation, filling, checking, locking and deletion, while other
// processes do the same on the store.
int churn(int rounds, char fill) {
    for (int round = 0; round < rounds; ++round) {
        uint32_t w = 8 + uint32_t(round % 5), leaves = 1 + uint32_t(round % 3);
        MM_IMAGE_HANDLE image = createFilled(w, 4, leaves, fill);
        if (!image) {
            std::printf("round %d: creation failed\n", round);
            return 3;
        }
        for (uint32_t i = 0; i < leaves; ++i) {
            if (!leafHolds(image, i, fill) || MM_GetWidth(image) != w) {
                std::printf("round %d: image 0x%08x leaf %u changed\n", round, image, i);
                return 4;
            }
        }
        MM_HANDLE leaf = MM_GetData(image, leafPosition(image, 0));
        auto* p = static_cast<char*>(MM_Lock(leaf, 0));
        if (!p || p[0] != fill) {
            std::printf("round %d: lock of 0x%08x failed\n", round, leaf);
            return 5;
        }
        // Locked, the image stays.
        if (MM_DeleteImage(image) != 0) {
            std::printf("round %d: locked image deleted\n", round);
            return 6;
        }
        MM_Unlock(leaf, 0);
        // Another process reading the image holds a lock for a moment.
        int tries = 0;
        while (MM_DeleteImage(image) != 1 && ++tries < 5000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (tries == 5000) {
            std::printf("round %d: deletion failed\n", round);
            return 7;
        }
    }
    std::puts("ok");
    return 0;
}

int readLeaf(MM_IMAGE_HANDLE image, uint32_t index, size_t n) {
    std::vector<char> buffer(MM_GetLeafSize(image));
    if (buffer.empty() || MM_ReadBufferFromLeaf(image, leafPosition(image, index), buffer.data(),
                                                uint32_t(buffer.size())) != 1)
        return 2;
    std::fwrite(buffer.data(), 1, std::min(n, buffer.size()), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    leafAllocationPause = [] {};
    MM_RegisterAllocationCompleteFunction([](MM_IMAGE_HANDLE) -> int32_t {
        ++allocationsDone;
        return 0;
    });
    if (argc < 2 || MM_Initialise() != 1)
        return 1;
    std::string cmd = argv[1];
    if (cmd == "write" && argc == 4)
        return writeBlock(static_cast<uint32_t>(std::atoi(argv[2])), argv[3]);
    if (cmd == "read" && argc == 4) {
        MM_HANDLE h = handleArg(argv[2]);
        auto* p = static_cast<const char*>(MM_Lock(h, 0));
        if (!p)
            return 2;
        std::fwrite(p, 1, static_cast<size_t>(std::atoi(argv[3])), stdout);
        MM_Unlock(h, 0);
        return 0;
    }
    if (cmd == "hold-volume") {
        if (!lockVolume())
            return 2;
        waitForever();
    }
    if (cmd == "hold-change") {
        MM_DISK_INFO* h = lockVolume();
        if (!h || lockChange() != 0)
            return 2;
        unlockVolume(h);
        waitForever();
    }
    if (cmd == "hold-lock" && argc >= 3) {
        for (int i = 2; i < argc; ++i) {
            if (!MM_Lock(handleArg(argv[i]), 0))
                return 2;
        }
        waitForever();
    }
    if (cmd == "lock-and-exit" && argc == 3)
        return MM_Lock(handleArg(argv[2]), 0) ? 0 : 2;
    if (cmd == "refill" && argc == 4) {
        MM_HANDLE old = handleArg(argv[2]);
        uint32_t size = MM_GetHandleSize(old);
        if (MM_Free(old) != 1)
            return 3;
        return writeBlock(size, argv[3]);
    }
    if (cmd == "free" && argc == 3) {
        std::printf("%d\n", MM_Free(handleArg(argv[2])));
        return 0;
    }
    if (cmd == "create" && argc == 6) {
        MM_IMAGE_HANDLE image = createFilled(static_cast<uint32_t>(std::atoi(argv[2])),
                                             static_cast<uint32_t>(std::atoi(argv[3])),
                                             static_cast<uint32_t>(std::atoi(argv[4])), argv[5][0]);
        if (!image)
            return 2;
        printHandle(image);
        return 0;
    }
    if (cmd == "read-leaf" && argc == 5)
        return readLeaf(handleArg(argv[2]), static_cast<uint32_t>(std::atoi(argv[3])),
                        static_cast<size_t>(std::atoi(argv[4])));
    if (cmd == "delete" && argc == 3) {
        std::printf("%d\n", MM_DeleteImage(handleArg(argv[2])));
        return 0;
    }
    if (cmd == "reuse" && argc == 6) {
        MM_IMAGE_HANDLE old = handleArg(argv[2]);
        if (MM_DeleteImage(old) != 1)
            return 3;
        MM_IMAGE_HANDLE image =
            createInSlotOf(old, static_cast<uint32_t>(std::atoi(argv[3])),
                           static_cast<uint32_t>(std::atoi(argv[4])), argv[5][0]);
        if (!image)
            return 2;
        printHandle(image);
        return 0;
    }
    if (cmd == "create-slow" && argc == 3) {
        leafAllocationPause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };
        MM_VECTOR sizes{};
        for (int d = 0; d < 10; ++d)
            sizes.Position[d] = 1;
        sizes.Position[0] = sizes.Position[1] = 16;
        sizes.Position[2] = static_cast<uint32_t>(std::atoi(argv[2]));
        MM_IMAGE_HANDLE image = MM_CreateNDIM(sizes, MM_8_BIT_GREY, 0);
        if (!image)
            return 2;
        printHandle(image);
        while (allocationRunning(image, nullptr, nullptr))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::puts("ended");
        return 0;
    }
    if (cmd == "half-add") {
        MM_DISK_INFO* h = lockVolume();
        if (!h)
            return 2;
        for (uint32_t i = h->Images; i > 0; --i) {
            moveImageHandle(i - 1, i);
            moveImageName(i - 1, i);
        }
        waitForever();
    }
    if (cmd == "churn" && argc == 4)
        return churn(std::atoi(argv[2]), argv[3][0]);
    if (cmd == "churn-and-hold" && argc == 4) {
        if (const int rc = churn(std::atoi(argv[2]), argv[3][0]))
            return rc;
        waitForever();
    }
    if (cmd == "list") {
        for (uint32_t i = 0; MM_GetImageHandle(i); ++i)
            printHandle(MM_GetImageHandle(i));
        std::puts("end");
        return 0;
    }
    return 1;
}
