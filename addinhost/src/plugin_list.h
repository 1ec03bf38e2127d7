// The plug-in list without its window: the host object, the plug-ins in
// discovery order with their menu ids, the application whose visibility
// ticks apply, and the check list the dialog shows.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "addinhost/addinhost.h"

namespace addinhost {

// The host object could not be created (error 1001 is recorded).
class ListCreationError : public std::runtime_error {
public:
    ListCreationError() : std::runtime_error("Cannot create PlugInHandler") {}
};

struct CheckItem {
    std::string text;
    bool checked = true;
};

class PlugInList {
public:
    static constexpr std::int32_t kFirstMenuId = 10000;

    // Creates the host object, finds and creates the plug-ins and loads the
    // ticks of the application "Default". Throws ListCreationError.
    PlugInList();
    // Deletes the plug-ins last to first, then releases the host object.
    virtual ~PlugInList();
    PlugInList(const PlugInList&) = delete;
    PlugInList& operator=(const PlugInList&) = delete;

    // Clears the check list and creates every registered plug-in class that
    // has a ProgID.
    void UpdatePlugInList();
    // Takes the next menu id, then creates the plug-in; a failure leaves it
    // out silently (its id stays used).
    void CreatePlugIn(const std::string& progID);

    int GetNumberOfSnapIns() const { return static_cast<int>(plugIns_.size()); }
    // Null outside 0 .. count - 1.
    TSnapInHandler* GetSnapIn(int index) const;
    // Index of the first plug-in with that menu text or id; -1 when none.
    int FindSnapIn(const std::string& menuText) const;
    int FindSnapIn(std::int32_t menuID) const;

    const std::string& ApplicationName() const { return applicationName_; }
    void SetApplicationName(const std::string& name) { applicationName_ = name; }
    // Reads each plug-in's tick from the application's section (a missing
    // key is shown); any failure ends the work silently.
    void LoadSelectedPlugIns();
    void SaveSelectedPlugIns() const;

    const std::vector<CheckItem>& CheckList() const { return checkList_; }
    // A click on the check list's item: the first plug-in with the item's
    // text takes the tick.
    void CheckListClicked(int index, bool ticked);

    IMMImageHandler* Host() const { return host_; }

private:
    IMMImageHandler* host_ = nullptr;
    std::vector<std::unique_ptr<TSnapInHandler>> plugIns_;
    std::int32_t menuIdCounter_ = kFirstMenuId;
    std::string applicationName_ = "Default";
    std::vector<CheckItem> checkList_;
};

} // namespace addinhost
