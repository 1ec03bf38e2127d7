// Reads numbers and words out of text the way the C library's scanf family
// does for the few patterns these records use: whitespace in a pattern
// matches any run of whitespace (or none), a number skips the whitespace
// before it and takes an optional sign and at least one digit. Numbers wider
// than 32 bits wrap, so what a file holds never overflows; only the low bits
// are kept by the callers anyway. The cursor never leaves its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace palettefile {

class NumberScan {
public:
    explicit NumberScan(std::string_view text) : text_(text) {}

    void skipSpace() {
        while (pos_ < text_.size() && isSpace(text_[pos_]))
            ++pos_;
    }

    // The exact character, not preceded by whitespace.
    bool literal(char c) {
        if (pos_ >= text_.size() || text_[pos_] != c)
            return false;
        ++pos_;
        return true;
    }

    bool literal(std::string_view word) {
        for (const char c : word) {
            if (!literal(c))
                return false;
        }
        return true;
    }

    // A signed decimal number, wrapped to 32 bits.
    std::optional<std::uint32_t> number() {
        skipSpace();
        std::size_t at = pos_;
        bool negative = false;
        if (at < text_.size() && (text_[at] == '+' || text_[at] == '-')) {
            negative = text_[at] == '-';
            ++at;
        }
        std::uint32_t value = 0;
        const std::size_t firstDigit = at;
        while (at < text_.size() && text_[at] >= '0' && text_[at] <= '9') {
            value = value * 10u + std::uint32_t(text_[at] - '0');
            ++at;
        }
        if (at == firstDigit)
            return std::nullopt;
        pos_ = at;
        return negative ? 0u - value : value;
    }

    // Up to `limit` characters that are not whitespace, after skipping
    // whitespace; empty at the end of the text.
    std::string_view word(std::size_t limit) {
        skipSpace();
        const std::size_t start = pos_;
        while (pos_ < text_.size() && pos_ - start < limit && !isSpace(text_[pos_]))
            ++pos_;
        return text_.substr(start, pos_ - start);
    }

    // Moves past the next LF; false when there is none.
    bool nextLine() {
        const std::size_t lf = text_.find('\n', pos_);
        if (lf == std::string_view::npos) {
            pos_ = text_.size();
            return false;
        }
        pos_ = lf + 1;
        return true;
    }

    bool atEnd() const { return pos_ >= text_.size(); }

private:
    static bool isSpace(char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace palettefile
