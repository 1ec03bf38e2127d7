// The ledger of block locks: a slot's LockCount is the sum of the locks every
// process holds on the slot's blocks, so a process that ends without
// unlocking would leave the count raised and the image undeletable. Each
// process therefore keeps, in a file of the store's tmpfs folder, the locks
// it added per slot; an opener finds the ledgers of processes that are gone
// and takes their locks off the counts. Every ledger is changed and read
// under the volume lock only.
#include "store.h"
#include "store_trace.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace imagestore {

struct LockLedger {
    struct Entry {
        uint32_t generation; // of the slot when the locks were taken
        uint32_t count;      // locks this process added to the slot's LockCount
    };
    uint32_t magic;
    uint32_t pid;
    uint64_t startTime; // of the process, in clock ticks after boot
    Entry slots[kSlots];
    // The files the process keeps under names of blocks (view_recycling.cpp).
    uint32_t keptNames;
    uint32_t reserved;
    KeptName kept[kKeptNamesInLedger];
};
static_assert(sizeof(LockLedger) == 24 + 8 * kSlots + 16 * kKeptNamesInLedger);

namespace {

constexpr uint32_t kLedgerMagic = 0x5A514C4Cu;
constexpr const char* kLedgerPrefix = "locks.";

// Start time and state of a running process from /proc; false when there is
// no such process.
bool processStart(pid_t pid, uint64_t* start, char* state) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold blanks and brackets: fields follow the last ')'.
    size_t close = text.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    fields >> *state;
    // Field 3 is the state; the start time is field 22.
    for (int i = 4; i < 22 && fields >> field; ++i) {
    }
    return static_cast<bool>(fields >> *start);
}

bool processAlive(uint32_t pid, uint64_t startTime) {
    uint64_t start = 0;
    char state = 0;
    if (pid == 0 || !processStart(static_cast<pid_t>(pid), &start, &state))
        return false;
    return start == startTime && state != 'Z' && state != 'X';
}

MM_DESCRIPTOR_BLOCK* primaryTable() {
    Store& s = store();
    if (s.slotTables.empty() || !s.slotTables[0].view)
        return nullptr;
    return s.slotTables[0].entries();
}

// Takes the ledger's locks off the slots they were taken on; a slot freed or
// taken anew since has a count of its own that the ledger does not touch.
uint32_t giveBack(const LockLedger& ledger) {
    MM_DESCRIPTOR_BLOCK* p = primaryTable();
    if (!p)
        return 0;
    uint32_t total = 0;
    for (uint32_t slot = 1; slot < kSlots; ++slot) {
        const LockLedger::Entry& e = ledger.slots[slot];
        if (e.count == 0 || p[slot].BlockSize == 0 || p[slot].Generation != e.generation)
            continue;
        uint32_t n = std::min(p[slot].Owner, e.count);
        p[slot].Owner -= n;
        total += n;
    }
    return total;
}

std::string ledgerPath(uint32_t pid) {
    return store().shm->path() + kLedgerPrefix + std::to_string(pid);
}

} // namespace

bool openLockLedger() {
    Store& s = store();
    if (s.ledger)
        return true;
    uint64_t start = 0;
    char state = 0;
    if (!processStart(getpid(), &start, &state))
        return false;
    auto r = platform::ipc::mapFile({ledgerPath(static_cast<uint32_t>(getpid())),
                                     platform::ipc::FileOpen::CreateFresh, sizeof(LockLedger), 0,
                                     sizeof(LockLedger)});
    if (!r.region) {
        STORE_TRACE(1, "*** OpenLockLedger() CreateFile failed %d\n", r.error);
        return false;
    }
    auto* ledger = static_cast<LockLedger*>(r.region.data());
    ledger->pid = static_cast<uint32_t>(getpid());
    ledger->startTime = start;
    ledger->magic = kLedgerMagic;
    s.ledgerView = std::move(r.region);
    s.ledger = ledger;
    return true;
}

void closeLockLedger(bool volumeHeld) {
    Store& s = store();
    if (!s.ledger)
        return;
    if (volumeHeld) {
        // Locks still held end with this process's use of the store.
        uint32_t n = giveBack(*s.ledger);
        if (n)
            STORE_TRACE(1, "*** CloseLockLedger() %u locks given back at closing\n", n);
        unlink(ledgerPath(static_cast<uint32_t>(getpid())).c_str());
    }
    s.ledger = nullptr;
    s.ledgerView.reset();
}

void ledgerLocked(uint32_t slot, uint32_t generation) {
    LockLedger* l = store().ledger;
    if (!l || slot >= kSlots)
        return;
    LockLedger::Entry& e = l->slots[slot];
    if (e.generation != generation) {
        // Locks on an earlier use of the slot ended with it.
        e.generation = generation;
        e.count = 0;
    }
    e.count += 1;
}

void ledgerUnlocked(uint32_t slot, uint32_t generation, uint32_t count) {
    LockLedger* l = store().ledger;
    if (!l || slot >= kSlots)
        return;
    LockLedger::Entry& e = l->slots[slot];
    if (e.generation == generation)
        e.count -= std::min(e.count, count);
}

void clearAllLockCounts() {
    MM_DESCRIPTOR_BLOCK* p = primaryTable();
    if (!p)
        return;
    for (uint32_t slot = 1; slot < kSlots; ++slot) {
        if (p[slot].Owner != 0) {
            STORE_TRACE(1, "*** ClearLockCounts() slot %u lock count %u left by a closed store\n",
                        slot, p[slot].Owner);
            p[slot].Owner = 0;
        }
    }
}

bool ledgerRecordsKeptNames() {
    return store().ledger != nullptr;
}

void ledgerKeptNames(const KeptName* names, size_t count) {
    LockLedger* ledger = store().ledger;
    if (!ledger)
        return;
    count = std::min(count, kKeptNamesInLedger);
    std::copy(names, names + count, ledger->kept);
    ledger->keptNames = static_cast<uint32_t>(count);
}

uint32_t reclaimDeadLocks() {
    Store& s = store();
    if (!s.shm)
        return 0;
    uint32_t total = 0;
    std::vector<uint32_t> ended;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(s.shm->path(), ec)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(kLedgerPrefix, 0) != 0)
            continue;
        auto ledger = std::make_unique<LockLedger>();
        {
            std::ifstream in(entry.path(), std::ios::binary);
            if (!in.read(reinterpret_cast<char*>(ledger.get()), sizeof(LockLedger)))
                ledger->magic = 0;
        }
        if (ledger->magic == kLedgerMagic) {
            // This process's own ledger passes as alive; one of an ended
            // process that had the same number does not.
            if (processAlive(ledger->pid, ledger->startTime))
                continue;
            uint32_t n = giveBack(*ledger);
            total += n;
            ended.push_back(ledger->pid);
            removeKeptNamesOf(ledger->kept,
                              std::min<size_t>(ledger->keptNames, kKeptNamesInLedger));
            STORE_TRACE(1, "*** ReclaimLocks() process %u ended holding %u locks\n", ledger->pid,
                        n);
        }
        // A ledger cut short was never used: its process died while opening.
        unlink(entry.path().c_str());
    }
    removeRecycledFilesOf(ended);
    return total;
}

} // namespace imagestore
