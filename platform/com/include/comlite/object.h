// C++ helpers for writing COM objects: reference counting with optional
// aggregation, and a guard that turns exceptions into HRESULTs so that none
// leaves a table entry or an export.
#pragma once

#include <atomic>
#include <new>
#include <utility>

#include "comlite/comlite.h"

namespace comlite {

// Runs f (returning an HRESULT) and maps an escaping exception to
// E_OUTOFMEMORY or E_FAIL.
template <class F> HRESULT Guard(F&& f) noexcept {
    try {
        return std::forward<F>(f)();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

// The reference count and identity of one object. A class derives from its
// interfaces first and from ObjectRoot last, implements FindInterface for its
// own IIDs and puts COMLITE_IUNKNOWN_METHODS in its body. Created inside an
// outer object (aggregation), its IUnknown methods go to the outer object and
// InnerUnknown() is the non-delegating unknown the outer object keeps.
class ObjectRoot {
public:
    explicit ObjectRoot(IUnknown* outer = nullptr) : inner_(this), outer_(outer) {}
    ObjectRoot(const ObjectRoot&) = delete;
    ObjectRoot& operator=(const ObjectRoot&) = delete;
    virtual ~ObjectRoot() = default;

    IUnknown* InnerUnknown() { return &inner_; }

protected:
    // The interface pointer for iid (other than IUnknown), or null.
    virtual void* FindInterface(const IID& iid) = 0;
    // The object's own IUnknown (its first interface).
    virtual IUnknown* PrimaryUnknown() = 0;

    HRESULT OuterQueryInterface(const IID& iid, void** ppv) {
        if (outer_)
            return outer_->QueryInterface(iid, ppv);
        return InnerQueryInterface(iid, ppv);
    }
    ULONG OuterAddRef() { return outer_ ? outer_->AddRef() : InnerAddRef(); }
    ULONG OuterRelease() { return outer_ ? outer_->Release() : InnerRelease(); }

private:
    HRESULT InnerQueryInterface(const IID& iid, void** ppv) {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (iid == IID_IUnknown) {
            // The identity of an aggregated object is the inner unknown.
            IUnknown* unknown = outer_ ? static_cast<IUnknown*>(&inner_) : PrimaryUnknown();
            unknown->AddRef();
            *ppv = unknown;
            return S_OK;
        }
        void* found = FindInterface(iid);
        if (!found)
            return E_NOINTERFACE;
        OuterAddRef();
        *ppv = found;
        return S_OK;
    }
    ULONG InnerAddRef() { return refs_.fetch_add(1) + 1; }
    ULONG InnerRelease() {
        ULONG left = refs_.fetch_sub(1) - 1;
        if (left == 0)
            delete this;
        return left;
    }

    struct Inner final : IUnknown {
        explicit Inner(ObjectRoot* root) : root(root) {}
        HRESULT QueryInterface(REFIID iid, void** ppv) override {
            return root->InnerQueryInterface(iid, ppv);
        }
        ULONG AddRef() override { return root->InnerAddRef(); }
        ULONG Release() override { return root->InnerRelease(); }
        ObjectRoot* root;
    };

    Inner inner_;
    IUnknown* outer_;
    std::atomic<ULONG> refs_{1};
};

} // namespace comlite

// The three IUnknown entries of a class deriving from ObjectRoot; the first
// interface it derives from is its IUnknown.
#define COMLITE_IUNKNOWN_METHODS(FirstInterface)                                                   \
    HRESULT QueryInterface(REFIID iid, void** ppv) override {                                      \
        return OuterQueryInterface(iid, ppv);                                                      \
    }                                                                                              \
    ULONG AddRef() override {                                                                      \
        return OuterAddRef();                                                                      \
    }                                                                                              \
    ULONG Release() override {                                                                     \
        return OuterRelease();                                                                     \
    }                                                                                              \
                                                                                                   \
protected:                                                                                         \
    IUnknown* PrimaryUnknown() override {                                                          \
        return static_cast<FirstInterface*>(this);                                                 \
    }                                                                                              \
                                                                                                   \
public:
