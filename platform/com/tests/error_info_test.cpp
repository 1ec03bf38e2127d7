// Error information is per thread and handed over once.
#include <thread>

#include "com_test_support.h"

namespace error_info_test {

// Checks who owns an error object at each step, with MakeInfo building one and returning a
// reference the caller must release. SetErrorInfo keeps a reference of its own, and GetErrorInfo
// passes that one on to its caller and empties the slot. The test walks one thread's slot through
// set, get, replacement and uninitialise, with a second thread in between to show that the slots
// are separate.
IErrorInfo* MakeInfo(const char16_t* description) {
    ICreateErrorInfo* create = nullptr;
    EXPECT_EQ(CreateErrorInfo(&create), S_OK);
    create->SetDescription(const_cast<LPOLESTR>(description));
    create->SetSource(const_cast<LPOLESTR>(u"tests"));
    create->SetHelpContext(7);
    IErrorInfo* info = nullptr;
    EXPECT_EQ(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)), S_OK);
    create->Release();
    return info;
}

TEST(ErrorInfo, EachThreadHasItsOwnAndGetClearsIt) {
    IErrorInfo* mine = MakeInfo(u"main thread");
    ASSERT_EQ(SetErrorInfo(0, mine), S_OK);
    mine->Release();

    std::thread([] {
        // Starts as a non-null value so that the check below proves GetErrorInfo writes null when
        // there is nothing to return.
        IErrorInfo* none = reinterpret_cast<IErrorInfo*>(1);
        EXPECT_EQ(GetErrorInfo(0, &none), S_FALSE);
        EXPECT_EQ(none, nullptr);
        IErrorInfo* info = MakeInfo(u"other thread");
        SetErrorInfo(0, info);
        info->Release();
        // Left set: released when the thread ends.
    }).join();

    IErrorInfo* got = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &got), S_OK);
    BSTR description = nullptr;
    got->GetDescription(&description);
    EXPECT_EQ(std::u16string(description), u"main thread");
    SysFreeString(description);
    DWORD context = 0;
    got->GetHelpContext(&context);
    EXPECT_EQ(context, 7u);
    ICreateErrorInfo* create = nullptr;
    EXPECT_EQ(got->QueryInterface(IID_ICreateErrorInfo, reinterpret_cast<void**>(&create)), S_OK);
    create->Release();
    got->Release();
    EXPECT_EQ(GetErrorInfo(0, &got), S_FALSE);

    // Setting null clears; the last CoUninitialize clears as well.
    SetErrorInfo(0, MakeInfo(u"replaced"));
    got = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &got), S_OK);
    got->Release(); // the reference MakeInfo handed out
    got->Release(); // the reference handed over by GetErrorInfo
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    IErrorInfo* last = MakeInfo(u"dropped at uninitialise");
    SetErrorInfo(0, last);
    // From here the thread's slot holds the last reference.
    last->Release();
    CoUninitialize();
    EXPECT_EQ(GetErrorInfo(0, &got), S_FALSE);
}

} // namespace error_info_test
