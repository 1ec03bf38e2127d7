// The whole-image TIFF readers and writers against libtiff in the same run:
// a 2048 x 2048 x 64 16-bit image in a private store, ReadTIF of the
// uncompressed and the LZW file, WriteTIF and WriteNDTIFLZW. The reference
// is libtiff's decode or encode of the same file layout plus a memcpy of
// each plane (libtiff_reference.cpp). Each benchmark prints the median over
// its runs of our time over the reference's ("over_libtiff", target
// <= 1.25); uncompressed ReadTIF also prints its median over tifffile.imread
// timed inside /usr/bin/python3 ("over_tifffile", target < 1) and over
// tifffile.imread into an array of the stack's shape whose pages are touched
// already ("over_tifffile_touched", target <= 1.5). WriteTIF prints its
// median over tifffile.imwrite of the same pixels ("over_tifffile_imwrite",
// target <= 1), as does BM_WriteTIFFirstSave, which saves an image ReadTIF
// has just made (its leaves never mapped: the first save after an open).
// BM_WriteTIFUnderLoad takes WriteTIF and tifffile.imwrite in turns without
// settling free memory, quiet and with every processor kept busy by the
// benchmark's own threads ("over_tifffile_imwrite", target <= 1.1 quiet,
// <= 1.5 busy).
// BM_WholeProcessCopy runs this program with "--copy in out" (a private
// store made, ReadTIF, WriteTIF, the store closed) against `tiffcp in out`
// on the uncompressed file, each a whole process ("over_tiffcp", target
// <= 1), each process from settled free memory.
// The sides take turns at going first, round by round (the write
// benchmarks run them in every order, each from settled free memory);
// tifffile runs in a Python process kept beside this one, in the same
// rounds, and every figure is the median over the rounds of the rounds'
// ratios, which a burst of load from the rest of the machine cannot move
// much. TARVINE_BENCH_PLANES
// sets the number of planes (64; 100 make the 800 MiB stack).
#include "bench_store.h"
#include "in_turns.h"
#include "libtiff_reference.h"
#include "python_turns.h"
#include "rotating_turns.h"

#include "imgio/imgio.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tiffimagebench {

namespace fs = std::filesystem;

constexpr uint32_t kImageSide = 2048;

uint32_t imagePlanes() {
    const char* p = std::getenv("TARVINE_BENCH_PLANES");
    return p ? static_cast<uint32_t>(std::max(1, std::atoi(p))) : 64;
}

size_t planePixels() {
    return size_t{kImageSide} * kImageSide;
}

// The private store with one 16-bit stack of smooth, noisy planes, the same
// pixels in memory for libtiff, and the two files our writers made of it
// (the read benchmarks' input).
struct ImageBenchStore {
    bench_support::PrivateStore store{"imgio-tiff-image-bench"};
    fs::path out;
    MM_IMAGE_HANDLE image = 0;
    MM_NDROI whole{};
    std::vector<uint16_t> pixels;
    fs::path plainFile, lzwFile;

    ImageBenchStore() {
        if (!store.ready())
            return;
        out = store.root() / "out";
        fs::create_directories(out);
        const uint32_t planes = imagePlanes();
        MM_VECTOR sizes{};
        for (auto& s : sizes.Position)
            s = 1;
        sizes.Position[0] = sizes.Position[1] = kImageSide;
        sizes.Position[2] = planes;
        image = bench_support::PrivateStore::createND(sizes, MM_16_BIT_GREY);
        if (image == 0)
            return;
        MM_SetDimName(image, 2, "z");
        MM_InitBoundaries(image, &sizes, &whole);
        std::mt19937 random(7);
        pixels.resize(planePixels() * planes);
        for (uint32_t p = 0; p < planes; ++p) {
            uint16_t* plane = pixels.data() + p * planePixels();
            for (size_t i = 0; i < planePixels(); ++i)
                plane[i] =
                    uint16_t(1000 + (i % kImageSide) + (i / kImageSide) + p * 7 + random() % 64);
            MM_VECTOR at{};
            at.Position[2] = p;
            MM_WriteBufferToLeaf(image, at, plane, uint32_t(planePixels() * 2));
        }
        plainFile = out / "plain.tif";
        lzwFile = out / "lzw.tif";
        if (WriteTIF(plainFile.c_str(), image) != 1 ||
            WriteNDTIFLZW(lzwFile.c_str(), image, &whole, 0) != 1)
            image = 0;
    }
};

ImageBenchStore& imageBenchStore() {
    static ImageBenchStore store;
    return store;
}

// Runs ours and the reference in turns, one pair per iteration; `after`
// clears up outside the timing. Prints the median ratio and our rate.
template <class Ours, class Reference, class After>
std::vector<double> runInTurns(benchmark::State& state, Ours ours, Reference reference,
                               After after) {
    const auto times = bench_support::TimeInTurns(state, ours, reference, after);
    state.counters["over_libtiff"] = times.medianRatio();
    const double megabytes = double(planePixels()) * 2 * imagePlanes() / 1e6;
    state.counters["MBps"] = megabytes / times.medianOurs();
    return times.ours;
}

// tifffile.imread of the file, once into a new array ("imread") and once
// into an array of the stack's shape whose pages are touched already
// ("touched").
const char* const kTifffileReads = R"PY(
import sys
import numpy as np
import tifffile
path, nbytes, planes = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
out = np.ones((planes, 2048, 2048), dtype=np.uint16)
def imread():
    data = tifffile.imread(path)
    if data.nbytes != nbytes:
        raise ValueError("short read")
    return data
def touched():
    tifffile.imread(path, out=out)
rounds = {"imread": imread, "touched": touched}
)PY";

void BM_ReadTIF(benchmark::State& state) {
    ImageBenchStore& s = imageBenchStore();
    if (s.image == 0) {
        state.SkipWithError("no store image");
        return;
    }
    const bool lzw = state.range(0) != 0;
    const fs::path& file = lzw ? s.lzwFile : s.plainFile;
    MM_IMAGE_HANDLE read = 0;
    // ReadTIF fills the new pages of a new image: the reference copies into
    // new pages too, given back outside the timing.
    std::unique_ptr<uint16_t[]> planes;
    std::vector<bench_support::TurnSide> sides = {
        [&] {
            const double seconds = bench_support::SecondsOf([&] { read = ReadTIF(file.c_str()); });
            return read != 0 ? seconds : -1.0;
        },
        [&] {
            bool decoded = false;
            const double seconds = bench_support::SecondsOf([&] {
                planes = std::make_unique_for_overwrite<uint16_t[]>(planePixels() * imagePlanes());
                decoded = libtiffreference::decodePlanes(file.c_str(), planes.get(), planePixels(),
                                                         imagePlanes()) == int64_t(imagePlanes());
            });
            return decoded ? seconds : -1.0;
        }};
    // The uncompressed file is read by tifffile too, in the same turns: a
    // timing taken apart from ours, at another moment, measures the load of
    // the machine as much as the readers.
    std::optional<bench_support::PythonTurns> tifffile;
    if (!lzw) {
        const uint64_t bytes = uint64_t{planePixels()} * 2 * imagePlanes();
        tifffile.emplace(kTifffileReads,
                         std::vector<std::string>{file.string(), std::to_string(bytes),
                                                  std::to_string(imagePlanes())});
        if (tifffile->ready()) {
            sides.push_back([&] { return tifffile->time("imread"); });
            sides.push_back([&] { return tifffile->time("touched"); });
        }
    }
    const auto times = bench_support::RotatingTurns(state, sides, [&] {
        if (read)
            MM_DeleteImage(read);
        read = 0;
        planes.reset();
    });
    if (read)
        MM_DeleteImage(read);
    if (times.empty())
        return;
    state.counters["over_libtiff"] = bench_support::MedianRatio(times[0], times[1]);
    const double megabytes = double(planePixels()) * 2 * imagePlanes() / 1e6;
    state.counters["MBps"] = megabytes / bench_support::Median(times[0]);
    if (times.size() == 4) {
        state.counters["over_tifffile"] = bench_support::MedianRatio(times[0], times[2]);
        state.counters["over_tifffile_touched"] = bench_support::MedianRatio(times[0], times[3]);
        state.counters["tifffile_touched_ms"] = 1e3 * bench_support::Median(times[3]);
        state.counters["ours_ms"] = 1e3 * bench_support::Median(times[0]);
    }
}

// tifffile.imwrite of the pixels of a file, read once before the rounds,
// into a file of its own that each round makes anew.
const char* const kTifffileWrite = R"PY(
import os
import sys
import tifffile
data = tifffile.imread(sys.argv[1])
def imwrite():
    if os.path.exists(sys.argv[2]):
        os.remove(sys.argv[2])
    tifffile.imwrite(sys.argv[2], data)
rounds = {"imwrite": imwrite}
)PY";

// Sends the files' bytes that still wait in memory to the disk, so that
// their write-back does not fall into one side's turn.
void writeBack(const std::vector<fs::path>& files) {
    for (const fs::path& file : files) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fdatasync(fd);
            ::close(fd);
        }
    }
}

// Writes the stack's pixels to a file in large pieces and removes it. A
// file's pages come from the memory the system has free, and what a writer
// pays for them depends on how the file before it left that memory: pages
// given back a moment ago are ready at once, in large pieces when the file
// was written in large pieces; free memory left idle costs a fault per
// page on this kind of virtual machine (12-16 us per 4 KiB page, several
// times the whole write). After this every side starts alike, whichever
// side wrote before it.
void settleFreeMemory(const ImageBenchStore& s) {
    const fs::path file = s.out / "settle.bin";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const auto* bytes = reinterpret_cast<const char*>(s.pixels.data());
    const size_t total = s.pixels.size() * sizeof(uint16_t), piece = size_t{8} << 20;
    for (size_t done = 0; done < total;) {
        const ssize_t w = ::write(fd, bytes + done, std::min(piece, total - done));
        if (w <= 0)
            break;
        done += static_cast<size_t>(w);
    }
    ::close(fd);
    fs::remove(file);
}

// A side that starts from settled free memory and whose output is removed
// as soon as its time is taken, the same way for every side.
bench_support::TurnSide settledSide(const ImageBenchStore& s, bench_support::TurnSide side,
                                    fs::path output) {
    return [&s, side = std::move(side), output = std::move(output)] {
        settleFreeMemory(s);
        const double seconds = side();
        fs::remove(output);
        return seconds;
    };
}

// The rounds of a write benchmark: ours (writing `ours`, giving its seconds,
// negative when it failed), libtiff's encode of the same pixels and
// tifffile.imwrite when Python can run it; `between` runs between rounds,
// untimed. Prints the median ratios over libtiff and over tifffile.imwrite.
void writeTurns(benchmark::State& state, ImageBenchStore& s, const fs::path& ours,
                bench_support::TurnSide oursSide, const std::function<void()>& between = {}) {
    const fs::path theirs = s.out / "libtiff.tif", imwritten = s.out / "tifffile.tif";
    bench_support::PythonTurns tifffile(kTifffileWrite, {s.plainFile.string(), imwritten.string()});
    writeBack({s.plainFile, s.lzwFile});
    std::vector<bench_support::TurnSide> sides = {
        settledSide(s, std::move(oursSide), ours),
        settledSide(
            s,
            [&] {
                bool written = false;
                const double seconds = bench_support::SecondsOf([&] {
                    written =
                        libtiffreference::encodePlanes(theirs.c_str(), s.pixels.data(), kImageSide,
                                                       kImageSide, imagePlanes(), false);
                });
                return written ? seconds : -1.0;
            },
            theirs)};
    if (tifffile.ready())
        sides.push_back(settledSide(
            s, [&] { return tifffile.time("imwrite"); }, imwritten));
    // A side's time depends on the side before it: a file written in small
    // pieces leaves the memory it gave back in small pieces, and the next
    // writer waits for larger ones to be put together.
    const auto times = bench_support::EveryOrderTurns(state, sides, between);
    if (times.empty())
        return;
    state.counters["over_libtiff"] = bench_support::MedianRatio(times[0], times[1]);
    const double megabytes = double(planePixels()) * 2 * imagePlanes() / 1e6;
    state.counters["MBps"] = megabytes / bench_support::Median(times[0]);
    if (times.size() == 3) {
        state.counters["over_tifffile_imwrite"] = bench_support::MedianRatio(times[0], times[2]);
        state.counters["ours_ms"] = 1e3 * bench_support::Median(times[0]);
        state.counters["tifffile_ms"] = 1e3 * bench_support::Median(times[2]);
    }
}

void BM_WriteTIF(benchmark::State& state) {
    ImageBenchStore& s = imageBenchStore();
    if (s.image == 0) {
        state.SkipWithError("no store image");
        return;
    }
    const fs::path ours = s.out / "written.tif";
    writeTurns(state, s, ours, [&] {
        bool written = false;
        const double seconds =
            bench_support::SecondsOf([&] { written = WriteTIF(ours.c_str(), s.image) == 1; });
        return written ? seconds : -1.0;
    });
}

// Threads that keep every processor of the machine busy while they live,
// as other programs do on a loaded machine.
class BackgroundLoad {
public:
    explicit BackgroundLoad(unsigned threads) {
        for (unsigned i = 0; i < threads; ++i)
            spinners_.emplace_back([this] {
                volatile uint64_t sink = 0;
                while (!stop_.load(std::memory_order_relaxed))
                    for (int k = 0; k < 4096; ++k)
                        sink = sink + uint64_t(k);
            });
    }
    ~BackgroundLoad() {
        stop_ = true;
        for (std::thread& t : spinners_)
            t.join();
    }
    BackgroundLoad(const BackgroundLoad&) = delete;
    BackgroundLoad& operator=(const BackgroundLoad&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> spinners_;
};

// WriteTIF against tifffile.imwrite of the same pixels, the sides in turns,
// as a user's save meets the machine: free memory as the side before left
// it (not settled), each output removed after its time is taken. With the
// argument 1 a thread per processor spins in the background all the while.
// Counter "over_tifffile_imwrite": the median over the rounds of our time
// over tifffile's (target 1.5 or less busy, 1.1 or less quiet).
void BM_WriteTIFUnderLoad(benchmark::State& state) {
    ImageBenchStore& s = imageBenchStore();
    if (s.image == 0) {
        state.SkipWithError("no store image");
        return;
    }
    const fs::path ours = s.out / "written.tif", imwritten = s.out / "tifffile.tif";
    bench_support::PythonTurns tifffile(kTifffileWrite, {s.plainFile.string(), imwritten.string()});
    if (!tifffile.ready()) {
        state.SkipWithError("python3 with tifffile cannot be run");
        return;
    }
    writeBack({s.plainFile, s.lzwFile});
    std::optional<BackgroundLoad> load;
    if (state.range(0) == 1)
        load.emplace(std::max(1u, std::thread::hardware_concurrency()));
    const std::vector<bench_support::TurnSide> sides = {
        [&] {
            bool written = false;
            const double seconds =
                bench_support::SecondsOf([&] { written = WriteTIF(ours.c_str(), s.image) == 1; });
            fs::remove(ours);
            return written ? seconds : -1.0;
        },
        [&] {
            const double seconds = tifffile.time("imwrite");
            fs::remove(imwritten);
            return seconds;
        }};
    const auto times = bench_support::RotatingTurns(state, sides);
    load.reset();
    if (times.empty())
        return;
    state.counters["over_tifffile_imwrite"] = bench_support::MedianRatio(times[0], times[1]);
    state.counters["ours_ms"] = 1e3 * bench_support::Median(times[0]);
    state.counters["tifffile_ms"] = 1e3 * bench_support::Median(times[1]);
}

// WriteTIF of an image ReadTIF has just made (its leaves never mapped here),
// against libtiff's encode and tifffile.imwrite of the same pixels. The image
// is read anew between rounds, after the last one is deleted: its leaves
// take the pages the deleted one gave back, not those the sides write into.
void BM_WriteTIFFirstSave(benchmark::State& state) {
    ImageBenchStore& s = imageBenchStore();
    if (s.image == 0) {
        state.SkipWithError("no store image");
        return;
    }
    const fs::path ours = s.out / "resaved.tif";
    MM_IMAGE_HANDLE opened = ReadTIF(s.plainFile.c_str());
    writeTurns(
        state, s, ours,
        [&] {
            bool written = false;
            const double seconds = bench_support::SecondsOf(
                [&] { written = opened != 0 && WriteTIF(ours.c_str(), opened) == 1; });
            return written ? seconds : -1.0;
        },
        [&] {
            if (opened)
                MM_DeleteImage(opened);
            opened = ReadTIF(s.plainFile.c_str());
        });
    if (opened)
        MM_DeleteImage(opened);
}

void BM_WriteNDTIFLZW(benchmark::State& state) {
    ImageBenchStore& s = imageBenchStore();
    if (s.image == 0) {
        state.SkipWithError("no store image");
        return;
    }
    const fs::path ours = s.out / "written_lzw.tif", theirs = s.out / "libtiff_lzw.tif";
    runInTurns(
        state,
        [&] {
            if (WriteNDTIFLZW(ours.c_str(), s.image, &s.whole, 0) != 1)
                state.SkipWithError("WriteNDTIFLZW failed");
        },
        [&] {
            if (!libtiffreference::encodePlanes(theirs.c_str(), s.pixels.data(), kImageSide,
                                                kImageSide, imagePlanes(), true))
                state.SkipWithError("libtiff could not write");
        },
        [&] {
            fs::remove(ours);
            fs::remove(theirs);
        });
}

// Runs the program with its arguments to its end; false when it fails.
bool runToEnd(const std::vector<std::string>& command) {
    std::vector<char*> args;
    for (const std::string& a : command)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int status = 0;
    return posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0 &&
           waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_WholeProcessCopy(benchmark::State& state) {
    ImageBenchStore& s = imageBenchStore();
    if (s.image == 0) {
        state.SkipWithError("no store image");
        return;
    }
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const fs::path ours = s.out / "copied.tif", theirs = s.out / "tiffcp.tif";
    // Each process takes hundreds of MiB of fresh pages (the copy's leaves,
    // the file); both start from settled free memory, as the write
    // benchmarks' sides do, so neither pays for the pages the other just
    // gave back.
    const auto copying = [&s](std::vector<std::string> command, fs::path output) {
        return settledSide(
            s,
            [command = std::move(command)] {
                bool copied = false;
                const double seconds =
                    bench_support::SecondsOf([&] { copied = runToEnd(command); });
                return copied ? seconds : -1.0;
            },
            std::move(output));
    };
    const auto times = bench_support::RotatingTurns(
        state, {copying({self, "--copy", s.plainFile.string(), ours.string()}, ours),
                copying({"tiffcp", s.plainFile.string(), theirs.string()}, theirs)});
    if (!times.empty())
        state.counters["over_tiffcp"] = bench_support::MedianRatio(times[0], times[1]);
}

// The copy a whole process makes: a store of its own, the file read and
// written again.
int copyInProcess(const char* from, const char* to) {
    bench_support::PrivateStore store("imgio-tiff-copy");
    if (!store.ready())
        return 1;
    const MM_IMAGE_HANDLE image = ReadTIF(from);
    if (image == 0)
        return 1;
    return WriteTIF(to, image) == 1 ? 0 : 1;
}

BENCHMARK(BM_ReadTIF)->ArgName("lzw")->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTIF)->Iterations(24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTIFFirstSave)->Iterations(24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTIFUnderLoad)
    ->ArgName("busy")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteNDTIFLZW)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeProcessCopy)->Iterations(9)->Unit(benchmark::kMillisecond);

} // namespace tiffimagebench

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--copy")
        return tiffimagebench::copyInProcess(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
