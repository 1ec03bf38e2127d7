// UTF-8 to BSTR of 1 MiB of mixed text (ASCII, Latin, CJK, emoji), against
// glibc's iconv converting the same text to UTF-16LE in the same run. The
// counter "speed_vs_iconv" is iconv's time over ours: the target is at
// least 1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <iconv.h>

#include "comlite/comlite.h"

namespace {

constexpr std::size_t kBytes = 1 << 20;

// The text is built once and shared by both converters. The fixed seed makes every run convert the
// same bytes, so timings from different runs can be compared.
const std::string& MixedText() {
    static const std::string text = [] {
        const char* fragments[] = {
            "The quick brown fox ", "Zürich, Genève ", "\xE4\xB8\x96\xE7\x95\x8C",
            "\xF0\x9F\x98\x80",     "\xC2\xB5m 12.5 ", "\r\n",
            "0123456789 "};
        std::mt19937 random(7);
        std::string s;
        while (s.size() < kBytes)
            s += fragments[random() % std::size(fragments)];
        // Cut at a character boundary.
        s.resize(kBytes);
        // The resize may split a character. Continuation bytes (10xxxxxx) and lead bytes (0xC0 and
        // above) are dropped until an ASCII byte is last: an ending of space, E4, B8 loses B8,
        // then E4, and stops at the space. A complete multibyte character at the end goes too, so
        // the text can be slightly shorter than kBytes.
        while ((static_cast<unsigned char>(s.back()) & 0xC0) == 0x80 ||
               static_cast<unsigned char>(s.back()) >= 0xC0)
            s.pop_back();
        return s;
    }();
    return text;
}

void IconvOnce(iconv_t cd, std::vector<char>& out) {
    const std::string& text = MixedText();
    // iconv takes a non-const input pointer although it does not write to the input.
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    // The descriptor is reused for every pass, so this call puts it back into its initial state
    // first.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<std::size_t>(-1))
        throw std::runtime_error("iconv failed");
    benchmark::DoNotOptimize(out.data());
}

// Best time of one iconv conversion, in seconds.
double IconvSeconds() {
    static const double seconds = [] {
        iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
        // No UTF-8 sequence more than doubles in UTF-16: one byte becomes two, three become two
        // and four stay four. Twice the input therefore always suffices.
        std::vector<char> out(MixedText().size() * 2 + 16);
        double best = 1e9;
        for (int i = 0; i < 30; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            IconvOnce(cd, out);
            std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
            best = std::min(best, d.count());
        }
        iconv_close(cd);
        return best;
    }();
    return seconds;
}

void BM_Utf8ToBstr(benchmark::State& state) {
    const std::string& text = MixedText();
    // The reference is measured before the loop starts, so its 30 passes do not count towards this
    // benchmark's time.
    double iconvSeconds = IconvSeconds();
    double best = 1e9;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        BSTR b = SysAllocStringFromUtf8(text.data(), static_cast<UINT>(text.size()));
        benchmark::DoNotOptimize(b);
        // The clock stops before SysFreeString, so the counter covers allocation and conversion
        // only, while the library's own reported time includes the free.
        std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
        best = std::min(best, d.count());
        SysFreeString(b);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    // Best is set against best: 0.6 ms for iconv and 0.3 ms here give 2, so higher is better.
    state.counters["speed_vs_iconv"] = iconvSeconds / best;
}
BENCHMARK(BM_Utf8ToBstr)->Unit(benchmark::kMicrosecond);

void BM_IconvUtf16le(benchmark::State& state) {
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    // The buffer is allocated once outside the loop, so iconv is not charged for allocation,
    // unlike the BSTR side.
    std::vector<char> out(MixedText().size() * 2 + 16);
    for (auto _ : state)
        IconvOnce(cd, out);
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * MixedText().size()));
}
BENCHMARK(BM_IconvUtf16le)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
