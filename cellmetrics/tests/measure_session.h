// A disk store for the measuring tests: images filled from pixel arrays,
// their calibration set, and the cell list of a measuring call copied out
// of the records (which are then released).
#pragma once

#include "cellmetrics/cellmetrics.h"
#include "store_session.h"

#include <array>
#include <string>
#include <vector>

namespace cellmetrics::test {

// Owns its strings and values, so it stays valid after the records it came from are freed.
struct CellCopy {
    std::string name;
    std::string xUnits;
    std::string greyUnits;
    MM_IMAGE_HANDLE image = 0;
    MM_VECTOR topLeft{};
    MM_VECTOR bottomRight{};
    MM_VECTOR firstPixel{};
    int32_t number = 0;
    std::vector<int32_t> types;
    std::vector<std::string> names;
    // Indexed by position in the measure list: 0 is the area and 1 the perimeter. Entries stay 0
    // when a cell has fewer measures.
    std::array<double, 11> values{};

    double area() const { return values[0]; }
    double perimeter() const { return values[1]; }
};

// Starts at CellNext because the head is only an anchor and holds no cell. The list is left
// untouched, so the caller still has to free it.
inline std::vector<CellCopy> CopyCells(const PSA_CELL& head) {
    std::vector<CellCopy> cells;
    for (const PSA_CELL* c = head.CellNext; c != nullptr; c = c->CellNext) {
        CellCopy copy;
        copy.name = c->CellImageName;
        copy.xUnits = c->CellXUnits;
        copy.greyUnits = c->CellGreyUnits;
        copy.image = c->CellImage;
        copy.topLeft = c->CellTopLeft;
        copy.bottomRight = c->CellBottomRight;
        copy.firstPixel = c->CellFirstPixel;
        copy.number = c->CellNumber;
        int i = 0;
        // Types and names are collected for every measure while values stop at 11, so a surplus
        // measure shows up in types.size() and cannot write past the array.
        for (const PSA_MEASURE* m = c->CellMeasures; m != nullptr; m = m->MeasureNext, ++i) {
            copy.types.push_back(m->MeasureType);
            copy.names.push_back(m->MeasureName);
            if (i < 11)
                copy.values[i] = m->MeasureValue;
        }
        cells.push_back(copy);
    }
    return cells;
}

// An all-zero rectangle stands for no restriction, not for an empty area.
inline PSA_RECT WholePlane() {
    return {0, 0, 0, 0};
}

class MeasureSession : public pixeltest::StoreSession {
protected:
    // A plane image with resolution 1, grey scale 1 and units "um".
    MM_IMAGE_HANDLE image(uint32_t width, uint32_t height, int32_t type, uint32_t depth = 1) {
        // create takes the depth before the type, the other way round from this method.
        MM_IMAGE_HANDLE handle = create(width, height, depth, type);
        EXPECT_NE(handle, 0u);
        MM_SetXunits(handle, "um");
        MM_SetYunits(handle, "um");
        MM_SetGunits(handle, "counts");
        MM_SetXres(handle, 1.0);
        MM_SetYres(handle, 1.0);
        MM_SetGres(handle, 1.0);
        MM_SetName(handle, "cells.tif");
        return handle;
    }

    template <class Pixel>
    void write(MM_IMAGE_HANDLE handle, const std::vector<Pixel>& pixels, uint32_t z = 0) {
        MM_VECTOR at = pixeltest::plane(z);
        // The length is in bytes, not pixels, so it grows with the pixel type.
        ASSERT_EQ(MM_WriteBufferToLeaf(handle, at, pixels.data(),
                                       uint32_t(pixels.size() * sizeof(Pixel))),
                  1);
    }

    // An 8-bit image from text rows: '#' is 255, anything else 0.
    MM_IMAGE_HANDLE drawn(uint32_t width, const std::vector<std::string>& rows) {
        // The image is as high as the number of text rows. Rows shorter than the width are filled
        // up with 0 and characters beyond it are dropped: drawn(16, {".#"}) is one row with column
        // 1 set.
        MM_IMAGE_HANDLE handle = image(width, uint32_t(rows.size()), MM_8_BIT_GREY);
        std::vector<uint8_t> pixels(std::size_t(width) * rows.size(), 0);
        for (std::size_t y = 0; y < rows.size(); ++y) {
            for (std::size_t x = 0; x < rows[y].size() && x < width; ++x)
                pixels[y * width + x] = rows[y][x] == '#' ? 255 : 0;
        }
        write(handle, pixels);
        return handle;
    }

    // Measures every plane into fresh lists; the cells are copied out and
    // the lists released.
    std::vector<CellCopy> measure(MM_IMAGE_HANDLE handle, int32_t* result = nullptr,
                                  PSA_RECT rect = WholePlane(), char useBackground1 = 0,
                                  double background1 = 0, double background2 = 0) {
        // Fresh heads make the numbering start at 1 on each call.
        PSA_CELL head{};
        PSA_AGGREGATE aggregates{};
        int32_t rc = PSA_MeasureImage(handle, &head, &aggregates, background1, background2, rect,
                                      useBackground1);
        if (result != nullptr)
            *result = rc;
        // Copying has to come before the frees, which release the records. Both frees run even
        // when measuring failed, because earlier planes may have left cells.
        std::vector<CellCopy> cells = CopyCells(head);
        EXPECT_EQ(PSA_FreeCellMeasures(&head), 0);
        EXPECT_EQ(PSA_FreeAggregates(&aggregates), 0);
        return cells;
    }
};

// Records the progress messages while it lives.
class MessageLog {
public:
    // The text store is static, since the callback cannot capture the object. Two logs alive
    // together would share it, and the second would clear the first.
    MessageLog() {
        texts().clear();
        PSA_ProgressMessageFn([](const char* text) -> int32_t {
            texts().push_back(text);
            return 0;
        });
    }
    // Detaches the callback so that later calls no longer append; the texts themselves remain
    // until the next log starts.
    ~MessageLog() { PSA_ProgressMessageFn(nullptr); }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    static std::vector<std::string>& texts() {
        static std::vector<std::string> log;
        return log;
    }
    bool contains(const std::string& text) const {
        for (const std::string& t : texts()) {
            // Compares whole messages, so a prefix such as "Measure Image" does not match a
            // message with a count.
            if (t == text)
                return true;
        }
        return false;
    }
};

} // namespace cellmetrics::test
