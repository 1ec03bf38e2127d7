// The planes of a save read ahead of its writer: every byte of every plane
// sent reaches the file in order, for planes far smaller than the chunks
// read at a time, planes that straddle them and planes several chunks
// long, whether the readers watch for room or sleep until woken; each part
// is read once, by a reader or by the writer; a failed read or write fails
// the plane and those after it, and the reading thread ends whenever the
// pipeline goes. Readers join a save whose start found every processor
// busy once processors fall idle. Where the file has a descriptor, chunks
// no reader has read are copied to it by the system.
#include "tiff_plane_pipeline.h"

#include "processors/usable_processors.h"
#include "testsupport/first_processors.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tiffplanepipeline {

using imgio::PlanePipeline;

// Byte `offset` of plane `index`: differs between neighbouring planes and
// along a plane, so a part read from the wrong place shows.
uint8_t patternByte(uint32_t index, uint64_t offset) {
    return static_cast<uint8_t>(index * 131 + offset * 7 + offset / 4093);
}

// Bytes appended in memory; appends fail once `room` bytes are taken.
class CollectingIo final : public imgio::TifIo {
public:
    explicit CollectingIo(size_t room = SIZE_MAX) : room_(room) {}
    int64_t readAt(uint64_t, void*, size_t) override { return -1; }
    bool writeAt(uint64_t offset, const void* buffer, size_t n) override {
        if (offset != bytes.size() || bytes.size() + n > room_)
            return false;
        bytes.append(static_cast<const char*>(buffer), n);
        return true;
    }
    uint64_t size() override { return bytes.size(); }
    bool flush() override { return true; }
    bool sendPending() override { return true; }

    std::string bytes;

private:
    size_t room_;
};

// Reads the pattern; fails at plane `failingPlane` (none when past the
// planes) and counts the bytes read.
struct PatternReader {
    uint32_t failingPlane = UINT32_MAX;
    std::shared_ptr<std::atomic<uint64_t>> read = std::make_shared<std::atomic<uint64_t>>(0);

    PlanePipeline::PartReader reader() const {
        return [failing = failingPlane, read = read](uint32_t index, uint64_t offset, uint8_t* into,
                                                     size_t n) {
            if (index == failing)
                return false;
            for (size_t i = 0; i < n; ++i)
                into[i] = patternByte(index, offset + i);
            *read += n;
            return true;
        };
    }
};

std::string planeBytes(uint32_t index, uint64_t bytes) {
    std::string out(bytes, '\0');
    for (uint64_t i = 0; i < bytes; ++i)
        out[i] = static_cast<char>(patternByte(index, i));
    return out;
}

constexpr uint64_t kMiB = uint64_t{1} << 20;

TEST(TiffPlanePipeline, SendsEveryPlaneInOrderWhateverItsSize) {
    const struct {
        const char* name;
        uint64_t bytes;
        uint32_t planes;
        std::vector<uint32_t> sent;
    } cases[] = {
        {"many planes to a chunk", 1000, 60, {}},
        {"planes straddling chunks", 3 * kMiB + 5, 6, {}},
        {"planes of several chunks", 9 * kMiB + 3, 3, {}},
        {"a single byte a plane", 1, 9, {}},
        {"one plane", 5 * kMiB, 1, {}},
        {"from a later plane on", 2 * kMiB + 1, 5, {2, 3, 4}},
        {"planes left out", 700 * 1024 + 9, 30, {0, 1, 7, 8, 29}},
    };
    for (const unsigned processors : {0u, 2u, 1u}) {
        SCOPED_TRACE(processors == 0 ? "on every processor"
                                     : "on " + std::to_string(processors) + " processors");
        // On two processors the readers sleep until the writer wakes them
        // instead of watching; on one no reader starts and the writer reads
        // every chunk, passed-over planes left unread.
        std::optional<testsupport::FirstProcessors> pinned;
        if (processors > 0)
            pinned.emplace(processors);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            std::vector<uint32_t> sent = c.sent;
            if (sent.empty())
                for (uint32_t p = 0; p < c.planes; ++p)
                    sent.push_back(p);
            CollectingIo io;
            std::string expected;
            PatternReader reader;
            {
                PlanePipeline pipeline(c.planes, reader.reader());
                for (const uint32_t p : sent) {
                    ASSERT_EQ(pipeline.send(p, c.bytes, io), 1) << "plane " << p;
                    expected += planeBytes(p, c.bytes);
                }
            }
            ASSERT_EQ(io.bytes.size(), expected.size());
            EXPECT_TRUE(io.bytes == expected);
            // The stream from the first plane sent to the last plane, each
            // part taken by one thread only.
            if (c.sent.empty())
                EXPECT_EQ(*reader.read, c.bytes * c.planes);
            else
                EXPECT_LE(*reader.read, c.bytes * (c.planes - sent.front()));
        }
    }
}

// A failed read fails its plane and every later one; the planes before it
// arrive whole. The reading stops there.
TEST(TiffPlanePipeline, AFailedReadFailsThePlaneAndThoseAfter) {
    const struct {
        uint64_t bytes;
        uint32_t planes, failing;
    } cases[] = {{1000, 40, 17}, {9 * kMiB + 3, 3, 1}, {3 * kMiB, 5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        PatternReader reader;
        reader.failingPlane = c.failing;
        CollectingIo io;
        std::string expected;
        PlanePipeline pipeline(c.planes, reader.reader());
        for (uint32_t p = 0; p < c.planes; ++p) {
            const int sent = pipeline.send(p, c.bytes, io);
            EXPECT_EQ(sent, p < c.failing ? 1 : 0) << "plane " << p;
            if (p < c.failing)
                expected += planeBytes(p, c.bytes);
        }
        EXPECT_TRUE(io.bytes.substr(0, expected.size()) == expected);
        EXPECT_LE(io.bytes.size(), expected.size() + c.bytes);
        EXPECT_LE(*reader.read, (uint64_t{c.failing} + 1) * c.bytes);
    }
}

// A write that fails part way fails the plane; the pipeline goes at once
// while its thread waits for room to read ahead, or is reading.
TEST(TiffPlanePipeline, AFailedWriteFailsThePlaneAndThePipelineEnds) {
    const struct {
        uint64_t bytes;
        uint32_t planes;
        size_t room;
    } cases[] = {{1000, 100000, 25500}, {9 * kMiB + 3, 4, 10 * kMiB}, {6 * kMiB, 8, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        CollectingIo io(c.room);
        PlanePipeline pipeline(c.planes, PatternReader{}.reader());
        uint32_t p = 0;
        int sent = 1;
        for (; p < c.planes && sent == 1; ++p)
            sent = pipeline.send(p, c.bytes, io);
        EXPECT_EQ(sent, 0);
        EXPECT_EQ(p, c.room / c.bytes + 1);
    }
}

// Planes the pipeline cannot send are left to the caller: one of another
// size than the first, or one before a plane sent already. The planes
// after them still go through it.
TEST(TiffPlanePipeline, PlanesOutOfOrderOrOfAnotherSizeAreRefused) {
    CollectingIo io;
    PlanePipeline pipeline(6, PatternReader{}.reader());
    ASSERT_EQ(pipeline.send(1, 5000, io), 1);
    EXPECT_EQ(pipeline.send(2, 4999, io), -1);
    EXPECT_EQ(pipeline.send(0, 5000, io), -1);
    EXPECT_EQ(pipeline.send(6, 5000, io), -1);
    ASSERT_EQ(pipeline.send(3, 5000, io), 1);
    EXPECT_EQ(pipeline.send(3, 5000, io), -1);
    EXPECT_TRUE(io.bytes == planeBytes(1, 5000) + planeBytes(3, 5000));

    PlanePipeline empty(3, PatternReader{}.reader());
    EXPECT_EQ(empty.send(0, 0, io), -1);
    EXPECT_EQ(empty.send(1, 10, io), -1);
}

// The readers a save starts follow the processors left idle beside its
// writer: all three on a quiet machine, none where every processor is
// wanted (the writer then reads every chunk itself).
TEST(TiffPlanePipeline, ReadersFollowTheIdleProcessors) {
    const struct {
        unsigned usable, runnable, readers;
    } cases[] = {{8, 1, 3}, {8, 0, 3}, {4, 1, 3}, {3, 1, 2},  {2, 1, 1},
                 {1, 1, 0}, {8, 6, 2}, {8, 8, 0}, {8, 30, 0}, {2, 2, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(PlanePipeline::ReadersFor(c.usable, c.runnable), c.readers)
            << c.usable << " usable, " << c.runnable << " runnable";
}

// A save that starts while every processor is wanted reads its chunks on
// the writer alone; once the machine falls idle it starts readers, which
// take chunks from then on, and the file still gets every byte in order.
TEST(TiffPlanePipeline, ReadersJoinASaveOnceProcessorsFallIdle) {
    constexpr uint32_t kPlanes = 6;
    constexpr uint64_t kPlane = 4 * kMiB;
    static_assert(kPlanes * kPlane >= PlanePipeline::kRecountBytes + 4 * kPlane);
    std::atomic<uint64_t> sent{0};
    const auto runnable = [&sent]() -> unsigned {
        return sent.load() < PlanePipeline::kRecountBytes ? 1000u : 1u;
    };
    const std::thread::id writer = std::this_thread::get_id();
    std::mutex lock;
    bool readByWriterAfterIdle = false, readByReaderBeforeIdle = false, readByReader = false;
    const PlanePipeline::PartReader read = [&](uint32_t index, uint64_t offset, uint8_t* into,
                                               size_t n) {
        // A byte a plane keeps this many planes cheap to check.
        std::memset(into, int(index + 1), n);
        (void)offset;
        const bool idle = uint64_t{index} * kPlane >= PlanePipeline::kRecountBytes;
        const bool onWriter = std::this_thread::get_id() == writer;
        {
            std::lock_guard<std::mutex> g(lock);
            readByReader = readByReader || !onWriter;
            readByReaderBeforeIdle = readByReaderBeforeIdle || (!onWriter && !idle);
            readByWriterAfterIdle = readByWriterAfterIdle || (onWriter && idle);
        }
        // The writer's own reads leave the readers time to be scheduled.
        if (onWriter && idle)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return true;
    };
    CollectingIo io;
    {
        PlanePipeline pipeline(kPlanes, read, {}, runnable);
        for (uint32_t p = 0; p < kPlanes; ++p) {
            ASSERT_EQ(pipeline.send(p, kPlane, io), 1) << p;
            sent = uint64_t{p + 1} * kPlane;
        }
    }
    ASSERT_EQ(io.bytes.size(), kPlanes * kPlane);
    for (uint32_t p = 0; p < kPlanes; ++p)
        ASSERT_TRUE(io.bytes.compare(p * kPlane, kPlane, std::string(kPlane, char(p + 1))) == 0)
            << p;
    EXPECT_FALSE(readByReaderBeforeIdle);
    // Where the process has a processor beside the writer's.
    if (processors::UsableProcessors() > 1)
        EXPECT_TRUE(readByReader);
    else
        EXPECT_TRUE(readByWriterAfterIdle);
}

// Where the file has a descriptor, a chunk no reader has read when the
// writer comes to it is copied to the file by the system: a reader that
// has lost its processor holds up neither the save nor the chunks after
// it, and its late bytes land in a place of the ring no later chunk has
// taken. A failed system copy fails the plane.
TEST(TiffPlanePipeline, ChunksNoReaderHasReadGoToTheFileByTheSystem) {
    constexpr uint32_t kPlanes = 12, kStalled = 2;
    constexpr uint64_t kPlane = 3 * kMiB + 17;
    const std::string path = ::testing::TempDir() + "plane_pipeline_by_system.bin";
    const std::thread::id writer = std::this_thread::get_id();
    std::mutex lock;
    std::condition_variable saved;
    bool done = false, stalledOnReader = false;
    const PlanePipeline::PartReader read = [&](uint32_t index, uint64_t offset, uint8_t* into,
                                               size_t n) {
        if (index == kStalled && std::this_thread::get_id() != writer) {
            std::unique_lock<std::mutex> g(lock);
            stalledOnReader = true;
            saved.wait_for(g, std::chrono::seconds(20), [&] { return done; });
        }
        for (size_t i = 0; i < n; ++i)
            into[i] = patternByte(index, offset + i);
        return true;
    };
    std::set<uint32_t> bySystem;
    const auto sender = [&](uint32_t failing) -> PlanePipeline::PartSender {
        return [&, failing](uint32_t index, uint64_t offset, size_t n, int fd, uint64_t at) {
            if (index == failing)
                return false;
            bySystem.insert(index);
            std::string bytes(n, '\0');
            for (size_t i = 0; i < n; ++i)
                bytes[i] = static_cast<char>(patternByte(index, offset + i));
            return ::pwrite(fd, bytes.data(), n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
        };
    };
    {
        auto io = imgio::createFileForWriting(path);
        ASSERT_TRUE(io);
        PlanePipeline pipeline(kPlanes, read, sender(UINT32_MAX), [] { return 1u; });
        const auto letTheStalledReaderOn = [&] {
            {
                std::lock_guard<std::mutex> g(lock);
                done = true;
            }
            saved.notify_all();
        };
        for (uint32_t p = 0; p < kPlanes; ++p) {
            ASSERT_EQ(pipeline.send(p, kPlane, *io), 1) << p;
            // Its bytes come while the ring's places have gone round once
            // more and the chunk after its own in its place waits to be
            // written.
            if (p == kPlanes - 3)
                letTheStalledReaderOn();
        }
        letTheStalledReaderOn();
    }
    std::string written(kPlanes * kPlane + 1, '\0');
    std::ifstream in(path, std::ios::binary);
    ASSERT_EQ(in.read(written.data(), std::streamsize(written.size())).gcount(),
              std::streamsize(kPlanes * kPlane));
    for (uint32_t p = 0; p < kPlanes; ++p)
        ASSERT_TRUE(written.compare(p * kPlane, kPlane, planeBytes(p, kPlane)) == 0) << p;
    if (stalledOnReader) {
        EXPECT_TRUE(bySystem.contains(kStalled));
    }

    auto io = imgio::createFileForWriting(path);
    ASSERT_TRUE(io);
    PlanePipeline alone(kPlanes, PatternReader{}.reader(), sender(3), [] { return 1000u; });
    for (uint32_t p = 0; p < 4; ++p)
        EXPECT_EQ(alone.send(p, kPlane, *io), p < 3 ? 1 : 0) << p;
    std::filesystem::remove(path);
}

} // namespace tiffplanepipeline
