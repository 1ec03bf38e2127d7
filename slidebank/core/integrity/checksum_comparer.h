// Compares stored record checksums with freshly computed ones on worker
// threads. The table walk stays on the caller's thread (the engine is not
// shared between threads) and hands its records over in batches; the
// workers turn the values into text, digest them and compare. Only the
// answer leaves the workers, so it never depends on their number.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/value/variant.h"

namespace slidebank {

class DataHashAlgorithm;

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
    bool Add(const std::vector<Variant>& record);
    // Waits for the workers; true when every record matched.
    bool Finish();

private:
    using Batch = std::vector<std::vector<Variant>>;
    // One thread's digest and text buffers.
    struct Checker {
        Checker(std::size_t fields, bool withProvider);
        ~Checker();
        bool Matches(const Batch& batch);
        std::unique_ptr<DataHashAlgorithm> hash;
        std::vector<std::string> texts;
        std::vector<std::string_view> views;
        std::string stored;
    };
    void Work();
    void Enqueue();
    void Differs();

    const std::size_t fields_;
    const bool withProvider_;
    Batch filling_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable space_;
    std::deque<Batch> queue_;
    bool closed_ = false;
    std::atomic<bool> differs_{false};
    std::vector<std::thread> workers_;
    std::unique_ptr<Checker> inline_; // when no worker could be started
};

} // namespace slidebank
