#include "core/integrity/md5_lanes.h"

#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace slidebank {

#if defined(__x86_64__)

namespace {

constexpr int kLanes = 8;
constexpr std::uint32_t kInit[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

// The additive constants: the integer part of |sin(i + 1)| x 2^32.
struct SineTable {
    std::uint32_t k[64];
    SineTable() {
        for (int i = 0; i < 64; ++i)
            k[i] = std::uint32_t(std::floor(std::fabs(std::sin(double(i + 1))) * 4294967296.0));
    }
};
const SineTable kSine;

// One lane's message: its whole blocks are read in place, the last one or
// two (the rest of the message, the 0x80 byte, zeros, the bit length) from
// `tail`.
struct Lane {
    const unsigned char* data = nullptr;
    std::size_t wholeBlocks = 0;
    std::size_t blocks = 0; // with the tail's
    std::size_t next = 0;   // block to digest next
    std::size_t message = 0;
    bool busy = false;
    unsigned char tail[128];

    void Start(std::string_view m, std::size_t index) {
        data = reinterpret_cast<const unsigned char*>(m.data());
        wholeBlocks = m.size() / 64;
        const std::size_t rest = m.size() % 64;
        const std::size_t tailBlocks = rest + 9 <= 64 ? 1 : 2;
        std::memset(tail, 0, sizeof tail);
        if (rest > 0)
            std::memcpy(tail, data + wholeBlocks * 64, rest);
        tail[rest] = 0x80;
        const std::uint64_t bits = std::uint64_t(m.size()) * 8;
        for (int b = 0; b < 8; ++b)
            tail[tailBlocks * 64 - 8 + b] = std::uint8_t(bits >> (8 * b));
        blocks = wholeBlocks + tailBlocks;
        next = 0;
        message = index;
        busy = true;
    }
    const unsigned char* Block() const {
        return next < wholeBlocks ? data + next * 64 : tail + (next - wholeBlocks) * 64;
    }
};

__attribute__((target("avx2"))) inline __m256i Rotl(__m256i x, int s) {
    return _mm256_or_si256(_mm256_slli_epi32(x, s), _mm256_srli_epi32(x, 32 - s));
}

// One block of every lane: w[i] holds word i of each lane's block.
__attribute__((target("avx2"))) void Compress(__m256i state[4], const __m256i w[16]) {
    __m256i a = state[0], b = state[1], c = state[2], d = state[3];
    const __m256i ones = _mm256_set1_epi32(-1);
    static constexpr int kShift[4][4] = {
        {7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
#pragma GCC unroll 64
    for (int i = 0; i < 64; ++i) {
        __m256i f;
        int g;
        const int round = i / 16;
        if (round == 0) {
            f = _mm256_xor_si256(d, _mm256_and_si256(b, _mm256_xor_si256(c, d)));
            g = i;
        } else if (round == 1) {
            f = _mm256_xor_si256(c, _mm256_and_si256(d, _mm256_xor_si256(b, c)));
            g = (5 * i + 1) % 16;
        } else if (round == 2) {
            f = _mm256_xor_si256(_mm256_xor_si256(b, c), d);
            g = (3 * i + 5) % 16;
        } else {
            f = _mm256_xor_si256(c, _mm256_or_si256(b, _mm256_xor_si256(d, ones)));
            g = (7 * i) % 16;
        }
        const __m256i sum = _mm256_add_epi32(
            _mm256_add_epi32(a, f), _mm256_add_epi32(_mm256_set1_epi32(int(kSine.k[i])), w[g]));
        const __m256i rotated = Rotl(sum, kShift[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = _mm256_add_epi32(b, rotated);
    }
    state[0] = _mm256_add_epi32(state[0], a);
    state[1] = _mm256_add_epi32(state[1], b);
    state[2] = _mm256_add_epi32(state[2], c);
    state[3] = _mm256_add_epi32(state[3], d);
}

} // namespace

bool Md5LanesAvailable() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

__attribute__((target("avx2"))) void Md5Lanes(const std::string_view* messages, std::size_t count,
                                              Md5Bytes* digests) {
    Lane lanes[kLanes];
    alignas(32) std::uint32_t words[16][kLanes] = {};
    alignas(32) std::uint32_t state[4][kLanes];
    std::size_t taken = 0;
    int busy = 0;
    for (int l = 0; l < kLanes; ++l) {
        for (int s = 0; s < 4; ++s)
            state[s][l] = kInit[s];
        if (taken < count) {
            lanes[l].Start(messages[taken], taken);
            ++taken;
            ++busy;
        }
    }
    while (busy > 0) {
        for (int l = 0; l < kLanes; ++l) {
            if (!lanes[l].busy)
                continue;
            const unsigned char* block = lanes[l].Block();
            for (int i = 0; i < 16; ++i) {
                std::uint32_t word;
                std::memcpy(&word, block + 4 * i, 4); // little-endian words
                words[i][l] = word;
            }
        }
        __m256i v[4];
        __m256i w[16];
        for (int s = 0; s < 4; ++s)
            v[s] = _mm256_load_si256(reinterpret_cast<const __m256i*>(state[s]));
        for (int i = 0; i < 16; ++i)
            w[i] = _mm256_load_si256(reinterpret_cast<const __m256i*>(words[i]));
        Compress(v, w);
        for (int s = 0; s < 4; ++s)
            _mm256_store_si256(reinterpret_cast<__m256i*>(state[s]), v[s]);
        for (int l = 0; l < kLanes; ++l) {
            Lane& lane = lanes[l];
            if (!lane.busy || ++lane.next < lane.blocks)
                continue;
            for (int s = 0; s < 4; ++s) {
                const std::uint32_t word = state[s][l];
                std::memcpy(digests[lane.message].data() + 4 * s, &word, 4);
                state[s][l] = kInit[s];
            }
            lane.busy = false;
            --busy;
            if (taken < count) {
                lane.Start(messages[taken], taken);
                ++taken;
                ++busy;
            }
        }
    }
}

#else

bool Md5LanesAvailable() {
    return false;
}

void Md5Lanes(const std::string_view*, std::size_t, Md5Bytes*) {}

#endif

} // namespace slidebank
