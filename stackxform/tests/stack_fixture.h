// ND images for the tests of ND_ProcessImage: made with every leaf in
// place, filled and read back whole (leaves in the store's order, dimension 2
// fastest), stamped, and the export called with a writable operation text.
#pragma once

#include "stackxform/stackxform.h"

#include "export_fixture.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace stacktest {

// Dimensions beyond the listed leaves get size 1, not 0, so the image still has planes: leaves {7,
// 2} give sizes 7 and 2 in dimensions 2 and 3, 1 in dimensions 4 to 9, and 14 planes in all.
inline MM_VECTOR Sizes(std::uint32_t w, std::uint32_t h, std::vector<std::uint32_t> leaves) {
    MM_VECTOR v{};
    v.Position[0] = w;
    v.Position[1] = h;
    for (int d = 2; d < 10; ++d)
        v.Position[d] = std::size_t(d - 2) < leaves.size() ? leaves[std::size_t(d - 2)] : 1;
    return v;
}

// The final 2 is meant for 12-bit and 16-bit grey. MM_32_BIT_GREY and MM_64_BIT_FLOAT have wider
// pixels and must not be passed.
inline std::size_t BytesPerPixel(std::int32_t type) {
    return type == MM_24_BIT_COLOUR  ? 3
           : type == MM_32_BIT_FLOAT ? 4
           : type <= MM_8_BIT_GREY   ? 1
                                     : 2;
}

class StackTest : public exporttest::ExportTest {
protected:
    using exporttest::ExportTest::ExportTest;

    MM_IMAGE_HANDLE MakeND(const MM_VECTOR& sizes, std::int32_t type) {
        return waitForLeaves([&] { return MM_CreateNDIM(sizes, type, 1); });
    }

    // Every leaf position of the image, dimension 2 fastest.
    static std::vector<MM_VECTOR> Leaves(MM_IMAGE_HANDLE image) {
        // Counts like an odometer: a dimension that reaches its size goes back to 0 and carries
        // into the next. Sizes 2 and 2 give (0,0), (1,0), (0,1), (1,1); when the carry leaves
        // dimension 9, all positions are listed.
        std::vector<MM_VECTOR> all;
        MM_VECTOR at{};
        for (;;) {
            all.push_back(at);
            int d = 2;
            for (; d < 10; ++d) {
                if (++at.Position[d] < MM_GetSize(image, d))
                    break;
                at.Position[d] = 0;
            }
            if (d == 10)
                return all;
        }
    }
    static std::size_t PlaneBytes(MM_IMAGE_HANDLE image) {
        return std::size_t(MM_GetWidth(image)) * MM_GetHeight(image) *
               BytesPerPixel(MM_GetImageType(image));
    }

    // The text must hold PlaneBytes for each leaf, in the order of Leaves. A failed write ends the
    // function at once, because ASSERT_EQ returns from it.
    void WriteAll(MM_IMAGE_HANDLE image, const std::string& bytes) {
        const std::size_t plane = PlaneBytes(image);
        std::size_t offset = 0;
        for (const MM_VECTOR& at : Leaves(image)) {
            ASSERT_EQ(MM_WriteBufferToLeaf(image, at, bytes.data() + offset, std::uint32_t(plane)),
                      1);
            offset += plane;
        }
    }
    std::string ReadAll(MM_IMAGE_HANDLE image) {
        const std::size_t plane = PlaneBytes(image);
        std::string bytes;
        // The buffer takes a whole leaf, as the store reports its size, but just the pixel bytes
        // at its start are kept; the result therefore lines up with what WriteAll was given.
        std::string leaf(std::size_t(MM_GetLeafSize(image)), '\0');
        for (const MM_VECTOR& at : Leaves(image)) {
            EXPECT_EQ(MM_ReadBufferFromLeaf(image, at, leaf.data(), std::uint32_t(leaf.size())), 1);
            bytes.append(leaf.data(), plane);
        }
        return bytes;
    }

    // Leaf i's stamp holds 1000 * i + d in its entry for dimension d.
    void StampAll(MM_IMAGE_HANDLE image) {
        // The stamps differ between leaves and between dimensions, so a mix-up of either shows:
        // leaf 3 holds 3002 for dimension 2 and 3003 for dimension 3.
        int i = 0;
        for (const MM_VECTOR& at : Leaves(image)) {
            MM_STAMP stamp{};
            for (int d = 2; d < 10; ++d)
                stamp.SpatialPosition[d - 2] = 1000.0 * i + d;
            ASSERT_EQ(MM_SetStamp(image, &stamp, at), 1);
            ++i;
        }
    }
    std::string StampsOf(MM_IMAGE_HANDLE image) {
        std::string bytes;
        for (const MM_VECTOR& at : Leaves(image)) {
            MM_STAMP stamp{};
            EXPECT_EQ(MM_GetStamp(image, &stamp, at), 1);
            bytes.append(reinterpret_cast<const char*>(stamp.SpatialPosition), sizeof stamp);
        }
        return bytes;
    }

    // The export takes a char*, so the operation is copied into a writable buffer of its own, and
    // the terminating null is added by hand because the iterators of the string leave it out.
    static MM_IMAGE_HANDLE Process(MM_IMAGE_HANDLE image, int dimension,
                                   const std::string& operation, int range, const char* mode) {
        std::vector<char> text(operation.begin(), operation.end());
        text.push_back('\0');
        return ND_ProcessImage(image, dimension, text.data(), range, mode, 0);
    }
};

} // namespace stacktest
