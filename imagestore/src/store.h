// The store's process-wide state and the internal operations that the
// source units share.
#pragma once

#include "block_cache.h"
#include "imagestore/imagestore.h"
#include "platform/ipc/mapped_file.h"
#include "platform/ipc/robust_mutex.h"
#include "platform/ipc/shared_folder.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

struct stat;

namespace imagestore {

constexpr uint32_t kSlots = 4096;
constexpr uint32_t kHeaderBlockSize = 1456;
constexpr uint32_t kExtendedCapacity = 255;
constexpr uint32_t kExtraCapacity = 2048;
constexpr int64_t kDefaultTimeoutMs = 120000;
constexpr const char* kVersion60 = "Memory Manager 6.0";
constexpr const char* kVersion62 = "Memory Manager 6.2";
constexpr const char* kVersion63 = "Memory Manager 6.3";
constexpr const char* kMaker = "Tarvine Dodizov Ltd";
constexpr const char* kMainKey = "Software\\Tarvine\\DU50";

inline uint32_t slotOf(MM_HANDLE h) {
    return h >> MM_SLOT_SHIFT;
}
inline uint32_t blockOf(MM_HANDLE h) {
    return h & MM_BLOCK_MASK;
}
inline MM_HANDLE slotHandle(uint32_t slot) {
    return slot << MM_SLOT_SHIFT;
}

// The process-shared part of a store: its locks and its change generation,
// in a file of the store's tmpfs folder (never in the store folder, where a
// lock word would outlive a reboot).
struct ControlBlock {
    uint32_t magic;
    uint32_t layout;
    std::atomic<uint32_t> changeGeneration;
    // Set by the first opener once the slots' lock counts, which no process
    // can hold before it, have been cleared.
    uint32_t lockCountsChecked;
    // Change threads asleep on the generation, in every process: a change
    // wakes them only when there are any.
    std::atomic<uint32_t> changeWaiters;
    uint32_t reserved;
    platform::ipc::RobustMutex volume;
    platform::ipc::RobustMutex deleter;
    platform::ipc::RobustMutex deleteCount;
    platform::ipc::RobustMutex change;
};
static_assert(sizeof(ControlBlock) == 24 + 4 * sizeof(pthread_mutex_t));
constexpr uint32_t kControlMagic = 0x5A51434Bu;

struct Settings {
    uint32_t blockCache = 1024;
    uint32_t lazyWriter = 0;
    uint32_t sweeper = 1;
    uint32_t singleFileImage = 0;
    uint32_t applicationUserAccounts = 0;
    std::string currentAccount;
    std::string diskImage;
    uint32_t shared = 0;
    std::string diskIndex;
};

struct SlotTable {
    platform::ipc::MappedRegion view;
    uint32_t capacity = 0;
    uint32_t generation = 0;
    uint64_t inode = 0; // of the file mapped, to tell it from a later file of the name
    MM_DESCRIPTOR_BLOCK* entries() const { return static_cast<MM_DESCRIPTOR_BLOCK*>(view.data()); }
};

// The table of a slot this process freed, cleared and still mapped, its file
// left under the free slot's name: the next slot taken here with the same
// capacity takes the file over by a rename. Unmapping a table and mapping a
// new one costs more than all the rest of a small image's deletion.
struct SpareTable {
    SlotTable table;
    uint32_t slot = 0;
    uint32_t generation = 0; // of the slot when freed: a slot taken since has another
};
// Several are kept, newest first, as an operation often deletes its work
// images one after another and makes them again at its next call; the
// oldest go beyond these bounds (the newest is kept whatever its size, as a
// single spare always was).
constexpr size_t kMaxSpareTables = 4;
constexpr uint64_t kSpareTableBytes = 1u << 20;

struct LockLedger;

struct Store {
    // Serialises the store calls of this process (no time-out).
    std::recursive_mutex data;
    // Guards remapping of descriptor tables against lock-free handle checks.
    std::shared_mutex tables;

    bool open = false;
    bool diskStore = false;
    bool profileChosen = false;
    std::string profileKey;
    Settings settings;
    std::string storeFolder; // as configured, with a trailing '/'
    std::string userFolder;  // user sub-folder, with a trailing '/'
    std::string prefix;      // the store prefix
    std::string folder;      // storeFolder + userFolder (disk store)

    std::unique_ptr<platform::ipc::SharedFolder> shm;
    // The shared folder opened once: its files are renamed and examined by
    // their names in it, without a walk along its path each time.
    int shmFolder = -1;
    platform::ipc::MappedRegion controlView;
    ControlBlock* control = nullptr;
    platform::ipc::MappedRegion ledgerView;
    LockLedger* ledger = nullptr;

    platform::ipc::MappedRegion headerView;
    MM_DISK_INFO* header = nullptr;
    std::vector<SlotTable> slotTables;   // entry 0: the primary table
    std::vector<SpareTable> spareTables; // under `tables`, newest first
    platform::ipc::MappedRegion listView;
    platform::ipc::MappedRegion namesView;

    BlockCache cache;

    std::thread sweeperThread;
    std::thread changeThread;
    std::atomic<bool> stopThreads{false};
    std::mutex sweeperMutex;
    std::condition_variable sweeperCv;
    bool sweeperWake = false;

    std::mutex deleteMutex;
    std::condition_variable deleteCv;
    int deleteThreads = 0;
    uint32_t deletedFolderCounter = 0;

    int64_t timeoutMs = kDefaultTimeoutMs;
    bool layout62 = true;
    bool layout63 = true;
    std::array<uint32_t, kSlots> allocationStopFlags{};
    uint32_t lastError = 0;
    MM_IMAGE_HANDLE defaultImage = 0;
};

Store& store();

// Free physical memory in bytes; tests replace it.
extern uint64_t (*freePhysicalMemory)();
constexpr uint64_t kLowMemory = 6291456;

// --- opening and locks (store_open.cpp, volume_lock.cpp) ---
MM_DISK_INFO* lockVolume();
void unlockVolume(MM_DISK_INFO* header);
// Whether this thread holds the volume (a guard of its own or a caller's).
bool volumeHeldHere();
MM_DISK_INFO* peekVolume();
int lockChange();
void notifyChange();
// How many changes this process has notified: a change thread that finds
// the generation moved by as many as this count moved, all of them this
// process's own, has no other process's change to take in.
uint32_t changesNotifiedHere();
void unlockChange();
bool lockDeleter();
void unlockDeleter();

// Holds the volume for a scope.
class VolumeGuard {
public:
    VolumeGuard() : header_(lockVolume()) {}
    ~VolumeGuard() {
        if (header_)
            unlockVolume(header_);
    }
    VolumeGuard(const VolumeGuard&) = delete;
    VolumeGuard& operator=(const VolumeGuard&) = delete;
    MM_DISK_INFO* header() const { return header_; }
    explicit operator bool() const { return header_ != nullptr; }

private:
    MM_DISK_INFO* header_;
};

// --- the per-process ledger of block locks (lock_ledger.cpp), all under the
// volume lock ---
bool openLockLedger();
// Gives back the locks this process still holds and removes its ledger
// (with the volume held); without, the ledger is left for a later opener.
void closeLockLedger(bool volumeHeld);
void ledgerLocked(uint32_t slot, uint32_t generation);
// A file this process keeps under the name of a block (view_recycling.cpp),
// with its inode, recorded in the ledger so that an opener that finds the
// process ended removes it.
struct KeptName {
    MM_HANDLE handle;
    uint32_t reserved;
    uint64_t inode;
};
constexpr size_t kKeptNamesInLedger = 16;
bool ledgerRecordsKeptNames();
void ledgerKeptNames(const KeptName* names, size_t count);
void ledgerUnlocked(uint32_t slot, uint32_t generation, uint32_t count);
// Takes the locks of ended processes off the slots' lock counts; the number
// of locks given back.
uint32_t reclaimDeadLocks();
// Clears every slot's lock count (no process has the store open).
void clearAllLockCounts();

// Mends the image list after a process ended while it held the volume
// (list_repair.cpp, under the volume lock).
void repairImageList();

// --- settings (profile_settings.cpp) ---
void chooseProfile();
void readProfileSettings();
void buildStoreNames();
bool validProfileName(const std::string& name);
std::string currentProfileName();

// --- files and names (store_files.cpp) ---
std::string tableFilePath(const char* diskName, const char* mappingName);
std::string slotTablePath(uint32_t slot);
std::string blockFilePath(MM_HANDLE handle);
std::string blockFilePath(MM_HANDLE handle, bool layout62, bool layout63);
std::string imageFolderPath(uint32_t slot);
// Renames and examines a file of the shared folder through the folder
// opened once; any other path as it stands. As rename and stat.
int renameStoreFile(const std::string& from, const std::string& to);
int statStoreFile(const std::string& path, struct stat* out);
bool createFoldersAlong(const std::string& filePath);
// Says that a folder or file of the shared-memory folder was refused (not
// this user's own): on the debug output whatever the trace level, as nothing
// else tells why the store does not open.
void reportRefusedSharedFile(const std::string& refusal);
// Creates the file of a block with a file of its own at its full size (a
// leftover of that name is replaced, as when a lock makes it), open for
// writing, so a view made while its bytes arrive maps the whole block.
// Reserved takes the file's space at once, as a lock does, so no write into
// it or into a view of it can find the medium full; Sparse leaves that to
// the bytes that are written.
enum class BlockFileSpace { Sparse, Reserved };
bool createBlockFile(MM_HANDLE handle, uint32_t size, BlockFileSpace space, int& fd);

// --- tables (store_tables.cpp) ---
bool openStoreHeader();
bool mapTables();
bool reloadDescriptors();
// After the slot's primary entry was freed (under the volume lock): its table
// is cleared and kept as the spare, or unmapped with its file removed.
void releaseSlotTable(uint32_t slot);
// For a free slot about to be taken with `capacity` and `generation`, under
// the volume lock: a spare table of that capacity becomes its table, the
// spare's file renamed over whatever file of the slot's name a crash left.
// False when no spare serves: the caller removes such a file itself.
bool takeSpareTableFor(uint32_t slot, uint32_t capacity, uint32_t generation);
bool getDescriptor(MM_HANDLE handle, MM_DESCRIPTOR_BLOCK* out);
// The shared entry itself, for use under the volume lock only (a reload may
// move it); null where getDescriptor fails.
MM_DESCRIPTOR_BLOCK* descriptorEntry(MM_HANDLE handle);
// For checks that hold no store lock: never remaps a table.
bool peekDescriptor(MM_HANDLE handle, MM_DESCRIPTOR_BLOCK* out);
bool setDescriptor(MM_HANDLE handle, const MM_DESCRIPTOR_BLOCK& in);
MM_IMAGE_HANDLE getImageHandle(uint32_t position);
bool setImageHandle(uint32_t position, MM_IMAGE_HANDLE handle);
void moveImageHandle(uint32_t from, uint32_t to);
const char* getImageName(uint32_t position);
bool setImageName(uint32_t position, const char* text);
bool compareImageName(uint32_t position, const char* text);
void moveImageName(uint32_t from, uint32_t to);
void flushTables();
// Removes the files of the free slots' tables this process still maps (its
// spare's, and those of slots freed elsewhere since); under the volume lock,
// as any process may take a free slot and make its file anew.
void removeFreeTableFiles();
// Runs just before such a file is removed; tests take the slot elsewhere there.
extern void (*beforeFreeTableRemoved)(uint32_t slot);
// Unmaps the tables; files of free slots are left to removeFreeTableFiles.
void closeTables();

// --- views of freed blocks kept for new ones (view_recycling.cpp), under
// the volume lock ---
// Keeps the unlocked view of a block being freed in the store without
// folder, its file renamed to a name of this process, for the next new
// block of its size. False when it is not kept: the view stays with the
// node, and the caller unmaps it and removes the file as before.
bool recycleView(CacheNode& node);
// Whether recycleView would keep the node's view.
bool recyclableView(const CacheNode& node);
// As recycleView, for a leaf of an image being freed (no process holds a
// lock in its slot) that this process never mapped, its bytes written
// through its file: the file alone is kept, mapped only when a new block
// takes it. False when it is not kept: the caller removes the file.
bool recycleUnmappedBlock(MM_HANDLE handle, const MM_DESCRIPTOR_BLOCK& d);
// While one lives, as a slot is freed under the volume lock, the files
// kept of its blocks are named for the same blocks of the free slot a new
// image takes next, so that its blocks find them under their own names.
class KeptFileNames {
public:
    explicit KeptFileNames(uint32_t freeingSlot);
    ~KeptFileNames();
    KeptFileNames(const KeptFileNames&) = delete;
    KeptFileNames& operator=(const KeptFileNames&) = delete;
};
// The slot whose names the kept files take while a KeptFileNames lives;
// 0 otherwise.
uint32_t slotForKeptNames();
// A view taken for a new block, and whether its pages are mapped in it
// already (it was a populated view of the freed block).
struct RecycledRegion {
    platform::ipc::MappedRegion view;
    bool populated = false;
};
// The block a kept file is taken for, and its descriptor's generation.
struct NewBlock {
    MM_HANDLE handle = 0;
    uint32_t generation = 0;
};
// A kept view of a block of `size` as the view of a new block: its file
// named `path` (the block's file name) and its bytes zeroed. Empty when
// none is kept. With `zeroed` false the bytes stay as the freed block left
// them, for a caller that writes them all before any other use.
RecycledRegion takeRecycledView(const NewBlock& block, uint32_t size, const std::string& path,
                                bool zeroed = true);
// A kept file of a block of `size` named `path` for a new block whose
// every byte its caller writes through the file at once: not zeroed, as
// nothing reads the block before. False when none is kept.
bool takeRecycledFileToOverwrite(const NewBlock& block, uint32_t size, const std::string& path);
// Moves the kept files named for `block` to names of this process, so that
// the new block's file, made or renamed under that name, replaces none.
void moveKeptFilesOffName(MM_HANDLE block);
// Whether a view of a block of `size` is kept for a new block.
bool hasRecycledView(uint32_t size);
// Whether kept files serve a new image whole: one of its header's size and
// `leaves` of its leaves' size.
bool recycledFilesServe(uint32_t headerSize, uint32_t leafSize, uint64_t leaves);
// Unmaps every kept view and removes its file.
void dropRecycledViews();
// Removes the kept files of processes that ended without closing the store.
void removeRecycledFilesOf(const std::vector<uint32_t>& pids);
// Removes the files an ended process kept under names of blocks, where the
// file under the name is still the one it kept.
void removeKeptNamesOf(const KeptName* names, size_t count);

// --- version upgrade (version_upgrade.cpp) ---
void upgradeStoreVersion();

// --- blocks (block_alloc.cpp, block_lock.cpp) ---
MM_IMAGE_HANDLE allocImageHeader(uint32_t size, uint32_t tag, uint32_t leaves);
MM_HANDLE allocExtendedBlock(uint32_t size);
// Takes a free slot with the capacity and a new generation (under the volume).
bool takeSlot(uint32_t slot, uint32_t capacity);
void freeSlot(uint32_t slot);
// Drops this process's cached views of the slot's unlocked blocks; with
// `recycle` (the slot's image is being freed) small ones are kept for new
// blocks (recycleView), and the handles of those kept, whose files carry
// other names now, are added to `kept` when it is given.
void dropCachedSlot(uint32_t slot, bool recycle = false, std::vector<MM_HANDLE>* kept = nullptr);
bool isValidHandle(MM_HANDLE handle);
bool isAnySelector(MM_HANDLE handle);
bool isSelectorImage(MM_HANDLE handle);
bool isConstructorImage(MM_HANDLE handle);
bool isBlockOfImage(MM_HANDLE handle, MM_IMAGE_HANDLE image);
bool writeBack(CacheNode& node);
// The write-back of an unlocked view that is evicted (under the cache's list
// lock): the view is unmapped first and its file then written out, so the
// system need not take back write access to each page of a view that is
// still mapped, one page at a time. The node is left without a view.
bool writeBackUnmapping(CacheNode& node);
// Writes the modified bytes of the range of the disk store's file (length
// 0: to its end) to the disk and waits for them (write_out.cpp); the file
// joins those whose records and the disk's cache are synchronised together.
// False when the disk refused the bytes.
bool writeOut(int fd, const std::string& path, uint64_t offset, uint64_t length);
// Synchronises the files written out once enough of them, or of their
// bytes, wait; a thread that holds the volume leaves it to a later call, as
// the sync waits for the file system's journal. Called where the store's
// other locks are not held.
void syncWrittenOutWhenDue() noexcept;
// Synchronises every file written out and not yet synchronised (closing).
void syncWrittenOut() noexcept;
size_t filesWaitingForSync();
// MM_Lock; with `populate` the pages of a leaf's view are mapped in one
// step at its first lock instead of one fault per page (the lock of a
// block's creation leaves them to the caller that fills it).
// With `overwrite` a block never made takes a view kept from a freed block
// of its size as it is, unzeroed: its caller writes every byte before any
// other use (MM_LockNewLeafToOverwrite).
void* lockBlock(MM_HANDLE handle, bool populate, bool overwrite = false);
// A brief access, with the volume held from before it to after it, to a
// block this process has mapped already: no other process frees a block
// while the volume is held, so the access is counted on the cached view
// only (which keeps it mapped), not on the slot and in the lock ledger as a
// lock that may outlast the hold is. Null when the block is not mapped here
// (or, with `populate`, its pages not mapped in one step yet): the caller
// locks it. `endBriefAccess`, given the block's generation the beginning
// returned, ends it as MM_Unlock would with the mode.
void* beginBriefAccess(MM_HANDLE handle, bool populate, uint32_t* generation);
void endBriefAccess(MM_HANDLE handle, uint32_t generation, int32_t mode);
// In the store without folder: makes the file of a block never made at its
// full size, without mapping a view that no one may ask for; its space is
// taken by the bytes written into it or when a view of it is first mapped.
// A block made already is left as it is. False when the file cannot be made.
bool createBlockBacking(MM_HANDLE handle);
// Takes the space of a block's own file (made without it) at its present
// length, without holding the store; a file removed meanwhile is passed
// over.
void reserveBlockSpace(MM_HANDLE handle);
// Copies a whole block between a buffer and its file (pwrite, pread), with
// the block's lock taken as MM_Lock and MM_Unlock take it: copying through
// a view faults every page in on its own. A block written is written back
// before it returns, as an unlock "written now" does. NoView when the copy
// must go through a view (the block is locked in this process now, not
// made yet, or its write-back is left to the sweeper).
enum class BlockFileCopy { IntoBuffer, IntoBlock };
enum class FileCopyResult { Copied, Failed, NoView };
// Moves n bytes between the buffer and the open file at `at`, all of them
// (pwrite into the file for IntoBlock, pread from it for IntoBuffer); false
// when the file takes or holds fewer.
bool transferAll(int fd, char* p, size_t n, off_t at, BlockFileCopy direction);
// `offset`: where in the block the copy starts.
FileCopyResult copyBlockFile(MM_HANDLE handle, void* buffer, uint32_t size, BlockFileCopy direction,
                             uint32_t offset = 0);
// Copies `size` bytes of an open file, from `sourceOffset` on, into the
// block from `offset` on, inside the system, as copyBlockFile copies a
// buffer into it. Failed when the file holds fewer bytes.
FileCopyResult copyFileIntoBlock(MM_HANDLE handle, int source, uint64_t sourceOffset, uint32_t size,
                                 uint32_t offset);
// Copies `size` bytes of the block from `offset` on into an open file at
// `targetOffset`, inside the system, as copyBlockFile copies the block into
// a buffer; a block never made gives the file zeros. The file's position
// does not move. Failed when the file takes fewer bytes.
FileCopyResult copyBlockIntoFile(MM_HANDLE handle, uint32_t offset, uint32_t size, int target,
                                 uint64_t targetOffset);

// Blocks written by a copy on their way to the disk (block_copy.cpp): each
// write-back starts when its block is copied and is waited for a few blocks
// later, so the disk writes while the next blocks are copied. Every block
// is on the disk when the queue is drained or destroyed.
class WriteBackQueue {
public:
    WriteBackQueue() = default;
    WriteBackQueue(const WriteBackQueue&) = delete;
    WriteBackQueue& operator=(const WriteBackQueue&) = delete;
    ~WriteBackQueue() { drain(); }
    // Starts the write-back; takes the descriptor of the block's file.
    void add(int fd, uint64_t offset, uint32_t size);
    // Waits for the oldest write-backs until only a few are under way
    // (called without the volume held: it waits for the disk).
    void settle();
    // Waits for every write-back; false when any of them failed.
    bool drain();

private:
    void finishOldest();
    std::deque<int> pending_;
    bool failed_ = false;
};

// One block's bytes on their way into another block, file to file
// (block_copy.cpp). The preparation, under the volume, opens both files and
// gives a target without backing its file; the bytes then move without the
// volume, both files held open; the finish makes the write-back, or undoes
// a failed copy.
struct BlockCopy {
    MM_HANDLE to = 0;
    int source = -1;
    uint64_t sourceOffset = 0;
    int target = -1;
    uint64_t targetOffset = 0;
    uint32_t size = 0;
    bool fresh = false; // the target's file was made for the copy
    bool copied = false;
    BlockCopy() = default;
    BlockCopy(const BlockCopy&) = delete;
    BlockCopy& operator=(const BlockCopy&) = delete;
    ~BlockCopy();
};

// Prepares the copy of `size` bytes of `from` into `to`, the whole block.
// False when either block has no file or the sizes do not fit; the caller
// copies through the views instead.
bool prepareBlockCopy(MM_HANDLE from, MM_HANDLE to, uint32_t size, BlockCopy& out);
// The bytes of a batch of prepared copies, moving on a few threads from the
// start of the run until wait() returns (at the latest when the run ends);
// each copy records whether its bytes arrived. The threads touch no table
// and no view of the store, so the volume stays free meanwhile.
class BlockCopyRun {
public:
    explicit BlockCopyRun(std::deque<BlockCopy>& copies);
    ~BlockCopyRun() { wait(); }
    BlockCopyRun(const BlockCopyRun&) = delete;
    BlockCopyRun& operator=(const BlockCopyRun&) = delete;
    // Helps with the copies left, then waits for the threads.
    void wait();

private:
    void work();
    std::deque<BlockCopy>& copies_;
    std::atomic<size_t> next_{0};
    std::vector<std::jthread> threads_;
};
// Ends one copy as an unlock with "written now", its write-back finished
// through `queue`. False when the bytes did not arrive: a file made for the
// copy is removed again, and the caller copies through the views instead.
bool finishBlockCopy(BlockCopy& copy, WriteBackQueue& queue);

// While one lives, this thread's unlocks with "written now" leave the block
// modified for the next write-back of all modified blocks, which a creation
// runs before it returns (block_cache.cpp).
class DeferredWriteBack {
public:
    DeferredWriteBack();
    ~DeferredWriteBack();
    DeferredWriteBack(const DeferredWriteBack&) = delete;
    DeferredWriteBack& operator=(const DeferredWriteBack&) = delete;
    static bool active();
};

// --- threads (sweeper_thread.cpp, change_thread.cpp, folder_deletion.cpp) ---
void startThreads();
void stopThreads();
void wakeSweeper();
bool fireDeleteImageLeavesThread(const std::string& folder);
bool deleteDirectory(const std::string& folder);
void waitForFolderDeletions();

// --- default image (default_image.cpp) ---
bool ensureDefaultImage();
// Its LUT block, map table and default values (default_header.cpp).
bool prepareDefaultImage();
// Ends this process's leaf allocation threads (leaf_alloc_thread.cpp).
void stopAllocationThreads();

// --- messages (messages.cpp) ---
int32_t warningMsg(const char* format, ...) __attribute__((format(printf, 1, 2)));
int32_t yesNoMsg(const char* text);
// A warning shown whatever the message switch says.
void systemModalWarning(const char* text);
int32_t relayProgressText(MM_IMAGE_HANDLE image, const char* text);
void relayProgressPercent(MM_IMAGE_HANDLE image, int16_t percent);
int32_t queryProgressAbort();
int32_t notifyAllocationComplete(MM_IMAGE_HANDLE image);
bool confirmDeleteSwitch();

// Runs an export body; any exception becomes the failure result.
template <class T, class F> T guarded(T failure, F&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

} // namespace imagestore
