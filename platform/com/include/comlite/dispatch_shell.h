// The four IDispatch methods of a class without a type library, written
// once for every dual interface it implements: a class derives from
// DispatchShell<its interfaces...> (in place of the interfaces themselves),
// then from ObjectRoot, and hands its late-bound members to the shell by
// overriding DispatchMembers. The shell builds the member table at the first
// late-bound call and keeps it while the object lives.
//
// GetTypeInfoCount answers 0, GetTypeInfo E_NOTIMPL. A class without
// members names and invokes nothing: every name is DISP_E_UNKNOWNNAME and
// every call DISP_E_MEMBERNOTFOUND, whatever the arguments.
#pragma once

#include <memory>
#include <vector>

#include "comlite/dispatch.h"
#include "comlite/object.h"

namespace comlite {

template <class... Interfaces> class DispatchShell : public Interfaces... {
public:
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (!count)
            return nullOutput_;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        return Guard([&] {
            const DispatchTable* table = Table();
            if (table)
                return table->GetIDsOfNames(names, count, ids);
            if (ids)
                for (UINT i = 0; i < count; ++i)
                    ids[i] = DISPID_UNKNOWN;
            return DISP_E_UNKNOWNNAME;
        });
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excep, UINT* argErr) override {
        return Guard([&] {
            const DispatchTable* table = Table();
            if (!table)
                return DISP_E_MEMBERNOTFOUND;
            return table->Invoke(id, flags, params, result, excep, argErr);
        });
    }

protected:
    // nullOutput: what a null count pointer is answered with (an interface
    // may have its own rule for null output pointers).
    explicit DispatchShell(HRESULT nullOutput = E_POINTER) : nullOutput_(nullOutput) {}

    // The object's late-bound members; asked for once, at the first
    // late-bound call. None by default.
    virtual std::vector<DispatchMember> DispatchMembers() { return {}; }

private:
    // Null when the object has no members.
    const DispatchTable* Table() {
        if (!built_) {
            std::vector<DispatchMember> members = DispatchMembers();
            if (!members.empty())
                table_ = std::make_unique<DispatchTable>(std::move(members));
            built_ = true;
        }
        return table_.get();
    }

    HRESULT nullOutput_;
    bool built_ = false;
    std::unique_ptr<const DispatchTable> table_;
};

} // namespace comlite
