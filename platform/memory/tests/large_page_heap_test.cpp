/*
 * Checks the heap setting from outside, by reading the kernel's own list of mappings. The setting
 * cannot be undone, so the main test forks: the child calls GrowHeapInLargePages, fills and checks
 * many blocks, then looks up where new blocks lie and whether a heap mapping carries the huge-page
 * flag. Its findings come back as an exit code, since test assertions made in the child would not
 * reach the parent.
 */
#include "platform/large_page_heap.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace large_page_heap_test {

struct Area {
    std::uintptr_t from = 0;
    std::uintptr_t to = 0;
    bool heap = false;
    bool hugePages = false;
};

// The process's mappings with their labels and flags, from the kernel.
std::vector<Area> Areas() {
    std::vector<Area> areas;
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    while (std::getline(smaps, line)) {
        const auto dash = line.find('-');
        const auto space = line.find(' ');
        // A mapping's first line starts with its hexadecimal range, as in "1000-3000 rw-p", so the
        // first character that is not a hex digit is the dash. The field lines under it fail this
        // test.
        if (dash != std::string::npos && space != std::string::npos && dash < space &&
            line.find_first_not_of("0123456789abcdef") == dash) {
            Area area;
            area.from = std::stoull(line.substr(0, dash), nullptr, 16);
            area.to = std::stoull(line.substr(dash + 1, space - dash - 1), nullptr, 16);
            area.heap = line.find("[heap]") != std::string::npos;
            areas.push_back(area);
        } else if (line.rfind("VmFlags:", 0) == 0 && !areas.empty()) {
            // Flags follow the mapping they describe, so they belong to the last area added. The
            // kernel shows "hg" where huge pages were advised.
            std::istringstream flags(line.substr(8));
            std::string flag;
            while (flags >> flag)
                areas.back().hugePages |= flag == "hg";
        }
    }
    return areas;
}

// The end address is exclusive, as in the kernel's list. The result points into areas and is valid
// only as long as that vector is.
const Area* AreaOf(const std::vector<Area>& areas, const void* p) {
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    for (const Area& area : areas)
        if (area.from <= at && at < area.to)
            return &area;
    return nullptr;
}

// Both accepted outcomes are kept apart from RunInChild's failure codes, 1 to 6, so the exit code
// printed by the test names the check that failed.
enum Outcome { kHugePagesAsked = 10, kLeftAlone = 11 };

// In a child process, so that this process's heap keeps its settings.
int RunInChild() {
    const bool asked = platform::GrowHeapInLargePages(std::size_t(8) << 20);
    // Blocks of every size still come and keep their bytes.
    std::vector<std::pair<unsigned char*, std::size_t>> blocks;
    for (std::size_t i = 0; i < 400; ++i) {
        // Every twentieth block is large: i = 20 gives 158381 bytes and i = 380 gives 3009221,
        // while i = 1 gives 3824. The large ones come to about 30 MB held at once, so the heap
        // must grow well past the 8 MiB slack.
        const std::size_t size = 1 + (i * 7919) % (i % 20 == 0 ? (3u << 20) : 4096u);
        auto* p = static_cast<unsigned char*>(std::malloc(size));
        if (!p)
            return 1;
        std::memset(p, int(i & 0xFF), size);
        blocks.emplace_back(p, size);
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto [p, size] = blocks[i];
        if (p[0] != (i & 0xFF) || p[size - 1] != (i & 0xFF))
            return 2;
        std::free(p);
    }
    void* small = std::malloc(64);
    // One MiB is above glibc's default threshold for a separate mapping (128 KiB) but below the 4
    // MiB limit set by the call, so its place shows whether the limit took hold.
    void* large = std::malloc(std::size_t(1) << 20);
    const std::vector<Area> areas = Areas();
    const Area* smallArea = AreaOf(areas, small);
    const Area* largeArea = AreaOf(areas, large);
    std::free(small);
    std::free(large);
    if (!smallArea || !largeArea)
        return 3;
    if (!asked)
        // Only a heap that is not the break-grown one is left alone.
        return smallArea->heap ? 4 : kLeftAlone;
    // A MiB block comes from the heap too, and part of the heap is marked
    // for huge pages.
    if (!smallArea->heap || !largeArea->heap)
        return 5;
    for (const Area& area : areas)
        if (area.heap && area.hugePages)
            return kHugePagesAsked;
    return 6;
}

TEST(LargePageHeap, AsksForHugePagesOnlyOnTheBreakGrownHeapAndKeepsBlocksWhole) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit skips the exit handlers and stream flushing inherited from the parent, which would
    // otherwise run twice.
    if (child == 0)
        ::_exit(RunInChild());
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    const int outcome = WEXITSTATUS(status);
    EXPECT_TRUE(outcome == kHugePagesAsked || outcome == kLeftAlone) << "outcome " << outcome;
}

TEST(LargePageHeap, RefusesASlackBelowTwoHugePages) {
    // The least slack is 4 MiB. This is refused before any heap setting changes, so no child
    // process is needed.
    EXPECT_FALSE(platform::GrowHeapInLargePages(std::size_t(1) << 20));
}

} // namespace large_page_heap_test
