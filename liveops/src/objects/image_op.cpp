// The ImageOp object: its interfaces, properties and region, and the guard
// that turns an exception inside a member into error information.
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "image_op.h"
#include "liveops_trace.h"
#include "member_guard.h"
#include "pixel_access.h"
#include "platform/ini/profile.h"

namespace liveops {

namespace {

constexpr char kProgId[] = "liveops.ImageOp";
constexpr char kProfile[] = "WIN.INI";
constexpr char kSection[] = "ZQ";
constexpr char kDataFileKey[] = "Image Disk Volume Label";
constexpr std::size_t kDataFileLength = 259;

} // namespace

// Only the address of the operation table is kept, here and in setOperationTable, so a table must
// live as long as the object uses it.
TImageOpImpl::TImageOpImpl(IUnknown* outer)
    : ObjectRoot(outer), operations_(&LibraryOperations()) {}

TImageOpImpl::~TImageOpImpl() {
    ImageChanged();
}

// Frees the kept DIB. Whatever changes the target plane's identity or pixels has to come through
// here, or Blt would go on drawing the old picture.
void TImageOpImpl::ImageChanged() {
    if (m_hDib != 0)
        GlobalFree(m_hDib);
    // Clearing the handle makes a repeated call harmless; otherwise the destructor would free the
    // same memory again.
    m_hDib = 0;
}

// Both identifiers get the same pointer, since IImageOp carries the IDispatch methods. The cast
// matters: the class has two bases, and a void pointer made straight from this need not point at
// the IImageOp part.
void* TImageOpImpl::FindInterface(const IID& iid) {
    if (iid == IID_IImageOp || iid == IID_IDispatch)
        return static_cast<IImageOp*>(this);
    return nullptr;
}

// The name is trace text, not a lookup key. The puts go by set_ there, so look for set_Image in a
// trace, not put_Image.
HRESULT TImageOpImpl::Member(const char* name, const std::function<HRESULT()>& body) {
    return RunMember(IID_IImageOp, kProgId, name, body);
}

HRESULT TImageOpImpl::get_DataFile(BSTR* psbFile) {
    return Member("TImageOpImpl::get_DataFile()", [&]() -> HRESULT {
        LIVEOPS_ASSERT_OR_POINTER(psbFile);
        std::string value = platform::GetProfileString(kSection, kDataFileKey, "", kProfile);
        // The limit counts bytes, not characters: a value of 300 bytes keeps its first 259.
        if (value.size() > kDataFileLength)
            value.resize(kDataFileLength);
        BSTR text = SysAllocStringFromUtf8(value.data(), UINT(value.size()));
        // Thrown instead of returned so that the guard in Member turns it into E_OUTOFMEMORY. The
        // caller's pointer is written only after this check, and the caller then owns the string.
        if (!text)
            throw std::bad_alloc();
        *psbFile = text;
        return S_OK;
    });
}

HRESULT TImageOpImpl::put_DataFile(BSTR path) {
    return Member("TImageOpImpl::set_DataFile()", [&]() -> HRESULT {
        // COM usually lets a null BSTR stand for an empty string, but here null is refused; an
        // empty string that is not null goes on to be written.
        if (!path) {
            LIVEOPS_TRACE_ERROR("TImageOpImpl::set_DataFile() NULL pathname\n");
            return E_INVALIDARG;
        }
        // The first call only measures and the second fills the buffer. The size plus one counts
        // the terminator that std::string keeps behind its last character.
        std::string utf8(SysStringToUtf8(path, nullptr, 0), '\0');
        SysStringToUtf8(path, utf8.data(), UINT(utf8.size() + 1));
        if (!platform::WriteProfileString(kSection, kDataFileKey, utf8, kProfile)) {
            LIVEOPS_TRACE_ERROR("TImageOpImpl::set_DataFile() WriteProfileString failed '%s'\n",
                                std::strerror(errno));
            return E_FAIL;
        }
        return S_OK;
    });
}

HRESULT TImageOpImpl::get_Image(ZQ_ImageHandle* phImage) {
    return Member("TImageOpImpl::get_Image()", [&]() -> HRESULT {
        LIVEOPS_ASSERT_OR_POINTER(phImage);
        *phImage = m_hImage;
        return S_OK;
    });
}

HRESULT TImageOpImpl::put_Image(ZQ_ImageHandle image) {
    return Member("TImageOpImpl::set_Image()", [&]() -> HRESULT {
        // Handle 0 is accepted and clears the target. The check comes before any field changes, so
        // a refused handle leaves image, region and index as they were.
        if (image != 0 && MM_IsValidImageHandle(image) == 0) {
            LIVEOPS_TRACE_ERROR("TImageOpImpl::set_Image() Invalid image\n");
            return E_INVALIDARG;
        }
        // A new image resets the region to the whole of it: 640 by 480 pixels give {0, 0, 640,
        // 480}. A region or index set earlier is lost, so clients must put the image first.
        m_rect =
            image == 0 ? Rect{} : Rect{0, 0, LONG(MM_GetWidth(image)), LONG(MM_GetHeight(image))};
        m_lIndex = 0;
        m_hImage = image;
        ImageChanged();
        return S_OK;
    });
}

HRESULT TImageOpImpl::get_ImageIndex(LONG* plIndex) {
    return Member("TImageOpImpl::get_ImageIndex()", [&]() -> HRESULT {
        LIVEOPS_ASSERT_OR_POINTER(plIndex);
        *plIndex = m_lIndex;
        return S_OK;
    });
}

HRESULT TImageOpImpl::put_ImageIndex(LONG index) {
    return Member("TImageOpImpl::set_ImageIndex()", [&]() -> HRESULT {
        // The index is stored without a check against the image, so S_OK does not mean the plane
        // exists; TargetPlane reports a bad index later. The region is kept.
        m_lIndex = index;
        ImageChanged();
        return S_OK;
    });
}

HRESULT TImageOpImpl::SetRoi(LONG left, LONG top, LONG right, LONG bottom) {
    return Member("TImageOpImpl::SetRoi()", [&]() -> HRESULT {
        if (left < 0 || top < 0) {
            LIVEOPS_TRACE_ERROR("TImageOpImpl::SetRoi() Invalid roi\n");
            return E_INVALIDARG;
        }
        // The handle was valid when it was put, but the object does not own the image, which may
        // have been deleted since. A negative left or top is reported before this, even with no
        // image set.
        if (m_hImage == 0 || MM_IsValidImageHandle(m_hImage) == 0) {
            LIVEOPS_TRACE_ERROR("TImageOpImpl::SetRoi() Invalid image\n");
            return E_FAIL;
        }
        // Widening both sides to 64 bits keeps the comparison signed and free of wrapping. The
        // edge itself is allowed: for a width of 640, right may be 640 but not 641.
        if (int64_t(right) > int64_t(MM_GetWidth(m_hImage)) ||
            int64_t(bottom) > int64_t(MM_GetHeight(m_hImage))) {
            LIVEOPS_TRACE_ERROR("TImageOpImpl::SetRoi() Invalid roi\n");
            return E_INVALIDARG;
        }
        // Unlike a new image or index, a new region does not drop the kept DIB.
        m_rect = Rect{left, top, right, bottom};
        return S_OK;
    });
}

HRESULT TImageOpImpl::GetRoi(LONG* pLeft, LONG* pTop, LONG* pRight, LONG* pBottom) {
    return Member("TImageOpImpl::GetRoi()", [&]() -> HRESULT {
        // All four pointers are tested together before the first write, so one null among them
        // leaves the other three variables untouched.
        LIVEOPS_ASSERT_OR_POINTER(pLeft && pTop && pRight && pBottom);
        *pLeft = m_rect.left;
        *pTop = m_rect.top;
        *pRight = m_rect.right;
        *pBottom = m_rect.bottom;
        return S_OK;
    });
}

} // namespace liveops
