// A host with a 3-D viewer under it, and the stacks its tests load: a grey
// stack along "z" with a given map and LUT, and images of several channels.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <vector>

#include "host/host_protocol.h"
#include "platform/window_classes.h"
#include "testsupport/disk_store.h"
#include "tsn_frame.h"
#include "volrender/volrender.h"

namespace viewer3dtest {

using volrender::TsnFrame;

class ViewerHost : public testsupport::DiskStoreTest {
protected:
    void SetUp() override {
        DiskStoreTest::SetUp();
        hostHandle_ = platform::RegisterWindow(&host_, [this](UINT message, WPARAM, LPARAM lParam) {
            received_.push_back(message);
            if (message == VRN_SHOW_RESULT)
                shown_ = MM_IMAGE_HANDLE(lParam);
            return LRESULT(0);
        });
        host_.resize(800, 900);
        host_.show();
    }
    void TearDown() override {
        delete frame_;
        volrender::SetSharedPosition(nullptr);
        DiskStoreTest::TearDown();
    }

    // A viewer of 760 x 860 under the host, told its host.
    TsnFrame* open() {
        const HWND handle = VolrenderMessage(0, VRM_CREATE_3D_VIEWER, hostHandle_);
        frame_ = dynamic_cast<TsnFrame*>(platform::ObjectOf(handle));
        if (frame_ != nullptr) {
            SendMessage(handle, VRM_SET_HOST, WPARAM(&shared_), LPARAM(hostHandle_));
            frame_->resize(760, 860);
        }
        return frame_;
    }
    HWND handle() const { return platform::HandleOf(frame_); }
    LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessage(handle(), message, wParam, lParam);
    }
    LRESULT command(WORD id) { return send(WM_COMMAND, id, 0); }

    // Runs the event loop until the condition holds (at most 60 s).
    static bool waitFor(const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 60000)
            QCoreApplication::processEvents();
        return done();
    }
    bool idle() {
        return waitFor([this] { return frame_->task() == volrender::kTaskIdle; });
    }

    static MM_VECTOR Sizes(std::initializer_list<std::uint32_t> v) {
        MM_VECTOR s{};
        for (auto& x : s.Position)
            x = 1;
        int i = 0;
        for (std::uint32_t x : v)
            s.Position[i++] = x;
        return s;
    }
    // Names dimensions 2.. in order; the rest "other".
    static void Name(MM_IMAGE_HANDLE image, std::initializer_list<const char*> names) {
        int d = 2;
        for (const char* n : names)
            MM_SetDimName(image, d++, n);
        for (; d < 10; ++d)
            MM_SetDimName(image, d, "other");
    }
    // Channel map `map` (identity when empty) and LUT of the channel at `at`.
    static void SetLook(MM_IMAGE_HANDLE image, MM_VECTOR at, const std::vector<RGBQUAD>& lut,
                        std::uint32_t entries = 256) {
        ASSERT_EQ(MM_SetChannelMap(image, at, entries), 1);
        const MM_HANDLE map = MM_GetChannelMap(image, at);
        auto* table = static_cast<std::uint8_t*>(MM_Lock(map, 0));
        for (std::uint32_t i = 0; i < entries; ++i)
            table[i] = std::uint8_t(entries == 256 ? i : i >> 8);
        MM_Unlock(map, MM_UNLOCK_WRITTEN_NOW);
        ASSERT_EQ(MM_SetChannelLUT(image, at, lut.data()), 1);
    }
    static std::vector<RGBQUAD> GreyLut() {
        std::vector<RGBQUAD> lut(256);
        for (int i = 0; i < 256; ++i)
            lut[std::size_t(i)] = RGBQUAD{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
        return lut;
    }

    // A 24 x 20 x 6 byte stack along "z": a bright block in a dark field,
    // one value per plane.
    MM_IMAGE_HANDLE stack(const std::vector<RGBQUAD>& lut, std::uint32_t extra = 1,
                          const char* extraName = "time") {
        const MM_IMAGE_HANDLE image = create(Sizes({24, 20, 6, extra}), MM_8_BIT_GREY);
        Name(image, {"z", extraName});
        SetLook(image, MM_VECTOR{}, lut);
        MM_VECTOR at{};
        for (std::uint32_t t = 0; t < extra; ++t)
            for (std::uint32_t z = 0; z < 6; ++z) {
                std::vector<std::uint8_t> plane(24 * 20, std::uint8_t(10 + t));
                for (int y = 6; y < 14; ++y)
                    for (int x = 8; x < 16; ++x)
                        plane[std::size_t(y * 24 + x)] = std::uint8_t(40 * z + 30 + 5 * t);
                at.Position[2] = z;
                at.Position[3] = t;
                fill(image, plane, at);
            }
        return image;
    }

    QWidget host_;
    HWND hostHandle_ = 0;
    TsnFrame* frame_ = nullptr;
    SharedPosition shared_{};
    std::vector<UINT> received_;
    MM_IMAGE_HANDLE shown_ = 0;
};

} // namespace viewer3dtest
