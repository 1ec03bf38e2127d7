// A disk store with small images whose dimensions carry names, for the
// save road, the size limit and split save tests.
#pragma once

#include "imgio/imgio.h"

#include "testsupport/disk_store.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace saveroadtest {

class SaveRoadStore : public testsupport::DiskStoreTest {
protected:
    // An image of the sizes (dimensions from 0) whose planes hold distinct
    // bytes; names go to dimensions 2, 3, ...
    MM_IMAGE_HANDLE image(std::initializer_list<uint32_t> dims, int32_t type,
                          std::initializer_list<const char*> names = {}) {
        const MM_VECTOR s = sizes(dims);
        const MM_IMAGE_HANDLE h = create(s, type);
        EXPECT_NE(h, 0u);
        int d = 2;
        for (const char* n : names)
            MM_SetDimName(h, d++, n);
        const uint32_t planes = MM_CalculateVectorLength(s);
        const size_t bytes = MM_GetLeafSize(h);
        for (uint32_t p = 0; p < planes; ++p) {
            std::vector<uint8_t> plane(bytes);
            for (size_t k = 0; k < bytes; ++k)
                plane[k] = static_cast<uint8_t>(p * 37 + k * 5 + k / 7);
            MM_VECTOR at{};
            MM_CalculateIndexVector(p, &at, &s);
            fill(h, plane, at);
        }
        return h;
    }

    // The image's planes one after another, the first dimension 2..9 fastest.
    static std::string planeBytes(MM_IMAGE_HANDLE h) {
        MM_VECTOR s{};
        for (int d = 0; d < 10; ++d)
            s.Position[d] = MM_GetSize(h, d);
        std::string out;
        std::string leaf(MM_GetLeafSize(h), '\0');
        for (uint32_t p = 0; p < MM_CalculateVectorLength(s); ++p) {
            MM_VECTOR at{};
            MM_CalculateIndexVector(p, &at, &s);
            EXPECT_EQ(MM_ReadBufferFromLeaf(h, at, leaf.data(), uint32_t(leaf.size())), 1);
            out += leaf;
        }
        return out;
    }
};

} // namespace saveroadtest
