/*
 * Wraps a platform::Surface in a reference-counted IDirectDrawSurface. A lock and a device context
 * exclude each other: Lock and GetDC both refuse while either is out, and Unlock and ReleaseDC end
 * the state that blocks them.
 */
#include "liveops/surface_object.h"

#include "comlite/object.h"

namespace liveops {

namespace {

class SurfaceObject : public IDirectDrawSurface, public comlite::ObjectRoot {
public:
    explicit SurfaceObject(platform::Surface& surface) : surface_(surface) {}
    ~SurfaceObject() override {
        // A client may drop its last reference with the device context still out; it is handed
        // back here.
        if (dc_ != 0)
            surface_.ReleaseDC(dc_);
    }

    COMLITE_IUNKNOWN_METHODS(IDirectDrawSurface)

    HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) override {
        if (!desc)
            return E_POINTER;
        // The caller must set dwSize before the call, for Lock as well, which fills the
        // description through this method.
        if (desc->dwSize != sizeof(DDSURFACEDESC))
            return E_INVALIDARG;
        // The pitch is obtained from Lock, hence the brief lock whose pointer is ignored.
        std::size_t pitch = 0;
        surface_.Lock(&pitch);
        surface_.Unlock();
        *desc = DDSURFACEDESC{};
        desc->dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
        desc->dwWidth = DWORD(surface_.width());
        desc->dwHeight = DWORD(surface_.height());
        desc->lPitch = LONG(pitch);
        desc->dwRGBBitCount = 32;
        desc->dwRBitMask = 0x00FF0000;
        desc->dwGBitMask = 0x0000FF00;
        desc->dwBBitMask = 0x000000FF;
        return S_OK;
    }

    HRESULT Lock(const RECT* area, DDSURFACEDESC* desc) override {
        const HRESULT hr = GetSurfaceDesc(desc);
        if (FAILED(hr))
            return hr;
        if (locked_ || dc_ != 0)
            return E_FAIL;
        // Right and bottom are exclusive, so they may equal the width and height; empty or
        // reversed areas are refused.
        if (area && (area->left < 0 || area->top < 0 || area->left >= area->right ||
                     area->top >= area->bottom || area->right > surface_.width() ||
                     area->bottom > surface_.height()))
            return E_INVALIDARG;
        std::size_t pitch = 0;
        auto* rows = reinterpret_cast<std::byte*>(surface_.Lock(&pitch));
        // Four bytes per pixel: left 2, top 3 and a pitch of 64 give 3 * 64 + 2 * 4 = 200 bytes.
        if (area)
            rows += std::size_t(area->top) * pitch + std::size_t(area->left) * 4;
        desc->lpSurface = rows;
        desc->dwFlags |= DDSD_LPSURFACE;
        locked_ = true;
        return S_OK;
    }

    HRESULT Unlock() override {
        if (!locked_)
            return E_FAIL;
        surface_.Unlock();
        locked_ = false;
        return S_OK;
    }

    HRESULT GetDC(HDC* dc) override {
        if (!dc)
            return E_POINTER;
        if (locked_ || dc_ != 0)
            return E_FAIL;
        dc_ = surface_.GetDC();
        if (dc_ == 0)
            return E_FAIL;
        *dc = dc_;
        return S_OK;
    }

    HRESULT ReleaseDC(HDC dc) override {
        // dc_ is 0 while no context is out, so a zero dc would match it without the first test.
        if (dc == 0 || dc != dc_)
            return E_INVALIDARG;
        surface_.ReleaseDC(dc_);
        dc_ = 0;
        return S_OK;
    }

protected:
    void* FindInterface(const IID& iid) override {
        return iid == IID_IDirectDrawSurface ? static_cast<IDirectDrawSurface*>(this) : nullptr;
    }

private:
    platform::Surface& surface_;
    bool locked_ = false;
    HDC dc_ = 0;
};

} // namespace

IDirectDrawSurface* NewSurfaceObject(platform::Surface& surface) {
    return new SurfaceObject(surface);
}

} // namespace liveops
