// WriteNDMVXStacks and its pretest: one Micro Voxel file per stack of a
// region, the stacks numbered as the one-plane files of a region are.
#include "fixed_source.h"
#include "last_error.h"
#include "microvoxel_write.h"
#include "region_writer.h"

#include "imgio/imgio.h"

namespace imgio {
namespace {

// The stack of the call running now: the region writer walks the
// collapsed region and hands each position to mvxWriteStackAt, which
// stretches it back along the stack dimension.
struct MvxStackSpan {
    int32_t dim = 2;
    uint32_t start = 0, end = 0;
};

MvxStackSpan& mvxCurrentSpan() {
    static MvxStackSpan span;
    return span;
}

int32_t mvxWriteStackAt(const char* path, MM_IMAGE_HANDLE image, MM_VECTOR* position) {
    const MvxStackSpan& span = mvxCurrentSpan();
    MM_NDROI stack{};
    stack.v_StartIndex = *position;
    stack.v_EndIndex = *position;
    stack.v_StartIndex.Position[span.dim] = span.start;
    stack.v_EndIndex.Position[span.dim] = span.end;
    return mvxWriteRegion(path, image, stack);
}

SliceMember mvxStackMember() {
    SliceMember m;
    m.write = mvxWriteStackAt;
    m.title = "Saving Micro Voxel file";
    m.reportsTwenty = true;
    m.texts = PretestTexts::B;
    m.cantOpen = Err::MvxWriteCantOpen;
    return m;
}

uint32_t mvxExtent(const MM_NDROI& region, int32_t d) {
    const uint32_t s = region.v_StartIndex.Position[d], e = region.v_EndIndex.Position[d];
    return e >= s ? e - s + 1 : 1;
}

} // namespace

// Past dimension 9 there is no next dimension: with lutDim 9 the first
// other dimension with more than one entry is taken, else dimension 2.
int32_t mvxStackDimension(const MM_NDROI& region, int32_t lutDim) {
    int32_t d = 2;
    for (int32_t k = 2; k < 10; ++k)
        if (mvxExtent(region, k) != 1) {
            d = k;
            break;
        }
    if (d != lutDim)
        return d;
    if (d < 9)
        return d + 1;
    for (int32_t k = 2; k < 10; ++k)
        if (k != lutDim && mvxExtent(region, k) != 1)
            return k;
    return 2;
}

namespace {

// The region with the stack dimension collapsed to one entry at 0; the
// stack's own start and end go into `span`.
MM_NDROI mvxCollapse(const MM_NDROI& region, int32_t lutDim, MvxStackSpan& span) {
    MM_NDROI copy = region;
    span.dim = mvxStackDimension(region, lutDim);
    span.start = region.v_StartIndex.Position[span.dim];
    span.end = span.start + mvxExtent(region, span.dim) - 1;
    copy.v_StartIndex.Position[span.dim] = 0;
    copy.v_EndIndex.Position[span.dim] = 0;
    return copy;
}

} // namespace
} // namespace imgio

extern "C" {

IMGIO_API int32_t WriteNDMVXStacks(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region,
                                   int32_t lutDim) {
    if (!region)
        return 0;
    return imgio::fixedio::guarded<int32_t>(0, [&] {
        const MM_NDROI collapsed = imgio::mvxCollapse(*region, lutDim, imgio::mvxCurrentSpan());
        return imgio::writeRegionSlices(imgio::mvxStackMember(), path ? path : "", image, collapsed,
                                        lutDim);
    });
}

IMGIO_API int32_t PretestWriteNDMVXStacks(const char* path, MM_IMAGE_HANDLE, MM_NDROI* region,
                                          int32_t lutDim) {
    if (!region)
        return 0;
    return imgio::fixedio::guarded<int32_t>(0, [&] {
        imgio::MvxStackSpan span;
        const MM_NDROI collapsed = imgio::mvxCollapse(*region, lutDim, span);
        return imgio::pretestRegionSlices(imgio::mvxStackMember(), path ? path : "", collapsed);
    });
}

} // extern "C"
