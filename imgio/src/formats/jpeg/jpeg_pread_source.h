// A libjpeg data source that reads a stretch of an open file by position
// (pread), leaving the file's own offset alone: a second decoder reads the
// stream beside the one reading through the caller's FILE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace imgio {

// Makes `bytes` of `fd` from `offset` on the decompressor's source. The
// source lives in the decompressor's own memory and goes with it. As
// libjpeg's stdio source, an empty stretch is an error and a stream cut
// short ends in an inserted end-of-image marker after a warning.
void jpegPreadSource(j_decompress_ptr cinfo, int fd, uint64_t offset, uint64_t bytes);

} // namespace imgio
