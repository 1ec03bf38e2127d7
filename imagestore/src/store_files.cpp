// Names of the store's files: the tables and the block files of the three
// folder layouts in the store folder, or the files of the tmpfs folder that
// holds a store without store folder.
#include "store.h"
#include "store_trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace imagestore {

std::string tableFilePath(const char* diskName, const char* mappingName) {
    Store& s = store();
    if (s.diskStore)
        return s.folder + diskName + ".tarvine";
    return s.shm->path() + mappingName;
}

// Slot 7 gives DescriptorBlock0007.tarvine in a disk store and DesBlock0007 in the shared folder;
// both names are built and tableFilePath picks one.
std::string slotTablePath(uint32_t slot) {
    char disk[32], mapping[32];
    std::snprintf(disk, sizeof disk, "DescriptorBlock%04u", slot);
    std::snprintf(mapping, sizeof mapping, "DesBlock%04u", slot);
    return tableFilePath(disk, mapping);
}

// The layouts come as arguments so that a caller can name a block's file in a layout other than
// the current one; layout63 wins when both are set. A store without folder ignores them and names
// the file by the whole handle.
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
        // Groups of 4096 blocks share a folder: index 5000 is rounded down to 4096 and lands in
        // Leaves004096to008192, whose second number is already the first index of the next folder.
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

namespace {

// The name of a file of the shared folder inside it; null for any other path.
const char* nameInSharedFolder(const std::string& path) {
    const Store& s = store();
    if (s.shmFolder < 0 || !s.shm)
        return nullptr;
    const std::string& folder = s.shm->path();
    // Only a direct child counts: the path has to be longer than the folder, begin with it and
    // hold no further slash, so that the rest is one name relative to the folder's descriptor.
    if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0 ||
        path.find('/', folder.size()) != std::string::npos)
        return nullptr;
    // Points into the caller's string, so it is good only while that string lives unchanged.
    return path.c_str() + folder.size();
}

} // namespace

int renameStoreFile(const std::string& from, const std::string& to) {
    const char* fromName = nameInSharedFolder(from);
    const char* toName = nameInSharedFolder(to);
    if (fromName && toName)
        return renameat(store().shmFolder, fromName, store().shmFolder, toName);
    return std::rename(from.c_str(), to.c_str());
}

int statStoreFile(const std::string& path, struct stat* out) {
    if (const char* name = nameInSharedFolder(path))
        return fstatat(store().shmFolder, name, out, 0);
    return stat(path.c_str(), out);
}

std::string imageFolderPath(uint32_t slot) {
    char name[32];
    std::snprintf(name, sizeof name, "Image%04u", slot);
    return store().folder + name;
}

void reportRefusedSharedFile(const std::string& refusal) {
    trace::debugOutput("imagestore: shared-memory folder refused: " + refusal + "\n");
}

bool createFoldersAlong(const std::string& filePath) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(filePath).parent_path(), ec);
    // create_directories returns false for folders that exist already, so success is read from the
    // error code.
    return !ec;
}

// Only the return value tells whether fd can be used: a failing unlink returns before fd is set.
// On success the caller owns the descriptor, open for writing only.
bool createBlockFile(MM_HANDLE handle, uint32_t size, BlockFileSpace space, int& fd) {
    const std::string path = blockFilePath(handle);
    if (!store().diskStore)
        moveKeptFilesOffName(handle);
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        return false;
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
    fd = open(path.c_str(), flags, 0600);
    if (fd < 0 && errno == ENOENT && createFoldersAlong(path))
        fd = open(path.c_str(), flags, 0600);
    if (fd < 0)
        return false;
    // Reserved claims the space now, so that a lack of it shows here; ftruncate only sets the
    // length. posix_fallocate returns its error instead of setting errno.
    const bool sized = space == BlockFileSpace::Reserved
                           ? posix_fallocate(fd, 0, static_cast<off_t>(size)) == 0
                           : ftruncate(fd, static_cast<off_t>(size)) == 0;
    if (sized)
        return true;
    unlink(path.c_str());
    close(fd);
    fd = -1;
    return false;
}

} // namespace imagestore
