#include "core/integrity/md5_lanes.h"

#include "instruction_set/kernel_variants.h"

#include <cmath>
#include <cstring>

namespace slidebank {

namespace {

constexpr int kLanes = 8;
constexpr std::uint32_t kInit[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

// Eight 32-bit lanes; the compiler maps the operators onto the widest
// vector instructions of the build it makes.
using Lanes = std::uint32_t __attribute__((vector_size(32)));

// The additive constants: the integer part of |sin(i + 1)| x 2^32. Made
// on first use, so that no order of static start-up can see them unset.
struct SineTable {
    std::uint32_t k[64];
    SineTable() {
        for (int i = 0; i < 64; ++i)
            k[i] = std::uint32_t(std::floor(std::fabs(std::sin(double(i + 1))) * 4294967296.0));
    }
};
const std::uint32_t* Sines() {
    static const SineTable table;
    return table.k;
}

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

// One block of every lane: w[i] holds word i of each lane's block.
inline __attribute__((always_inline)) void Compress(Lanes state[4], const Lanes w[16],
                                                    const std::uint32_t* sines) {
    static constexpr int kShift[4][4] = {
        {7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
    Lanes a = state[0], b = state[1], c = state[2], d = state[3];
#pragma GCC unroll 64
    for (int i = 0; i < 64; ++i) {
        Lanes f;
        int g;
        const int round = i / 16;
        if (round == 0) {
            f = d ^ (b & (c ^ d));
            g = i;
        } else if (round == 1) {
            f = c ^ (d & (b ^ c));
            g = (5 * i + 1) % 16;
        } else if (round == 2) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const Lanes sum = a + f + sines[i] + w[g];
        const int s = kShift[round][i % 4];
        a = d;
        d = c;
        c = b;
        b = b + ((sum << s) | (sum >> (32 - s)));
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

// Every message through the lanes; built once per instruction set.
inline __attribute__((always_inline)) void DigestInLanes(const std::string_view* messages,
                                                         std::size_t count, Md5Bytes* digests) {
    Lane lanes[kLanes];
    Lanes state[4];
    Lanes w[16] = {};
    const std::uint32_t* sines = Sines();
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
                w[i][l] = word;
            }
        }
        Compress(state, w, sines);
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

[[gnu::target("avx2")]] void Md5LanesAvx2(const std::string_view* messages, std::size_t count,
                                          Md5Bytes* digests) {
    DigestInLanes(messages, count, digests);
}

// Rotations and three-input logic are single instructions with the 256-bit
// forms of the AVX-512 set.
[[gnu::target("arch=x86-64-v4")]] void Md5LanesAvx512(const std::string_view* messages,
                                                      std::size_t count, Md5Bytes* digests) {
    DigestInLanes(messages, count, digests);
}

using LanesKernel = void (*)(const std::string_view*, std::size_t, Md5Bytes*);
// The lanes are used from AVX2 up; below it each message is digested on its
// own, so there is no baseline build.
constexpr instruction_set::Variant<LanesKernel> kLanesVariants[] = {
    {instruction_set::InstructionSet::Avx2, Md5LanesAvx2},
    {instruction_set::InstructionSet::Avx512, Md5LanesAvx512}};

} // namespace

bool Md5LanesAvailable() {
    static const bool available = !instruction_set::RunnableVariants(kLanesVariants).empty();
    return available;
}

void Md5Lanes(const std::string_view* messages, std::size_t count, Md5Bytes* digests) {
    static const LanesKernel best = instruction_set::BestVariant(kLanesVariants);
    best(messages, count, digests);
}

} // namespace slidebank
