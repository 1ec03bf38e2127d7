// The IDispatch shell: every dual interface of an object reaches one member
// table, built at the first late-bound call and again only after a build
// that failed; no type information, with the null count answered as the
// class asks; an object without members names and invokes nothing.
#include <new>

#include "com_test_support.h"
#include "comlite/dispatch_shell.h"

namespace dispatch_shell_test {

using comlite::DispatchMember;
using comlite::MemberKind;

// IFirst and ISecond each derive from IDispatch, so an object with both has two IDispatch bases at
// different addresses.
struct IFirst : IDispatch {
    virtual HRESULT First(LONG* out) = 0;
};
struct ISecond : IDispatch {
    virtual HRESULT Second(LONG* out) = 0;
};

const IID IID_IFirst =
    COMLITE_GUID(0x3E5A7C10, 0x41B2, 0x4D8E, 0x9C, 0x07, 0x5A, 0x21, 0x6F, 0x83, 0xD4, 0x19);
const IID IID_ISecond =
    COMLITE_GUID(0x3E5A7C11, 0x41B2, 0x4D8E, 0x9C, 0x07, 0x5A, 0x21, 0x6F, 0x83, 0xD4, 0x19);

// Two dual interfaces on one object, with one late-bound method,
// Sum(a, b).
class TwoFaced final : public comlite::DispatchShell<IFirst, ISecond>, public comlite::ObjectRoot {
public:
    // nullOutput is what the shell answers when GetTypeInfoCount is given a null pointer.
    explicit TwoFaced(HRESULT nullOutput = E_POINTER) : DispatchShell(nullOutput) {}

    COMLITE_IUNKNOWN_METHODS(IFirst)

    HRESULT First(LONG* out) override {
        *out = 1;
        return S_OK;
    }
    HRESULT Second(LONG* out) override {
        *out = 2;
        return S_OK;
    }

    // Counts attempts, failed ones included, as it is raised before the throw.
    int builds = 0;
    int buildsOutOfMemory = 0; // the next builds that run out of memory

protected:
    void* FindInterface(const IID& iid) override {
        // IDispatch is answered with the IFirst base, since a direct cast to IDispatch would be
        // ambiguous. The cast must come before the conversion to void*, because the caller uses
        // the address as that very interface.
        if (iid == IID_IFirst || iid == IID_IDispatch)
            return static_cast<IFirst*>(this);
        if (iid == IID_ISecond)
            return static_cast<ISecond*>(this);
        return nullptr;
    }
    std::vector<DispatchMember> DispatchMembers() override {
        ++builds;
        if (buildsOutOfMemory > 0) {
            // Lowered before the throw, so that with a value of 1 the first build fails and the
            // second succeeds.
            --buildsOutOfMemory;
            throw std::bad_alloc();
        }
        return {{7,
                 "Sum",
                 MemberKind::Method,
                 {{"a", VT_I4}, {"b", VT_I4}},
                 [](VARIANT* args, VARIANT* result) {
                     // The handler sets the result's type along with its value, and reads lVal
                     // directly since both parameters are declared VT_I4.
                     result->vt = VT_I4;
                     result->lVal = args[0].lVal + args[1].lVal;
                     return S_OK;
                 }}};
    }
};

// No late-bound members.
class Memberless final : public comlite::DispatchShell<IFirst>, public comlite::ObjectRoot {
public:
    // DispatchMembers is not overridden and nothing is passed to the shell's constructor, so the
    // shell's defaults are what the tests of this class see.
    COMLITE_IUNKNOWN_METHODS(IFirst)

    HRESULT First(LONG* out) override {
        *out = 1;
        return S_OK;
    }

protected:
    void* FindInterface(const IID& iid) override {
        return iid == IID_IFirst ? static_cast<IFirst*>(this) : nullptr;
    }
};

// The object's first interface stands for it (each dual interface is an
// IUnknown of its own).
template <class I> I* Query(IFirst* object, const IID& iid) {
    void* out = nullptr;
    EXPECT_EQ(object->QueryInterface(iid, &out), S_OK);
    return static_cast<I*>(out);
}

DISPID IdOf(IDispatch* dispatch, const char16_t* name) {
    // GetIDsOfNames takes names as non-const pointers, hence the cast.
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = 0;
    EXPECT_EQ(dispatch->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), S_OK);
    return id;
}

// Calls the member late-bound with two VT_I4 arguments. DISPPARAMS holds them in reverse, so
// Sum(2, 3) sends 3 in args[0] and 2 in args[1].
LONG Sum(IDispatch* dispatch, DISPID id, LONG a, LONG b) {
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    args[0].vt = args[1].vt = VT_I4;
    args[0].lVal = b; // last first
    args[1].lVal = a;
    DISPPARAMS params{args, nullptr, 2, 0};
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(
        dispatch->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr),
        S_OK);
    return result.lVal;
}

TEST(DispatchShell, EveryInterfaceReachesOneTableBuiltOnce) {
    auto* object = new TwoFaced;
    IFirst* first = Query<IFirst>(object, IID_IFirst);
    ISecond* second = Query<ISecond>(object, IID_ISecond);
    // Differing addresses show that the two pointers are separate IDispatch bases, so the calls
    // below really enter by two ways.
    ASSERT_NE(static_cast<void*>(first), static_cast<void*>(second));
    EXPECT_EQ(object->builds, 0) << "nothing is built before a late-bound call";

    // The member is declared as "Sum"; both spellings find it because names are matched without
    // regard to case.
    EXPECT_EQ(IdOf(first, u"sum"), 7);
    EXPECT_EQ(IdOf(second, u"SUM"), 7);
    EXPECT_EQ(Sum(first, 7, 2, 3), 5);
    EXPECT_EQ(Sum(second, 7, 40, 2), 42);
    // Two name lookups and two invocations, over both interfaces, have shared a single build.
    EXPECT_EQ(object->builds, 1);

    // The table's own answers pass through unchanged.
    LPOLESTR unknown[] = {const_cast<LPOLESTR>(u"Product")};
    DISPID id = 0;
    EXPECT_EQ(second->GetIDsOfNames(GUID_NULL, unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);
    // Null DISPPARAMS are refused for a member that exists; the memberless object further down
    // answers the same null with DISP_E_MEMBERNOTFOUND.
    EXPECT_EQ(second->Invoke(7, GUID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
              E_INVALIDARG);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(first->Invoke(8, GUID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    // Member 7 exists but takes two arguments and gets none, whereas 8 above is not in the table
    // at all.
    EXPECT_EQ(first->Invoke(7, GUID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(object->builds, 1);

    second->Release();
    first->Release();
    // The two queried references are gone, so this gives up the one from new and the count must
    // reach 0.
    EXPECT_EQ(object->Release(), 0u);
}

TEST(DispatchShell, NoTypeInformationAndTheNullCountAsTheClassAsks) {
    for (HRESULT nullOutput : {E_POINTER, E_INVALIDARG}) {
        SCOPED_TRACE(nullOutput);
        auto* object = new TwoFaced(nullOutput);
        ISecond* second = Query<ISecond>(object, IID_ISecond);
        // The cast goes through IFirst because TwoFaced has two IDispatch bases and a direct one
        // would not compile.
        for (IDispatch* dispatch : {static_cast<IDispatch*>(static_cast<IFirst*>(object)),
                                    static_cast<IDispatch*>(second)}) {
            // Starts at 9 so that the 0 read back must have been written by the call.
            UINT count = 9;
            EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
            EXPECT_EQ(count, 0u);
            EXPECT_EQ(dispatch->GetTypeInfoCount(nullptr), nullOutput);
            // Starts as a non-null dummy to show that the output is cleared even though the call
            // fails. It is never dereferenced.
            ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
            EXPECT_EQ(dispatch->GetTypeInfo(0, 0, &info), E_NOTIMPL);
            EXPECT_EQ(info, nullptr);
            EXPECT_EQ(dispatch->GetTypeInfo(0, 0, nullptr), E_NOTIMPL);
        }
        EXPECT_EQ(object->builds, 0) << "type information needs no member table";
        second->Release();
        object->Release();
    }
}

TEST(DispatchShell, ABuildThatFailedIsTriedAgain) {
    auto* object = new TwoFaced;
    object->buildsOutOfMemory = 1;
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"Sum")};
    DISPID id = 0;
    // The bad_alloc thrown while the table is built must come back as an HRESULT and not cross the
    // interface as an exception.
    EXPECT_EQ(object->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), E_OUTOFMEMORY);
    // A plain conversion adds no reference, so the single Release at the end is enough.
    IFirst* first = object;
    EXPECT_EQ(IdOf(first, u"Sum"), 7);
    EXPECT_EQ(Sum(first, 7, 1, 1), 2);
    // One failed build and one good one; the Sum call reuses the table that the IdOf call built.
    EXPECT_EQ(object->builds, 2);
    object->Release();
}

TEST(DispatchShell, AnObjectWithoutMembersNamesAndInvokesNothing) {
    auto* object = new Memberless;
    // "First" is a real method of the interface, but it is not a late-bound member, so it has no
    // id.
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"First"), const_cast<LPOLESTR>(u"out")};
    // Distinct starting values show that both ids are overwritten with DISPID_UNKNOWN, not just
    // the first.
    DISPID ids[2] = {1, 2};
    EXPECT_EQ(object->GetIDsOfNames(GUID_NULL, names, 2, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], DISPID_UNKNOWN);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
    // Null names and ids give the same answer, so neither array may be touched when they are null.
    EXPECT_EQ(object->GetIDsOfNames(GUID_NULL, nullptr, 2, 0, nullptr), DISP_E_UNKNOWNNAME);

    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(object->Invoke(0, GUID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(
        object->Invoke(1, GUID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, nullptr, nullptr, nullptr),
        DISP_E_MEMBERNOTFOUND)
        << "arguments are not looked at";
    UINT count = 9;
    EXPECT_EQ(object->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    // Memberless names no answer of its own for a null count, so this is the shell's default.
    EXPECT_EQ(object->GetTypeInfoCount(nullptr), E_POINTER);
    object->Release();
}

} // namespace dispatch_shell_test
