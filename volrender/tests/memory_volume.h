// A volume held in the test's own memory, handed to the ray caster as a
// loaded VolumeSource would be: planes by pointer, each channel with its own
// map table and LUT. Geometry as LoadVolume leaves it for a cube of equal
// resolutions: extents 1, the whole window and section box.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pixel/pixel_types.h"
#include "viewer3d/viewer3d.h"

namespace volrendertest {

class MemoryVolume {
public:
    MemoryVolume(int type, int width, int height, int depth, int channels = 1)
        : planeBytes_(std::size_t(width) * height * pixel::PixelBytes(type)),
          bytes_(planeBytes_ * depth * channels) {
        volrender::VolumeSource& vs = vs_;
        vs.image = 1;
        vs.width = width;
        vs.height = height;
        vs.depth = depth;
        vs.channels = channels;
        vs.pixelType = type;
        vs.components = type == MM_24_BIT_COLOUR ? 3 * channels : channels;
        vs.loaded = true;
        vs.rangeTop = type == MM_12_BIT_GREY                              ? 4095.0
                      : type == MM_16_BIT_GREY || type == MM_32_BIT_FLOAT ? 65535.0
                                                                          : 256.0;
        vs.windowLow = 0;
        vs.windowHigh = vs.rangeTop;
        vs.extentX = vs.extentY = vs.extentZ = 1.0f;
        vs.sectionX1 = width - 1;
        vs.sectionY1 = height - 1;
        vs.sectionZ1 = depth - 1;
        for (int k = 0; k < depth * channels; ++k)
            vs.slices.push_back(bytes_.data() + planeBytes_ * k);
        maps_.resize(std::size_t(channels));
        luts_.resize(std::size_t(channels));
        ranges_.resize(std::size_t(channels));
        for (int c = 0; c < channels; ++c)
            setMap(c, std::vector<std::uint8_t>(pixel::MapIndexRange(type)));
    }

    volrender::VolumeSource& source() { return vs_; }
    // Plane z, channel c, as the store lays it out (rows of pixels).
    std::uint8_t* plane(int z, int c = 0) {
        return bytes_.data() + planeBytes_ * (std::size_t(z) * vs_.channels + c);
    }
    // All planes in order plane-major, channel within plane.
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

    void setMap(int c, std::vector<std::uint8_t> map) {
        maps_[std::size_t(c)] = std::move(map);
        remake(c);
    }
    void setLut(int c, const std::vector<RGBQUAD>& lut) {
        std::memcpy(luts_[std::size_t(c)].data(), lut.data(), 256 * 4);
        remake(c);
    }
    // The float map range of channel c.
    void setMapRange(int c, double min, double max) {
        ranges_[std::size_t(c)] = {min, max};
        remake(c);
    }

    // Random samples over the type's range (floats in [-10, 1000)).
    void fillRandom(unsigned seed) {
        std::mt19937 random(seed);
        const int type = vs_.pixelType;
        const std::size_t count = bytes_.size() / pixel::PixelBytes(type);
        for (std::size_t i = 0; i < count; ++i) {
            if (type == MM_32_BIT_FLOAT) {
                const float v = std::uniform_real_distribution<float>(-10.0f, 1000.0f)(random);
                std::memcpy(bytes_.data() + 4 * i, &v, 4);
            } else if (type == MM_12_BIT_GREY || type == MM_16_BIT_GREY) {
                const std::uint16_t v =
                    std::uint16_t(random() % (type == MM_12_BIT_GREY ? 4096 : 65536));
                std::memcpy(bytes_.data() + 2 * i, &v, 2);
            } else {
                for (std::size_t b = 0; b < pixel::PixelBytes(type); ++b)
                    bytes_[i * pixel::PixelBytes(type) + b] = std::uint8_t(random());
            }
        }
    }

private:
    // Channel c as BuildChannelDisplays makes it, from the test's map, LUT
    // and range.
    void remake(int c) {
        const auto i = std::size_t(c);
        vs_.channelDisplay[i] = display::Channel(
            volrender::SampleDisplayType(vs_.pixelType), maps_[i].data(), maps_[i].size(),
            luts_[i].data(), true, pixel::kSpanFloatRule, ranges_[i][0], ranges_[i][1]);
    }

    volrender::VolumeSource vs_;
    std::size_t planeBytes_;
    std::vector<std::uint8_t> bytes_;
    std::vector<std::vector<std::uint8_t>> maps_;
    std::vector<std::array<RGBQUAD, 256>> luts_;
    std::vector<std::array<double, 2>> ranges_;
};

// A viewer over the volume: parallel, tz -4, no rotation, output width x
// height, its frame and bitmap allocated, rendered on `threads` threads.
inline void SetUpViewer(volrender::Viewer3D& v, MemoryVolume& volume, int width, int height,
                        unsigned threads = 1) {
    v.vs = std::move(volume.source());
    v.settings.perspective = 0;
    v.settings.translationZ = -4.0f;
    v.settings.outputWidth = width;
    v.settings.outputHeight = height;
    v.renderThreads = threads;
    volrender::ComputeCamera(v);
}

inline std::string Raw(const void* data, std::size_t bytes) {
    return std::string(static_cast<const char*>(data), bytes);
}

} // namespace volrendertest
