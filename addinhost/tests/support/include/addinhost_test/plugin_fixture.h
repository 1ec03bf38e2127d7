// Test helpers around the plug-in host: registering the host object and
// the test plug-ins (see testplugin/test_plugin.cpp) into the test's own
// registry, reading what a test plug-in recorded, and running a test in a
// process of its own where it needs a fresh plug-in list (the list is made
// once per process).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "comlite/comlite.h"
#include "platform/wintypes.h"

namespace addinhost_test {

struct TestPlugIn {
    // id picks the class id (classes are found in id order); an empty
    // progID leaves the class without one.
    TestPlugIn(std::uint32_t id, std::string progID, std::string menuText)
        : id(id), progID(std::move(progID)), menuText(std::move(menuText)) {}
    TestPlugIn& Message(std::string text) {
        messageText = std::move(text);
        return *this;
    }
    TestPlugIn& Products(std::string text) {
        products = std::move(text);
        return *this;
    }
    TestPlugIn& Declining() {
        declines = true;
        return *this;
    }
    TestPlugIn& FailingCreation() {
        failsCreation = true;
        return *this;
    }
    TestPlugIn& RequiringExtraCategory() {
        requiresExtraCategory = true;
        return *this;
    }

    std::uint32_t id;
    std::string progID;
    std::string menuText;
    std::string messageText;
    std::optional<std::string> products; // none: no product-support interface
    bool declines = false;
    bool failsCreation = false;
    bool requiresExtraCategory = false;
};

CLSID TestPlugInClass(std::uint32_t id);
// Registers the library's host object for the current user.
void RegisterHost();
void RegisterTestPlugIn(const TestPlugIn& plugIn);
// What the plug-in's Execute recorded (0 when it never ran).
DWORD Executions(std::uint32_t id);
DWORD RecordedHostWindow(std::uint32_t id);

// False in the test's own process, after running the current test again in
// a child process and expecting it to pass; true in that child, where the
// test's body then runs.
bool InOwnProcess();

} // namespace addinhost_test
