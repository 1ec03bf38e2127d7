// The frame every operation follows: the source region (an unusable one
// means the whole plane), the target's checks or a new work image, and the
// first pixel of the target region.
#include <cstdint>

#include "image_op.h"
#include "liveops_trace.h"
#include "plane_leaf.h"

namespace liveops {

// Counts the frame in pixels, and leaves m_hImage, m_rect and m_lIndex describing the target, so a
// target plane is looked up after this call. Whoever needs to know whether the image is new must
// test m_hImage beforehand, since it may be set here.
HRESULT TImageOpImpl::PrepareFrame(MM_IMAGE_HANDLE source, const Rect& r, const FrameSpec& spec,
                                   Frame& out) {
    const int64_t width = MM_GetWidth(source);
    const int64_t height = MM_GetHeight(source);
    out.sourceWidth = uint32_t(width);
    // A region that sticks out is not cut to fit: on a plane 100 wide, right = 101 selects the
    // whole plane, as an empty region does.
    if (r.bottom <= height && r.right <= width && r.top >= 0 && r.left >= 0 && r.width() >= 1 &&
        r.height() >= 1) {
        out.rows = uint32_t(r.height());
        out.cols = uint32_t(r.width());
        // Pixels before the region: top 2 and left 10 on a plane 100 wide give 210.
        out.sourceStart = std::size_t(r.top) * std::size_t(width) + std::size_t(r.left);
    } else {
        out.rows = uint32_t(height);
        out.cols = uint32_t(width);
        out.sourceStart = 0;
    }

    if (m_hImage != 0) {
        if (MM_IsValidImageHandle(m_hImage) == 0) {
            LIVEOPS_TRACE_ERROR("%s invalid target image\n", spec.prefix);
            return E_HANDLE;
        }
        if (MM_GetImageType(m_hImage) != spec.outputType ||
            (spec.compareColours && MM_GetNumberOfColours(m_hImage) != spec.colours) ||
            MM_GetHeight(m_hImage) < out.rows || MM_GetWidth(m_hImage) < out.cols) {
            LIVEOPS_TRACE_ERROR("%s incompatible target image\n", spec.prefix);
            return E_INVALIDARG;
        }
        // The region must also lie inside the target's plane as it is now.
        const int64_t targetWidth = MM_GetWidth(m_hImage);
        const int64_t targetHeight = MM_GetHeight(m_hImage);
        // The sizes must match exactly, because a pass takes its rows and cols from the frame and
        // only its start from m_rect.
        if (m_rect.width() != LONG(out.cols) || m_rect.height() != LONG(out.rows) ||
            m_rect.left < 0 || m_rect.top < 0 || m_rect.right > targetWidth ||
            m_rect.bottom > targetHeight) {
            LIVEOPS_TRACE_ERROR("%s incompatible ROI's\n", spec.prefix);
            return E_INVALIDARG;
        }
    } else {
        const MM_IMAGE_HANDLE work =
            MM_CreateImage(out.cols, out.rows, spec.outputType, spec.colours);
        if (work == 0) {
            LIVEOPS_TRACE_ERROR("%s MM_CreateImage returned NULL\n", spec.prefix);
            return E_OUTOFMEMORY;
        }
        // The work image is just as large as the frame, so the target region becomes all of plane
        // 0. While m_hImage stays set, later calls take the checked branch above.
        m_hImage = work;
        m_rect = Rect{0, 0, LONG(out.cols), LONG(out.rows)};
        m_lIndex = 0;
        LIVEOPS_ASSERT_CALL(MM_CopyDefHeader(m_hImage), "MM_CopyDefHeader( m_hImage)");
        LIVEOPS_ASSERT_CALL(MM_CopyDefLUT(m_hImage), "MM_CopyDefLUT( m_hImage)");
        LIVEOPS_ASSERT_CALL(MM_SetName(m_hImage, spec.workName),
                            "MM_SetName( m_hImage, szWorkName)");
    }

    // The target may be wider than the frame, so its own width is the step between its rows.
    out.targetWidth = MM_GetWidth(m_hImage);
    out.targetStart = m_rect.width() >= 1 || m_rect.height() >= 1
                          ? std::size_t(m_rect.top) * out.targetWidth + std::size_t(m_rect.left)
                          : 0;
    return S_OK;
}

HRESULT TImageOpImpl::TargetPlane(const char* prefix, MM_VECTOR& position) const {
    // PrepareFrame does not test a caller's m_lIndex; one that names no plane is caught here.
    const std::optional<MM_VECTOR> found = FindPlane(m_hImage, m_lIndex);
    if (!found) {
        LIVEOPS_TRACE_ERROR("%s Invalid output image index %ld\n", prefix, long(m_lIndex));
        return E_FAIL;
    }
    position = *found;
    return S_OK;
}

} // namespace liveops
