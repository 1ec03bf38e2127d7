// The Micro Voxel frame pipeline: frames made on several threads, in bands
// and through a ring that wraps, are the bytes of the one-thread path and
// reach the sink in order on the calling thread, in batches cut short only
// by the ring's end or the run's end; a refused sink or start stops it
// with every leaf unlocked; WriteMVX of a stack large enough for the
// threads keeps its frames and its progress order, and a write that fails
// part way leaves no file.
#include "fixed_formats_support.h"
#include "microvoxel_frame_pipeline.h"

#include "platform/global_memory.h"
#include "tonecompat/tonecompat.h"

#include <sys/resource.h>

#include <csignal>
#include <thread>

namespace fixedformats {

class MicroVoxelPipeline : public FixedFormatsTest {
protected:
    // A 16-bit stack along "z" with a map over part of its range.
    MM_IMAGE_HANDLE stack(uint32_t width, uint32_t height, uint32_t frames) {
        const MM_IMAGE_HANDLE image = patterned(sizes({width, height, frames}), MM_16_BIT_GREY);
        MM_SetDimName(image, 2, "z");
        MM_SetMapMin(image, 3000);
        MM_SetMapMax(image, 60000);
        MAP_InitialiseMap(image);
        return image;
    }
    // Frame k as the file stores it: the display bytes with the rows
    // bottom-up.
    static std::string fileFrame(MM_IMAGE_HANDLE image, uint32_t k) {
        MM_VECTOR at = plane(k);
        const HGLOBAL block = ConvertSliceTo8Bit(image, &at);
        EXPECT_NE(block, HGLOBAL{});
        const size_t width = MM_GetWidth(image), height = MM_GetHeight(image);
        const auto* p = static_cast<const char*>(GlobalLock(block));
        std::string out;
        for (size_t r = height; r-- > 0;)
            out.append(p + r * width, width);
        GlobalUnlock(block);
        GlobalFree(block);
        return out;
    }
    // No leaf of the stack is left locked: unlocking one more time finds
    // nothing to unlock.
    static void expectNoLeafLocked(MM_IMAGE_HANDLE image, uint32_t frames) {
        for (uint32_t k = 0; k < frames; ++k) {
            const MM_VECTOR at = plane(k);
            EXPECT_EQ(MM_Unlock(MM_GetData_ptr(image, &at), MM_UNLOCK_READ), 0) << k;
        }
    }
    // Three workers, a ring of four frames that wraps, bands of seven rows.
    static imgio::MvxPipelineShape wrappingShape() {
        imgio::MvxPipelineShape shape;
        shape.workers = 3;
        shape.slots = 4;
        shape.bandRows = 7;
        return shape;
    }
    static imgio::MvxFrameRun zRun(uint32_t frames) {
        imgio::MvxFrameRun run;
        run.dim = 2;
        run.count = frames;
        return run;
    }
};

TEST_F(MicroVoxelPipeline, EveryShapeHandsOnTheFramesOfOneThreadInOrder) {
    const uint32_t width = 37, height = 29;
    const struct {
        unsigned workers;
        size_t slots, bandRows, batch;
    } shapes[] = {
        {0, 1, height, 1}, // one thread, one frame at a time
        {0, 2, 4, 1},      // the caller alone, bands and a ring
        {3, 2, 5, 1},      // workers, a ring that wraps every other frame
        {3, 3, 1, 1},      // one row per band
        {2, 16, 64, 1},    // a ring larger than the stack
        {0, 4, 6, 3},      // batches that the ring's end cuts short
        {3, 5, 3, 2},      // batches on workers, the ring wrapping mid-batch
        {2, 3, 7, 8},      // batches larger than the ring
    };
    for (const uint32_t frames : {1u, 2u, 7u}) {
        const MM_IMAGE_HANDLE image = stack(width, height, frames);
        std::string expected;
        for (uint32_t k = 0; k < frames; ++k)
            expected += fileFrame(image, k);
        const imgio::MvxFrameMaker maker(image);
        for (const auto& shape : shapes) {
            SCOPED_TRACE(testing::Message()
                         << frames << " frames, " << shape.workers << " workers, " << shape.slots
                         << " slots, " << shape.bandRows << " rows a band, batches of "
                         << shape.batch);
            imgio::MvxPipelineShape s;
            s.workers = shape.workers;
            s.slots = std::min<size_t>(shape.slots, frames);
            s.bandRows = shape.bandRows;
            s.batch = shape.batch;
            std::string handed;
            bool onCaller = true;
            // Every hand-on is a whole batch, or ends at the ring's end or
            // the run's end, and none runs past the ring's end.
            bool batched = true;
            size_t next = 0;
            const auto caller = std::this_thread::get_id();
            const imgio::MvxPipeEnd end = imgio::mvxPipeFrames(
                maker, zRun(frames), s, [&](const uint8_t* data, size_t count) {
                    onCaller = onCaller && std::this_thread::get_id() == caller;
                    const size_t after = next + count;
                    const size_t ringEnd = (next / s.slots + 1) * s.slots;
                    batched = batched && count > 0 && after <= ringEnd &&
                              (count >= s.batch || after == ringEnd || after == frames);
                    next = after;
                    handed.append(reinterpret_cast<const char*>(data), count * width * height);
                    return true;
                });
            EXPECT_EQ(end, imgio::MvxPipeEnd::Done);
            EXPECT_TRUE(onCaller);
            EXPECT_TRUE(batched);
            EXPECT_TRUE(handed == expected);
            expectNoLeafLocked(image, frames);
        }
        MM_DeleteImage(image);
    }
}

TEST_F(MicroVoxelPipeline, RefusedSinkStopsTheFramesAndUnlocksEveryLeaf) {
    const uint32_t frames = 9;
    const MM_IMAGE_HANDLE image = stack(64, 48, frames);
    const imgio::MvxFrameMaker maker(image);
    const imgio::MvxPipelineShape shape = wrappingShape();
    size_t calls = 0, handed = 0;
    const imgio::MvxPipeEnd end =
        imgio::mvxPipeFrames(maker, zRun(frames), shape, [&](const uint8_t*, size_t count) {
            ++calls;
            handed += count;
            return handed < 3;
        });
    EXPECT_EQ(end, imgio::MvxPipeEnd::SinkRefused);
    EXPECT_GE(handed, 3u);
    EXPECT_LT(handed, frames);
    EXPECT_LE(calls, 3u);
    expectNoLeafLocked(image, frames);
    MM_DeleteImage(image);
}

// The start runs once, on the calling thread, before any frame is handed
// on; refused, it stops the pipeline with nothing handed on and every leaf
// unlocked while the workers were already making frames.
TEST_F(MicroVoxelPipeline, StartRunsFirstOnTheCallerAndMayStopThePipeline) {
    const uint32_t frames = 9;
    const MM_IMAGE_HANDLE image = stack(64, 48, frames);
    const imgio::MvxFrameMaker maker(image);
    imgio::MvxPipelineShape shape = wrappingShape();
    shape.batch = 2;
    const auto caller = std::this_thread::get_id();
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "start accepts" : "start refuses");
        size_t starts = 0, handed = 0;
        bool startFirst = true, onCaller = true;
        const imgio::MvxPipeEnd end = imgio::mvxPipeFrames(
            maker, zRun(frames), shape,
            [&](const uint8_t*, size_t count) {
                startFirst = startFirst && starts == 1;
                handed += count;
                return true;
            },
            [&] {
                ++starts;
                onCaller = onCaller && std::this_thread::get_id() == caller;
                startFirst = startFirst && handed == 0;
                return accept;
            });
        EXPECT_EQ(end, accept ? imgio::MvxPipeEnd::Done : imgio::MvxPipeEnd::StartRefused);
        EXPECT_EQ(starts, 1u);
        EXPECT_TRUE(startFirst);
        EXPECT_TRUE(onCaller);
        EXPECT_EQ(handed, accept ? frames : 0u);
        expectNoLeafLocked(image, frames);
    }
    MM_DeleteImage(image);
}

// Frames of 1.1 MB: the stack goes to the worker threads, each frame in
// bands, and the ring wraps. Progress comes from the calling thread, one
// image after the other.
TEST_F(MicroVoxelPipeline, LargeStackKeepsItsFramesAndItsProgressOrder) {
    const uint32_t width = 1100, height = 1000, frames = 9;
    const MM_IMAGE_HANDLE image = stack(width, height, frames);
    static std::vector<std::string> texts;
    static std::vector<int> percents;
    static bool onCaller;
    static std::thread::id caller;
    texts.clear();
    percents.clear();
    onCaller = true;
    caller = std::this_thread::get_id();
    FM_RegisterProgressFunctions(
        [](const char* t, void*) -> int32_t {
            onCaller = onCaller && std::this_thread::get_id() == caller;
            texts.push_back(t);
            return 0;
        },
        [](int16_t p, void*) -> int32_t {
            onCaller = onCaller && std::this_thread::get_id() == caller;
            percents.push_back(p);
            return 0;
        });
    const std::string file = path("large.mvx");
    const int32_t written = WriteMVX(file.c_str(), image);
    FM_RegisterProgressFunctions(nullptr, nullptr);
    ASSERT_EQ(written, 1) << imgio::lastErrorText();
    EXPECT_TRUE(onCaller);
    ASSERT_EQ(texts.size(), frames + 2);
    EXPECT_EQ(texts[0], "Saving Micro Voxel file");
    EXPECT_EQ(texts[1], "Image 0 of 9 in file 1 of 1");
    for (uint32_t k = 1; k <= frames; ++k)
        EXPECT_EQ(texts[k + 1], "Image " + std::to_string(k) + " of 9 in file 1 of 1");
    EXPECT_EQ(percents, (std::vector<int>{2, 0, 11, 22, 33, 44, 56, 67, 78, 89, 100}));

    const OracleFile o = oracle("mvx", file);
    EXPECT_EQ(o.fields.at("size"), std::to_string(256 + 768 + uint64_t{frames} * width * height));
    ASSERT_EQ(o.planes.size(), frames);
    for (uint32_t k = 0; k < frames; ++k) {
        MM_VECTOR at = plane(k);
        const HGLOBAL block = ConvertSliceTo8Bit(image, &at);
        const std::string display(static_cast<const char*>(GlobalLock(block)), width * height);
        GlobalUnlock(block);
        GlobalFree(block);
        EXPECT_TRUE(o.planes[k] == display) << k;
    }
    expectNoLeafLocked(image, frames);
    MM_DeleteImage(image);
}

// The file may not grow past two and a half frames: the write fails part
// way through the stack, with frames still being made behind it.
TEST_F(MicroVoxelPipeline, WriteFailingPartWayLeavesNoFile) {
    const uint32_t width = 700, height = 1000, frames = 8;
    const MM_IMAGE_HANDLE image = stack(width, height, frames);
    const std::string file = path("full.mvx");
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 256 + 768 + width * height * 5 / 2;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int32_t written = WriteMVX(file.c_str(), image);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(FM_GetLastError(), 0x503);
    EXPECT_FALSE(fs::exists(file));
    expectNoLeafLocked(image, frames);
    MM_DeleteImage(image);
}

} // namespace fixedformats
