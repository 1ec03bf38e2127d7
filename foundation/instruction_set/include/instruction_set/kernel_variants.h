// The one choice of instruction set for the tree's hand-written and
// vectorised kernels. A kernel is compiled once per level it is written for
// ([[gnu::target]] variants, the portable one first); the best variant the
// processor runs is picked once through HostInstructionSet, never by a check
// of the processor's features in each library. The build itself stays
// portable x86-64.
//
// A variant of a level is compiled for no more than the level asks of the
// processor: "sse4.1" for Sse41, "avx2" (and "fma") for Avx2, and for Avx512
// the AVX-512 parts named below or the whole x86-64-v4 set
// ("arch=x86-64-v4"), whose other parts every processor with those has.
#pragma once

#include <cstddef>
#include <vector>

namespace instruction_set {

// Lowest first; each level includes the ones before it. Avx2 is AVX2 with
// FMA, which every processor with AVX2 has (a virtual machine shown one
// without the other takes Sse41). Avx512 is the x86-64-v4 set: AVX-512 F,
// VL, DQ, BW and CD with AVX2, FMA, BMI and BMI2.
enum class InstructionSet { Baseline, Sse41, Avx2, Avx512 };

// The highest level this processor runs, found once.
InstructionSet HostInstructionSet();

const char* InstructionSetName(InstructionSet level);

// One kernel compiled for a level.
template <class Kernel> struct Variant {
    InstructionSet level;
    Kernel kernel;
};

// The variants of a list (lowest level first) that this processor runs:
// every one of them for the tests and the benchmarks, the last for use.
template <class Kernel, std::size_t N>
std::vector<Variant<Kernel>> RunnableVariants(const Variant<Kernel> (&variants)[N]) {
    std::vector<Variant<Kernel>> runnable;
    for (const auto& v : variants)
        if (v.level <= HostInstructionSet())
            runnable.push_back(v);
    return runnable;
}

// The best variant this processor runs. At least one of them must be
// runnable: a list that starts with the baseline always has one.
template <class Kernel, std::size_t N> Kernel BestVariant(const Variant<Kernel> (&variants)[N]) {
    static_assert(N > 0);
    return RunnableVariants(variants).back().kernel;
}

} // namespace instruction_set
