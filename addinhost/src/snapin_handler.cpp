// One plug-in: its object, created by ProgID, and the calls the host makes.
#include <stdexcept>

#include "addinhost/addinhost.h"
#include "platform/msgbox.h"
#include "text_conversion.h"

namespace {

// Goes through a BSTR because NewBstr already converts UTF-8 to UTF-16. The length comes from
// SysStringLen, so no terminator is searched for.
std::u16string Wide(const std::string& text) {
    BSTR b = addinhost::NewBstr(text.c_str());
    std::u16string wide(b, SysStringLen(b));
    SysFreeString(b);
    return wide;
}

// Gives null for a null host and for one without the interface. The result is usable only while
// the caller's own reference keeps the host alive.
IMMImageHandler* HostInterface(IUnknown* host) {
    if (!host)
        return nullptr;
    IMMImageHandler* handler = nullptr;
    if (FAILED(host->QueryInterface(IID_IMMImageHandler, reinterpret_cast<void**>(&handler))))
        return nullptr;
    // A plain copy: the handler does not hold a reference of its own.
    handler->Release();
    return handler;
}

} // namespace

// Afterwards FPlugIn is never null, which is why the other methods call it untested. FHost is
// stored without a reference, so the host must outlive the handler. A ProgID that is unknown or
// whose class lacks IID_IZQPlugIn ends in the exception, which PlugInList::CreatePlugIn catches to
// leave the plug-in out.
TSnapInHandler::TSnapInHandler(const std::string& progID, std::int32_t menuID,
                               IMMImageHandler* host)
    : FMenuID(menuID), FProgID(progID), FVisible(true), FHost(host) {
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(Wide(progID).c_str(), &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IZQPlugIn,
                                reinterpret_cast<void**>(&FPlugIn))) ||
        !FPlugIn) {
        FPlugIn = nullptr;
        throw std::runtime_error("Could not create the interface " + progID);
    }
}

TSnapInHandler::TSnapInHandler(const std::string& progID, std::int32_t menuID, IUnknown* host)
    : TSnapInHandler(progID, menuID, HostInterface(host)) {}

TSnapInHandler::~TSnapInHandler() {
    if (FPlugIn)
        FPlugIn->Release();
}

// The getter's BSTR belongs to the caller and is freed here. SysFreeString accepts null, so the
// failure path, which returns "", needs no test of its own.
std::string TSnapInHandler::GetMenuText() {
    BSTR text = nullptr;
    std::string out;
    if (SUCCEEDED(FPlugIn->get_MenuText(&text)))
        out = addinhost::TextOf(text);
    SysFreeString(text);
    return out;
}

std::string TSnapInHandler::GetMessageText() {
    BSTR text = nullptr;
    std::string out;
    if (SUCCEEDED(FPlugIn->get_MessageText(&text)))
        out = addinhost::TextOf(text);
    SysFreeString(text);
    return out;
}

bool TSnapInHandler::SupportsInterface(QObject*) {
    // Preset to false, so a plug-in that fails without writing an answer counts as not supporting
    // the host. The question is about FHost; the QObject plays no part.
    VARIANT_BOOL supported = VARIANT_FALSE;
    FPlugIn->SupportsInterface(FHost, &supported);
    return supported != 0;
}

// Support is asked anew on each command, before Execute, and a refusal is shown to the user in a
// message box instead of being returned.
void TSnapInHandler::CommandHandler(QObject* Sender) {
    if (SupportsInterface(Sender)) {
        FPlugIn->Execute(FHost);
        return;
    }
    platform::ShowMessageBox("Plug-in item \"" + GetMenuText() +
                                 "\" is not supported by this application",
                             "Warning!", MB_OK);
}

std::int32_t TSnapInHandler::GetMenuID() {
    return FMenuID;
}
