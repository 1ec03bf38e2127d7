// A disk store with a folder of series files written by our TIFF writer,
// and readers of the planes a series build made.
#pragma once

#include "imgio/imgio.h"

#include "testsupport/disk_store.h"

#include <array>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace seriestest {

namespace fs = std::filesystem;

class SeriesFolder : public testsupport::DiskStoreTest {
protected:
    // A store on disk, or one that keeps its leaves in shared memory.
    explicit SeriesFolder(bool onDisk = true) : DiskStoreTest(false, onDisk) {}

    void SetUp() override {
        DiskStoreTest::SetUp();
        folder_ = dir_.path() / "series";
        fs::create_directories(folder_);
    }
    void TearDown() override {
        FM_RegisterProgressAbortFunction(nullptr);
        DiskStoreTest::TearDown();
    }

    // An 8-bit image of the given planes along dimension 2 (named when a
    // name is given), every pixel of plane k holding value + k.
    MM_IMAGE_HANDLE makeSeriesImage(uint8_t value, uint32_t width = 8, uint32_t planes = 1,
                                    const std::string& dimName = {}) {
        const MM_IMAGE_HANDLE image = create(width, 6, MM_8_BIT_GREY, planes);
        EXPECT_NE(image, 0u);
        if (!dimName.empty())
            MM_SetDimName(image, 2, dimName.c_str());
        for (uint32_t k = 0; k < planes; ++k) {
            MM_VECTOR at{};
            at.Position[2] = k;
            fill(image, std::vector<uint8_t>(width * 6, static_cast<uint8_t>(value + k)), at);
        }
        return image;
    }

    // That image written by our TIFF writer.
    fs::path writeSeriesFile(const std::string& name, uint8_t value, uint32_t width = 8,
                             uint32_t planes = 1, const std::string& dimName = {}) {
        const MM_IMAGE_HANDLE image = makeSeriesImage(value, width, planes, dimName);
        const fs::path path = folder_ / name;
        EXPECT_EQ(WriteTIF(path.c_str(), image), 1) << name;
        MM_DeleteImage(image);
        return path;
    }

    // A LUT that tells the wavelength and the time point of its file.
    static std::array<RGBQUAD, 256> channelLut(int w, int t) {
        std::array<RGBQUAD, 256> lut{};
        for (int i = 0; i < 256; ++i)
            lut[i] = {static_cast<uint8_t>(t), static_cast<uint8_t>(40 * w),
                      static_cast<uint8_t>(i), 0};
        return lut;
    }
    // Blue, green and red of every entry (the fourth byte is the store's).
    static std::string colours(const RGBQUAD* lut) {
        std::string out;
        for (int i = 0; i < 256; ++i)
            out += {static_cast<char>(lut[i].rgbBlue), static_cast<char>(lut[i].rgbGreen),
                    static_cast<char>(lut[i].rgbRed)};
        return out;
    }
    static std::string channelColours(MM_IMAGE_HANDLE image, MM_VECTOR at) {
        RGBQUAD lut[256] = {};
        EXPECT_NE(MM_GetChannelLUT(image, at, lut), nullptr);
        return colours(lut);
    }

    // The first pixel of the leaf at the position.
    static int pixelAt(MM_IMAGE_HANDLE image, MM_VECTOR at) {
        std::vector<uint8_t> leaf(MM_GetLeafSize(image));
        if (leaf.empty() ||
            MM_ReadBufferFromLeaf(image, at, leaf.data(), static_cast<uint32_t>(leaf.size())) != 1)
            return -1;
        return leaf[0];
    }
    static MM_VECTOR at2(uint32_t d2, uint32_t d3 = 0) {
        MM_VECTOR v{};
        v.Position[2] = d2;
        v.Position[3] = d3;
        return v;
    }
    static std::string dimName(MM_IMAGE_HANDLE image, int d) {
        char name[128] = {};
        MM_GetDimName(image, d, name);
        return name;
    }
    static std::string imageName(MM_IMAGE_HANDLE image) {
        char name[256] = {};
        MM_GetName(image, name);
        return name;
    }
    static double stampAt(MM_IMAGE_HANDLE image, MM_VECTOR at, int d) {
        MM_STAMP s{};
        MM_GetStamp(image, &s, at);
        return s.SpatialPosition[d - 2];
    }
    static int imageCount() {
        int n = 0;
        while (MM_GetImageHandle(static_cast<uint32_t>(n)) != 0)
            ++n;
        return n;
    }

    // The abort query of a user who cancels once the series image exists
    // (named "...Multiload" or "imported"), so the files before are read.
    static int32_t abortOnceBuilt() {
        for (uint32_t i = 0; MM_GetImageHandle(i) != 0; ++i) {
            const std::string name = imageName(MM_GetImageHandle(i));
            if (name.find("Multiload") != std::string::npos || name.rfind("imported", 0) == 0)
                return 1;
        }
        return 0;
    }
    static std::string lower(std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }

    fs::path folder_;
};

} // namespace seriestest
