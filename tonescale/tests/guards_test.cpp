#include "histogram_container.h"
#include "tonescale_fixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>

using namespace tonescale;
using namespace tonescale_test;

TEST(HistogramContainer, OneBufferPerChannelIndex) {
    HistogramContainer c;
    EXPECT_NE(c.ChannelBuffer(15), c.ChannelBuffer(0));
    EXPECT_EQ(c.ChannelBuffer(15) - c.ChannelBuffer(14), std::ptrdiff_t(kBins));
    EXPECT_EQ(c.ChannelBuffer(16), c.ChannelBuffer(0));
    EXPECT_EQ(c.ChannelBuffer(-1), c.ChannelBuffer(0));
}

TEST(MutexLock, HeldElsewhereTimesOut) {
    HistogramContainer c;
    std::promise<void> held, release;
    std::thread holder([&]() {
        MutexLock guard(c.mutex());
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    try {
        MutexLock guard(c.mutex());
        ADD_FAILURE() << "the guard did not wait";
    } catch (const MutexError& e) {
        EXPECT_STREQ(e.what(), "error WAIT_TIMEOUT mutex");
    }
    release.set_value();
    holder.join();
    EXPECT_NO_THROW(MutexLock{c.mutex()});
    EXPECT_NO_THROW(MutexLock{nullptr});
}

class KilledHolder : public TonescaleStore {};

// A process killed while it holds "HistoGramContainer" blocks no other:
// the guard takes the abandoned mutex, and lets it go again.
TEST_F(KilledHolder, BlocksNoOtherProcess) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // Opened before the fork: the store's threads live in this process, and
    // one of them may hold the allocator's lock at the fork, which the child
    // would then wait on for ever. The child only takes the shared mutex.
    auto holder = platform::ipc::NamedMutex::open("HistoGramContainer");
    ASSERT_TRUE(holder);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const char c = holder->lock(1000) == platform::ipc::LockResult::Acquired ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        pause();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    close(ready[1]);
    holder.reset();

    HistogramContainer container;
    AutoMapEnvironment env;
    env.sampling.density = -1;
    env.container = &container;
    MM_IMAGE_HANDLE im = image(16, 16, MM_8_BIT_GREY);
    std::vector<uint8_t> plane(16 * 16, 77);
    ASSERT_EQ(AutoMapDataBuffer(im, Zero(), plane.data(), 0, false, env), 1);
    EXPECT_EQ(container.ChannelBuffer(0)[77 * 16], 101u); // 10 x 10 grid and the centre
    // Released again: another thread takes it at once.
    auto other = std::async(std::launch::async, [&]() {
        return container.mutex()->lock(0) == platform::ipc::LockResult::Acquired &&
               container.mutex()->unlock() == 0;
    });
    EXPECT_TRUE(other.get());
}

class ChannelHistogram : public TonescaleStore {};

TEST_F(ChannelHistogram, FloatSpansTwiceTheMapRange) {
    std::vector<float> plane(8 * 8);
    for (size_t i = 0; i < plane.size(); ++i)
        plane[i] = float(i) * 0.5f;
    MM_IMAGE_HANDLE im = image(8, 8, MM_32_BIT_FLOAT, plane.data());
    setRange(im, 10, 20);
    std::vector<uint32_t> h(kBins);
    double min = 0, max = 0;
    SamplingSetup all;
    all.density = -1;
    ASSERT_EQ(CalculateChannelHistogram(im, Zero(), 0, h.data(), all, &min, &max), 1);
    // 8 x 8 has a margin of 3: the grid is rows and columns 3 and 4.
    EXPECT_EQ(min, 13.5);
    EXPECT_EQ(max, 18.0);
    // Samples below the span's start (5) go to bin 0; 13.5 to (13.5 - 5) x 4096 / 20.
    EXPECT_EQ(h[size_t((13.5 - 5) * 4096 / 20)], 1u);
    EXPECT_EQ(CalculateChannelHistogram(0, Zero(), 0, h.data(), all, &min, &max), 0);
    MM_IMAGE_HANDLE bin = image(8, 8, MM_8_BIT_BINARY);
    EXPECT_EQ(CalculateChannelHistogram(bin, Zero(), 0, h.data(), all, &min, &max), 0);
}
