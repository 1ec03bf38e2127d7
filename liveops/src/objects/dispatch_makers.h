// The pieces both objects' dispatch tables are made of: argument readers
// and the maker of a property get or of a method whose only argument is its
// result, each calling the member of the object's interface.
#pragma once

#include <cstring>

#include "comlite/dispatch.h"

namespace liveops {

inline bool Missing(const VARIANT& v) {
    return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND;
}

inline LONG OptionalLong(const VARIANT& v) {
    return Missing(v) ? 0 : v.lVal;
}

// An [out] long the caller passes by reference; null for anything else.
inline LONG* LongReference(const VARIANT& v) {
    return v.vt == (VT_I4 | VT_BYREF) ? v.plVal : nullptr;
}

inline comlite::DispatchParam Long(const char* name, bool optional = false) {
    return {name, VT_I4, optional};
}

// A member whose value is its result, of VARIANT type VT: a property get,
// or a method without arguments.
template <class T, VARTYPE VT, class Object>
comlite::DispatchMember Getter(DISPID id, const char* name, HRESULT (Object::*get)(T*), Object& o,
                               comlite::MemberKind kind = comlite::MemberKind::PropertyGet) {
    return {id, name, kind, {}, [&o, get](VARIANT*, VARIANT* result) {
                T value{};
                HRESULT hr = (o.*get)(&value);
                result->vt = VT;
                std::memcpy(&result->llVal, &value, sizeof value);
                return hr;
            }};
}

} // namespace liveops
