/*
 * Gathers records into two flat buffers and compares each record's computed digest with its stored
 * checksum, at 64 records or on an explicit Flush. Flush cuts the buffers back into records and
 * takes one of two paths: raw digests from Md5Lanes, or hex text from DataHashAlgorithm. A
 * mismatch sets differs_ for good. Callers must Flush after the last Add, or a partly filled batch
 * stays unchecked.
 */
#include "core/integrity/batch_checker.h"

#include "core/integrity/data_hash_algorithm.h"

namespace slidebank {

namespace {

// Enough records to keep every lane busy but for the last few.
constexpr std::size_t kRecordsPerBatch = 64;

// The stored text must be 32 upper-case hex digits, high half first: the byte 0x3F matches "3F"
// but not "3f".
bool HexMatches(const Md5Bytes& digest, std::string_view stored) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (stored.size() != 32)
        return false;
    for (std::size_t i = 0; i < 16; ++i)
        if (stored[2 * i] != kHex[digest[i] >> 4] || stored[2 * i + 1] != kHex[digest[i] & 0x0F])
            return false;
    return true;
}

} // namespace

BatchChecker::BatchChecker(bool withProvider)
    : hash_(withProvider ? std::make_unique<DataHashAlgorithm>()
                         : std::make_unique<DataHashAlgorithm>(DataHashAlgorithm::Unavailable{})),
      lanes_(hash_->HasProvider() && Md5LanesAvailable()) {
    ends_.reserve(kRecordsPerBatch);
    storedEnds_.reserve(kRecordsPerBatch);
}

BatchChecker::~BatchChecker() = default;

bool BatchChecker::Add(std::string_view bytes, std::string_view stored) {
    bytes_.append(bytes);
    ends_.push_back(bytes_.size());
    stored_.append(stored);
    storedEnds_.push_back(stored_.size());
    if (ends_.size() == kRecordsPerBatch)
        return Flush();
    return !differs_;
}

bool BatchChecker::Flush() {
    const std::size_t n = ends_.size();
    // Each end is also the next start: stored texts of 32 and 30 bytes give ends 32 and 62, so
    // record 1 is the 30 bytes from 32.
    const auto storedOf = [&](std::size_t i) {
        const std::size_t from = i == 0 ? 0 : storedEnds_[i - 1];
        return std::string_view(stored_).substr(from, storedEnds_[i] - from);
    };
    // The views are made only now because appending in Add may move the buffer.
    messages_.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t from = i == 0 ? 0 : ends_[i - 1];
        messages_.push_back(std::string_view(bytes_).substr(from, ends_[i] - from));
    }
    if (!differs_ && n > 0) {
        if (lanes_) {
            digests_.resize(n);
            Md5Lanes(messages_.data(), n, digests_.data());
            for (std::size_t i = 0; i < n && !differs_; ++i)
                differs_ = !HexMatches(digests_[i], storedOf(i));
        } else {
            for (std::size_t i = 0; i < n && !differs_; ++i) {
                char checksum[32];
                // A digest that fails counts as empty text and so equals only an empty stored
                // checksum.
                const std::string_view computed = hash_->DigestBytes(messages_[i], checksum)
                                                      ? std::string_view(checksum, sizeof checksum)
                                                      : std::string_view();
                differs_ = computed != storedOf(i);
            }
        }
    }
    bytes_.clear();
    ends_.clear();
    stored_.clear();
    storedEnds_.clear();
    return !differs_;
}

} // namespace slidebank
