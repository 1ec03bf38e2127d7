// Records checked a batch at a time: each record's digest bytes and stored
// checksum are gathered, then digested together (eight at once where the
// processor has the vector instructions for it, see Md5Lanes) and each
// digest compared with its record's stored checksum.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/integrity/md5_lanes.h"

namespace slidebank {

class DataHashAlgorithm;

class BatchChecker {
public:
    // Without a provider every computed checksum is empty, as
    // DataHashAlgorithm's.
    explicit BatchChecker(bool withProvider);
    ~BatchChecker();
    BatchChecker(const BatchChecker&) = delete;
    BatchChecker& operator=(const BatchChecker&) = delete;

    // Gathers one record (both texts are copied) and checks the batch once
    // it is full. False once a record has been found to differ.
    bool Add(std::string_view bytes, std::string_view stored);
    // Checks the records gathered so far; false when any record differed.
    bool Flush();

private:
    std::unique_ptr<DataHashAlgorithm> hash_;
    const bool lanes_;
    bool differs_ = false;
    // Record i's texts end at ends_[i] and storedEnds_[i].
    std::string bytes_;
    std::vector<std::size_t> ends_;
    std::string stored_;
    std::vector<std::size_t> storedEnds_;
    std::vector<std::string_view> messages_;
    std::vector<Md5Bytes> digests_;
};

} // namespace slidebank
