// Replays a fuzz target without libFuzzer: every seed in the folders named on
// the command line, then a fixed number of deterministic mutations of them
// (bit flips, truncations, insertions, splices, interesting integers). Each
// input is handed over in a buffer of exactly its size, so the sanitizers
// see any read past its end. The same inputs come back on every run, which
// keeps a failure reproducible; when a sanitizer stops the run, the input
// that did it is written to the crash file (by default
// "<program>-crash" in the current folder) for replay under a debugger or
// with libFuzzer.
//
//   <target> [--runs N] [--crash-file PATH] SEED_DIR...
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)());

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kMaxInputSize = 1 << 20;

// The values readers most often get wrong at a length or count field.
constexpr std::array<std::uint64_t, 20> kInteresting = {0,
                                                        1,
                                                        2,
                                                        0x7F,
                                                        0x80,
                                                        0xFF,
                                                        0x100,
                                                        0x3E8,
                                                        0x3E9,
                                                        0x7FFF,
                                                        0x8000,
                                                        0xFFFF,
                                                        0x10000,
                                                        0x7FFFFFFF,
                                                        0x80000000,
                                                        0xFFFFFFFF,
                                                        0xFFFFFFFE,
                                                        0x100000000,
                                                        0x7FFFFFFFFFFFFFFF,
                                                        0xFFFFFFFFFFFFFFFF};

class Mutator {
public:
    Mutator(std::uint64_t seed, const std::vector<Bytes>& corpus) : rng_(seed), corpus_(corpus) {}

    Bytes operator()(Bytes in) {
        const int steps = 1 + static_cast<int>(below(4));
        for (int i = 0; i < steps; ++i)
            mutateOnce(in);
        if (in.size() > kMaxInputSize)
            in.resize(kMaxInputSize);
        return in;
    }

private:
    std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng_() % n); }

    void mutateOnce(Bytes& b) {
        switch (below(7)) {
        case 0: // flip one bit
            if (!b.empty())
                b[below(b.size())] ^= static_cast<std::uint8_t>(1u << below(8));
            break;
        case 1: // replace one byte
            if (!b.empty())
                b[below(b.size())] = static_cast<std::uint8_t>(rng_());
            break;
        case 2: // cut the tail
            b.resize(below(b.size() + 1));
            break;
        case 3: { // insert a short run of random or repeated bytes
            const std::size_t at = below(b.size() + 1);
            const std::size_t n = 1 + below(16);
            Bytes run(n);
            const bool repeat = below(2) == 0;
            const auto fill = static_cast<std::uint8_t>(rng_());
            for (auto& c : run)
                c = repeat ? fill : static_cast<std::uint8_t>(rng_());
            b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
            break;
        }
        case 4: { // erase a range
            if (b.empty())
                break;
            const std::size_t at = below(b.size());
            const std::size_t n = 1 + below(std::min<std::size_t>(b.size() - at, 32));
            b.erase(b.begin() + static_cast<std::ptrdiff_t>(at),
                    b.begin() + static_cast<std::ptrdiff_t>(at + n));
            break;
        }
        case 5: { // splice: our head, another seed's tail
            const Bytes& other = corpus_[below(corpus_.size())];
            const std::size_t keep = below(b.size() + 1);
            const std::size_t from = below(other.size() + 1);
            b.resize(keep);
            b.insert(b.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
            break;
        }
        default: { // an interesting integer, 1, 2, 4 or 8 bytes, either byte order
            if (b.empty())
                break;
            const std::size_t width = std::size_t{1} << below(4);
            if (width > b.size())
                break;
            const std::size_t at = below(b.size() - width + 1);
            std::uint64_t v = kInteresting[below(kInteresting.size())];
            if (below(4) == 0)
                v = ~v + 1; // negative
            const bool big = below(2) == 0;
            for (std::size_t i = 0; i < width; ++i) {
                const std::size_t shift = 8 * (big ? width - 1 - i : i);
                b[at + i] = static_cast<std::uint8_t>(v >> shift);
            }
            break;
        }
        }
    }

    std::mt19937_64 rng_;
    const std::vector<Bytes>& corpus_;
};

Bytes ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() > kMaxInputSize)
        b.resize(kMaxInputSize);
    return b;
}

const Bytes* g_current = nullptr;
std::string g_crashFile;

void SaveCurrentInput() {
    if (g_current == nullptr)
        return;
    if (std::FILE* f = std::fopen(g_crashFile.c_str(), "wb")) {
        std::fwrite(g_current->data(), 1, g_current->size(), f);
        std::fclose(f);
        std::fprintf(stderr, "fuzz replay: the failing input (%zu bytes) is in %s\n",
                     g_current->size(), g_crashFile.c_str());
    }
}

void Run(const Bytes& input) {
    g_current = &input;
    // A copy of exactly the input's size: a read one past the end is caught.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[input.size()]);
    if (!input.empty())
        std::memcpy(copy.get(), input.data(), input.size());
    LLVMFuzzerTestOneInput(input.empty() ? nullptr : copy.get(), input.size());
    g_current = nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    long runs = 5000;
    g_crashFile = std::filesystem::path(argv[0]).filename().string() + "-crash";
    std::vector<std::filesystem::path> seedDirs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::strtol(argv[++i], nullptr, 10);
        else if (arg == "--crash-file" && i + 1 < argc)
            g_crashFile = argv[++i];
        else
            seedDirs.emplace_back(arg);
    }

    std::vector<std::filesystem::path> seedFiles;
    for (const auto& dir : seedDirs) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
            if (entry.is_regular_file())
                seedFiles.push_back(entry.path());
        if (ec) {
            std::cerr << "cannot read seed folder " << dir << ": " << ec.message() << "\n";
            return 2;
        }
    }
    std::sort(seedFiles.begin(), seedFiles.end());
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(SaveCurrentInput);
    // An exception out of the target ends the run as a sanitizer report
    // would: the input saved, exit status 1.
    std::set_terminate([] {
        std::fprintf(stderr, "fuzz replay: uncaught exception\n");
        SaveCurrentInput();
        std::_Exit(1);
    });
    std::vector<Bytes> corpus;
    for (const auto& f : seedFiles)
        corpus.push_back(ReadFile(f));
    corpus.emplace_back(); // the empty input is always worth a run

    for (const auto& seed : corpus)
        Run(seed);

    Mutator mutate(0x7A5F1E0D, corpus);
    std::mt19937_64 pick(0x5EED);
    for (long i = 0; i < runs; ++i)
        Run(mutate(corpus[pick() % corpus.size()]));

    std::cout << "replayed " << seedFiles.size() << " seeds and " << runs << " mutations\n";
    return 0;
}
