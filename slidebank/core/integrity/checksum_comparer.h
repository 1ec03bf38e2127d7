// Compares stored record checksums with freshly computed ones on worker
// threads. The table walk stays on the caller's thread (the engine is not
// shared between threads) and hands its records over in batches of cells,
// their texts copied into one buffer per batch; the workers write the
// number texts, digest them and compare. With no worker the walking thread
// checks each record as it comes, copying nothing. Only the answer leaves
// the workers, so it never depends on their number.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/integrity/batch_checker.h"
#include "core/integrity/record_text.h"
#include "core/value/value_chars.h"

namespace slidebank {

class ChecksumComparer {
public:
    // `fields`: the number of checksummed values of a record; each record
    // handed over holds them, then its stored checksum. Without a provider
    // every computed checksum is empty, as DataHashAlgorithm's.
    ChecksumComparer(std::size_t fields, bool withProvider);
    ~ChecksumComparer();
    ChecksumComparer(const ChecksumComparer&) = delete;
    ChecksumComparer& operator=(const ChecksumComparer&) = delete;

    // Hands over one record (fields, then the stored checksum). False once
    // any record has been found to differ: the walk may stop.
    bool Add(const ValueCell* record);
    // Waits for the workers; true when every record matched.
    bool Finish();

private:
    // A cell whose text lies in its batch's buffer.
    struct BatchCell {
        ValueCell::Kind kind = ValueCell::Kind::Text;
        std::int64_t integer = 0;
        double real = 0;
        std::size_t offset = 0;
        std::size_t length = 0;
    };
    // Records of fields + 1 cells each, in table order.
    struct Batch {
        std::vector<BatchCell> cells;
        std::string texts;
        std::size_t records = 0;
        void Clear();
    };
    // One thread's record text and the batches it checks.
    struct Checker {
        Checker(std::size_t fields, bool withProvider);
        // Gathers one record; false once a record has been found to differ.
        bool Add(const ValueCell* record);
        // Every record of the batch, then the gathered ones checked.
        bool Matches(const Batch& batch);
        const std::size_t fields;
        RecordText text;
        std::vector<ValueCell> cells; // a batch's record as cells
        char stored[kValueCharsMax];
        BatchChecker checker;
    };
    void Work();
    void Enqueue();
    void Differs();
    Batch FreeBatch(std::unique_lock<std::mutex>& lock);

    const std::size_t fields_;
    const bool withProvider_;
    Batch filling_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable space_;
    std::deque<Batch> queue_;
    std::vector<Batch> free_; // checked batches, kept for their buffers
    bool closed_ = false;
    std::atomic<bool> differs_{false};
    std::vector<std::thread> workers_;
    std::unique_ptr<Checker> inline_; // when no worker could be started
};

} // namespace slidebank
