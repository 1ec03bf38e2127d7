// Deleting images while other threads of the process read them: a header
// field, a leaf lookup or a stamp read is no hold on the image, so every
// kind of deletion goes through, also with all the threads on one processor,
// where a reader is often preempted in the middle of its read.
#include "image_fixture.h"
#include "testsupport/first_processors.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace concurrent_deletion_test {

using namespace storetest;

// Threads reading the image's header fields, leaves and stamps until they
// are stopped; the constructor returns once each has read.
class Readers {
public:
    static constexpr int kThreads = 2;
    static constexpr uint32_t kPlanes = 4;

    explicit Readers(MM_IMAGE_HANDLE image) {
        for (int t = 0; t < kThreads; ++t)
            threads_.emplace_back([this, image, t] { read(image, uint32_t(t) % kPlanes); });
        while (started_ < kThreads)
            std::this_thread::yield();
    }
    ~Readers() {
        stop_ = true;
        for (std::thread& t : threads_)
            t.join();
    }
    Readers(const Readers&) = delete;
    Readers& operator=(const Readers&) = delete;

private:
    void read(MM_IMAGE_HANDLE image, uint32_t plane) {
        bool counted = false;
        while (!stop_) {
            MM_GetWidth(image);
            MM_GetImageType(image);
            MM_GetData(image, pos({plane}));
            MM_STAMP stamp{};
            MM_GetStamp(image, &stamp, pos({plane}));
            if (!counted) {
                counted = true;
                ++started_;
            }
        }
    }

    std::atomic<bool> stop_{false};
    std::atomic<int> started_{0};
    std::vector<std::thread> threads_;
};

class ConcurrentDeletionTest : public ImageTest {
protected:
    // The store without folder, as the programs' private stores are: its
    // deletions cost no folder renames, so many rounds stay cheap.
    void SetUp() override {
        ImageTest::SetUp();
        MM_Uninitialise();
        clearSettings();
        ASSERT_EQ(MM_Initialise(), 1);
        ASSERT_FALSE(s().diskStore);
    }

    MM_IMAGE_HANDLE make() {
        const MM_IMAGE_HANDLE image = MM_CreateStack(16, 16, Readers::kPlanes, MM_16_BIT_GREY, 0);
        EXPECT_NE(image, 0u);
        waitForAllocations(++made_);
        return image;
    }

    int made_ = 0;
};

enum class Deletion { One, Batch, All };

TEST_F(ConcurrentDeletionTest, ReadersOfAnImageNeverRefuseItsDeletion) {
    constexpr int kRounds = 10;
    TraceCapture trace;
    const testsupport::FirstProcessors oneProcessor(1);
    for (Deletion kind : {Deletion::One, Deletion::Batch, Deletion::All}) {
        const char* name = kind == Deletion::One     ? "MM_DeleteImage"
                           : kind == Deletion::Batch ? "MM_DeleteImages"
                                                     : "MM_DeleteAllImages";
        SCOPED_TRACE(name);
        int refused = 0;
        for (int round = 0; round < kRounds; ++round) {
            MM_IMAGE_HANDLE image = make();
            const Readers readers(image);
            int32_t result = 0;
            if (kind == Deletion::One) {
                result = MM_DeleteImage(image);
            } else if (kind == Deletion::Batch) {
                MM_IMAGE_HANDLE batch[] = {image};
                result = MM_DeleteImages(batch, 1);
            } else {
                result = MM_DeleteAllImages();
            }
            if (result != 1 || MM_IsValidImageHandle(image) != 0)
                ++refused;
        }
        EXPECT_EQ(refused, 0) << "of " << kRounds << " deletions";
        EXPECT_TRUE(listed().empty());
        MM_DeleteAllImages();
    }
    for (const std::string& line : trace.all())
        EXPECT_EQ(line.find("lock count non zero"), std::string::npos) << line;
}

} // namespace concurrent_deletion_test
