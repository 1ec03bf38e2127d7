// Index vectors: stepping through ranges of leaves, validating, clipping,
// adding and subtracting, and the linear leaf index. Caller memory only.
#include "image_access.h"

namespace imagestore {

// Does arithmetic on ten-entry index vectors, treating entries 2 to 9 as the digits of a counter
// in which entry 2 runs fastest. Ranges include both their start and their end. A walk begins at a
// range's start and steps until the increment returns 0; the index functions map the same order to
// a single number and back. Stepping, clipping, adding and subtracting leave entries 0 and 1 as
// they were, while setting, copying and building boundaries cover all ten.
MM_VECTOR zeroVector() {
    return MM_VECTOR{};
}

} // namespace imagestore

using namespace imagestore;

extern "C" IMAGESTORE_API int32_t MM_InitVector(MM_VECTOR* v, uint32_t value) {
    if (!v)
        return 0;
    for (auto& p : v->Position)
        p = value;
    return 1;
}

extern "C" IMAGESTORE_API int32_t MM_CopyVector(MM_VECTOR* destination, const MM_VECTOR* source) {
    if (!destination || !source)
        return 0;
    *destination = *source;
    return 1;
}

// Entries are handled one by one, so result may be the same vector as a or b. Sums wrap at 32
// bits.
extern "C" IMAGESTORE_API int32_t MM_AddVector(MM_VECTOR* result, const MM_VECTOR* a,
                                               const MM_VECTOR* b) {
    if (!result || !a || !b)
        return 0;
    for (int d = 2; d < 10; ++d)
        result->Position[d] = a->Position[d] + b->Position[d];
    return 1;
}

extern "C" IMAGESTORE_API int32_t MM_SubtractVector(MM_VECTOR* result, const MM_VECTOR* a,
                                                    const MM_VECTOR* b) {
    if (!result || !a || !b)
        return 0;
    // The entries are unsigned, so a difference below zero is held at 0 instead of wrapping: 5 - 7
    // gives 0.
    for (int d = 2; d < 10; ++d)
        result->Position[d] = a->Position[d] < b->Position[d] ? 0 : a->Position[d] - b->Position[d];
    return 1;
}

extern "C" IMAGESTORE_API int32_t MM_ValidateVector(const MM_VECTOR* position,
                                                    const MM_NDROI* range) {
    if (!position || !range)
        return 0;
    for (int d = 2; d < 10; ++d) {
        uint32_t p = position->Position[d];
        if (p < range->v_StartIndex.Position[d] || p > range->v_EndIndex.Position[d])
            return 0;
    }
    return 1;
}

// Returns 1 only if the position was already inside; 0 also means that it has just been moved to
// the nearest bound, as 12 becomes 9 in a range of 0 to 9.
extern "C" IMAGESTORE_API int32_t MM_ClipVector(MM_VECTOR* position, const MM_NDROI* range) {
    if (!position || !range)
        return 0;
    if (MM_ValidateVector(position, range))
        return 1;
    for (int d = 2; d < 10; ++d) {
        uint32_t& p = position->Position[d];
        if (p < range->v_StartIndex.Position[d])
            p = range->v_StartIndex.Position[d];
        else if (p > range->v_EndIndex.Position[d])
            p = range->v_EndIndex.Position[d];
    }
    return 0;
}

extern "C" IMAGESTORE_API int32_t MM_IncrementVector(MM_VECTOR* position, const MM_NDROI* range) {
    if (!position || !range)
        return 0;
    // Finds the lowest entry that can still grow and resets those below it. With entry 2 in 0..2
    // and entry 3 in 0..1, (2, 0) becomes (0, 1). At (2, 1), with the higher entries at their ends
    // too, it returns 0 and leaves the position alone.
    for (int i = 2; i < 10; ++i) {
        if (position->Position[i] < range->v_EndIndex.Position[i]) {
            position->Position[i] += 1;
            for (int d = 2; d < i; ++d)
                position->Position[d] = range->v_StartIndex.Position[d];
            return 1;
        }
    }
    return 0;
}

extern "C" IMAGESTORE_API int32_t MM_DecrementVector(MM_VECTOR* position, const MM_NDROI* range) {
    if (!position || !range)
        return 0;
    // The mirror of the increment: lower entries go back to their ends, so (0, 1) becomes (2, 0)
    // in the same range.
    for (int i = 2; i < 10; ++i) {
        if (position->Position[i] > range->v_StartIndex.Position[i]) {
            position->Position[i] -= 1;
            for (int d = 2; d < i; ++d)
                position->Position[d] = range->v_EndIndex.Position[d];
            return 1;
        }
    }
    return 0;
}

extern "C" IMAGESTORE_API int32_t MM_InitBoundaries(MM_IMAGE_HANDLE image, MM_VECTOR* sizes,
                                                    MM_NDROI* range) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        if (!sizes)
            return 0;
        // With image 0 the caller's own sizes are the input; otherwise they are overwritten from
        // the header.
        if (image != 0) {
            // All ten sizes in one access of the header.
            HeaderAccess h(image, MM_UNLOCK_READ);
            for (int d = 0; d < 10; ++d)
                sizes->Position[d] = h ? h->Dim[d].Size : 0;
        }
        if (range) {
            for (int d = 0; d < 10; ++d) {
                range->v_StartIndex.Position[d] = 0;
                // The end index is inclusive: a size of 512 gives 0 to 511.
                range->v_EndIndex.Position[d] = sizes->Position[d] - 1;
            }
        }
        return 1;
    });
}

// The product of the sizes from first upwards, modulo 2^32. A negative first counts as 0, and a
// first of 10 or more gives 1.
extern "C" IMAGESTORE_API uint32_t VectorSize(MM_VECTOR sizes, int32_t first) {
    uint32_t n = 1;
    for (int d = first < 0 ? 0 : first; d < 10; ++d)
        n *= sizes.Position[d];
    return n;
}

extern "C" IMAGESTORE_API uint32_t MM_CalculateVectorLength(MM_VECTOR sizes) {
    return VectorSize(sizes, 2);
}

extern "C" IMAGESTORE_API uint32_t VectorIndex(MM_VECTOR position, MM_VECTOR sizes, int32_t first) {
    uint32_t index = 0;
    // Works from the highest entry down, multiplying by each size in turn. With sizes 4 and 3 in
    // entries 2 and 3, 1 elsewhere, position (1, 2) gives 1 + 4 * 2 = 9. Positions are not checked
    // against the sizes.
    for (int d = 9; d >= first && d >= 0; --d)
        index = position.Position[d] + sizes.Position[d] * index;
    return index;
}

extern "C" IMAGESTORE_API uint32_t MM_CalculateVectorIndex(MM_VECTOR position, MM_VECTOR sizes) {
    return VectorIndex(position, sizes, 2);
}

// A size of 0 in entries 2..9 names no leaf at all: refused (0), nothing
// written.
extern "C" IMAGESTORE_API int32_t MM_CalculateIndexVector(uint32_t index, MM_VECTOR* position,
                                                          const MM_VECTOR* sizes) {
    if (!position || !sizes)
        return 0;
    // All sizes are checked before the first write, since the loop below divides by each of them.
    for (int d = 2; d < 10; ++d) {
        if (sizes->Position[d] == 0)
            return 0;
    }
    // Undoes MM_CalculateVectorIndex: with sizes 4 and 3, index 9 gives 9 % 4 = 1, then 2 % 3 = 2.
    // What remains of an index past the last leaf is discarded, so 12 lands on (0, 0) again.
    for (int d = 2; d < 10; ++d) {
        position->Position[d] = index % sizes->Position[d];
        index /= sizes->Position[d];
    }
    return 1;
}
