// Tables with every entry distinct in every colour, so a byte read from the
// wrong place shows.
#pragma once

#include <csignal>
#include <string>

#include <sys/resource.h>

#include "palettefile/palettefile.h"

inline LUT_RGB distinctLut(int seed = 0) {
    LUT_RGB lut{};
    for (int i = 0; i < 256; ++i) {
        lut.Entry[i].Red = std::uint8_t(i + seed);
        lut.Entry[i].Green = std::uint8_t(255 - i + seed);
        lut.Entry[i].Blue = std::uint8_t(i * 7 + 3 + seed);
    }
    return lut;
}

inline LUT_RGB filledLut(std::uint8_t v) {
    LUT_RGB lut;
    for (auto& e : lut.Entry)
        e = {v, v, v};
    return lut;
}

inline bool sameLut(const LUT_RGB& a, const LUT_RGB& b) {
    return std::string(reinterpret_cast<const char*>(&a), sizeof a) ==
           std::string(reinterpret_cast<const char*>(&b), sizeof b);
}

inline int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Makes every write that would take a file beyond `bytes` fail (EFBIG) while
// it lives, which binds every user, root included.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*previous_)(int) = nullptr;
};
