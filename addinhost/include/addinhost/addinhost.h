// addinhost: the plug-in host. It finds the plug-ins registered on the
// machine, creates each once, gives each a menu id, keeps per host program
// which of them the user wants shown (ZQ.INI), runs a plug-in's command, and
// serves the plug-ins one host object whose methods call the callbacks the
// host program installs with the _AssignOn setters.
//
// Everything runs on the host program's user-interface thread, which has
// initialised COM-lite (CoInitializeEx, apartment-threaded).
#pragma once

#include <cstdint>
#include <string>

#include "addinhost/host_methods.h"
#include "addinhost/plugin_interfaces.h"
#include "comlite/comlite.h"
#include "platform/wintypes.h"

#ifndef ADDINHOST_API
#define ADDINHOST_API
#endif

class QObject;
class Tfrm_CategoryList;

// One plug-in. The host program reads FPlugIn and reads and writes FVisible
// directly, so the fields, their order and their types are part of the
// interface.
class ADDINHOST_API TSnapInHandler {
public:
    // Creates the plug-in object of the class named by progID; throws
    // std::runtime_error when the ProgID is unknown or the object cannot be
    // created.
    TSnapInHandler(const std::string& progID, std::int32_t menuID, IMMImageHandler* host);
    TSnapInHandler(const std::string& progID, std::int32_t menuID, IUnknown* host);
    // Releases the plug-in object.
    ~TSnapInHandler();
    TSnapInHandler(const TSnapInHandler&) = delete;
    TSnapInHandler& operator=(const TSnapInHandler&) = delete;

    // The plug-in's texts; empty when the plug-in fails to give them.
    std::string GetMenuText();
    std::string GetMessageText();
    // Runs the plug-in when it accepts the host object, else tells the user
    // it is not supported. Sender is not used.
    void CommandHandler(QObject* Sender);
    // Whether the plug-in accepts the host object. Sender is not used.
    bool SupportsInterface(QObject* Sender);
    std::int32_t GetMenuID();
    bool IsVisible() { return FVisible; }
    void SetVisible(bool value) { FVisible = value; }

    IZQPlugIn* FPlugIn = nullptr; // owned
    std::int32_t FMenuID = 0;
    std::string FProgID;
    bool FVisible = true;
    IMMImageHandler* FHost = nullptr; // not counted by the handler
};

// What GetSnapInDescription fills: texts copied as by strncpy (no
// terminator when they fill their field).
#pragma pack(push, 1)
struct TSnapInDescription {
    char MenuText[64];
    char MessageText[128];
    std::int32_t MenuID;
    std::uint8_t Visible;
};
#pragma pack(pop)
static_assert(sizeof(TSnapInDescription) == 197, "TSnapInDescription is 197 bytes");

extern "C" {

// The list, made by the first export that needs it; null until then.
ADDINHOST_API extern Tfrm_CategoryList* frm_CategoryList;

// Creates the list when there is none (false when it cannot be), then sets
// the application name and loads its visibility settings.
ADDINHOST_API bool InitialisePlugInOptions(char* applicationName);
// Writes the visibility settings; false when there is no list.
ADDINHOST_API bool SavePlugInOptions();
// Shows the list modally over the window; true when closed with "Ok".
ADDINHOST_API bool PlugInOptions(HWND insertAfter);
ADDINHOST_API int GetNumberOfSnapIns();
// Null when there is no list or the index lies outside 0 .. count - 1.
ADDINHOST_API TSnapInHandler* GetSnapIn(int index);
ADDINHOST_API bool GetSnapInDescription(int index, TSnapInDescription* description);
// -1 when no plug-in has the id.
ADDINHOST_API int MenuIDToSnapInIndex(int menuID);
// Runs the plug-in's command; false when no plug-in has the id, else true
// (also when the plug-in declined).
ADDINHOST_API bool ProcessSnapInCommand(int menuID);
// The last error (1001 when the host object could not be created) and its
// text, copied as by strncpy with the limit size. Always true.
ADDINHOST_API bool Addinhost_GetLastErrorMessage(int* code, char* text, int size);

// COM-lite server entry points.
ADDINHOST_API HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
ADDINHOST_API HRESULT DllCanUnloadNow();
ADDINHOST_API HRESULT DllRegisterServer();
ADDINHOST_API HRESULT DllUnregisterServer();

} // extern "C"

// The callbacks: T<Method>Callback, installed by _AssignOn<Method>, which
// replaces any earlier one (null removes it) and returns true.
#define ADDINHOST_SETTER_Setter(Name, Shape)                                                       \
    using T##Name##Callback = ADDINHOST_CALLBACK_##Shape;                                          \
    extern "C" ADDINHOST_API bool _AssignOn##Name(T##Name##Callback callback);
#define ADDINHOST_SETTER_NoSetter(Name, Shape)
#define ADDINHOST_DECLARE_SETTER(Interface, Slot, Name, Missing, Setter, Shape)                    \
    ADDINHOST_SETTER_##Setter(Name, Shape)
ADDINHOST_HOST_METHODS(ADDINHOST_DECLARE_SETTER)
