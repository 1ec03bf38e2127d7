/*
 * Checks record checksums in a producer and consumer arrangement. Add copies cells into filling_,
 * Enqueue moves a full batch to queue_, and each worker in Work takes batches from there, rebuilds
 * the cells and passes them through its own Checker. The queue, the free list and closed_ are
 * guarded by mutex_; ready_ wakes workers, space_ wakes the walk. The first mismatch empties the
 * queue and makes later batches be dropped. Finish hands over the last partial batch and joins the
 * workers, so it must follow the last Add.
 */
#include "core/integrity/checksum_comparer.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <system_error>

#include "core/integrity/record_checksums.h"
#include "core/value/value_chars.h"
#include "processors/usable_processors.h"

namespace slidebank {

namespace {

constexpr std::size_t kBatchRecords = 256;
constexpr std::size_t kBatchesInFlight = 8;

// With one processor a worker would only take turns with the walk, and
// every record would be copied into a batch for nothing: the walking
// thread checks the records itself.
unsigned WorkerCount() {
    // One processor is left to the walk: two give one worker, and four or more give three.
    const unsigned cores = processors::UsableProcessors();
    return cores > 1 ? std::min(cores - 1, 3u) : 0u;
}

} // namespace

ChecksumComparer::ChecksumComparer(std::size_t fields, bool withProvider)
    : fields_(fields), withProvider_(withProvider) {
    filling_.cells.reserve(kBatchRecords * (fields_ + 1));
    const unsigned n = WorkerCount();
    try {
        for (unsigned i = 0; i < n; ++i)
            workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
        // Fewer workers, or none: then the caller's thread checks each record.
    }
    if (workers_.empty())
        inline_ = std::make_unique<Checker>(fields_, withProvider_);
}

ChecksumComparer::~ChecksumComparer() {
    // The threads use this object's members, so they must be joined before those are destroyed.
    // After an earlier Finish nothing is left to do.
    Finish();
}

void ChecksumComparer::Batch::Clear() {
    cells.clear();
    texts.clear();
    records = 0;
}

bool ChecksumComparer::Add(const ValueCell* record) {
    if (inline_) {
        if (!differs_.load(std::memory_order_acquire) && !inline_->Add(record))
            Differs();
        return !differs_.load(std::memory_order_acquire);
    }
    for (std::size_t i = 0; i <= fields_; ++i) {
        const ValueCell& cell = record[i];
        // The offset is taken before the text is appended: "ab" then "cde" give offsets 0 and 2. A
        // view would dangle once the growing buffer moved.
        filling_.cells.push_back(
            {cell.kind, cell.integer, cell.real, filling_.texts.size(), cell.text.size()});
        filling_.texts.append(cell.text);
    }
    if (++filling_.records == kBatchRecords)
        Enqueue();
    return !differs_.load(std::memory_order_acquire);
}

// Takes the lock only to show that the caller must hold mutex_, since workers also change free_.
ChecksumComparer::Batch ChecksumComparer::FreeBatch(std::unique_lock<std::mutex>&) {
    if (free_.empty()) {
        Batch batch;
        batch.cells.reserve(kBatchRecords * (fields_ + 1));
        return batch;
    }
    Batch batch = std::move(free_.back());
    free_.pop_back();
    batch.Clear();
    return batch;
}

void ChecksumComparer::Enqueue() {
    std::unique_lock lock(mutex_);
    // Holds the walk back while eight batches are waiting, which bounds the memory used. A
    // mismatch also ends the wait, as no worker may take another batch after it.
    space_.wait(lock, [this] { return queue_.size() < kBatchesInFlight || differs_; });
    if (!differs_)
        queue_.push_back(std::move(filling_));
    filling_ = FreeBatch(lock);
    ready_.notify_one();
}

bool ChecksumComparer::Finish() {
    if (inline_) {
        bool flushed = false;
        try {
            flushed = inline_->checker.Flush();
        } catch (const std::exception&) {
        }
        // Only ever sets the flag, so a mismatch found earlier by Add is kept even when this last
        // flush succeeds.
        if (!flushed)
            differs_ = true;
        return !differs_.load(std::memory_order_acquire);
    }
    if (filling_.records > 0)
        Enqueue();
    if (!workers_.empty()) {
        {
            // Set under the mutex, or a worker that has just tested its wait condition could go to
            // sleep and miss the wake-up.
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        ready_.notify_all();
        for (auto& w : workers_)
            w.join();
        workers_.clear();
    }
    return !differs_.load(std::memory_order_acquire);
}

ChecksumComparer::Checker::Checker(std::size_t fieldCount, bool withProvider)
    : fields(fieldCount), cells(fieldCount + 1), checker(withProvider) {}

bool ChecksumComparer::Checker::Add(const ValueCell* record) {
    try {
        text.Clear();
        for (std::size_t i = 0; i < fields; ++i)
            text.Append(record[i], '.');
        return checker.Add(text.Bytes(), CellChars(record[fields], '.', stored));
    } catch (const std::exception&) {
        return false; // a record that cannot be checked does not match
    }
}

bool ChecksumComparer::Checker::Matches(const Batch& batch) {
    for (std::size_t r = 0; r < batch.records; ++r) {
        // With 3 fields a record takes 4 cells, so record 2 starts at cell 8.
        const BatchCell* record = batch.cells.data() + r * (fields + 1);
        for (std::size_t i = 0; i <= fields; ++i) {
            const BatchCell& c = record[i];
            cells[i].kind = c.kind;
            cells[i].integer = c.integer;
            cells[i].real = c.real;
            cells[i].text = std::string_view(batch.texts.data() + c.offset, c.length);
        }
        if (!Add(cells.data()))
            return false;
    }
    try {
        return checker.Flush();
    } catch (const std::exception&) {
        return false;
    }
}

void ChecksumComparer::Work() {
    Checker checker(fields_, withProvider_);
    while (true) {
        Batch batch;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return !queue_.empty() || closed_; });
            // Tested after the wait, so a closed comparer still has its queued batches checked
            // before the workers leave.
            if (queue_.empty())
                return;
            batch = std::move(queue_.front());
            queue_.pop_front();
        }
        space_.notify_one();
        if (!checker.Matches(batch)) {
            Differs();
            continue;
        }
        std::lock_guard lock(mutex_);
        if (free_.size() < kBatchesInFlight)
            free_.push_back(std::move(batch));
    }
}

void ChecksumComparer::Differs() {
    {
        // Although differs_ is atomic, it changes under the mutex so that Enqueue can neither miss
        // the wake-up nor add a batch after the queue is cleared.
        std::lock_guard lock(mutex_);
        differs_ = true;
        queue_.clear();
    }
    space_.notify_all();
}

} // namespace slidebank
