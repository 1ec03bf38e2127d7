// Verifies the runs of one table at once on up to `threads` threads: each
// thread takes the next run not yet taken, walks it through the run's own
// connection, writes the texts, digests them and compares each record's
// digest with its stored checksum.
// The caller's thread only reports progress, so a wait window stays with
// it. Only counts and flags leave the threads, so the verdict never
// depends on how the table was split.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/integrity/record_checksums.h"

namespace slidebank {

struct RunsVerdict {
    bool walked = true;       // every run's walk could be made
    bool differs = false;     // some record's checksum differs
    std::int64_t records = 0; // records visited, over all runs
};

// `fields`: the number of checksummed values of a record; each record of a
// run holds them, then its stored checksum. A difference anywhere stops
// every run. `progress` is called on the caller's thread with the number of
// records visited so far.
RunsVerdict VerifyRuns(std::vector<std::unique_ptr<ChecksumTable::Run>>& runs, std::size_t fields,
                       bool withProvider, std::size_t threads,
                       const std::function<void(std::int64_t)>& progress);

} // namespace slidebank
