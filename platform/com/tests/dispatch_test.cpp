// IDispatch through a dispatch table: names without case, methods and
// properties, reversed and named arguments, conversion failures with their
// argument index, optional arguments and exceptions.
#include <stdexcept>

#include "com_test_support.h"
#include "comlite/dispatch.h"
#include "comlite/server.h"

namespace dispatch_test {

using comlite::DispatchMember;
using comlite::DispatchParam;
using comlite::MemberKind;

// Drives a scripted COM object through raw Invoke calls and checks what its dispatch table does
// with them. Counter forwards name lookup and invocation to a table built in its constructor,
// whose handlers are lambdas working on the object itself. The fixture owns one Counter per test;
// Call packs a vector of VARIANTs into DISPPARAMS, invokes, then clears the arguments. A test
// therefore hands its arguments over to Call but clears results and EXCEPINFO strings itself.
// Argument lists are written last parameter first, as rgvarg wants them.
const IID IID_ICounter =
    COMLITE_GUID(0x6B1D3C60, 0x8E0A, 0x4C57, 0x9A, 0x41, 0x2F, 0x7D, 0x0E, 0x5B, 0x9C, 0x13);

// A small scriptable object.
class Counter final : public IDispatch, public comlite::ObjectRoot {
public:
    // Members() runs while table_ is being initialised. Its lambdas store this and read the name
    // member when invoked, so a later put is seen by the next get.
    Counter() : table_(Members()) {}

    COMLITE_IUNKNOWN_METHODS(IDispatch)

    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        // A count of zero tells callers there is no type information, which agrees with
        // GetTypeInfo answering E_NOTIMPL.
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        return table_.GetIDsOfNames(names, count, ids);
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excep, UINT* argErr) override {
        return table_.Invoke(id, flags, params, result, excep, argErr);
    }

    std::string name = "start";

protected:
    // The cast comes before the conversion to void*, so the pointer handed out is that of the
    // IDispatch base and not merely that of the object.
    void* FindInterface(const IID& iid) override {
        return iid == IID_IDispatch ? static_cast<IDispatch*>(this) : nullptr;
    }

private:
    // Handlers see their arguments in declared order and already converted to the declared types,
    // whatever order the caller used. A parameter's position is also its DISPID: for Add, a is 0,
    // b is 1 and c is 2. Both Name entries share DISPID 2, and the invoke flags choose between
    // them.
    std::vector<DispatchMember> Members() {
        return {
            {1,
             "Add",
             MemberKind::Method,
             {{"a", VT_I4, false}, {"b", VT_I4, false}, {"c", VT_I4, true}},
             [](VARIANT* args, VARIANT* result) {
                 result->vt = VT_I4;
                 // An omitted optional argument arrives as VT_ERROR, so lVal must not be read
                 // before vt is checked. The default of 100 makes an omitted c visible in the sum:
                 // 1 + 2 gives 103.
                 result->lVal =
                     args[0].lVal + args[1].lVal + (args[2].vt == VT_ERROR ? 100 : args[2].lVal);
                 return S_OK;
             }},
            {2,
             "Name",
             MemberKind::PropertyGet,
             {},
             [this](VARIANT*, VARIANT* result) {
                 result->vt = VT_BSTR;
                 // The new string belongs to whoever receives the result, which is why the tests
                 // clear it after reading.
                 result->bstrVal = SysAllocStringFromUtf8(name.data(), (UINT)name.size());
                 return S_OK;
             }},
            {2,
             "Name",
             MemberKind::PropertyPut,
             {{"value", VT_BSTR, false}},
             [this](VARIANT* args, VARIANT*) {
                 name = comtest::Utf8(args[0].bstrVal);
                 return S_OK;
             }},
            {3,
             "Throw",
             MemberKind::Method,
             {},
             [](VARIANT*, VARIANT*) -> HRESULT { throw std::runtime_error("it broke"); }},
            {4,
             "Refuse",
             MemberKind::Method,
             {},
             [](VARIANT*, VARIANT*) {
                 // Leaves a description and source as error information and returns a failure
                 // code, the second way besides a C++ exception for a member to fail.
                 return comlite::ReportError(IID_ICounter, "test.Counter", "refused on purpose");
             }},
        };
    }

    comlite::DispatchTable table_;
};

VARIANT I4(LONG v) {
    VARIANT out;
    VariantInit(&out);
    out.vt = VT_I4;
    out.lVal = v;
    return out;
}

// Allocates a BSTR that the receiver must free. Passing the VARIANT to Call settles that, since
// Call clears its arguments.
VARIANT Text(const char* s) {
    VARIANT out;
    VariantInit(&out);
    out.vt = VT_BSTR;
    out.bstrVal = SysAllocStringFromUtf8(s, static_cast<UINT>(strlen(s)));
    return out;
}

class Dispatch : public ::testing::Test {
protected:
    // Gives back the reference the object was created with. A test that takes further references
    // has to release them itself, or the object outlives the test.
    void TearDown() override { counter->Release(); }

    DISPID Id(const char16_t* name) {
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        DISPID id = 0;
        EXPECT_EQ(counter->GetIDsOfNames(IID_NULL(), names, 1, 0, &id), S_OK);
        return id;
    }
    static const IID& IID_NULL() { return GUID_NULL; }

    // Takes args by value, but copying a VARIANT struct copies just the BSTR pointer. The clearing
    // below frees the string for the caller's copy too, so a Text argument can be passed to Call
    // once. Leaving out named, argErr or excep sends no named arguments and null pointers.
    HRESULT Call(DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT* result,
                 std::vector<DISPID> named = {}, UINT* argErr = nullptr,
                 EXCEPINFO* excep = nullptr) {
        // The fields are the arguments, the DISPIDs of the named ones, then the two counts. The
        // named DISPIDs pair up with the first entries of args.
        DISPPARAMS params{args.data(), named.data(), static_cast<UINT>(args.size()),
                          static_cast<UINT>(named.size())};
        HRESULT hr = counter->Invoke(id, GUID_NULL, 0, flags, &params, result, excep, argErr);
        for (auto& v : args)
            VariantClear(&v);
        return hr;
    }

    // Starts with a reference count of one, held by the fixture and dropped in TearDown.
    Counter* counter = new Counter;
};

TEST_F(Dispatch, NamesAreFoundWithoutCaseWithTheirParameters) {
    // The first name is the member and the rest are its parameters, so the ids come back as 1 for
    // Add, 2 for c and 0 for a.
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"aDD"), const_cast<LPOLESTR>(u"C"),
                        const_cast<LPOLESTR>(u"a")};
    DISPID ids[3];
    ASSERT_EQ(counter->GetIDsOfNames(GUID_NULL, names, 3, 0, ids), S_OK);
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], 2);
    EXPECT_EQ(ids[2], 0);
    LPOLESTR unknown[] = {const_cast<LPOLESTR>(u"Subtract")};
    EXPECT_EQ(counter->GetIDsOfNames(GUID_NULL, unknown, 1, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], DISPID_UNKNOWN);
    LPOLESTR badParam[] = {const_cast<LPOLESTR>(u"Add"), const_cast<LPOLESTR>(u"z")};
    EXPECT_EQ(counter->GetIDsOfNames(GUID_NULL, badParam, 2, 0, ids), DISP_E_UNKNOWNNAME);
    // A bad parameter name fails the call as a whole, yet the member's id is still filled in and
    // just the unknown entry becomes DISPID_UNKNOWN.
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
}

TEST_F(Dispatch, ArgumentsArriveReversedConvertedAndOptional) {
    VARIANT result;
    VariantInit(&result);
    // Add(a = 1, b = "20", c = 300): rgvarg holds them last first.
    ASSERT_EQ(Call(Id(u"add"), DISPATCH_METHOD, {I4(300), Text("20"), I4(1)}, &result), S_OK);
    EXPECT_EQ(result.lVal, 321);
    // Read backwards, a is 1 and b is \" 2.5 \", whose blanks are ignored and whose half rounds to
    // the even 2. The combined flags are what script engines send when they cannot tell a call
    // from a property read, and they must still reach a method.
    ASSERT_EQ(Call(1, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {Text(" 2.5 "), I4(1)}, &result),
              S_OK);
    EXPECT_EQ(result.lVal, 1 + 2 + 100) << "2.5 rounds to 2; c is left out";

    // A missing argument marked as such counts as left out.
    VARIANT missing;
    VariantInit(&missing);
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    ASSERT_EQ(Call(1, DISPATCH_METHOD, {missing, I4(2), I4(1)}, &result), S_OK);
    EXPECT_EQ(result.lVal, 103);

    // Named arguments lead rgvarg: Add(5, c := 7, b := 6).
    ASSERT_EQ(Call(1, DISPATCH_METHOD, {I4(7), I4(6), I4(5)}, &result, {2, 1}), S_OK);
    EXPECT_EQ(result.lVal, 18);
    ASSERT_EQ(Call(1, DISPATCH_METHOD, {I4(1)}, nullptr), DISP_E_BADPARAMCOUNT)
        << "the result may be left out, the arguments not";
}

TEST_F(Dispatch, FailuresNameTheArgument) {
    // An argErr of 99 is the value set before each call, so expecting it means that the failure
    // must leave argErr alone. Other values are indexes into rgvarg, not parameter positions.
    struct Case {
        const char* what;
        std::vector<VARIANT> args;
        std::vector<DISPID> named;
        HRESULT hr;
        UINT argErr;
    };
    std::vector<Case> cases;
    cases.push_back({"too many", {I4(1), I4(2), I4(3), I4(4)}, {}, DISP_E_BADPARAMCOUNT, 99});
    cases.push_back({"too few", {I4(1)}, {}, DISP_E_BADPARAMCOUNT, 99});
    // With two arguments, index 0 is b, the last one. In the next case three arguments are given,
    // so the bad value for a sits at index 2.
    cases.push_back({"text for b", {Text("x"), I4(1)}, {}, DISP_E_TYPEMISMATCH, 0});
    cases.push_back({"text for a", {I4(0), I4(1), Text("1,5")}, {}, DISP_E_TYPEMISMATCH, 2});
    cases.push_back({"too large for a", {I4(0), Text("9e99")}, {}, DISP_E_OVERFLOW, 1});
    cases.push_back({"unknown named", {I4(1), I4(2)}, {7}, DISP_E_PARAMNOTFOUND, 0});
    // The first use of DISPID 1 is accepted and the repeat is blamed, hence index 1.
    cases.push_back({"named twice", {I4(1), I4(2)}, {1, 1}, DISP_E_PARAMNOTFOUND, 1});
    // One argument is too few here as well, but because it is named the error says that a required
    // parameter is missing and not that the count is wrong.
    cases.push_back({"named b without a", {I4(1)}, {1}, DISP_E_PARAMNOTOPTIONAL, 99});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        VARIANT result;
        VariantInit(&result);
        UINT argErr = 99;
        EXPECT_EQ(Call(1, DISPATCH_METHOD, c.args, &result, c.named, &argErr), c.hr);
        EXPECT_EQ(argErr, c.argErr);
        // A failed call must not leave a half-made result for the caller to clear.
        EXPECT_EQ(result.vt, VT_EMPTY);
    }
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(Call(42, DISPATCH_METHOD, {}, &result), DISP_E_MEMBERNOTFOUND);
    // DISPID 1 exists, but as a method. The flags have to match the member's kind as well as its
    // id.
    EXPECT_EQ(Call(1, DISPATCH_PROPERTYPUT, {I4(1)}, &result, {DISPID_PROPERTYPUT}),
              DISP_E_MEMBERNOTFOUND)
        << "Add is no property";
}

TEST_F(Dispatch, PropertiesAreReadAndPutByTheNamedValue) {
    DISPID name = Id(u"NAME");
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(Call(name, DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(comtest::Utf8(result.bstrVal), "start");
    VariantClear(&result);

    EXPECT_EQ(Call(name, DISPATCH_PROPERTYPUT, {Text("unnamed")}, nullptr), DISP_E_PARAMNOTFOUND)
        << "a put names its value DISPID_PROPERTYPUT";
    // The number 12 is converted to the declared VT_BSTR before the setter runs, so the setter can
    // read bstrVal without checking the type.
    ASSERT_EQ(Call(name, DISPATCH_PROPERTYPUT, {I4(12)}, nullptr, {DISPID_PROPERTYPUT}), S_OK);
    EXPECT_EQ(counter->name, "12") << "the value converts to the property's type";
    ASSERT_EQ(Call(name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(comtest::Utf8(result.bstrVal), "12");
    VariantClear(&result);
    EXPECT_EQ(Call(name, DISPATCH_PROPERTYPUT, {I4(1), I4(2)}, nullptr, {DISPID_PROPERTYPUT}),
              DISP_E_BADPARAMCOUNT);
}

TEST_F(Dispatch, ExceptionsAndErrorInformationBecomeDispExceptions) {
    EXCEPINFO excep{};
    ASSERT_EQ(Call(3, DISPATCH_METHOD, {}, nullptr, {}, nullptr, &excep), DISP_E_EXCEPTION);
    EXPECT_EQ(comtest::Utf8(excep.bstrDescription), "it broke");
    // A C++ exception carries no HRESULT, so the scode reported is E_FAIL with the what() text as
    // description.
    EXPECT_EQ(excep.scode, E_FAIL);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrSource);

    // The strings were freed just above; resetting the struct keeps stale pointers from being read
    // or freed again.
    excep = {};
    ASSERT_EQ(Call(4, DISPATCH_METHOD, {}, nullptr, {}, nullptr, &excep), DISP_E_EXCEPTION);
    EXPECT_EQ(comtest::Utf8(excep.bstrDescription), "refused on purpose");
    EXPECT_EQ(comtest::Utf8(excep.bstrSource), "test.Counter");
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrSource);
    IErrorInfo* info = nullptr;
    EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE) << "moved into the EXCEPINFO";

    // Without an EXCEPINFO the error information stays for the caller.
    ASSERT_EQ(Call(4, DISPATCH_METHOD, {}, nullptr), DISP_E_EXCEPTION);
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    info->Release();
}

TEST_F(Dispatch, ObjectsConvertBetweenUnknownAndDispatchByTheirInterfaces) {
    VARIANT d;
    VariantInit(&d);
    d.vt = VT_DISPATCH;
    d.pdispVal = counter;
    // The VARIANT owns a reference of its own, which VariantClear releases further down.
    counter->AddRef();
    VARIANT u;
    VariantInit(&u);
    ASSERT_EQ(VariantChangeType(&u, &d, 0, VT_UNKNOWN), S_OK);
    // Comparing as void* works because both pointers carry the address of the same object,
    // IDispatch being Counter's first base.
    EXPECT_EQ(static_cast<void*>(u.punkVal), static_cast<void*>(counter));
    VARIANT back;
    VariantInit(&back);
    ASSERT_EQ(VariantChangeType(&back, &u, 0, VT_DISPATCH), S_OK);
    EXPECT_EQ(back.pdispVal, counter);
    EXPECT_EQ(VariantChangeType(&back, &d, 0, VT_I4), DISP_E_TYPEMISMATCH)
        << "no default property is asked for";
    VariantClear(&back);
    VariantClear(&u);
    VariantClear(&d);
    // AddRef returns the new count: the fixture's reference plus this one. A conversion that
    // leaked would show 3 or more.
    EXPECT_EQ(counter->AddRef(), 2u) << "every reference taken was given back";
    counter->Release();

    // An object without IDispatch does not become one.
    ICreateErrorInfo* plain = nullptr;
    ASSERT_EQ(CreateErrorInfo(&plain), S_OK);
    VARIANT p;
    VariantInit(&p);
    p.vt = VT_UNKNOWN;
    // The VARIANT takes over the reference from CreateErrorInfo, so clearing p is the release and
    // plain needs none.
    p.punkVal = plain;
    EXPECT_EQ(VariantChangeType(&back, &p, 0, VT_DISPATCH), DISP_E_TYPEMISMATCH);
    VariantClear(&p);
}

} // namespace dispatch_test
