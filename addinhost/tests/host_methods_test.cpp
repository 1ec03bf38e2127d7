// Every method of the host object, driven through its interface's table as
// a plug-in calls it: the converted arguments and results, the missing
// callback's box or silence, and an exception from the callback turned into
// DISP_E_EXCEPTION with the thread's error information.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "addinhost/addinhost.h"
#include "host_shape_drivers.h"
#include "platform/msgbox_script.h"

namespace host_methods_test {

using namespace hosttest;

// Spelled out here instead of shared with the library, so a change of wording there fails the
// test.
constexpr char kMissingText[] =
    "A possible error has been detected in the Plug-in Manager. Please refer to the user guide.";
constexpr char kMissingCaption[] = "addinhost.dll : Error 1001";

// One host method as the test sees it. The setter is stored under a neutral function type, since
// each shape has its own callback type, and is null where no callback can be installed; drive
// knows the real type.
struct Row {
    const char* name;
    const IID* iid;
    int slot;
    bool reports;
    void (*setter)();
    void (*drive)(const Row&, IUnknown* host);
};

// Plays a host program that does have a current image handle to give.
std::int32_t ImageHandle() {
    return 1;
}

// Takes one method through its life: no callback, the image handle callback alone, a recording
// callback, a throwing one, and none again. D supplies what differs by shape: callback type,
// Invoke, Recorder and Check. A failed ASSERT leaves only this function, so the remaining rows
// still run.
template <class D> void Drive(const Row& row, IUnknown* host) {
    // Adds the method's name to failure messages; without it the rows could not be told apart.
    SCOPED_TRACE(row.name);
    void* itf = nullptr;
    ASSERT_EQ(host->QueryInterface(*row.iid, &itf), S_OK);
    using Setter = bool (*)(typename D::Cb);
    // A function pointer may be stored under another type but must be called through its real one,
    // so the cast has to match the one the row macro undid.
    const auto set = reinterpret_cast<Setter>(row.setter);
    // A missing callback is no error to the plug-in: the call answers S_OK either way, and only
    // the number of boxes differs.
    const auto expectMissing = [&](bool reports) {
        platform::MessageBoxScript boxes;
        EXPECT_EQ(D::Invoke(itf, row.slot, true), S_OK);
        const auto shown = boxes.Shown();
        // An ASSERT because shown[0] is read below, which an empty list would not allow.
        ASSERT_EQ(shown.size(), reports ? 1u : 0u);
        if (reports) {
            EXPECT_EQ(shown[0].text, kMissingText);
            EXPECT_EQ(shown[0].caption, kMissingCaption);
            EXPECT_EQ(shown[0].flags, MB_OK);
        }
    };

    expectMissing(row.reports);
    // Left out for this method itself, because the callback installed here would be its own and no
    // longer missing.
    if (std::string(row.name) != "GetCurrentImageHandle") {
        // A host that serves the current image handle never sees the box.
        _AssignOnGetCurrentImageHandle(&ImageHandle);
        expectMissing(false);
        // Taken out again so that the last check below expects the same boxes as the first.
        _AssignOnGetCurrentImageHandle(nullptr);
    }

    if (set) {
        // The record is shared by all rows, so it is emptied to let Check see this call's
        // arguments alone.
        Seen().clear();
        EXPECT_TRUE(set(D::Recorder()));
        EXPECT_EQ(D::Invoke(itf, row.slot, false), S_OK);
        D::Check();

        // The method's name makes the message differ from row to row, so error information left by
        // an earlier row could not pass for this one's.
        ThrowText() = std::string("failed in ") + row.name;
        EXPECT_TRUE(set(&Throwing<typename D::Cb>::Callback));
        // Empties the thread's error slot, so whatever is found after the call was put there by
        // it.
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(D::Invoke(itf, row.slot, true), DISP_E_EXCEPTION);
        IErrorInfo* info = nullptr;
        // GetErrorInfo answers S_FALSE when the slot is empty. On success the reference passes to
        // the test, hence the Release further down.
        ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
        ASSERT_NE(info, nullptr);
        BSTR description = nullptr;
        BSTR source = nullptr;
        GUID guid{};
        info->GetDescription(&description);
        info->GetSource(&source);
        info->GetGUID(&guid);
        EXPECT_EQ(Utf8(description), ThrowText());
        EXPECT_EQ(Utf8(source), "addinhost.MMImageHandler");
        // The reported GUID is that of the interface the slot was called through, not that of the
        // class.
        EXPECT_TRUE(guid == *row.iid);
        SysFreeString(description);
        SysFreeString(source);
        info->Release();

        // Removing the callback makes the method as if never installed.
        EXPECT_TRUE(set(nullptr));
        expectMissing(row.reports);
    }
    // Each COM interface starts with the slots of IUnknown, so the untyped pointer can be released
    // through it.
    static_cast<IUnknown*>(itf)->Release();
}

// The setter's name is pasted together: GetCurrentImageName gives _AssignOnGetCurrentImageName.
#define ROW_SETTER_Setter(Name) reinterpret_cast<void (*)()>(&_AssignOn##Name)
#define ROW_SETTER_NoSetter(Name) nullptr
#define ROW_REPORTS_Report true
#define ROW_REPORTS_Silent false
// Turns one entry of the method table into a Row. Words of the entry choose the helper macros
// above, and the shape chooses the driver, so TextOut leads to Drive<DriveTextOut>. The trailing
// comma lets the expansion stand in a braced list.
#define ROW(Interface, Slot, Name, Missing, Setter, Shape)                                         \
    Row{#Name,                                                                                     \
        &IID_##Interface,                                                                          \
        Slot,                                                                                      \
        ROW_REPORTS_##Missing,                                                                     \
        ROW_SETTER_##Setter(Name),                                                                 \
        &Drive<Drive##Shape>},

const std::vector<Row> kRows = {ADDINHOST_HOST_METHODS(ROW)};

class HostMethods : public ::testing::Test {
protected:
    // The object is made through the library's own entry point, so no registration is needed.
    // CoInitializeEx answers S_FALSE on a thread that is already initialized, so the check for
    // S_OK also shows that the previous test cleaned up.
    void SetUp() override {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        IClassFactory* factory = nullptr;
        ASSERT_EQ(DllGetClassObject(CLSID_MMImageHandler, IID_IClassFactory,
                                    reinterpret_cast<void**>(&factory)),
                  S_OK);
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&host_)),
                  S_OK);
        factory->Release();
    }
    void TearDown() override {
        // Still null when SetUp stopped early. The release has to come before COM is shut down.
        if (host_)
            host_->Release();
        CoUninitialize();
    }

    // The caller owns the reference and releases it at the end of the test.
    template <class I> I* Interface(const IID& iid) {
        I* itf = nullptr;
        EXPECT_EQ(host_->QueryInterface(iid, reinterpret_cast<void**>(&itf)), S_OK);
        return itf;
    }

    IUnknown* host_ = nullptr;
};

TEST_F(HostMethods, EveryMethodThroughItsSlot) {
    // The fixed counts make a row that is lost from the table, or loses its setter, fail here
    // instead of going untested. Two of the 65 methods have no setter.
    ASSERT_EQ(kRows.size(), 65u);
    int setters = 0;
    for (const Row& row : kRows)
        setters += row.setter ? 1 : 0;
    EXPECT_EQ(setters, 63);
    for (const Row& row : kRows)
        row.drive(row, host_);
}

char* NullText() {
    return nullptr;
}
// A copy, because the text handed to the callback lives only during the call.
std::string seenText;
void NoteText(char* text) {
    seenText = text ? text : "(null)";
}
// Writes a byte before answering false, so the test shows that it is discarded.
bool EmptyList(char* buffer) {
    buffer[0] = 'x';
    return false;
}
// Fills the buffer to its last byte, 65536 in all, and leaves no terminator.
bool UnterminatedList(char* buffer) {
    std::memset(buffer, 'a', 65536);
    return true;
}

TEST_F(HostMethods, TextConversionsAtTheEdges) {
    IZQMMImageHandler* image = Interface<IZQMMImageHandler>(IID_IZQMMImageHandler);
    IZQSelectionTools* tools = Interface<IZQSelectionTools>(IID_IZQSelectionTools);

    // A null text from the callback is an empty BSTR, never a null one.
    _AssignOnGetCurrentImageName(&NullText);
    // Starts as null, so the check below proves that the method stored a BSTR.
    BSTR name = nullptr;
    EXPECT_EQ(image->GetCurrentImageName(&name), S_OK);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(SysStringLen(name), 0u);
    SysFreeString(name);
    _AssignOnGetClassification(&NullText);
    EXPECT_EQ(tools->GetClassification(&name), S_OK);
    ASSERT_NE(name, nullptr);
    SysFreeString(name);

    // A null BSTR reaches the callback as "".
    _AssignOnSetCurrentImageName(&NoteText);
    EXPECT_EQ(image->SetCurrentImageName(nullptr), S_OK);
    EXPECT_EQ(seenText, "");

    // A list callback that answers false gives an empty BSTR; one that
    // fills the whole buffer still gives a text that ends inside it.
    _AssignOnGetClassificationList(&EmptyList);
    BSTR list = nullptr;
    EXPECT_EQ(tools->GetClassificationList(&list), S_OK);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(SysStringLen(list), 0u);
    SysFreeString(list);
    _AssignOnGetClassificationList(&UnterminatedList);
    EXPECT_EQ(tools->GetClassificationList(&list), S_OK);
    // The last of the 65536 bytes is overwritten with 0, which leaves 65535 letters of one UTF-16
    // unit each.
    EXPECT_EQ(SysStringLen(list), 65535u);
    SysFreeString(list);

    // The callbacks are installed for the library and not for one host object, so any left behind
    // would still be there in the next test. These two share a callback type and can go through
    // one loop.
    for (auto clear : {_AssignOnGetCurrentImageName, _AssignOnGetClassification})
        clear(nullptr);
    _AssignOnSetCurrentImageName(nullptr);
    _AssignOnGetClassificationList(nullptr);
    image->Release();
    tools->Release();
}

TEST_F(HostMethods, AnswersItsInterfacesAndNoOther) {
    const IID* answered[] = {&IID_IUnknown,
                             &IID_IMMImageHandler,
                             &IID_IZQAcquisition,
                             &IID_IZQMMImageHandler,
                             &IID_IZQMMImageRegion,
                             &IID_IZQQCState,
                             &IID_IZQSelectionTools,
                             &IID_IZQStage,
                             &IID_IZQWizard,
                             &IID_IZQInfo,
                             &IID_IZQProtocol,
                             &IID_IZQPhotoBleachCalibrationInterface,
                             &IID_IZQDeviceInterface,
                             &IID_IZQInterfaceLookup,
                             &IID_IZQPhotoBleachSequence};
    for (const IID* iid : answered) {
        IUnknown* itf = nullptr;
        EXPECT_EQ(host_->QueryInterface(*iid, reinterpret_cast<void**>(&itf)), S_OK);
        ASSERT_NE(itf, nullptr);
        // Every interface leads back to the same identity.
        IUnknown* identity = nullptr;
        EXPECT_EQ(itf->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
        // COM requires one object to give the same IUnknown pointer whichever interface is asked,
        // so comparing pointers is enough.
        EXPECT_EQ(identity, host_);
        identity->Release();
        itf->Release();
    }
    for (const IID* iid : {&IID_IDispatch, &IID_IZQPlugIn, &IID_IZQProductSupport,
                           &IID_IClassFactory, &IID_ISupportErrorInfo}) {
        // A dummy that is not null, so the check shows that a refused query resets the pointer.
        void* itf = reinterpret_cast<void*>(1);
        EXPECT_EQ(host_->QueryInterface(*iid, &itf), E_NOINTERFACE);
        EXPECT_EQ(itf, nullptr);
    }

    // The IDispatch slots of a host interface answer without type
    // information.
    IZQWizard* wizard = Interface<IZQWizard>(IID_IZQWizard);
    // Any value but 0 would do: the 0 expected below must then come from the method.
    UINT count = 9;
    EXPECT_EQ(wizard->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(
        wizard->Invoke(1, IID_IUnknown, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
        DISP_E_MEMBERNOTFOUND);
    wizard->Release();
}

} // namespace host_methods_test
