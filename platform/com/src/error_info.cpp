// Error information: an object made by CreateErrorInfo, and one slot per
// thread that SetErrorInfo fills and GetErrorInfo empties.
#include <string>

#include "bstr.h"
#include "comlite/object.h"
#include "runtime.h"

namespace {

// Holds the error fields behind two interfaces: ICreateErrorInfo fills them in and IErrorInfo
// reads them. Both work on the same object, so a later Set call shows through an IErrorInfo
// pointer already handed out.
class ErrorInfo final : public IErrorInfo, public ICreateErrorInfo, public comlite::ObjectRoot {
public:
    COMLITE_IUNKNOWN_METHODS(IErrorInfo)

    HRESULT GetGUID(GUID* guid) override {
        if (!guid)
            return E_INVALIDARG;
        *guid = guid_;
        return S_OK;
    }
    HRESULT GetSource(BSTR* out) override { return Copy(source_, out); }
    HRESULT GetDescription(BSTR* out) override { return Copy(description_, out); }
    HRESULT GetHelpFile(BSTR* out) override { return Copy(helpFile_, out); }
    HRESULT GetHelpContext(DWORD* out) override {
        if (!out)
            return E_INVALIDARG;
        *out = helpContext_;
        return S_OK;
    }

    HRESULT SetGUID(REFGUID guid) override {
        guid_ = guid;
        return S_OK;
    }
    HRESULT SetSource(LPOLESTR text) override { return Set(text, &source_); }
    HRESULT SetDescription(LPOLESTR text) override { return Set(text, &description_); }
    HRESULT SetHelpFile(LPOLESTR text) override { return Set(text, &helpFile_); }
    HRESULT SetHelpContext(DWORD context) override {
        helpContext_ = context;
        return S_OK;
    }

protected:
    void* FindInterface(const IID& iid) override {
        // The casts matter because the result is a void pointer: each interface is a different
        // base subobject with its own address.
        if (iid == IID_IErrorInfo)
            return static_cast<IErrorInfo*>(this);
        if (iid == IID_ICreateErrorInfo)
            return static_cast<ICreateErrorInfo*>(this);
        return nullptr;
    }

private:
    // Hands out a new BSTR on each call, so the caller's string does not depend on later changes
    // to the field.
    static HRESULT Copy(const std::u16string& text, BSTR* out) {
        if (!out)
            return E_INVALIDARG;
        return comlite::Guard([&] {
            *out = comlite::MakeBstr(text);
            return S_OK;
        });
    }
    // Null text clears the field to an empty string. The string assignment may allocate and throw,
    // hence Guard.
    static HRESULT Set(LPOLESTR text, std::u16string* field) {
        return comlite::Guard([&] {
            *field = text ? std::u16string(text) : std::u16string();
            return S_OK;
        });
    }

    GUID guid_ = GUID_NULL;
    std::u16string source_;
    std::u16string description_;
    std::u16string helpFile_;
    DWORD helpContext_ = 0;
};

// Releases what is left at thread exit.
struct Slot {
    IErrorInfo* info = nullptr;
    ~Slot() {
        if (info)
            info->Release();
    }
};

// Each thread has its own slot, which owns one reference to the object in it.
thread_local Slot slot;

} // namespace

namespace comlite {

void ClearThreadErrorInfo() {
    // Storing null releases the current object and leaves the slot empty.
    SetErrorInfo(0, nullptr);
}

} // namespace comlite

extern "C" {

COMLITE_API HRESULT CreateErrorInfo(ICreateErrorInfo** info) {
    if (!info)
        return E_INVALIDARG;
    *info = nullptr;
    return comlite::Guard([&] {
        *info = new ErrorInfo;
        return S_OK;
    });
}

COMLITE_API HRESULT SetErrorInfo(ULONG, IErrorInfo* info) {
    // The new reference is taken before the old one is released, so setting the object that is
    // already in the slot cannot destroy it.
    if (info)
        info->AddRef();
    IErrorInfo* old = slot.info;
    slot.info = info;
    // Released last, when the slot already holds its new content, because a final Release may run
    // code that uses the slot again.
    if (old)
        old->Release();
    return S_OK;
}

COMLITE_API HRESULT GetErrorInfo(ULONG, IErrorInfo** info) {
    if (!info)
        return E_INVALIDARG;
    *info = slot.info;
    // The slot's reference passes to the caller, so there is no AddRef here. A second call in a
    // row finds the slot empty and returns S_FALSE with a null pointer.
    slot.info = nullptr;
    return *info ? S_OK : S_FALSE;
}

} // extern "C"
