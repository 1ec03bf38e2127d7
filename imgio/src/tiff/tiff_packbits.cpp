// The PackBits codec: literal and run packets, one row at a time.
#include "tiff_codec_internal.h"

#include <cstring>

namespace imgio {
namespace {

// Decodes and encodes PackBits rows through the handle's raw buffer, with rawPosition and rawCount
// carrying the place from row to row. The decoder cuts a packet at the row's end, fails on a row
// it cannot fill, and swaps samples only once the row is whole. The encoder starts each row with
// no open packet, so none spans two rows, and flushes the buffer whenever it runs short.
int packBitsDecodeRow(TifHandle& h, uint8_t* buffer, uint32_t n) {
    uint32_t pos = 0;
    while (h.rawCount > 0 && pos < n) {
        const auto header = static_cast<int8_t>(h.raw[static_cast<size_t>(h.rawPosition++)]);
        --h.rawCount;
        if (header >= 0) {
            // A literal never reads past the strip's bytes; the part past
            // the row is dropped with the packet.
            const auto k = std::min<uint32_t>(static_cast<uint32_t>(header) + 1,
                                              static_cast<uint32_t>(h.rawCount));
            const uint32_t copy = std::min(k, n - pos);
            std::memcpy(buffer + pos, h.raw.data() + h.rawPosition, copy);
            pos += copy;
            // The whole packet is consumed even if only part was stored: with 4 bytes of row left,
            // a 10-byte literal stores 4 and skips 10, so the next read starts at a header.
            h.rawPosition += static_cast<int32_t>(k);
            h.rawCount -= static_cast<int32_t>(k);
        } else if (header != -128) {
            if (h.rawCount < 1)
                break;
            const uint8_t b = h.raw[static_cast<size_t>(h.rawPosition++)];
            --h.rawCount;
            // A header of -2 means 3 copies; -128 matches neither branch and is skipped alone.
            const uint32_t k = std::min<uint32_t>(static_cast<uint32_t>(1 - header), n - pos);
            std::memset(buffer + pos, b, k);
            pos += k;
        }
    }
    if (pos < n)
        return 0;
    return swapRowSamples(h, buffer, n) ? 1 : 0;
}

// What was written last: Base has nothing to extend, Literal has an open literal whose count may
// still grow, Run ends in a run, and LiteralRun has a run straight after a literal that may yet
// absorb it.
enum class PackState { Base, Literal, Run, LiteralRun };

int packBitsEncodeRow(TifHandle& h, const uint8_t* row, uint32_t n) {
    uint8_t* start = h.raw.data();
    uint8_t* op = start + h.rawPosition;
    uint8_t* const end = start + h.raw.size();
    uint8_t* literal = nullptr; // count byte of the open literal
    PackState st = PackState::Base;
    uint32_t i = 0;
    while (i < n) {
        const uint8_t b = row[i++];
        uint32_t run = 1;
        while (i < n && row[i] == b) {
            ++run;
            ++i;
        }
    again:
        // A pass writes at most two bytes before coming back here or taking the next run.
        if (end - op < 3) {
            if (st == PackState::Literal || st == PackState::LiteralRun) {
                // The open literal, and any run after it, stays out of the flush and moves to the
                // front, because its count byte may still change.
                const auto keep = static_cast<size_t>(op - literal);
                h.rawCount = static_cast<int32_t>(literal - start);
                if (!TIFFlushStrip(h))
                    return -1;
                std::memmove(start, literal, keep);
                literal = start;
                op = start + keep;
            } else {
                h.rawCount = static_cast<int32_t>(op - start);
                if (!TIFFlushStrip(h))
                    return -1;
                op = start;
            }
        }
        switch (st) {
        case PackState::Base:
        case PackState::Run:
            if (run > 1) {
                st = PackState::Run;
                if (run > 128) {
                    *op++ = static_cast<uint8_t>(-127);
                    *op++ = b;
                    // A run of 300 becomes packets of 128, 128 and 44, with room checked before
                    // each.
                    run -= 128;
                    goto again;
                }
                *op++ = static_cast<uint8_t>(1 - static_cast<int>(run));
                *op++ = b;
            } else {
                literal = op;
                *op++ = 0;
                *op++ = b;
                st = PackState::Literal;
            }
            break;
        case PackState::Literal:
            if (run > 1) {
                st = PackState::LiteralRun;
                if (run > 128) {
                    *op++ = static_cast<uint8_t>(-127);
                    *op++ = b;
                    run -= 128;
                    goto again;
                }
                *op++ = static_cast<uint8_t>(1 - static_cast<int>(run));
                *op++ = b;
            } else {
                // A count of 127 means 128 bytes, the most a literal holds.
                if (++*literal == 127)
                    st = PackState::Base;
                *op++ = b;
            }
            break;
        case PackState::LiteralRun:
            // A two-byte run right after a literal joins it: one packet
            // instead of literal, run, literal.
            if (run == 1 && op[-2] == static_cast<uint8_t>(-1) && *literal < 126) {
                *literal = static_cast<uint8_t>(*literal + 2);
                st = *literal == 127 ? PackState::Base : PackState::Literal;
                // The run's header becomes the first of its two bytes: for A B B C, the packets 0
                // A and -1 B turn into 2 A B B, and the repeated pass adds C to make 3 A B B C.
                op[-2] = op[-1];
            } else {
                st = PackState::Run;
            }
            goto again;
        }
    }
    h.rawPosition = static_cast<int32_t>(op - start);
    h.rawCount = h.rawPosition;
    return 1;
}

} // namespace

int setupPackBits(TifHandle& h) {
    h.hooks.decodeRow = packBitsDecodeRow;
    h.hooks.encodeRow = packBitsEncodeRow;
    return 1;
}

} // namespace imgio
