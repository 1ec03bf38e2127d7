// Blt: the target plane shown on a client's drawing surface. The plane's
// DIB is kept between calls and built again only when asked (bUpdate) or
// missing; it is found as the operations find the plane they write.
#include <memory>

#include "image_op.h"
#include "liveops_trace.h"
#include "plane_dib.h"
#include "plane_leaf.h"

namespace liveops {

namespace {

struct Releaser {
    void operator()(IUnknown* unknown) const { unknown->Release(); }
};

} // namespace

HRESULT TImageOpImpl::Blt(IUnknown* pIunkDDS, LONG left, LONG top, LONG right, LONG bottom,
                          VARIANT_BOOL bUpdate) {
    return Member("TImageOpImpl::Blt()", [&]() -> HRESULT {
        LIVEOPS_ASSERT_OR_POINTER(pIunkDDS);
        IDirectDrawSurface* asked = nullptr;
        if (FAILED(pIunkDDS->QueryInterface(IID_IDirectDrawSurface,
                                            reinterpret_cast<void**>(&asked))) ||
            !asked) {
            LIVEOPS_TRACE_ERROR("TImageOpImpl::Blt() Invalid DirectDrawSurface interface\n");
            return E_INVALIDARG;
        }
        const std::unique_ptr<IDirectDrawSurface, Releaser> surface(asked);
        if (m_hImage == 0) {
            LIVEOPS_TRACE_ERROR("TImageOpImpl::Blt() No image\n");
            return E_FAIL;
        }
        if (MM_IsValidImageHandle(m_hImage) == 0) {
            LIVEOPS_TRACE_ERROR("TImageOpImpl::Blt() Invalid image\n");
            return E_FAIL;
        }
        if (m_hDib == 0 || bUpdate) {
            const std::optional<MM_VECTOR> position = FindPlane(m_hImage, m_lIndex);
            if (!position)
                return E_FAIL;
            m_hDib = ImagePlaneToDib(m_hImage, *position, nullptr, m_hDib);
            if (m_hDib == 0)
                return E_FAIL;
        }
        RECT source{m_rect.left, m_rect.top, m_rect.right, m_rect.bottom};
        if (source.top >= source.bottom) {
            source.top = 0;
            source.bottom = LONG(MM_GetHeight(m_hImage));
        }
        const RECT destination{left, top, right, bottom};
        return DibToSurface(surface.get(), &destination, m_hDib, &source);
    });
}

} // namespace liveops
