/*
 * Decides how samples in an ICS data file become pixels of a plane and measures their range.
 * icsSampleKind picks the kind from the header's values, and the other functions switch on it, so
 * a new kind must be considered in each of them. File and plane sample sizes can differ: 32-bit
 * integers take four bytes in the file but keep only their low 16 bits in the plane.
 * icsConvertSamples widens the caller's range and never resets it, so one range can gather many
 * planes.
 */
#include "ics_samples.h"

#include <cstring>
#include <limits>

namespace imgio {
namespace {

uint16_t icsWordAt(const uint8_t* p, bool swapped) {
    return swapped ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}

// Range of plain pixels already in the plane; written as two independent
// reductions so the compiler vectorises them.
template <class T> void icsWidenRange(const T* v, size_t n, IcsRange& range) {
    if (n == 0)
        return;
    T lo = v[0], hi = v[0];
    for (size_t i = 0; i < n; ++i) {
        lo = v[i] < lo ? v[i] : lo;
        hi = v[i] > hi ? v[i] : hi;
    }
    if constexpr (std::numeric_limits<T>::has_quiet_NaN) {
        // A NaN first sample would hold both ends; take the range of the
        // others then.
        if (lo != lo) {
            // Starting from the reversed infinities lets the first real number replace both ends,
            // while comparisons with NaN are false and skip it.
            lo = std::numeric_limits<T>::infinity();
            hi = -lo;
            for (size_t i = 0; i < n; ++i) {
                lo = v[i] < lo ? v[i] : lo;
                hi = v[i] > hi ? v[i] : hi;
            }
            // The ends are still reversed only when every sample is NaN; the caller's range then
            // stays untouched.
            if (lo > hi)
                return;
        }
    }
    if (double(lo) < range.min)
        range.min = double(lo);
    if (double(hi) > range.max)
        range.max = double(hi);
}

} // namespace

// isReal matters only at 32 bits, and byte order only above 8. For other sizes the result is false
// and kind is left unset.
bool icsSampleKind(int64_t bits, bool isReal, bool swapped, IcsSampleKind& kind) {
    switch (bits) {
    case 8:
        kind = IcsSampleKind::Byte;
        return true;
    case 16:
        kind = swapped ? IcsSampleKind::WordSwapped : IcsSampleKind::Word;
        return true;
    case 32:
        if (isReal)
            kind = swapped ? IcsSampleKind::FloatSwapped : IcsSampleKind::Float;
        else
            kind = swapped ? IcsSampleKind::LongLowSwapped : IcsSampleKind::LongLow;
        return true;
    default:
        return false;
    }
}

size_t icsFileSampleBytes(IcsSampleKind kind) {
    switch (kind) {
    case IcsSampleKind::Byte:
        return 1;
    case IcsSampleKind::Word:
    case IcsSampleKind::WordSwapped:
        return 2;
    default:
        return 4;
    }
}

size_t icsPlaneSampleBytes(IcsSampleKind kind) {
    switch (kind) {
    case IcsSampleKind::Byte:
        return 1;
    case IcsSampleKind::Float:
    case IcsSampleKind::FloatSwapped:
        return 4;
    default:
        return 2;
    }
}

bool icsSamplesAsStored(IcsSampleKind kind) {
    return kind == IcsSampleKind::Byte || kind == IcsSampleKind::Word ||
           kind == IcsSampleKind::Float;
}

void icsConvertSamples(IcsSampleKind kind, const uint8_t* file, size_t samples, uint8_t* plane,
                       IcsRange& range) {
    switch (kind) {
    case IcsSampleKind::Byte:
        // File and plane may be the same buffer when the samples were read straight into the
        // plane; then only the range is left to take.
        if (plane != file)
            std::memmove(plane, file, samples);
        icsWidenRange(plane, samples, range);
        return;
    case IcsSampleKind::Word:
    case IcsSampleKind::Float:
        if (plane != file)
            std::memmove(plane, file, samples * icsFileSampleBytes(kind));
        break;
    case IcsSampleKind::WordSwapped:
    case IcsSampleKind::LongLow:
    case IcsSampleKind::LongLowSwapped: {
        const size_t step = icsFileSampleBytes(kind);
        const bool swapped = kind != IcsSampleKind::LongLow;
        // The low half of a big-endian long is its second pair of bytes.
        const size_t low = kind == IcsSampleKind::LongLowSwapped ? 2 : 0;
        for (size_t i = 0; i < samples; ++i) {
            // The big-endian long 00 01 02 03 is read from its third byte on and gives 0x0203; its
            // upper half is dropped.
            const uint16_t v = icsWordAt(file + i * step + low, swapped);
            std::memcpy(plane + 2 * i, &v, 2);
        }
        break;
    }
    case IcsSampleKind::FloatSwapped:
        for (size_t i = 0; i < samples; ++i) {
            const uint8_t* p = file + 4 * i;
            // The bytes are put together as an integer and copied bit for bit, so no float is
            // formed from swapped bytes on the way.
            const uint32_t bits =
                uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
            std::memcpy(plane + 4 * i, &bits, 4);
        }
        break;
    }
    // The range is taken from the finished plane, after any swap or cut, so it describes the
    // pixels as stored. The plane must be aligned for its pixel type.
    if (icsPlaneSampleBytes(kind) == 4) {
        icsWidenRange(reinterpret_cast<const float*>(plane), samples, range);
    } else {
        icsWidenRange(reinterpret_cast<const uint16_t*>(plane), samples, range);
    }
}

} // namespace imgio
