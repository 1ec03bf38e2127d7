/*
 * Builds the list of plug-ins and keeps their visibility in step with the check list and the
 * settings file. Construction has a fixed order: the host object comes first because each handler
 * is given its pointer, then the plug-ins are found and created, and the stored ticks come last
 * because they are applied to existing plug-ins. Check items and plug-ins are matched by menu text
 * and not by index, so among equal texts the first match is taken.
 */
#include "plugin_list.h"

#include "last_error.h"
#include "platform/ini/ini_file.h"
#include "plugin_discovery.h"
#include "plugin_settings.h"
#include "text_conversion.h"

namespace addinhost {

PlugInList::PlugInList() {
    if (CoCreateInstance(CLSID_MMImageHandler, nullptr, CLSCTX_INPROC_SERVER, IID_IMMImageHandler,
                         reinterpret_cast<void**>(&host_)) != S_OK ||
        !host_) {
        host_ = nullptr;
        // Recorded before the throw, so whoever catches the exception can already read the message
        // through Addinhost_GetLastErrorMessage.
        SetLastError(kErrorNotRegistered, kNotRegisteredText);
        throw ListCreationError();
    }
    // CreatePlugIn raises the counter before using it, so the first plug-in gets 10001.
    menuIdCounter_ = kFirstMenuId;
    UpdatePlugInList();
    applicationName_ = "Default";
    LoadSelectedPlugIns();
}

PlugInList::~PlugInList() {
    // Popped one by one because the order in which a vector destroys its elements is not something
    // to rely on. The handlers keep the host pointer without a reference of their own, so they
    // must be gone before the release below.
    while (!plugIns_.empty())
        plugIns_.pop_back();
    if (host_)
        host_->Release();
}

void PlugInList::UpdatePlugInList() {
    checkList_.clear();
    for (const CLSID& clsid : FindPlugInClasses()) {
        LPOLESTR progID = nullptr;
        if (FAILED(ProgIDFromCLSID(clsid, &progID)) || !progID)
            continue;
        // TextOf reads BSTRs, while the ProgID comes as a COM task-memory string; hence the
        // detour, with each string freed by its own allocator.
        BSTR text = SysAllocString(progID);
        CoTaskMemFree(progID);
        std::string name = TextOf(text);
        SysFreeString(text);
        CreatePlugIn(name);
    }
}

void PlugInList::CreatePlugIn(const std::string& progID) {
    // Counted outside the try, so a failure leaves a gap: if the second of three plug-ins fails,
    // the others have 10001 and 10003.
    ++menuIdCounter_;
    try {
        auto handler = std::make_unique<TSnapInHandler>(progID, menuIdCounter_, host_);
        // Read before either list grows, so an exception up to this point leaves both lists
        // unchanged.
        std::string menuText = handler->GetMenuText();
        plugIns_.push_back(std::move(handler));
        checkList_.push_back({std::move(menuText), true});
    } catch (...) {
        // A plug-in that cannot be created is simply not offered.
    }
}

TSnapInHandler* PlugInList::GetSnapIn(int index) const {
    if (index < 0 || index >= GetNumberOfSnapIns())
        return nullptr;
    return plugIns_[static_cast<std::size_t>(index)].get();
}

// Each comparison asks the plug-in for its text anew; one whose getter fails counts as having the
// text "".
int PlugInList::FindSnapIn(const std::string& menuText) const {
    for (int i = 0; i < GetNumberOfSnapIns(); ++i)
        if (plugIns_[static_cast<std::size_t>(i)]->GetMenuText() == menuText)
            return i;
    return -1;
}

int PlugInList::FindSnapIn(std::int32_t menuID) const {
    for (int i = 0; i < GetNumberOfSnapIns(); ++i)
        if (plugIns_[static_cast<std::size_t>(i)]->FMenuID == menuID)
            return i;
    return -1;
}

void PlugInList::LoadSelectedPlugIns() {
    try {
        const platform::IniFile ini(SettingsFile());
        const std::string section = SettingsSection(applicationName_);
        for (const auto& plugIn : plugIns_) {
            const std::string key = plugIn->GetMenuText();
            // The key test comes first, so the file is not asked about a text it could not hold,
            // such as "[Tools]".
            const bool shown = !IsStorableKey(key) || ini.ReadBool(section, key, true);
            plugIn->FVisible = shown;
            for (CheckItem& item : checkList_)
                if (item.text == key) {
                    item.checked = shown;
                    break;
                }
        }
    } catch (...) {
        // Unreadable settings: the flags keep their values.
    }
}

// What is stored is each plug-in's FVisible, not the check items, under the application name in
// force at this moment.
void PlugInList::SaveSelectedPlugIns() const {
    try {
        platform::IniFile ini(SettingsFile());
        const std::string section = SettingsSection(applicationName_);
        for (const auto& plugIn : plugIns_) {
            const std::string key = plugIn->GetMenuText();
            if (IsStorableKey(key))
                ini.WriteString(section, key, plugIn->FVisible ? "1" : "0");
        }
    } catch (...) {
        // Unwritable settings: the ticks stay in memory only.
    }
}

// The index counts check items, so the plug-in is looked up by text. The change stays in memory
// until SaveSelectedPlugIns is called.
void PlugInList::CheckListClicked(int index, bool ticked) {
    if (index < 0 || index >= static_cast<int>(checkList_.size()))
        return;
    CheckItem& item = checkList_[static_cast<std::size_t>(index)];
    item.checked = ticked;
    const int found = FindSnapIn(item.text);
    if (found >= 0)
        plugIns_[static_cast<std::size_t>(found)]->FVisible = ticked;
}

} // namespace addinhost
