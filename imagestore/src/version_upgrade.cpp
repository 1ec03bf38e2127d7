// Moving the block files of stores written by older versions into the
// current folder layout.
#include "store.h"
#include "store_trace.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace imagestore {

namespace {

const char kUpgradeQuestion[] =
    "An older version of the Velto Image Disk has been detected.\nThis can be updated "
    "automatically by selecting YES!\nIf you choose not to update the image disk, it will still "
    "work correctly\nbut you will be prompted to update each time you start Velto Zeph.";

bool versionIs(const char* text) {
    char want[32] = {};
    std::memcpy(want, text, std::min(std::strlen(text), sizeof want));
    return std::memcmp(store().header->Version, want, sizeof want) == 0;
}

void setVersion(const char* text) {
    std::memset(store().header->Version, 0, 32);
    std::memcpy(store().header->Version, text, std::min<size_t>(std::strlen(text), 32));
}

// Renames every block file of every taken slot from one layout to the next.
// A missing file is passed over; any other failure leaves the version as it
// is, and a later opening resumes where this one stopped.
bool convert(bool from62, bool from63, bool to62, bool to63) {
    Store& s = store();
    if (!s.diskStore)
        return true;
    bool ok = true;
    for (uint32_t slot = 2; slot < kSlots; ++slot) {
        MM_DESCRIPTOR_BLOCK p{};
        if (!getDescriptor(slot, &p) || p.BlockSize == 0)
            continue;
        for (uint32_t index = 0; index < p.BlockSize; ++index) {
            MM_HANDLE h = slotHandle(slot) | index;
            std::string from = blockFilePath(h, from62, from63);
            std::string to = blockFilePath(h, to62, to63);
            if (index == 0 || (index & 0xFFFu) == 0)
                createFoldersAlong(to);
            if (std::rename(from.c_str(), to.c_str()) != 0 && errno != ENOENT) {
                STORE_TRACE(1, "*** Upgrade rename '%s' failed %d\n", from.c_str(), errno);
                ok = false;
            }
        }
    }
    return ok;
}

} // namespace

void upgradeStoreVersion() {
    Store& s = store();
    if (versionIs(kVersion63))
        return;
    bool is60 = versionIs(kVersion60);
    if (!yesNoMsg(kUpgradeQuestion)) {
        if (is60)
            s.layout62 = false;
        s.layout63 = false;
        return;
    }
    if (is60) {
        s.layout62 = convert(false, false, true, false);
        if (!s.layout62) {
            s.layout63 = false;
            return;
        }
        setVersion(kVersion62);
    }
    s.layout63 = convert(true, false, true, true);
    if (s.layout63)
        setVersion(kVersion63);
}

} // namespace imagestore
