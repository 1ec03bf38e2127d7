// The measurement tests' store fixture: images filled plane by plane,
// masks from outlines, and the numpy references of oracle/measure_model.py.
#pragma once

#include "regionkit/regionkit.h"

#include "mask_test_support.h"
#include "testsupport/disk_store.h"

#include "platform/global_memory.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace measuretest {

// The lists are function-local statics in inline functions, so one copy serves the whole program.
// The fixture below does not clear them; entries of an earlier test in the same process stay until
// someone does.
inline std::vector<int>& Percents() {
    static std::vector<int> p;
    return p;
}
inline std::vector<std::string>& Messages() {
    static std::vector<std::string> m;
    return m;
}
inline int32_t RecordPercent(int16_t p, void*) {
    Percents().push_back(p);
    return 0;
}
// The text is copied into a std::string, so the entry outlives the caller's buffer; t must not be
// null.
inline int32_t RecordMessage(const char* t, void*) {
    Messages().emplace_back(t);
    return 0;
}

// Plane number on axis 2, zero on the others: the same axis that takes the plane count in
// MeasureStore::Image.
inline MM_VECTOR Plane(std::uint32_t z) {
    MM_VECTOR v{};
    v.Position[2] = z;
    return v;
}

// Owns the global blocks of a test through blocks_ and numbers its scratch files through files_,
// which Fill and MaskFile share so that no two of their files get the same number.
class MeasureStore : public testsupport::DiskStoreTest {
protected:
    // The progress callbacks and the allocation failure setting outlast a test, so they are reset
    // before the blocks are freed and the base class takes the store down.
    void TearDown() override {
        ROI_RegisterProgressFunctions(nullptr, nullptr);
        platform::FailGlobalAllocation(-1);
        for (std::uint32_t h : blocks_)
            GlobalFree(h);
        DiskStoreTest::TearDown();
    }

    MM_IMAGE_HANDLE Image(std::uint32_t w, std::uint32_t h, std::uint32_t planes, int type) {
        MM_VECTOR sizes{};
        // Axes not set below keep an extent of 1, not 0.
        for (auto& s : sizes.Position)
            s = 1;
        sizes.Position[0] = w;
        sizes.Position[1] = h;
        sizes.Position[2] = planes;
        return create(sizes, type);
    }

    // Writes the raw pixels of all planes (plane after plane) into the image
    // and into a file for the oracle.
    template <class T>
    std::string Fill(MM_IMAGE_HANDLE image, const std::vector<T>& pixels, std::uint32_t planes) {
        // planes must not be 0 and must divide the pixel count: 24 pixels in 2 planes give 12
        // each, and plane 1 takes pixels 12 to 23.
        const std::size_t each = pixels.size() / planes;
        for (std::uint32_t z = 0; z < planes; ++z) {
            std::vector<T> plane(pixels.begin() + z * each, pixels.begin() + (z + 1) * each);
            fill(image, plane, Plane(z));
        }
        const std::string path = (dir_ / ("pixels" + std::to_string(files_++) + ".raw")).string();
        // The temporary stream closes at the end of the statement, so the file is complete before
        // its path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(pixels.data()),
                   std::streamsize(pixels.size() * sizeof(T)));
        return path;
    }

    // A mask of the outlines; freed at the end of the test.
    std::uint32_t Mask(const std::vector<masktest::Outline>& outlines) {
        const std::uint32_t chain = masktest::ClosedChain(outlines);
        const std::uint32_t mask = ROI_CreateRLEFromChain(chain);
        GlobalFree(chain);
        EXPECT_NE(mask, 0u);
        blocks_.push_back(mask);
        return mask;
    }

    // The runs of the mask inside a w x h plane, as the oracle reads them.
    std::string MaskFile(std::uint32_t mask, int w, int h) {
        const std::string path = (dir_ / ("mask" + std::to_string(files_++) + ".txt")).string();
        std::ofstream out(path);
        // The loop binds to a member of the returned MaskRecords, which keeps the whole temporary
        // alive until the loop ends.
        for (const RLE& r : masktest::ReadMask(mask).runs) {
            if (r.Line < 0 || r.Line >= h)
                continue;
            // For w = 10 a run -3..12 is cut to 0..9; a run 12..15 becomes 12..9 and is left out.
            const int s = std::max<int>(r.Start, 0), e = std::min<int>(r.End, w - 1);
            if (s <= e)
                out << r.Line << " " << s << " " << e << "\n";
        }
        return path;
    }

    // The oracle's output lines.
    std::vector<std::string> Model(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {testsupport::python(),
                                         std::string(TARVINE_SOURCE_DIR) +
                                             "/regionkit/tests/oracle/measure_model.py"};
        argv.insert(argv.end(), args.begin(), args.end());
        const auto r = testsupport::run(argv);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::string> lines;
        std::istringstream in(r.out);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // A block the test made, freed at its end.
    std::uint32_t Owned(std::uint32_t h) {
        // The fixture takes the block over; a test that also freed it would free it twice.
        blocks_.push_back(h);
        return h;
    }

private:
    std::vector<std::uint32_t> blocks_;
    int files_ = 0;
};

// Copies n elements, not bytes, out of the block, which must hold that many. If the lock fails,
// the test is marked failed and n zero values come back.
template <class T> std::vector<T> BlockValues(std::uint32_t h, std::size_t n) {
    std::vector<T> out(n);
    const void* p = GlobalLock(h);
    EXPECT_NE(p, nullptr);
    if (p != nullptr && n != 0)
        std::memcpy(out.data(), p, n * sizeof(T));
    GlobalUnlock(h);
    return out;
}

inline std::vector<std::uint32_t> Numbers(const std::string& line) {
    std::vector<std::uint32_t> out;
    std::istringstream in(line);
    // Reading stops at the first word that is not a number: "3 17 x 5" gives 3 and 17.
    for (std::uint32_t v; in >> v;)
        out.push_back(v);
    return out;
}

inline ROI_CALIBRATION Calibration(double x, double y, const char* xUnits, const char* yUnits) {
    ROI_CALIBRATION c{};
    c.XUnitsPerPixel = x;
    c.YUnitsPerPixel = y;
    // Both unit texts must fit the record's fixed arrays with their terminators.
    std::strcpy(c.XUnits, xUnits);
    std::strcpy(c.YUnits, yUnits);
    return c;
}

} // namespace measuretest
