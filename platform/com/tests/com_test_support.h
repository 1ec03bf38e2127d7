// Shared parts of the COM-lite tests: a fixture with hives of its own and an
// initialised thread, BSTR ownership, and a dump of a hive for comparisons.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "comlite/comlite.h"
#include "platform/registry.h"
#include "testsupport/testsupport.h"

namespace comtest {

// Owns a BSTR.
struct BstrDeleter {
    void operator()(OLECHAR* b) const { SysFreeString(b); }
};
using Bstr = std::unique_ptr<OLECHAR, BstrDeleter>;

inline Bstr MakeBstr(const std::string& utf8) {
    return Bstr(SysAllocStringFromUtf8(utf8.data(), static_cast<UINT>(utf8.size())));
}

inline std::string Utf8(BSTR b) {
    std::string out(SysStringToUtf8(b, nullptr, 0), '\0');
    SysStringToUtf8(b, out.data(), static_cast<UINT>(out.size() + 1));
    return out;
}

// Every key and value of a hive, one per line, in key order.
std::string DumpHive(platform::registry::Hive hive);

// The test server's file.
inline std::string TestServerPath() {
    return COMTESTSERVER_PATH;
}

class ComTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        ComLiteSetPerUserRegistration(0);
    }
    void TearDown() override {
        CoFreeUnusedLibraries();
        CoUninitialize();
    }

    testsupport::TempDir dir;
    testsupport::ScopedEnv root{"TARVINE_REGISTRY_ROOT", dir.path().string()};
    testsupport::ScopedEnv perUser{"TARVINE_COM_PER_USER"};
};

} // namespace comtest
