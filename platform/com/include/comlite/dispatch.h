// IDispatch without a type library: a table of members, looked up by name
// without regard to case, with typed parameters. Invoke takes the arguments
// (last first, named ones leading, as DISPPARAMS holds them), converts each
// to its parameter's type with VariantChangeType and calls the member with
// them in declaration order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "comlite/comlite.h"

namespace comlite {

enum class MemberKind { Method, PropertyGet, PropertyPut };

struct DispatchParam {
    std::string name;
    VARTYPE type = VT_VARIANT; // VT_VARIANT takes any value unchanged
    bool optional = false;     // a missing optional argument reaches the member
                               // as VT_ERROR with DISP_E_PARAMNOTFOUND
};

struct DispatchMember {
    DISPID id = 0;
    std::string name;
    MemberKind kind = MemberKind::Method;
    // For a property put, the last parameter is the value assigned.
    std::vector<DispatchParam> params;
    // Receives the converted arguments in declaration order and the result
    // (VT_EMPTY on entry; the caller may not want one, then it is discarded).
    // A failure with error information set for the thread, or an exception,
    // reaches the caller as DISP_E_EXCEPTION with that information.
    std::function<HRESULT(VARIANT* args, VARIANT* result)> call;
};

class DispatchTable {
public:
    explicit DispatchTable(std::vector<DispatchMember> members);

    HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) const;
    HRESULT Invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                   UINT* argErr) const;

private:
    std::vector<DispatchMember> members_;
};

} // namespace comlite
