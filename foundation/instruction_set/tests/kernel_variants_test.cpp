// The processor's level against the flags the kernel reports for it in
// /proc/cpuinfo, and the pick of variants from a list.
#include "instruction_set/kernel_variants.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace kernel_variants_test {

using instruction_set::InstructionSet;

// The words of the first line that starts with "flags", so one processor stands for the machine;
// empty when the file cannot be read or has no such line.
std::set<std::string> CpuFlags() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        // rfind from position 0 matches only at the line's start, so a line with "flags" further
        // in is passed over.
        if (line.rfind("flags", 0) != 0)
            continue;
        // Without a colon, find gives npos, and npos + 1 wraps to 0: the whole line is read.
        std::istringstream words(line.substr(line.find(':') + 1));
        std::set<std::string> flags;
        for (std::string flag; words >> flag;)
            flags.insert(flag);
        return flags;
    }
    return {};
}

TEST(KernelVariants, LevelIsTheHighestWhoseFeaturesTheKernelReports) {
    const std::set<std::string> flags = CpuFlags();
    if (flags.empty())
        GTEST_SKIP() << "no /proc/cpuinfo flags";
    auto all = [&](std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (flags.count(name) == 0)
                return false;
        return true;
    };
    InstructionSet expected = InstructionSet::Baseline;
    // Tried from the highest level down, the first full match winning: a processor with avx2, fma
    // and sse4_1 but no avx512vl is expected at Avx2.
    if (all({"avx512f", "avx512vl", "avx512dq", "avx512bw", "avx512cd", "avx2", "fma", "bmi1",
             "bmi2"}))
        expected = InstructionSet::Avx512;
    else if (all({"avx2", "fma", "sse4_1"}))
        expected = InstructionSet::Avx2;
    else if (all({"sse4_1"}))
        expected = InstructionSet::Sse41;
    EXPECT_EQ(instruction_set::HostInstructionSet(), expected)
        << instruction_set::InstructionSetName(instruction_set::HostInstructionSet());
}

TEST(KernelVariants, RunnableAreTheLevelsUpToTheHostsAndTheBestIsTheLast) {
    const instruction_set::Variant<int> variants[] = {{InstructionSet::Baseline, 0},
                                                      {InstructionSet::Sse41, 1},
                                                      {InstructionSet::Avx2, 2},
                                                      {InstructionSet::Avx512, 3}};
    const auto host = instruction_set::HostInstructionSet();
    const auto runnable = instruction_set::RunnableVariants(variants);
    // Holds only while the levels number from 0 without gaps: a host at Avx2 (2) runs three
    // variants, kernels 0, 1 and 2.
    ASSERT_EQ(runnable.size(), std::size_t(host) + 1);
    for (std::size_t i = 0; i < runnable.size(); ++i)
        EXPECT_EQ(runnable[i].kernel, int(i));
    EXPECT_EQ(instruction_set::BestVariant(variants), int(host));
    // A list without the host's level: the best below it.
    const instruction_set::Variant<int> sparse[] = {{InstructionSet::Baseline, 0},
                                                    {InstructionSet::Avx2, 2}};
    // A Sse41 host falls back to Baseline's 0, an Avx512 host to Avx2's 2.
    EXPECT_EQ(instruction_set::BestVariant(sparse), host >= InstructionSet::Avx2 ? 2 : 0);
}

} // namespace kernel_variants_test
