/*
 * Serves calls made by name or id from a list of declared members. GetIDsOfNames turns names into
 * ids; Invoke takes such an id, picks the member, maps each argument to its parameter, converts it
 * and runs the member's function. When that function fails or throws a std::exception,
 * RaiseException passes the details to the caller. Neither method changes the table, and the first
 * matching entry wins.
 */
#include "comlite/dispatch.h"

#include <cstring>
#include <exception>
#include <optional>

#include "comlite/object.h"
#include "platform/ini/ini_document.h"

namespace comlite {

namespace {

std::string Utf8(const OLECHAR* text) {
    if (!text)
        return {};
    BSTR b = SysAllocString(text);
    if (!b)
        throw std::bad_alloc();
    // The first call has no buffer and only measures: for "Add" it returns 3. The second gets room
    // for 4, so the terminator lands on the string's own closing null.
    std::string out(SysStringToUtf8(b, nullptr, 0), '\0');
    SysStringToUtf8(b, out.data(), static_cast<UINT>(out.size() + 1));
    SysFreeString(b);
    return out;
}

BSTR Bstr(const std::string& utf8) {
    return SysAllocStringFromUtf8(utf8.data(), static_cast<UINT>(utf8.size()));
}

bool IsMissing(const VARIANT& v) {
    return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND;
}

// The converted arguments of one call, cleared on every path.
struct Arguments {
    std::vector<VARIANT> values;
    explicit Arguments(std::size_t n) : values(n) {
        // Each slot starts as the marker IsMissing looks for, so an optional parameter that Invoke
        // skips reaches the member's function as "left out".
        for (auto& v : values) {
            VariantInit(&v);
            v.vt = VT_ERROR;
            v.scode = DISP_E_PARAMNOTFOUND;
        }
    }
    ~Arguments() {
        for (auto& v : values)
            VariantClear(&v);
    }
};

// Moves the thread's error information (or the text of an exception) into
// the caller's EXCEPINFO.
HRESULT RaiseException(HRESULT failure, EXCEPINFO* excep, const char* exceptionText) {
    IErrorInfo* info = nullptr;
    GetErrorInfo(0, &info);
    if (!info && !exceptionText)
        return failure;
    if (excep) {
        std::memset(excep, 0, sizeof *excep);
        excep->scode = failure;
        if (info) {
            info->GetSource(&excep->bstrSource);
            info->GetDescription(&excep->bstrDescription);
        } else {
            excep->bstrDescription = Bstr(exceptionText);
        }
    } else if (info) {
        // With no EXCEPINFO to fill, the information taken off the thread above is put back, so
        // the caller can still fetch it there.
        SetErrorInfo(0, info);
    }
    if (info)
        info->Release();
    return DISP_E_EXCEPTION;
}

} // namespace

DispatchTable::DispatchTable(std::vector<DispatchMember> members) : members_(std::move(members)) {}

HRESULT DispatchTable::GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) const {
    if (!names || !ids || count == 0)
        return E_INVALIDARG;
    return Guard([&] {
        // The first name is the member and the rest are its parameters, whose ids are their
        // positions: with parameters a and b, asking for "b" gives 1. An unknown name does not end
        // the loop, so every id is filled even when DISP_E_UNKNOWNNAME is returned.
        std::string member = Utf8(names[0]);
        const DispatchMember* found = nullptr;
        for (const auto& m : members_)
            if (platform::EqualsNoCase(m.name, member)) {
                found = &m;
                break;
            }
        HRESULT hr = S_OK;
        ids[0] = found ? found->id : DISPID_UNKNOWN;
        if (!found)
            hr = DISP_E_UNKNOWNNAME;
        for (UINT i = 1; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            std::string param = Utf8(names[i]);
            if (found)
                for (std::size_t p = 0; p < found->params.size(); ++p)
                    if (platform::EqualsNoCase(found->params[p].name, param))
                        ids[i] = static_cast<DISPID>(p);
            if (ids[i] == DISPID_UNKNOWN)
                hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    });
}

HRESULT DispatchTable::Invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                              EXCEPINFO* excep, UINT* argErr) const {
    if (!params || (params->cArgs && !params->rgvarg) ||
        (params->cNamedArgs && !params->rgdispidNamedArgs) || params->cNamedArgs > params->cArgs)
        return E_INVALIDARG;
    bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
    const DispatchMember* member = nullptr;
    // A put flag rules out the other two kinds. When both DISPATCH_METHOD and DISPATCH_PROPERTYGET
    // are set, a method with this id wins over a property.
    for (MemberKind kind : {MemberKind::PropertyPut, MemberKind::Method, MemberKind::PropertyGet}) {
        bool wanted = kind == MemberKind::PropertyPut ? put
                      : kind == MemberKind::Method    ? !put && (flags & DISPATCH_METHOD)
                                                      : !put && (flags & DISPATCH_PROPERTYGET);
        for (const auto& m : members_)
            if (wanted && !member && m.id == id && m.kind == kind)
                member = &m;
    }
    if (!member)
        return DISP_E_MEMBERNOTFOUND;

    return Guard([&]() -> HRESULT {
        const auto& decl = member->params;
        std::size_t n = decl.size();
        // Where each parameter's argument lies in rgvarg.
        std::vector<std::optional<UINT>> source(n);
        UINT named = params->cNamedArgs;
        UINT positional = params->cArgs - named;
        bool propertyValueGiven = false;
        // Named arguments come first in rgvarg, so the id at i belongs to rgvarg[i].
        for (UINT i = 0; i < named; ++i) {
            DISPID target = params->rgdispidNamedArgs[i];
            std::size_t index;
            // DISPID_PROPERTYPUT marks the new value, which is the last declared parameter.
            if (target == DISPID_PROPERTYPUT && member->kind == MemberKind::PropertyPut && n) {
                index = n - 1;
                propertyValueGiven = true;
            } else if (target >= 0 && static_cast<std::size_t>(target) < n) {
                index = static_cast<std::size_t>(target);
            } else {
                if (argErr)
                    *argErr = i;
                return DISP_E_PARAMNOTFOUND;
            }
            if (source[index]) {
                if (argErr)
                    *argErr = i;
                return DISP_E_PARAMNOTFOUND;
            }
            source[index] = i;
        }
        if (member->kind == MemberKind::PropertyPut && !propertyValueGiven)
            return DISP_E_PARAMNOTFOUND;
        // A put that gets here has at least one parameter, as propertyValueGiven is set only when
        // n is not 0, so n - 1 cannot wrap.
        std::size_t positionalSlots = member->kind == MemberKind::PropertyPut ? n - 1 : n;
        if (positional > positionalSlots)
            return DISP_E_BADPARAMCOUNT;
        for (UINT k = 0; k < positional; ++k) {
            if (source[k])
                return DISP_E_PARAMNOTFOUND;
            // Positional arguments lie in reverse order behind the named ones. With cArgs 3 and
            // one of them named, the first parameter takes rgvarg[2] and the second rgvarg[1].
            source[k] = params->cArgs - 1 - k;
        }

        Arguments args(n);
        for (std::size_t p = 0; p < n; ++p) {
            const VARIANT* given = source[p] ? &params->rgvarg[*source[p]] : nullptr;
            if (!given || IsMissing(*given)) {
                if (decl[p].optional)
                    continue;
                // A put's value does not count as naming here: with no other named argument, the
                // caller simply passed too few.
                if (named == 0 || (named == 1 && propertyValueGiven))
                    return DISP_E_BADPARAMCOUNT;
                return DISP_E_PARAMNOTOPTIONAL;
            }
            HRESULT hr = decl[p].type == VT_VARIANT
                             ? VariantCopy(&args.values[p], given)
                             : VariantChangeType(&args.values[p], given, 0, decl[p].type);
            if (FAILED(hr)) {
                // The caller gets the position in rgvarg, not the parameter's number.
                if (argErr)
                    *argErr = *source[p];
                return hr;
            }
        }

        VARIANT out;
        VariantInit(&out);
        HRESULT hr;
        // Caught here, inside the Guard, because the exception's text still has to reach the
        // caller's EXCEPINFO.
        try {
            hr = member->call(args.values.data(), &out);
        } catch (const std::exception& e) {
            VariantClear(&out);
            return RaiseException(E_FAIL, excep, e.what());
        }
        if (FAILED(hr)) {
            VariantClear(&out);
            return RaiseException(hr, excep, nullptr);
        }
        if (result) {
            // The bytes are moved, so ownership passes to the caller and out must not be cleared.
            // Whatever result held before is overwritten without being freed.
            std::memcpy(result, &out, sizeof out);
        } else {
            VariantClear(&out);
        }
        return hr;
    });
}

} // namespace comlite
