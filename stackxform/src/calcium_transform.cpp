#include "calcium_transform.h"

#include "operation_frame.h"
#include "result_naming.h"
#include "source_planes.h"
#include "stack_factory.h"

#include "progress/progress.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>

namespace stackxform {

namespace {

// The store keeps the grey axis's name in 15 characters, its units in 63.
void SetGreyAxis(MM_IMAGE_HANDLE result, const char* name, const char* units) {
    char text[64];
    std::snprintf(text, 16, "%s", name != nullptr ? name : "");
    MM_SetGname(result, text);
    std::snprintf(text, sizeof text, "%s", units != nullptr ? units : "");
    MM_SetGunits(result, text);
}

// The result's sizes: the source's plane, then each range's extent; false
// when the range leaves the source.
bool ResultSizes(MM_IMAGE_HANDLE image, const MM_NDROI& range, MM_VECTOR& sizes) {
    sizes = {};
    sizes.Position[0] = MM_GetSize(image, 0);
    sizes.Position[1] = MM_GetSize(image, 1);
    for (int d = 2; d < 10; ++d) {
        const std::uint32_t start = range.v_StartIndex.Position[d];
        const std::uint32_t end = range.v_EndIndex.Position[d];
        const std::uint32_t size = MM_GetSize(image, d);
        if (start >= size || (end >= start && end >= size))
            return false;
        sizes.Position[d] = end >= start ? end - start + 1 : 1;
    }
    return true;
}

// The locked plane of the source through the table into `out`, row after
// row, the rows spread over the band threads.
void TransformPlane(TImage& source, const CalciumTable& table, float* out) {
    const auto width = std::size_t(source.Width);
    RunOverPieces(std::size_t(source.Height), [&](std::uint32_t first, std::uint32_t end) {
        for (std::uint32_t y = first; y < end; ++y) {
            float* row = out + y * width;
            source.ReadRow(long(y), long(width), row);
            table.LookupRow(row, width);
        }
    });
}

} // namespace

MM_IMAGE_HANDLE CalciumTransformImage(MM_IMAGE_HANDLE image, const char* title,
                                      const std::function<CalciumTable()>& makeTable,
                                      const char* name, const char* units, const MM_NDROI* range) {
    MM_VECTOR sizes{};
    if (range == nullptr || MM_IsValidImageHandle(image) == 0 || !ResultSizes(image, *range, sizes))
        return 0;
    std::optional<CalciumTable> table;
    try {
        table.emplace(makeTable());
    } catch (const std::bad_alloc&) {
        return 0;
    }
    char caption[32];
    char message[1] = {'\0'};
    std::snprintf(caption, sizeof caption, "%s", title);
    OpenProgressDlg(caption, message);
    bool boxOpen = true;
    UpdateProgressPercent(0);
    MM_IMAGE_HANDLE result = MM_CreateNDIM(sizes, MM_32_BIT_FLOAT, MM_GetNumberOfColours(image));
    const auto abandon = [&] {
        if (result != 0)
            DeleteImage(result);
        if (boxOpen)
            EndProgressDlg();
        return MM_IMAGE_HANDLE(0);
    };
    if (result == 0)
        return abandon();
    MM_CopyHeader(result, image);
    SetGreyAxis(result, name, units);
    MM_CopyLUT(result, image);
    CopyImageComment(result, image);
    UpdateProgressPercent(20);
    if (Cancelled() != 0) {
        boxOpen = false; // the box closed itself
        return abandon();
    }
    try {
        std::unique_ptr<TImage> source = CreatePolymorphicImage(image);
        std::unique_ptr<TImage> target = CreatePolymorphicImage(result);
        if (!source || !target) {
            target.reset();
            return abandon();
        }
        // A plane is computed in memory of this process and handed to the
        // leaf through its file: writing a fresh leaf through the store's
        // mapping costs far more per page than the lookups. The result's
        // pixel object gives up its plane, so that the leaf is not locked
        // here while it is written.
        target->StorePlane();
        const std::size_t pixels = std::size_t(target->Width) * std::size_t(target->Height);
        const std::size_t cells = std::max(pixels, (std::size_t(MM_GetLeafSize(result)) + 3) / 4);
        const auto plane = std::make_unique_for_overwrite<float[]>(cells);
        std::fill(plane.get() + pixels, plane.get() + cells, 0.0f);
        MM_VECTOR limits = sizes;
        limits.Position[0] = 1;
        limits.Position[1] = 1;
        pixelfamily::TDimManager positions(limits);
        const std::int64_t N = positions.TotalPositions;
        for (std::int64_t k = 0; !positions.Finished(); ++k) {
            UpdateProgressPercent(std::int32_t(20 + k * 80 / N));
            if (Cancelled() != 0) {
                boxOpen = false;
                target.reset();
                return abandon();
            }
            const MM_VECTOR p = positions.Next();
            MM_VECTOR from = p;
            for (int d = 2; d < 10; ++d)
                from.Position[d] += range->v_StartIndex.Position[d];
            source->SetVector(from, 1);
            TransformPlane(*source, *table, plane.get());
            if (MM_WriteBufferToLeaf(result, p, plane.get(), std::uint32_t(cells * 4)) != 1) {
                target.reset();
                return abandon();
            }
            MM_STAMP stamp{};
            MM_GetStamp(image, &stamp, from);
            MM_SetStamp(result, &stamp, p);
            UpdateProgressImage(result, p);
        }
    } catch (...) {
        // A plane that cannot be locked: the objects have released theirs.
        return abandon();
    }
    UpdateProgressPercent(100);
    EndProgressDlg();
    return result;
}

} // namespace stackxform
