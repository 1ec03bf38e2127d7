// The plain exports around the one plug-in list of the process.
#include <algorithm>
#include <cstring>
#include <string>

#include "Tfrm_CategoryList.h"
#include "addinhost/addinhost.h"

// InitialisePlugInOptions and PlugInOptions go through List() and can create the list. The other
// functions here test the pointer and answer false, 0, null or -1 while it is null.
Tfrm_CategoryList* frm_CategoryList = nullptr;

namespace {

// The list, created on the first call that succeeds; throws when it cannot
// be created.
Tfrm_CategoryList* List() {
    // When the constructor throws, the pointer stays null, so the next call tries again.
    if (!frm_CategoryList)
        frm_CategoryList = new Tfrm_CategoryList();
    return frm_CategoryList;
}

// Zeroing the whole field first ends any shorter text and leaves no old bytes behind it. A text of
// 64 characters or more fills MenuText completely and has no terminator, so readers must go by the
// field size.
void CopyText(char* to, const std::string& from, std::size_t limit) {
    std::memset(to, 0, limit);
    std::memcpy(to, from.c_str(), std::min(std::strlen(from.c_str()), limit));
}

} // namespace

bool InitialisePlugInOptions(char* applicationName) {
    try {
        Tfrm_CategoryList* list = List();
        list->SetApplicationName(applicationName ? applicationName : "");
        // The settings are kept per host program, so the name has to be set before they are
        // loaded.
        list->LoadSelectedPlugIns();
        return true;
    } catch (...) {
        return false;
    }
}

bool SavePlugInOptions() {
    if (!frm_CategoryList)
        return false;
    frm_CategoryList->SaveSelectedPlugIns();
    return true;
}

bool PlugInOptions(HWND insertAfter) {
    try {
        return List()->ShowModalOver(insertAfter);
    } catch (...) {
        return false;
    }
}

int GetNumberOfSnapIns() {
    return frm_CategoryList ? frm_CategoryList->GetNumberOfSnapIns() : 0;
}

TSnapInHandler* GetSnapIn(int index) {
    return frm_CategoryList ? frm_CategoryList->GetSnapIn(index) : nullptr;
}

bool GetSnapInDescription(int index, TSnapInDescription* description) {
    TSnapInHandler* handler = GetSnapIn(index);
    if (!handler || !description)
        return false;
    // A throw part of the way leaves the fields copied so far in place, so the description counts
    // only when the result is true.
    try {
        CopyText(description->MenuText, handler->GetMenuText(), sizeof description->MenuText);
        CopyText(description->MessageText, handler->GetMessageText(),
                 sizeof description->MessageText);
        description->MenuID = handler->FMenuID;
        description->Visible = handler->FVisible ? 1 : 0;
        return true;
    } catch (...) {
        return false;
    }
}

int MenuIDToSnapInIndex(int menuID) {
    return frm_CategoryList ? frm_CategoryList->FindSnapIn(static_cast<std::int32_t>(menuID)) : -1;
}

bool ProcessSnapInCommand(int menuID) {
    if (!frm_CategoryList)
        return false;
    // An unknown id gives the index -1, which GetSnapIn answers with null, so the one check below
    // covers it.
    TSnapInHandler* handler = frm_CategoryList->GetSnapIn(
        frm_CategoryList->FindSnapIn(static_cast<std::int32_t>(menuID)));
    if (!handler)
        return false;
    try {
        handler->CommandHandler(nullptr);
    } catch (...) {
        // The command ran as far as it could; the plug-in was found.
    }
    return true;
}
