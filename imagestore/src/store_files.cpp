// Names of the store's files: the tables and the block files of the three
// folder layouts in the store folder, or the files of the tmpfs folder that
// holds a store without store folder.
#include "store.h"

#include <cstdio>
#include <filesystem>

namespace imagestore {

std::string tableFilePath(const char* diskName, const char* mappingName) {
    Store& s = store();
    if (s.diskStore)
        return s.folder + diskName + ".tarvine";
    return s.shm->path() + mappingName;
}

std::string slotTablePath(uint32_t slot) {
    char disk[32], mapping[32];
    std::snprintf(disk, sizeof disk, "DescriptorBlock%04u", slot);
    std::snprintf(mapping, sizeof mapping, "DesBlock%04u", slot);
    return tableFilePath(disk, mapping);
}

std::string blockFilePath(MM_HANDLE handle, bool layout62, bool layout63) {
    Store& s = store();
    char name[128];
    if (!s.diskStore) {
        std::snprintf(name, sizeof name, "MM%05lu", static_cast<unsigned long>(handle));
        return s.shm->path() + name;
    }
    unsigned slot = slotOf(handle);
    unsigned index = blockOf(handle);
    char flat[64];
    std::snprintf(flat, sizeof flat, "MMAllocation%04u%06u.tarvine", slot, index);
    if (layout63) {
        unsigned g = index & ~0xFFFu;
        std::snprintf(name, sizeof name, "Image%04u/Leaves%06uto%06u/%s", slot, g, g + 4096, flat);
    } else if (layout62) {
        std::snprintf(name, sizeof name, "Image%04u/%s", slot, flat);
    } else {
        std::snprintf(name, sizeof name, "%s", flat);
    }
    return s.folder + name;
}

std::string blockFilePath(MM_HANDLE handle) {
    return blockFilePath(handle, store().layout62, store().layout63);
}

std::string imageFolderPath(uint32_t slot) {
    char name[32];
    std::snprintf(name, sizeof name, "Image%04u", slot);
    return store().folder + name;
}

bool createFoldersAlong(const std::string& filePath) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(filePath).parent_path(), ec);
    return !ec;
}

} // namespace imagestore
