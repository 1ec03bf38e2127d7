#include "calcium_transform.h"

#include "operation_frame.h"
#include "result_naming.h"
#include "stack_factory.h"

#include "progress/progress.h"

#include <cstdio>
#include <new>
#include <optional>
#include <vector>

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

// One plane of the source through the table into the result's float plane.
void TransformPlane(TImage& source, TImage& result, const CalciumTable& table,
                    std::vector<float>& row) {
    auto* out = reinterpret_cast<float*>(result.DataStart);
    const long width = result.Width;
    for (long y = 0; y < result.Height; ++y) {
        source.ReadRow(y, width, row.data());
        float* line = out + std::size_t(y) * std::size_t(width);
        for (long x = 0; x < width; ++x)
            line[x] = table.Lookup(row[std::size_t(x)]);
    }
    result.Clean = 0;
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
        std::vector<float> row(std::size_t(target->Width));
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
            target->SetVector(p, 0);
            TransformPlane(*source, *target, *table, row);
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
