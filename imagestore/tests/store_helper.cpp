// A second process for the multi-process tests. It opens the store the
// registry names (the test's sandbox is inherited) and runs one command:
//   write <size> <text>       allocate a block, write, unlock; prints the handle
//   read <handle> <n>         prints the block's first n bytes
//   hold-volume               takes the volume lock, prints "held", waits
//   hold-change               takes the change lock, prints "held", waits
//   hold-lock <handle>        locks the block, prints "held", waits
//   refill <handle> <text>    frees the slot's block, allocates a block of the
//                             same size anew, writes; prints the new handle
#include "store.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace imagestore;

namespace {

void waitForever() {
    std::puts("held");
    std::fflush(stdout);
    for (;;)
        pause();
}

MM_HANDLE handleArg(const char* text) {
    return static_cast<MM_HANDLE>(std::strtoul(text, nullptr, 0));
}

int writeBlock(uint32_t size, const char* text) {
    MM_HANDLE h = MM_Alloc(size, MM_EXTENDED_TAG);
    auto* p = static_cast<char*>(MM_Lock(h, 0));
    if (!p)
        return 2;
    std::memcpy(p, text, std::strlen(text));
    MM_Unlock(h, MM_UNLOCK_WRITTEN_NOW);
    std::printf("0x%08x\n", h);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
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
    if (cmd == "hold-lock" && argc == 3) {
        if (!MM_Lock(handleArg(argv[2]), 0))
            return 2;
        waitForever();
    }
    if (cmd == "refill" && argc == 4) {
        MM_HANDLE old = handleArg(argv[2]);
        uint32_t size = MM_GetHandleSize(old);
        if (MM_Free(old) != 1)
            return 3;
        return writeBlock(size, argv[3]);
    }
    return 1;
}
