// Reading a 512 x 512 x 200 16-bit Princeton SPE file (100 MiB of pixels)
// into a new image against numpy in the same run: np.fromfile of the frames
// at offset 4100 and a copy turned upside down (the file stores rows bottom
// to top), timed inside /usr/bin/python3. Both read the same file from the
// page cache; the image lives in the store without folder (tmpfs).
// Target (counter "ratio_vs_numpy", numpy's seconds over ours): >= 1.0.
// The reader builds each frame in scratch memory it keeps and hands it to
// the store whole; the second benchmark times the reader's own work alone:
// every frame of the same file into planes in memory that already has its
// pages.
#include "spe_file.h"

#include "bench_store.h"
#include "imagestore/imagestore.h"
#include "python_timings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace spebench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kWidth = 512, kHeight = 512, kFrames = 200;

void writeSpeFile(const std::string& path) {
    std::vector<uint8_t> header(imgio::spe::kSpeHeaderSize, 0);
    auto put16 = [&](size_t at, uint16_t v) {
        header[at] = static_cast<uint8_t>(v);
        header[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    put16(42, kWidth);
    put16(108, 3);
    put16(656, kHeight);
    put16(1446, kFrames);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header.data()),
              static_cast<std::streamsize>(header.size()));
    std::vector<uint16_t> frame(size_t{kWidth} * kHeight);
    for (uint32_t f = 0; f < kFrames; ++f) {
        for (size_t i = 0; i < frame.size(); ++i)
            frame[i] = static_cast<uint16_t>(i * 31 + f * 7);
        out.write(reinterpret_cast<const char*>(frame.data()),
                  static_cast<std::streamsize>(frame.size() * 2));
    }
}

// numpy's best time of three, in seconds; negative when Python fails.
double numpySeconds(const std::string& path) {
    return bench_support::PythonTiming(
        "import numpy as np, sys, time\n"
        "best = 1e30\n"
        "for _ in range(3):\n"
        "    t = time.perf_counter()\n"
        "    d = np.fromfile(sys.argv[1], dtype='<u2', offset=4100,\n"
        "                    count=512*512*200).reshape(200, 512, 512)\n"
        "    out = d[:, ::-1, :].copy()\n"
        "    best = min(best, time.perf_counter() - t)\n"
        "print('numpy', best)\n",
        "numpy", {path});
}

void BM_ReadSpeStack(benchmark::State& state) {
    bench_support::PrivateStore store("imgio_spe_bench");
    if (!store.ready()) {
        state.SkipWithError("the image store does not open");
        return;
    }
    const std::string path = (store.root() / "stack.spe").string();
    writeSpeFile(path);
    double ours = 1e30;
    for (auto _ : state) {
        for (int run = 0; run < 3; ++run) {
            const auto start = Clock::now();
            const MM_IMAGE_HANDLE image = imgio::ReadPI(path.c_str());
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            if (!image) {
                state.SkipWithError("ReadPI failed");
                return;
            }
            ours = std::min(ours, seconds);
            MM_DeleteImage(image);
        }
    }
    const double numpy = numpySeconds(path);
    state.counters["ours_s"] = ours;
    state.counters["numpy_s"] = numpy;
    state.counters["ratio_vs_numpy"] = numpy / ours;
}
BENCHMARK(BM_ReadSpeStack)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SpeFramesIntoMemory(benchmark::State& state) {
    bench_support::PrivateStoreFolders folders("imgio_spe_bench");
    const std::string path = (folders.root() / "stack.spe").string();
    writeSpeFile(path);
    const auto io = imgio::openFileForReading(path);
    std::vector<uint8_t> header(imgio::spe::kSpeHeaderSize);
    imgio::spe::SpeLayout layout;
    if (!io || !io->readExact(0, header.data(), header.size()) ||
        imgio::spe::parseSpeHeader(header.data(), header.size(), layout) != imgio::Err::NoErrors) {
        state.SkipWithError("the file does not read");
        return;
    }
    std::vector<uint8_t> planes(static_cast<size_t>(layout.frameBytes()) * layout.frames, 1);
    std::vector<uint8_t*> rows;
    double ours = 1e30;
    for (auto _ : state) {
        for (int run = 0; run < 3; ++run) {
            const auto start = Clock::now();
            for (uint32_t f = 0; f < layout.frames; ++f)
                imgio::spe::readSpeFrame(*io, layout, f,
                                         planes.data() + size_t{f} * layout.frameBytes(), rows);
            ours = std::min(ours, std::chrono::duration<double>(Clock::now() - start).count());
            benchmark::DoNotOptimize(planes.data());
        }
    }
    const double numpy = numpySeconds(path);
    state.counters["ours_s"] = ours;
    state.counters["numpy_s"] = numpy;
    state.counters["ratio_vs_numpy"] = numpy / ours;
}
BENCHMARK(BM_SpeFramesIntoMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace spebench

BENCHMARK_MAIN();
