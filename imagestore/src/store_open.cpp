// Opening and closing the store in this process.
#include "store.h"
#include "store_trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace imagestore {

using platform::ipc::FileOpen;
using platform::ipc::mapFile;

Store& store() {
    // Never destroyed: the unload hook below closes it while it still exists.
    static Store* s = new Store;
    return *s;
}

namespace {

// The whole text has to be a number of zero or more: 250 is taken, while 250ms, -1 or an empty
// value give the default.
int64_t configuredTimeout() {
    if (const char* env = std::getenv("TARVINE_STORE_TIMEOUT_MS"); env && *env) {
        char* end = nullptr;
        long long v = std::strtoll(env, &end, 10);
        if (end && *end == 0 && v >= 0)
            return v;
    }
    return kDefaultTimeoutMs;
}

// The key that names the store's shared objects: the canonical store folder
// with the user sub-folder, or the prefix of a store without folder.
std::string storeIdentity() {
    Store& s = store();
    if (!s.diskStore)
        return "memory:" + s.prefix;
    std::error_code ec;
    // Resolves links and dots, so that two spellings of one folder give one key and thus one
    // control block. weakly_canonical also accepts a folder that does not exist yet.
    auto canonical = std::filesystem::weakly_canonical(s.folder, ec);
    return "disk:" + (ec ? s.folder : canonical.string() + "/");
}

bool attachControl() {
    Store& s = store();
    int error = 0;
    std::string refusal;
    s.shm = platform::ipc::SharedFolder::attach(
        platform::ipc::objectIdentity(storeIdentity()), &error,
        [&](const std::string& path, bool first) -> int {
            std::string file = path + "control";
            platform::ipc::MapRequest rq{file,
                                         first ? FileOpen::CreateFresh : FileOpen::ExistingOnly,
                                         sizeof(ControlBlock), 0, sizeof(ControlBlock)};
            rq.ownFilesOnly = true;
            auto r = mapFile(rq);
            if (!r.region) {
                refusal = r.refusal;
                // A failure without an error number still has to return nonzero, since 0 reports
                // success.
                return r.error ? r.error : EINVAL;
            }
            auto* c = static_cast<ControlBlock*>(r.region.data());
            // The first process sets up the four shared objects and writes the magic last; later
            // ones only check magic and size, so a process whose ControlBlock has another size
            // gets EPROTO instead of misreading the block.
            if (first) {
                int rc = c->volume.init();
                if (rc == 0)
                    rc = c->deleter.init();
                if (rc == 0)
                    rc = c->deleteCount.init();
                if (rc == 0)
                    rc = c->change.init();
                if (rc != 0)
                    return rc;
                c->layout = sizeof(ControlBlock);
                c->magic = kControlMagic;
            } else if (c->magic != kControlMagic || c->layout != sizeof(ControlBlock)) {
                return EPROTO;
            }
            // s.control points into the mapping that controlView now owns, so closeStore clears
            // the pointer before it resets the view.
            s.controlView = std::move(r.region);
            s.control = c;
            return 0;
        },
        &refusal);
    if (!s.shm) {
        if (!refusal.empty())
            reportRefusedSharedFile(refusal);
        s.lastError = static_cast<uint32_t>(error);
        STORE_TRACE(1, "*** MM_Initialise() CreateMutex failed %d\n", error);
        return false;
    }
    // A failure here does not stop the opening: shmFolder is then -1, and nameInSharedFolder
    // returns null, so renames and stats go by full path.
    s.shmFolder = ::open(s.shm->path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return true;
}

// Compares all 32 bytes, so the field has to be zero after its text, as writeHeaderText leaves it.
bool headerTextIs(const char (&field)[32], const char* text) {
    char want[32] = {};
    std::strncpy(want, text, sizeof want);
    return std::memcmp(field, want, sizeof want) == 0;
}

void writeHeaderText(char (&field)[32], const char* text) {
    std::memset(field, 0, sizeof field);
    std::strncpy(field, text, sizeof field);
}

// Steps of the opening behind the store header, under the volume lock.
bool openUnderVolume(MM_DISK_INFO* h) {
    Store& s = store();
    // A header file just created reads as zeros. Initialised is set last, once the fields it
    // vouches for are filled in.
    if (h->Initialised == 0) {
        writeHeaderText(h->Version, kVersion63);
        writeHeaderText(h->Maker, kMaker);
        h->Slots = kSlots;
        h->Images = 0;
        h->DefaultImage = 0;
        h->Initialised = 1;
    } else if (!(headerTextIs(h->Version, kVersion60) || headerTextIs(h->Version, kVersion62) ||
                 headerTextIs(h->Version, kVersion63)) ||
               !headerTextIs(h->Maker, kMaker) || h->Slots != kSlots) {
        STORE_TRACE(1, "*** MM_Initialise() invalid header '%.32s' '%.32s'\n", h->Version,
                    h->Maker);
        return false;
    }
    if (!mapTables())
        return false;
    if (s.control->lockCountsChecked == 0) {
        // No other process has the store open: a lock count left in the
        // tables is one that an ended process never gave back.
        clearAllLockCounts();
        s.control->lockCountsChecked = 1;
    } else {
        reclaimDeadLocks();
    }
    if (!openLockLedger())
        return false;
    repairImageList();
    // Set before the steps below, since the one-argument blockFilePath builds names from these
    // flags; with both set, layout63 decides.
    s.layout62 = s.layout63 = true;
    upgradeStoreVersion();
    return ensureDefaultImage() && prepareDefaultImage();
}

// Also undoes an opening that failed halfway, so the ledger, the control block and the folder
// descriptor are checked before use.
void closeStore() {
    Store& s = store();
    if (s.ledger && s.control) {
        platform::ipc::LockResult r = s.control->volume.lock(s.timeoutMs);
        // Abandoned means the last owner ended without unlocking: the lock is held all the same
        // and has to be given back.
        bool held =
            r == platform::ipc::LockResult::Acquired || r == platform::ipc::LockResult::Abandoned;
        closeLockLedger(held);
        if (held) {
            // Kept files named for blocks of free slots go while no other
            // process can take such a slot.
            dropRecycledViews();
            removeFreeTableFiles();
            s.control->volume.unlock();
        }
    }
    s.open = false;
    syncWrittenOut();
    waitForFolderDeletions();
    closeTables();
    s.cache.destroy();
    s.control = nullptr;
    s.controlView.reset();
    if (s.shmFolder >= 0)
        ::close(s.shmFolder);
    // Reset after closing, so that a second closeStore does not close a descriptor number since
    // given to another file.
    s.shmFolder = -1;
    s.shm.reset();
}

} // namespace

} // namespace imagestore

using namespace imagestore;

extern "C" IMAGESTORE_API int32_t MM_Initialise(void) {
    return guarded<int32_t>(0, [] {
        Store& s = store();
        int32_t result = 0;
        {
            std::lock_guard<std::recursive_mutex> g(s.data);
            if (s.open && s.header && s.header->Initialised) {
                // Already open: the tables are flushed and success is returned. Openings are not
                // counted, so one MM_Uninitialise closes the store even after several
                // MM_Initialise.
                MM_Close();
                return 1;
            }
            if (!s.profileChosen) {
                s.profileChosen = true;
                chooseProfile();
            }
            readProfileSettings();
            buildStoreNames();
            s.timeoutMs = configuredTimeout();
            // Made before attachControl, so that storeIdentity resolves an existing folder. An
            // error is left to openStoreHeader, which tries again and reports it.
            if (s.diskStore) {
                std::error_code ec;
                std::filesystem::create_directories(s.folder, ec);
            }
            if (attachControl()) {
                {
                    std::lock_guard<std::mutex> d(s.deleteMutex);
                    s.deleteThreads = 0;
                }
                if (!s.cache.exists())
                    s.cache.create(s.settings.blockCache);
                if (openStoreHeader()) {
                    s.open = true;
                    if (MM_DISK_INFO* h = lockVolume()) {
                        if (openUnderVolume(h))
                            result = 1;
                        unlockVolume(h);
                    }
                }
            }
            if (result) {
                s.allocationStopFlags.fill(0);
            } else {
                closeStore();
            }
        }
        // The lock on s.data ended with the block above, so a new thread that needs it does not
        // wait for this call.
        if (result)
            startThreads();
        return result;
    });
}

extern "C" IMAGESTORE_API int32_t MM_Uninitialise(void) {
    return guarded<int32_t>(1, [] {
        Store& s = store();
        // The threads are stopped before s.data is taken: joining them under the lock would hang
        // on one that waits for it.
        stopAllocationThreads();
        stopThreads();
        std::lock_guard<std::recursive_mutex> g(s.data);
        if (s.open || s.header)
            closeStore();
        return 1;
    });
}

// Despite its name it closes nothing: once it holds the volume lock it flushes the tables, and the
// store stays open. For a store without folder flushTables returns at once.
extern "C" IMAGESTORE_API void MM_Close(void) {
    guarded<int>(0, [] {
        VolumeGuard v;
        if (v)
            flushTables();
        return 0;
    });
}

namespace {

// Closes the store when the library is unloaded: the threads are told to
// stop and joined, never killed.
struct UnloadHook {
    // After an explicit MM_Uninitialise, open is false and header null, so closeStore is not run
    // again here.
    ~UnloadHook() {
        g_iTraceLevel = 0;
        MM_Uninitialise();
    }
} unloadHook;

} // namespace
