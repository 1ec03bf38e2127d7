// The object's IDispatch side: one member per method of the interface, with
// its dispatch identifier, kind and argument types, made from the
// interface's method list so that the two cannot differ.
#include <string>
#include <string_view>
#include <vector>

#include "mtbscope.h"

namespace scopelink {

namespace {

using comlite::DispatchMember;
using comlite::DispatchParam;
using comlite::MemberKind;

// The test is case-sensitive and looks only at the start of the name: get_FocusPosition is a
// property read, put_FocusPosition a property write, and FocusStop, having neither prefix, a
// method.
MemberKind KindOf(std::string_view name) {
    if (name.starts_with("get_"))
        return MemberKind::PropertyGet;
    if (name.starts_with("put_"))
        return MemberKind::PropertyPut;
    return MemberKind::Method;
}

std::string MemberName(std::string_view name) {
    // Both prefixes are four characters long, so get_FocusPosition and put_FocusPosition both
    // become FocusPosition and differ only in kind.
    return std::string(KindOf(name) == MemberKind::Method ? name : name.substr(4));
}

// Splits at commas without trimming, so a blank after a comma stays in the name. An empty list
// gives no names, and a trailing comma adds none.
std::vector<std::string> ArgumentNames(std::string_view list) {
    std::vector<std::string> names;
    while (!list.empty()) {
        auto comma = list.find(',');
        names.emplace_back(list.substr(0, comma));
        // The last piece has to end the loop explicitly: npos + 1 wraps to 0, and the same piece
        // would be taken again without end.
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return names;
}

// An output the caller passes by reference, as a script passes a variable.
double* DoubleReference(const VARIANT& v) {
    // The match is exact: a plain double, or a reference to another type, gives null, which the
    // callers turn into DISP_E_TYPEMISMATCH.
    return v.vt == (VT_R8 | VT_BYREF) ? v.pdblVal : nullptr;
}

DispatchMember Member(std::string_view name, DISPID id, std::vector<DispatchParam> params,
                      std::function<HRESULT(VARIANT*, VARIANT*)> call) {
    return DispatchMember{id, MemberName(name), KindOf(name), std::move(params), std::move(call)};
}

// The unnamed parameter takes the argument list that this shape has no use for, so that the macro
// below can call each shape with the same four arguments. The result is filled even when the
// method fails, with 0 unless the method stored something else.
template <class F> DispatchMember LongOut(std::string_view name, DISPID id, const char*, F method) {
    return Member(name, id, {}, [method](VARIANT*, VARIANT* result) {
        LONG value = 0;
        HRESULT hr = method(&value);
        result->vt = VT_I4;
        result->lVal = value;
        return hr;
    });
}

// The new string passes to the result, and clearing that VARIANT frees it. A method that fails
// without storing a string leaves a null BSTR, which counts as an empty string.
template <class F> DispatchMember TextOut(std::string_view name, DISPID id, const char*, F method) {
    return Member(name, id, {}, [method](VARIANT*, VARIANT* result) {
        BSTR value = nullptr;
        HRESULT hr = method(&value);
        result->vt = VT_BSTR;
        result->bstrVal = value;
        return hr;
    });
}

template <class F>
DispatchMember DoubleOut(std::string_view name, DISPID id, const char*, F method) {
    return Member(name, id, {}, [method](VARIANT*, VARIANT* result) {
        double value = 0;
        HRESULT hr = method(&value);
        result->vt = VT_R8;
        result->dblVal = value;
        return hr;
    });
}

// The call reads lVal without looking at vt, so it relies on the value already having the declared
// type VT_I4.
template <class F>
DispatchMember LongIn(std::string_view name, DISPID id, const char* args, F method) {
    return Member(name, id, {{args, VT_I4}},
                  [method](VARIANT* values, VARIANT*) { return method(values[0].lVal); });
}

template <class F>
DispatchMember DoubleIn(std::string_view name, DISPID id, const char* args, F method) {
    return Member(name, id, {{args, VT_R8}},
                  [method](VARIANT* values, VARIANT*) { return method(values[0].dblVal); });
}

// The list must hold at least three names, since they are taken by index. The two outputs are
// declared VT_VARIANT, so their real type is tested inside the call, before the method runs.
template <class F>
DispatchMember Description(std::string_view name, DISPID id, const char* args, F method) {
    auto names = ArgumentNames(args);
    return Member(name, id, {{names[0], VT_I4}, {names[1], VT_VARIANT}, {names[2], VT_VARIANT}},
                  [method](VARIANT* values, VARIANT*) -> HRESULT {
                      double* first = DoubleReference(values[1]);
                      double* second = DoubleReference(values[2]);
                      if (!first || !second)
                          return DISP_E_TYPEMISMATCH;
                      return method(values[0].lVal, first, second);
                  });
}

template <class F>
DispatchMember Range(std::string_view name, DISPID id, const char* args, F method) {
    auto names = ArgumentNames(args);
    return Member(name, id, {{names[0], VT_VARIANT}, {names[1], VT_VARIANT}},
                  [method](VARIANT* values, VARIANT*) -> HRESULT {
                      double* low = DoubleReference(values[0]);
                      double* high = DoubleReference(values[1]);
                      if (!low || !high)
                          return DISP_E_TYPEMISMATCH;
                      return method(low, high);
                  });
}

} // namespace

// Each call builds a new list. The members hold this object's pointer, so they must not be called
// after the object is gone.
std::vector<DispatchMember> CMTBScope::DispatchMembers() {
    std::vector<DispatchMember> members;
// One row of the method list becomes one member: #Name keeps the get_ or put_ prefix that KindOf
// needs, and Shape picks the template above that fits the method's signature.
#define SCOPELINK_MEMBER(Name, Dispid, Shape, Args, Help)                                          \
    members.push_back(Shape(#Name, Dispid, Args, [this](auto&&... a) { return this->Name(a...); }));
    SCOPELINK_METHODS(SCOPELINK_MEMBER)
#undef SCOPELINK_MEMBER
    return members;
}

} // namespace scopelink
