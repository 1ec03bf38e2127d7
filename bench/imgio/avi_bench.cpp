// AVI files of 300 frames of 640 x 480 bgr24 against ffmpeg in the same run,
// and the frame builder against memcpy. Counters:
//   time_vs_ffmpeg   our time over ffmpeg's for the same work (target: 1.0
//                    or less): ReadAVI against "ffmpeg -i f.avi -f rawvideo
//                    -y /dev/null", WriteAVI against ffmpeg writing a
//                    rawvideo AVI from the same raw frames
//   share_of_memcpy_<threads>  BuildAviFrame's input bandwidth over
//                    memcpy's of the same 2048 x 2048 16-bit plane (target:
//                    0.4 or more), its rows on one thread or on the row-band
//                    pool's four; the export allocates a new frame per
//                    call, so the copy goes into a new block per call too
//   rows_share_of_memcpy_<threads>  the same for the frame's rows written
//                    into one frame kept from call to call (no allocation),
//                    against memcpy into one block kept likewise
// Ours and ffmpeg's runs alternate; each time_vs_ffmpeg sums over the
// iterations. The shares are medians over the iterations of each pair's
// share, the two sides timed in turns.
#include "avi_state.h"
#include "bench_store.h"
#include "in_turns.h"

#include "imgio/imgio.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kAviWidth = 640, kAviHeight = 480, kAviFrames = 300;

fs::path g_aviRoot;

template <class F> double aviSecondsOf(F&& f) {
    const auto a = std::chrono::steady_clock::now();
    f();
    const auto b = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(b - a).count();
}

std::string aviRawFrames() {
    const fs::path raw = g_aviRoot / "frames.bgr";
    if (!fs::exists(raw)) {
        std::vector<char> frame(size_t{kAviWidth} * kAviHeight * 3);
        std::ofstream out(raw, std::ios::binary);
        for (uint32_t f = 0; f < kAviFrames; ++f) {
            for (size_t i = 0; i < frame.size(); ++i)
                frame[i] = static_cast<char>((i * 7 + f * 13 + i / 1920) & 0xFF);
            out.write(frame.data(), static_cast<std::streamsize>(frame.size()));
        }
    }
    return raw.string();
}

std::string aviFfmpegWrite(const std::string& raw, const std::string& out) {
    return "ffmpeg -v error -nostdin -y -f rawvideo -pix_fmt bgr24 -s 640x480 -r 25 -i '" + raw +
           "' -c:v rawvideo '" + out + "'";
}

void BM_ReadAVI(benchmark::State& state) {
    const std::string raw = aviRawFrames();
    const std::string file = (g_aviRoot / "f.avi").string();
    if (std::system(aviFfmpegWrite(raw, file).c_str()) != 0) {
        state.SkipWithError("ffmpeg could not write the file");
        return;
    }
    const std::string reference =
        "ffmpeg -v error -nostdin -i '" + file + "' -f rawvideo -y /dev/null";
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        MM_IMAGE_HANDLE image = 0;
        ours += aviSecondsOf([&] { image = imgio::ReadAVI(file.c_str()); });
        if (!image) {
            state.SkipWithError("ReadAVI failed");
            return;
        }
        MM_DeleteImage(image);
        theirs += aviSecondsOf([&] { benchmark::DoNotOptimize(std::system(reference.c_str())); });
    }
    state.counters["time_vs_ffmpeg"] = ours / theirs;
}

void BM_WriteAVI(benchmark::State& state) {
    const std::string raw = aviRawFrames();
    MM_VECTOR sizes{};
    for (auto& s : sizes.Position)
        s = 1;
    sizes.Position[0] = kAviWidth;
    sizes.Position[1] = kAviHeight;
    sizes.Position[2] = kAviFrames;
    const MM_IMAGE_HANDLE image = bench_support::PrivateStore::createND(sizes, MM_24_BIT_COLOUR);
    if (!image) {
        state.SkipWithError("no image");
        return;
    }
    {
        std::ifstream in(raw, std::ios::binary);
        std::vector<char> frame(size_t{kAviWidth} * kAviHeight * 3);
        for (uint32_t f = 0; f < kAviFrames; ++f) {
            in.read(frame.data(), static_cast<std::streamsize>(frame.size()));
            MM_VECTOR at{};
            at.Position[2] = f;
            MM_WriteBufferToLeaf(image, at, frame.data(), static_cast<uint32_t>(frame.size()));
        }
    }
    const std::string ours = (g_aviRoot / "ours.avi").string();
    const std::string reference = aviFfmpegWrite(raw, (g_aviRoot / "theirs.avi").string());
    double mine = 0, theirs = 0;
    for (auto _ : state) {
        FM_SetUseLastSaveOptions(1);
        int32_t written = 0;
        mine += aviSecondsOf([&] { written = WriteAVI(ours.c_str(), image); });
        if (written != 1) {
            state.SkipWithError("WriteAVI failed");
            break;
        }
        theirs += aviSecondsOf([&] { benchmark::DoNotOptimize(std::system(reference.c_str())); });
    }
    state.counters["time_vs_ffmpeg"] = mine / theirs;
    MM_DeleteImage(image);
}

void BM_BuildAviFrame16(benchmark::State& state) {
    constexpr uint32_t side = 2048;
    const MM_IMAGE_HANDLE image = bench_support::PrivateStore::createND(
        MM_VECTOR{{side, side, 1, 1, 1, 1, 1, 1, 1, 1}}, MM_16_BIT_GREY);
    if (!image) {
        state.SkipWithError("no image");
        return;
    }
    std::vector<uint16_t> plane(size_t{side} * side);
    for (size_t i = 0; i < plane.size(); ++i)
        plane[i] = static_cast<uint16_t>(i * 7);
    MM_WriteBufferToLeaf(image, MM_VECTOR{}, plane.data(), static_cast<uint32_t>(plane.size() * 2));
    MM_SetMapMin(image, 0);
    MM_SetMapMax(image, 65535);
    const size_t planeBytes = plane.size() * 2;
    std::vector<uint16_t> copy(plane.size());
    const MM_VECTOR at{};
    // The export allocates each frame (first touch of its pages included),
    // and so does its reference: a new block, the copy, the block freed.
    // The rows alone are timed into one frame kept across calls.
    std::vector<uint8_t> kept(imgio::aviFrameStride(side, 8) * side);
    const auto threads = static_cast<unsigned>(state.range(0));
    std::vector<double> shares, rowShares;
    bool oursFirst = true;
    for (auto _ : state) {
        const auto ours = [&] { GlobalFree(imgio::BuildAviFrame(image, &at, threads)); };
        const auto fresh = [&] {
            void* block = std::malloc(planeBytes);
            std::memcpy(block, plane.data(), planeBytes);
            benchmark::DoNotOptimize(block);
            std::free(block);
        };
        const auto rows = [&] {
            imgio::fillAviFrame(image, at, kept.data(), threads);
            benchmark::DoNotOptimize(kept.data());
        };
        const auto touched = [&] {
            std::memcpy(copy.data(), plane.data(), planeBytes);
            benchmark::DoNotOptimize(copy.data());
        };
        double s[4];
        if (oursFirst) {
            s[0] = bench_support::SecondsOf(ours);
            s[1] = bench_support::SecondsOf(fresh);
            s[2] = bench_support::SecondsOf(rows);
            s[3] = bench_support::SecondsOf(touched);
        } else {
            s[1] = bench_support::SecondsOf(fresh);
            s[0] = bench_support::SecondsOf(ours);
            s[3] = bench_support::SecondsOf(touched);
            s[2] = bench_support::SecondsOf(rows);
        }
        oursFirst = !oursFirst;
        shares.push_back(s[1] / s[0]);
        rowShares.push_back(s[3] / s[2]);
    }
    const std::string taken = std::to_string(threads) + (threads == 1 ? "thread" : "threads");
    state.counters["share_of_memcpy_" + taken] = bench_support::Median(shares);
    state.counters["rows_share_of_memcpy_" + taken] = bench_support::Median(rowShares);
    MM_DeleteImage(image);
}

BENCHMARK(BM_ReadAVI)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteAVI)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BuildAviFrame16)->Arg(1)->Arg(4)->Iterations(101)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    bench_support::PrivateStore store("avi-bench");
    if (!store.ready())
        return 1;
    g_aviRoot = store.root();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
