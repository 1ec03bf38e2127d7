// The shared tables: store header, primary and per-slot descriptor tables,
// image list and image-name table, each a file mapped by every process that
// opens the store.
#include "store.h"

#include "store_trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace imagestore {

using platform::ipc::FileOpen;
using platform::ipc::mapFile;
using platform::ipc::MappedRegion;

void (*beforeFreeTableRemoved)(uint32_t slot) = [](uint32_t) {};

namespace {

bool openMappedFile(const std::string& path, uint64_t size, MappedRegion* out) {
    platform::ipc::MapRequest rq{path, FileOpen::CreateOrExtend, size, 0, size};
    rq.ownFilesOnly = !store().diskStore;
    auto r = mapFile(rq);
    if (!r.region) {
        if (!r.refusal.empty())
            reportRefusedSharedFile(r.refusal);
        store().lastError = static_cast<uint32_t>(r.error);
        STORE_TRACE(1, "*** OpenMappedFile() CreateFile failed %d\n", r.error);
        return false;
    }
    *out = std::move(r.region);
    return true;
}

uint64_t inodeAt(const std::string& path) {
    struct stat st {};
    return statStoreFile(path, &st) == 0 ? static_cast<uint64_t>(st.st_ino) : 0;
}

// A spare's file is still its own while its slot was not taken since it
// was freed (another process that takes the slot makes a file of the name
// anew) and the file was not removed as a leftover meanwhile.
bool spareFileIsOwn(const Store& s, const SpareTable& spare) {
    if (s.slotTables.empty())
        return false;
    const MM_DESCRIPTOR_BLOCK& p = s.slotTables[0].entries()[spare.slot];
    return p.BlockSize == 0 && p.Generation == spare.generation &&
           inodeAt(slotTablePath(spare.slot)) == spare.table.inode;
}

void removeFreeTableFile(uint32_t slot) {
    beforeFreeTableRemoved(slot);
    unlink(slotTablePath(slot).c_str());
}

// Gives up a spare, its file removed when it is still its own. Under the
// tables lock, and the volume lock where the file may be removed: a process
// that takes the slot makes a file of the name anew, which must not go with
// the spare.
void dropSpareTable(Store& s, size_t index) {
    if (spareFileIsOwn(s, s.spareTables[index]))
        removeFreeTableFile(s.spareTables[index].slot);
    s.spareTables.erase(s.spareTables.begin() + std::ptrdiff_t(index));
}

void dropSpareTables(Store& s) {
    while (!s.spareTables.empty())
        dropSpareTable(s, s.spareTables.size() - 1);
}

uint64_t tableBytes(const SlotTable& t) {
    return uint64_t(t.capacity) * sizeof(MM_DESCRIPTOR_BLOCK);
}

// The oldest spares go while there are more than the bounds allow.
void trimSpareTables(Store& s) {
    uint64_t bytes = 0;
    for (const SpareTable& spare : s.spareTables)
        bytes += tableBytes(spare.table);
    while (s.spareTables.size() > kMaxSpareTables ||
           (s.spareTables.size() > 1 && bytes > kSpareTableBytes)) {
        bytes -= tableBytes(s.spareTables.back().table);
        dropSpareTable(s, s.spareTables.size() - 1);
    }
}

// A spare of the capacity becomes the table of a slot just taken, its file
// renamed to the slot's. Only the process that took the slot finds no file
// of the slot's name (the taking removes it): a slot another process took
// already has its table in that file, which the spare must not replace.
// A spare of the slot itself lost its file to the taking and goes. Under
// the tables lock.
bool adoptSpareTable(Store& s, uint32_t slot, uint32_t capacity, SlotTable& t) {
    for (size_t i = 0; i < s.spareTables.size();) {
        SpareTable& spare = s.spareTables[i];
        if (spare.slot == slot || (spare.table.capacity == capacity && !spareFileIsOwn(s, spare))) {
            dropSpareTable(s, i);
            continue;
        }
        if (spare.table.capacity != capacity) {
            ++i;
            continue;
        }
        if (renameat2(AT_FDCWD, slotTablePath(spare.slot).c_str(), AT_FDCWD,
                      slotTablePath(slot).c_str(), RENAME_NOREPLACE) != 0) {
            if (errno != EEXIST)
                dropSpareTable(s, i);
            return false;
        }
        t.view = std::move(spare.table.view);
        t.capacity = capacity;
        t.inode = spare.table.inode;
        s.spareTables.erase(s.spareTables.begin() + std::ptrdiff_t(i));
        return true;
    }
    return false;
}

MM_IMAGE_HANDLE* list() {
    return static_cast<MM_IMAGE_HANDLE*>(store().listView.data());
}
char* names() {
    return static_cast<char*>(store().namesView.data());
}

} // namespace

bool openStoreHeader() {
    Store& s = store();
    if (s.header)
        return true;
    if (s.diskStore) {
        std::error_code ec;
        std::filesystem::create_directories(s.folder, ec);
        if (ec || !std::filesystem::is_directory(s.folder)) {
            s.lastError = static_cast<uint32_t>(ec.value());
            STORE_TRACE(1, "MM_GetDiskInfoHeader() CreateDirectory '%s' failed %d\n",
                        s.folder.c_str(), ec.value());
            return false;
        }
    }
    if (!openMappedFile(tableFilePath("DiskInfo5", "DiskInfo5"), sizeof(MM_DISK_INFO),
                        &s.headerView))
        return false;
    s.header = static_cast<MM_DISK_INFO*>(s.headerView.data());
    return true;
}

bool mapTables() {
    Store& s = store();
    if (!reloadDescriptors())
        return false;
    if (!s.listView &&
        !openMappedFile(tableFilePath("MMImageHeader", "IHead"), kSlots * 4ull, &s.listView))
        return false;
    if (!s.namesView &&
        !openMappedFile(tableFilePath("MMImageName", "NHead"), kSlots * 256ull, &s.namesView))
        return false;
    return true;
}

namespace {

// Maps the primary table when it is not mapped yet, the tables held.
bool mapPrimaryTable(Store& s) {
    if (s.slotTables.size() < kSlots) {
        s.slotTables.clear();
        s.slotTables.resize(kSlots);
    }
    SlotTable& primary = s.slotTables[0];
    if (primary.view)
        return true;
    if (!openMappedFile(tableFilePath("PrimaryDescriptorBlock", "PrimaryDesBlock"),
                        kSlots * sizeof(MM_DESCRIPTOR_BLOCK), &primary.view))
        return false;
    primary.capacity = kSlots;
    return true;
}

// Maps the table of one slot as the primary entry describes it now (none
// for a free slot), the tables held.
bool reloadSlotTable(Store& s, uint32_t slot) {
    SlotTable& t = s.slotTables[slot];
    const MM_DESCRIPTOR_BLOCK& p = s.slotTables[0].entries()[slot];
    uint32_t capacity = p.BlockSize;
    uint32_t generation = p.Generation;
    if (t.view && (t.capacity != capacity || t.generation != generation)) {
        t.view.reset();
        t.capacity = 0;
        // Only a freed slot loses its table file: a slot taken anew by
        // another process already has its new file under this name.
        if (capacity == 0)
            unlink(slotTablePath(slot).c_str());
    }
    if (capacity != 0 && !t.view) {
        if (!adoptSpareTable(s, slot, capacity, t)) {
            const std::string path = slotTablePath(slot);
            if (!openMappedFile(path, uint64_t(capacity) * 32, &t.view))
                return false;
            t.capacity = capacity;
            t.inode = inodeAt(path);
        }
        t.generation = generation;
    }
    return true;
}

} // namespace

bool reloadDescriptors() {
    Store& s = store();
    std::unique_lock<std::shared_mutex> g(s.tables);
    if (!mapPrimaryTable(s))
        return false;
    bool ok = true;
    for (uint32_t slot = 1; slot < kSlots; ++slot)
        ok = reloadSlotTable(s, slot) && ok;
    return ok;
}

void releaseSlotTable(uint32_t slot) {
    Store& s = store();
    std::unique_lock<std::shared_mutex> g(s.tables);
    if (slot == 0 || slot >= s.slotTables.size() || !s.slotTables[slot].view)
        return;
    SlotTable& t = s.slotTables[slot];
    // The next slot's blocks start free: every entry cleared, as in a new file.
    std::memset(t.view.data(), 0, size_t{t.capacity} * sizeof(MM_DESCRIPTOR_BLOCK));
    SpareTable spare;
    spare.table = std::move(t);
    spare.slot = slot;
    // Named at once for the slot a new image takes next, where no other
    // spare waits, so that taking that slot renames nothing.
    const uint32_t next = slotForKeptNames();
    const bool nextFree = std::none_of(s.spareTables.begin(), s.spareTables.end(),
                                       [&](const SpareTable& other) { return other.slot == next; });
    if (next != 0 && next != slot && nextFree &&
        renameStoreFile(slotTablePath(slot), slotTablePath(next)) == 0)
        spare.slot = next;
    spare.generation = s.slotTables[0].entries()[spare.slot].Generation;
    t = SlotTable{};
    s.spareTables.insert(s.spareTables.begin(), std::move(spare));
    trimSpareTables(s);
}

bool takeSpareTableFor(uint32_t slot, uint32_t capacity, uint32_t generation) {
    Store& s = store();
    std::unique_lock<std::shared_mutex> g(s.tables);
    if (slot == 0 || slot >= s.slotTables.size())
        return false;
    // A spare named for the slot already is taken first: another renamed
    // to the slot's name would replace its file, and it would be lost.
    const auto fits = [&](const SpareTable& spare, bool named) {
        return (spare.slot == slot) == named && spare.table.capacity == capacity &&
               spareFileIsOwn(s, spare);
    };
    for (const bool named : {true, false}) {
        for (size_t i = 0; i < s.spareTables.size(); ++i) {
            SpareTable& spare = s.spareTables[i];
            if (!fits(spare, named))
                continue;
            // The slot is free: no process has a file of its name but one
            // left by a crash (or a spare of another capacity kept under it),
            // which the rename replaces.
            if (!named && renameStoreFile(slotTablePath(spare.slot), slotTablePath(slot)) != 0)
                return false;
            SlotTable& t = s.slotTables[slot];
            t.view = std::move(spare.table.view);
            t.capacity = capacity;
            t.generation = generation;
            t.inode = spare.table.inode;
            s.spareTables.erase(s.spareTables.begin() + std::ptrdiff_t(i));
            return true;
        }
    }
    return false;
}

namespace {

// The entry of a handle, bounds-checked against the slot's capacity.
MM_DESCRIPTOR_BLOCK* entryOf(MM_HANDLE handle, bool mayReload) {
    Store& s = store();
    if (handle == 0 || s.slotTables.empty())
        return nullptr;
    uint32_t slot = slotOf(handle);
    uint32_t index = blockOf(handle);
    if (slot >= kSlots || (slot == 0 && index >= kSlots)) {
        STORE_TRACE(1, "GetDescriptor() block no. out of range\n");
        return nullptr;
    }
    if (slot == 0)
        return s.slotTables[0].entries() + index;
    SlotTable* t = &s.slotTables[slot];
    const MM_DESCRIPTOR_BLOCK& p = s.slotTables[0].entries()[slot];
    // Another process may have freed the slot or taken it anew since it was
    // mapped here: the primary entry tells.
    bool stale = t->view && (t->capacity != p.BlockSize || t->generation != p.Generation);
    if (stale && !mayReload)
        return nullptr;
    // A free slot has no table to map. Only the slot asked for is mapped
    // again: every other slot is checked the same way when it is asked for.
    if ((stale || (!t->view && p.BlockSize != 0)) && mayReload) {
        std::unique_lock<std::shared_mutex> g(s.tables);
        reloadSlotTable(s, slot);
    }
    if (!t->view)
        return nullptr;
    if (index >= t->capacity)
        return nullptr;
    return t->entries() + index;
}

} // namespace

bool peekDescriptor(MM_HANDLE handle, MM_DESCRIPTOR_BLOCK* out) {
    std::shared_lock<std::shared_mutex> g(store().tables);
    MM_DESCRIPTOR_BLOCK* e = entryOf(handle, false);
    if (!e)
        return false;
    std::memcpy(out, e, sizeof *out);
    return true;
}

MM_DESCRIPTOR_BLOCK* descriptorEntry(MM_HANDLE handle) {
    return entryOf(handle, true);
}

bool getDescriptor(MM_HANDLE handle, MM_DESCRIPTOR_BLOCK* out) {
    MM_DESCRIPTOR_BLOCK* e = entryOf(handle, true);
    if (!e)
        return false;
    std::memcpy(out, e, sizeof *out);
    return true;
}

bool setDescriptor(MM_HANDLE handle, const MM_DESCRIPTOR_BLOCK& in) {
    if (slotOf(handle) >= kSlots) {
        STORE_TRACE(1, "*** SetDescriptor() block out of range\n");
        return false;
    }
    MM_DESCRIPTOR_BLOCK* e = entryOf(handle, true);
    if (!e)
        return false;
    std::memcpy(e, &in, sizeof in);
    return true;
}

MM_IMAGE_HANDLE getImageHandle(uint32_t position) {
    if (position >= kSlots || !store().listView)
        return 0;
    return list()[position];
}

bool setImageHandle(uint32_t position, MM_IMAGE_HANDLE handle) {
    if (position >= kSlots || !store().listView)
        return false;
    list()[position] = handle;
    return true;
}

void moveImageHandle(uint32_t from, uint32_t to) {
    if (from < kSlots && to < kSlots && store().listView)
        list()[to] = list()[from];
}

const char* getImageName(uint32_t position) {
    if (position >= kSlots || !store().namesView)
        return "";
    return names() + position * 256ull;
}

bool setImageName(uint32_t position, const char* text) {
    if (position >= kSlots || !store().namesView || !text)
        return false;
    char* entry = names() + position * 256ull;
    std::memset(entry, 0, 256);
    std::strncpy(entry, text, 256);
    return true;
}

bool compareImageName(uint32_t position, const char* text) {
    if (position >= kSlots || !store().namesView || !text)
        return false;
    return std::strncmp(names() + position * 256ull, text, 256) == 0;
}

void moveImageName(uint32_t from, uint32_t to) {
    if (from < kSlots && to < kSlots && store().namesView)
        std::memmove(names() + to * 256ull, names() + from * 256ull, 256);
}

void flushTables() {
    Store& s = store();
    // The tables of the store without folder live in memory files, which
    // have no medium to reach: an asynchronous flush of them does nothing
    // but cost a call per table.
    if (!s.diskStore)
        return;
    s.namesView.flush(0, 0, true);
    s.listView.flush(0, 0, true);
    for (auto& t : s.slotTables)
        t.view.flush(0, 0, true);
    s.headerView.flush(0, 0, true);
}

void removeFreeTableFiles() {
    Store& s = store();
    std::unique_lock<std::shared_mutex> g(s.tables);
    dropSpareTables(s);
    const MM_DESCRIPTOR_BLOCK* p = s.slotTables.empty() ? nullptr : s.slotTables[0].entries();
    for (uint32_t slot = 1; p && slot < s.slotTables.size(); ++slot) {
        if (s.slotTables[slot].view && p[slot].BlockSize == 0) {
            s.slotTables[slot] = SlotTable{};
            removeFreeTableFile(slot);
        }
    }
}

void closeTables() {
    Store& s = store();
    dropRecycledViews();
    flushTables();
    s.listView.reset();
    s.namesView.reset();
    {
        // Files of free slots not removed under the volume lock stay: the
        // slot's next taker removes such a file before it makes its own.
        std::unique_lock<std::shared_mutex> g(s.tables);
        s.spareTables.clear();
        s.slotTables.clear();
    }
    s.header = nullptr;
    s.headerView.reset();
}

} // namespace imagestore
