#include "core/integrity/checksum_comparer.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <system_error>

#include "core/integrity/data_hash_algorithm.h"
#include "core/integrity/record_checksums.h"
#include "core/value/value_chars.h"

namespace slidebank {

namespace {

constexpr std::size_t kBatchRecords = 256;
constexpr std::size_t kBatchesInFlight = 8;

unsigned WorkerCount() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 3u);
}

} // namespace

ChecksumComparer::ChecksumComparer(std::size_t fields, bool withProvider)
    : fields_(fields), withProvider_(withProvider) {
    filling_.reserve(kBatchRecords);
    const unsigned n = WorkerCount();
    try {
        for (unsigned i = 0; i < n; ++i)
            workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
        // Fewer workers, or none: then the caller's thread checks each batch.
    }
    if (workers_.empty())
        inline_ = std::make_unique<Checker>(fields_, withProvider_);
}

ChecksumComparer::~ChecksumComparer() {
    Finish();
}

bool ChecksumComparer::Add(const std::vector<Variant>& record) {
    filling_.push_back(record);
    if (filling_.size() == kBatchRecords)
        Enqueue();
    return !differs_.load(std::memory_order_acquire);
}

void ChecksumComparer::Enqueue() {
    if (inline_) {
        if (!differs_ && !inline_->Matches(filling_))
            Differs();
        filling_.clear();
        return;
    }
    std::unique_lock lock(mutex_);
    space_.wait(lock, [this] { return queue_.size() < kBatchesInFlight || differs_; });
    if (!differs_)
        queue_.push_back(std::move(filling_));
    filling_ = Batch();
    filling_.reserve(kBatchRecords);
    ready_.notify_one();
}

bool ChecksumComparer::Finish() {
    if (!filling_.empty())
        Enqueue();
    if (!workers_.empty()) {
        {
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

ChecksumComparer::Checker::Checker(std::size_t fields, bool withProvider)
    : hash(withProvider ? std::make_unique<DataHashAlgorithm>()
                        : std::make_unique<DataHashAlgorithm>(DataHashAlgorithm::Unavailable{})),
      texts(fields), views(fields) {}

ChecksumComparer::Checker::~Checker() = default;

bool ChecksumComparer::Checker::Matches(const Batch& batch) {
    const std::size_t fields = texts.size();
    try {
        for (const auto& record : batch) {
            for (std::size_t i = 0; i < fields; ++i) {
                texts[i].clear();
                VariantChars(record[i], '.',
                             [&](std::string_view piece) { texts[i].append(piece); });
                views[i] = texts[i];
            }
            stored.clear();
            VariantChars(record[fields], '.',
                         [&](std::string_view piece) { stored.append(piece); });
            char checksum[32];
            const std::string_view computed =
                RecordChecksumOfTexts(*hash, views.data(), fields, checksum)
                    ? std::string_view(checksum, sizeof checksum)
                    : std::string_view();
            if (computed != stored)
                return false;
        }
        return true;
    } catch (const std::exception&) {
        return false; // a record that cannot be checked does not match
    }
}

void ChecksumComparer::Work() {
    Checker checker(fields_, withProvider_);
    while (true) {
        Batch batch;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return !queue_.empty() || closed_; });
            if (queue_.empty())
                return;
            batch = std::move(queue_.front());
            queue_.pop_front();
        }
        space_.notify_one();
        if (!checker.Matches(batch))
            Differs();
    }
}

void ChecksumComparer::Differs() {
    {
        std::lock_guard lock(mutex_);
        differs_ = true;
        queue_.clear();
    }
    space_.notify_all();
}

} // namespace slidebank
