// MD5 over the first bytes of an open file, read in blocks (never the whole
// file at once), optionally copying the bytes to a second file on the way.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "core/integrity/signing_key.h"

namespace slidebank {

// MD5 of bytes [0, length) of `fd`; nullopt when a read fails or the file
// ends early. With copyTo >= 0 the same bytes are written there, from its
// current position, and a failed write also gives nullopt. errno tells why.
// A set `stop` ends the reading before the next block (nullopt, ECANCELED).
std::optional<Md5Digest> Md5OfFilePrefix(int fd, std::uint64_t length, int copyTo = -1,
                                         const std::atomic<bool>* stop = nullptr);

} // namespace slidebank
