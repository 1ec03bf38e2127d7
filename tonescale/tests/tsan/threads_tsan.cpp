// Two live-frame threads and a reader on the Qt-free core under
// ThreadSanitizer: the live threads copy histograms into the shared
// container under its mutex, post saturation notices and image updates to
// the update thread, which hands the work to a GUI thread of the test's
// own; the reader holds the container's mutex while it reads the buffers,
// as the mapping dialog does. Bounded: a few hundred rounds per thread.
#include "histogram_container.h"
#include "update_thread.h"
#include "window_doubles.h"
#include "window_host.h"

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using tonescale_test::GuiThread;

// Touched on the GUI thread only; the counts are read after it ended.
struct Counts {
    int loads = 0;
    int shows = 0;
    int hides = 0;
};

class Dialog : public tonescale::MappingDialog {
public:
    explicit Dialog(Counts& c) : c_(c) {}
    void load(MM_IMAGE_HANDLE, const MM_VECTOR&, bool) override { ++c_.loads; }
    void show(HWND) override { visible_ = true; }
    void hide() override { visible_ = false; }
    bool visible() const override { return visible_; }
    void setAutoMapState(bool) override {}

private:
    Counts& c_;
    bool visible_ = false;
};

class Notice : public tonescale::SaturationNotice {
public:
    explicit Notice(Counts& c) : c_(c) {}
    void show(const std::string& caption, const std::string& text) override {
        if (caption != "Live Image Status" || text.rfind("frame ", 0) != 0)
            std::abort();
        ++c_.shows;
    }
    void hide() override { ++c_.hides; }
    bool visible() const override { return c_.shows > c_.hides; }

private:
    Counts& c_;
};

} // namespace

int main() {
    char shm[] = "/tmp/tonescale-tsan-XXXXXX";
    if (mkdtemp(shm) == nullptr)
        return 2;
    setenv("TARVINE_SHM_DIR", shm, 1);
    constexpr int kRounds = 300;
    Counts counts;
    std::atomic<int> failures{0};
    {
        auto gui = std::make_shared<GuiThread>();
        tonescale::WindowHost host;
        tonescale::WindowFactory factory;
        factory.mappingDialog = [&](bool) -> std::unique_ptr<tonescale::MappingDialog> {
            auto d = std::make_unique<Dialog>(counts);
            d->show(0);
            return d;
        };
        factory.saturationNotice = [&]() -> std::unique_ptr<tonescale::SaturationNotice> {
            return std::make_unique<Notice>(counts);
        };
        host.install(gui, factory);
        gui->post([&]() { host.dialog(false, true); });
        tonescale::HistogramContainer container;
        {
            tonescale::UpdateSinks sinks;
            sinks.reloadDialogs = [&](MM_IMAGE_HANDLE image, const MM_VECTOR& at) {
                host.reloadVisible(image, at);
            };
            sinks.showNotice = [&](const std::string& c, const std::string& t) {
                host.showNotice(c, t);
            };
            sinks.hideNotice = [&]() { host.hideNotice(); };
            tonescale::UpdateThread thread(sinks, nullptr);
            std::atomic<bool> liveDone{false};
            auto live = [&](int id) {
                std::vector<uint32_t> local(tonescale::kBins);
                for (int i = 0; i < kRounds; ++i) {
                    for (size_t b = 0; b < local.size(); ++b)
                        local[b] = uint32_t(i + b + id);
                    {
                        tonescale::MutexLock guard(container.mutex());
                        std::memcpy(container.ChannelBuffer(id), local.data(),
                                    local.size() * sizeof(uint32_t));
                    }
                    MM_VECTOR at{};
                    at.Position[2] = uint32_t(i);
                    if (!thread.postImageUpdate(uint32_t(id + 1), at) ||
                        !thread.postSaturation("Live Image Status", "frame " + std::to_string(i)))
                        ++failures;
                }
            };
            std::thread reader([&]() {
                uint64_t sum = 0;
                while (!liveDone.load()) {
                    {
                        tonescale::MutexLock guard(container.mutex());
                        for (int c = 0; c < 2; ++c)
                            for (size_t b = 0; b < tonescale::kBins; ++b)
                                sum += container.ChannelBuffer(c)[b];
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                std::printf("reader sum %llu\n", static_cast<unsigned long long>(sum));
            });
            std::thread a(live, 0), b(live, 1);
            a.join();
            b.join();
            liveDone = true;
            reader.join();
        }
        // Everything the update thread handed over has run once the GUI
        // thread has drained its queue; the windows go on the GUI thread.
        auto drain = [&]() {
            std::mutex m;
            std::condition_variable cv;
            bool drained = false;
            gui->post([&]() {
                std::lock_guard<std::mutex> g(m);
                drained = true;
                cv.notify_all();
            });
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&]() { return drained; });
        };
        drain();
        gui->post([&]() { host.releaseWindows(); });
        drain();
    }
    std::printf("loads %d shows %d hides %d failures %d\n", counts.loads, counts.shows,
                counts.hides, failures.load());
    std::filesystem::remove_all(shm);
    return failures == 0 && counts.loads == 2 * kRounds && counts.shows == 2 * kRounds ? 0 : 1;
}
