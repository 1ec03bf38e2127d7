// The drawing surface a client hands to IImageOp::Blt: a block of 32-bit
// pixels (blue, green, red and an unused byte) with its size and row pitch,
// whose rows can be locked for direct access and on which a device context
// paints. Qt-free: liveops reaches a surface only through this interface.
#pragma once

#include "comlite/comlite.h"
#include "platform/dib.h"
#include "platform/wintypes.h"

static const IID COMLITE_UNUSED IID_IDirectDrawSurface =
    COMLITE_GUID(0x50D4952C, 0xF84A, 0x4883, 0x94, 0x0B, 0xD0, 0xF2, 0x45, 0x88, 0x85, 0x46);

// Which members of a surface description are filled.
inline constexpr DWORD DDSD_HEIGHT = 0x00000002;
inline constexpr DWORD DDSD_WIDTH = 0x00000004;
inline constexpr DWORD DDSD_PITCH = 0x00000008;
inline constexpr DWORD DDSD_LPSURFACE = 0x00000800;
inline constexpr DWORD DDSD_PIXELFORMAT = 0x00001000;

// A surface's size, pitch, pixel format and, while locked, its first pixel.
struct DDSURFACEDESC {
    DWORD dwSize = sizeof(DDSURFACEDESC);
    DWORD dwFlags = 0;
    DWORD dwHeight = 0;
    DWORD dwWidth = 0;
    LONG lPitch = 0;     // bytes from one row to the next
    void* lpSurface = 0; // the locked area's first pixel
    DWORD dwRGBBitCount = 0;
    DWORD dwRBitMask = 0;
    DWORD dwGBitMask = 0;
    DWORD dwBBitMask = 0;
};

struct IDirectDrawSurface : IUnknown {
    // Fills the size, pitch and pixel format (DDSD_HEIGHT, DDSD_WIDTH,
    // DDSD_PITCH, DDSD_PIXELFORMAT); E_POINTER for a null description,
    // E_INVALIDARG for one whose dwSize is not this description's.
    virtual HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) = 0;
    // Locks the rows: the description as GetSurfaceDesc gives it, with
    // lpSurface at the area's top-left pixel (the whole surface for a null
    // area). E_FAIL while locked or while a context is out.
    virtual HRESULT Lock(const RECT* area, DDSURFACEDESC* desc) = 0;
    virtual HRESULT Unlock() = 0;
    // A device context painting on the surface until ReleaseDC;
    // E_FAIL while locked or while another context is out.
    virtual HRESULT GetDC(HDC* dc) = 0;
    virtual HRESULT ReleaseDC(HDC dc) = 0;
};
