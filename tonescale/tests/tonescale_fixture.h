// A disk store for the tonescale tests, with helpers that make images and
// fill their planes, and a Library of the test's own (its own settings
// file, a fixed generator for the sampling grid).
#pragma once

#include "library.h"
#include "pixel/plane_view.h"
#include "store_session.h"
#include "testsupport/testsupport.h"

#include <cstring>
#include <memory>
#include <vector>

namespace tonescale_test {

inline MM_VECTOR Zero() {
    MM_VECTOR v{};
    return v;
}

class TonescaleStore : public pixeltest::StoreSession {
protected:
    // A one-plane image of the type whose pixels are the bytes given.
    MM_IMAGE_HANDLE image(uint32_t width, uint32_t height, int32_t type,
                          const void* pixels = nullptr) {
        MM_IMAGE_HANDLE made = create(width, height, 1, type);
        EXPECT_NE(made, 0u);
        if (made != 0 && pixels != nullptr) {
            pixel::LockedPlane plane(made, Zero(), pixel::PlaneAccess::ReadWrite);
            std::memcpy(plane.bytes(), pixels, plane.rowBytes() * plane.height());
        }
        return made;
    }

    void setRange(MM_IMAGE_HANDLE image, double min, double max, int type = MM_MAP_LINEAR,
                  double coefficient = 1.0) {
        ASSERT_NE(MM_SetChannelMapMin(image, Zero(), min), 0);
        ASSERT_NE(MM_SetChannelMapMax(image, Zero(), max), 0);
        ASSERT_NE(MM_SetChannelMapType(image, Zero(), type), 0);
        ASSERT_NE(MM_SetChannelMapCoefficient(image, Zero(), coefficient), 0);
    }

    std::pair<double, double> range(MM_IMAGE_HANDLE image) {
        double min = 0, max = 0;
        MM_GetChannelMapMin(image, Zero(), &min);
        MM_GetChannelMapMax(image, Zero(), &max);
        return {min, max};
    }

    // The bytes of the channel's lookup table.
    std::vector<uint8_t> table(MM_HANDLE block) {
        std::vector<uint8_t> out(MM_GetHandleSize(block));
        auto* p = static_cast<uint8_t*>(MM_Lock(block, 0));
        if (p == nullptr)
            return {};
        std::memcpy(out.data(), p, out.size());
        MM_Unlock(block, MM_UNLOCK_READ);
        return out;
    }

    std::unique_ptr<tonescale::Library> library(std::function<int()> random = nullptr) {
        tonescale::Library::Config config;
        config.settingsFile = settings_.path() / "ZQ.INI";
        config.random = std::move(random);
        return std::make_unique<tonescale::Library>(std::move(config));
    }

    testsupport::TempDir settings_;
};

} // namespace tonescale_test
