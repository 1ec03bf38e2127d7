/*
 * Hashes the start of a file in a loop of positioned reads, handing each block to MD5 and, if
 * asked, to a second descriptor. Each way out without a digest leaves errno set for the caller.
 */
#include "core/integrity/file_md5.h"

#include "platform/write_all.h"

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace slidebank {

namespace {

constexpr std::size_t kBlockSize = std::size_t(1) << 20;

} // namespace

std::optional<Md5Digest> Md5OfFilePrefix(int fd, std::uint64_t length, int copyTo,
                                         const std::atomic<bool>* stop) {
    ossl::MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) {
        errno = ENOMEM;
        return std::nullopt;
    }
    ::posix_fadvise(fd, 0, off_t(length), POSIX_FADV_SEQUENTIAL);
    // One block for the whole file, left uninitialised: every byte hashed
    // was read into it first.
    const std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[kBlockSize]);
    std::uint64_t offset = 0;
    while (offset < length) {
        // Relaxed order is enough: the flag carries no other data, and a late look costs one more
        // block.
        if (stop && stop->load(std::memory_order_relaxed)) {
            errno = ECANCELED;
            return std::nullopt;
        }
        // The last block is cut to what remains: 2.5 MiB is asked for as 1, 1 and 0.5 MiB. Length
        // 0 reads nothing and gives the digest of no bytes.
        std::size_t want = std::size_t(std::min<std::uint64_t>(kBlockSize, length - offset));
        // pread leaves the descriptor's position alone and may return less than asked, so
        // everything below counts with got.
        ssize_t got = ::pread(fd, block.get(), want, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // End of file before length is no error to pread and sets no errno, so one is
            // supplied.
            if (got == 0)
                errno = EIO;
            return std::nullopt;
        }
        EVP_DigestUpdate(ctx.get(), block.get(), std::size_t(got));
        if (copyTo >= 0 && !platform::WriteAll(copyTo, block.get(), std::size_t(got)))
            return std::nullopt;
        offset += std::uint64_t(got);
    }
    Md5Digest digest{};
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &size) != 1 || size != digest.size()) {
        errno = EIO;
        return std::nullopt;
    }
    return digest;
}

} // namespace slidebank
