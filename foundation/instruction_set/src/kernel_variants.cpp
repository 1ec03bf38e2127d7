/*
 * Finds the highest instruction-set level the processor runs and gives levels their printable
 * names. The probe sits in the initialiser of a function-local static, so it runs on the first
 * call, even with several threads calling, and later calls return the stored level.
 */
#include "instruction_set/kernel_variants.h"

namespace instruction_set {

InstructionSet HostInstructionSet() {
    static const InstructionSet level = [] {
        __builtin_cpu_init();
        // Tested from the highest level down; a processor lacking just one of these nine features
        // falls through to the Avx2 test.
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
            __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx2") &&
            __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi") &&
            __builtin_cpu_supports("bmi2"))
            return InstructionSet::Avx512;
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
            __builtin_cpu_supports("sse4.1"))
            return InstructionSet::Avx2;
        if (__builtin_cpu_supports("sse4.1"))
            return InstructionSet::Sse41;
        return InstructionSet::Baseline;
    }();
    return level;
}

const char* InstructionSetName(InstructionSet level) {
    switch (level) {
    case InstructionSet::Sse41:
        return "sse4.1";
    case InstructionSet::Avx2:
        return "avx2";
    case InstructionSet::Avx512:
        return "avx512";
    // Covers Baseline and any value outside the enumerators.
    default:
        return "baseline";
    }
}

} // namespace instruction_set
