// The categories manager: registering categories of classes, and choosing
// classes that implement a listed category and require nothing outside the
// required list.
#include <vector>

#include "com_test_support.h"
#include "platform/winreg.h"

namespace categories_test {

namespace reg = platform::registry;

// Only the first field varies, so the registry's key order for these ids follows n.
GUID Guid(uint32_t n) {
    return COMLITE_GUID(n, 0x1111, 0x2222, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA);
}

// Gives each test the categories manager through two interface pointers, along with helpers that
// register classes and collect an enumeration. Both pointers are references of their own and must
// be released before COM is shut down.
class Categories : public comtest::ComTest {
protected:
    void SetUp() override {
        // The base set-up initialises COM on the thread, which CoCreateInstance below needs.
        ComTest::SetUp();
        ASSERT_EQ(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_ICatRegister, reinterpret_cast<void**>(&reg_)),
                  S_OK);
        ASSERT_EQ(reg_->QueryInterface(IID_ICatInformation, reinterpret_cast<void**>(&info_)),
                  S_OK);
    }
    void TearDown() override {
        // Both references go before the base tear-down, which frees unused libraries and
        // uninitialises COM.
        info_->Release();
        reg_->Release();
        ComTest::TearDown();
    }

    // Creates the class's CLSID key, then registers both lists through the manager. An empty list
    // is passed as a count of 0 and must still succeed.
    void AddClass(uint32_t clsid, std::vector<CATID> implemented, std::vector<CATID> required) {
        ASSERT_EQ(reg::CreateKey(reg::Hive::LocalMachine,
                                 "Software\\Classes\\CLSID\\" + GuidText(Guid(clsid))),
                  ERROR_SUCCESS);
        ASSERT_EQ(reg_->RegisterClassImplCategories(
                      Guid(clsid), static_cast<ULONG>(implemented.size()), implemented.data()),
                  S_OK);
        ASSERT_EQ(reg_->RegisterClassReqCategories(Guid(clsid), static_cast<ULONG>(required.size()),
                                                   required.data()),
                  S_OK);
    }

    // Returns the classes in the order the enumerator gives them. It uses EXPECT because ASSERT
    // cannot return from a function with a result, hence the separate test for a null enumerator.
    std::vector<GUID> Enumerate(std::vector<CATID> impl, std::vector<CATID> req) {
        IEnumGUID* e = nullptr;
        std::vector<GUID> out;
        EXPECT_EQ(info_->EnumClassesOfCategories(static_cast<ULONG>(impl.size()), impl.data(),
                                                 static_cast<ULONG>(req.size()), req.data(), &e),
                  S_OK);
        if (!e)
            return out;
        GUID g;
        ULONG fetched = 0;
        while (e->Next(1, &g, &fetched) == S_OK && fetched == 1)
            out.push_back(g);
        e->Release();
        return out;
    }

    static std::string GuidText(const GUID& g) {
        // The text form of a GUID is 38 characters with its braces, plus the terminator. They are
        // all ASCII, so narrowing each unit loses nothing.
        OLECHAR buffer[39];
        StringFromGUID2(g, buffer, 39);
        return std::string(buffer, buffer + 38);
    }

    ICatRegister* reg_ = nullptr;
    ICatInformation* info_ = nullptr;
};

TEST_F(Categories, ClassesWithARequiredCategoryOutsideTheListAreLeftOut) {
    const CATID plugIn = Guid(0xC0);
    const CATID required = Guid(0xC1);
    const CATID extra = Guid(0xC2);
    AddClass(0x30, {plugIn}, {});                // qualifies: requires nothing
    AddClass(0x10, {plugIn}, {required});        // qualifies
    AddClass(0x20, {plugIn}, {required, extra}); // requires one more: left out
    AddClass(0x40, {extra}, {});                 // implements another category
    AddClass(0x05, {extra, plugIn}, {required}); // one of its categories is listed

    std::vector<GUID> found = Enumerate({plugIn}, {required});
    std::vector<GUID> expected = {Guid(0x05), Guid(0x10), Guid(0x30)}; // key order
    EXPECT_EQ(found, expected);

    // Class 0x20 requires both 0xC1 and 0xC2: offering one gives S_FALSE, offering both gives
    // S_OK.
    EXPECT_EQ(info_->IsClassOfCategories(Guid(0x20), 1, &plugIn, 1, &required), S_FALSE);
    CATID both[2] = {required, extra};
    EXPECT_EQ(info_->IsClassOfCategories(Guid(0x20), 1, &plugIn, 2, both), S_OK);
    // With nothing offered, the classes that require 0xC1 drop out as well, and 0x30 is left.
    EXPECT_EQ(Enumerate({plugIn}, {}), (std::vector<GUID>{Guid(0x30)}));
}

TEST_F(Categories, EnumeratorStepsSkipsResetsAndClones) {
    const CATID cat = Guid(0xC0);
    for (uint32_t n = 1; n <= 4; ++n)
        AddClass(n, {cat}, {});
    IEnumGUID* e = nullptr;
    ASSERT_EQ(info_->EnumClassesOfCategories(1, &cat, 0, nullptr, &e), S_OK);
    GUID items[3];
    ULONG fetched = 0;
    // Four classes are registered, so this takes 1 to 3 and leaves the position before 4, which is
    // where the clone is made.
    EXPECT_EQ(e->Next(3, items, &fetched), S_OK);
    EXPECT_EQ(fetched, 3u);
    EXPECT_TRUE(items[2] == Guid(3));
    IEnumGUID* clone = nullptr;
    ASSERT_EQ(e->Clone(&clone), S_OK);
    // Three are asked for and one is left: the call hands over that one and tells of the shortfall
    // with S_FALSE.
    EXPECT_EQ(e->Next(3, items, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    EXPECT_TRUE(items[0] == Guid(4));
    // The count pointer may be null when a single item is asked for. The clone still yields 4
    // although the original has moved past it.
    EXPECT_EQ(clone->Next(1, items, nullptr), S_OK);
    EXPECT_TRUE(items[0] == Guid(4)) << "a clone starts where its original was";
    EXPECT_EQ(e->Reset(), S_OK);
    // Skipping 5 of 4 items reports S_FALSE and leaves the enumerator at its end, so the next call
    // fetches nothing.
    EXPECT_EQ(e->Skip(5), S_FALSE);
    EXPECT_EQ(e->Next(1, items, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    clone->Release();
    e->Release();
}

TEST_F(Categories, DescriptionsAndUnregistration) {
    CATEGORYINFO info{};
    info.catid = Guid(0xC0);
    info.lcid = 0x409;
    std::u16string text = u"Plug-ins für alles";
    // u16string::copy writes no terminator; the zeroed structure supplies it.
    text.copy(info.szDescription, text.size());
    ASSERT_EQ(reg_->RegisterCategories(1, &info), S_OK);
    LPOLESTR description = nullptr;
    ASSERT_EQ(info_->GetCategoryDesc(Guid(0xC0), 0x409, &description), S_OK);
    EXPECT_EQ(std::u16string(description), text);
    CoTaskMemFree(description);
    // The description is stored under the category's key in a value named for the locale in hex
    // digits, so 0x409 becomes "409".
    EXPECT_EQ(reg::GetString(reg::Hive::LocalMachine,
                             "Software\\Classes\\Component Categories\\" + GuidText(Guid(0xC0)),
                             "409"),
              "Plug-ins für alles");

    CATID cat = Guid(0xC0);
    AddClass(0x1, {cat}, {});
    ASSERT_EQ(reg_->UnRegisterClassImplCategories(Guid(1), 1, &cat), S_OK);
    // Taking away the last category must remove the subkey that held it, not leave it empty.
    EXPECT_EQ(reg::KeyExists(reg::Hive::LocalMachine, "Software\\Classes\\CLSID\\" +
                                                          GuidText(Guid(1)) +
                                                          "\\Implemented Categories"),
              ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(Enumerate({cat}, {}).empty());
    ASSERT_EQ(reg_->UnRegisterCategories(1, &cat), S_OK);
    EXPECT_EQ(info_->GetCategoryDesc(cat, 0x409, &description), E_INVALIDARG);
}

TEST_F(Categories, ThePlatformsWildcardCountsTakeEveryClass) {
    const CATID cat = Guid(0xC0);
    const CATID req = Guid(0xC1);
    AddClass(0x1, {cat}, {req});
    AddClass(0x2, {}, {});
    IEnumGUID* e = nullptr;
    // A count of 0xFFFFFFFF with a null list lifts that condition, unlike a count of 0. Class 1
    // requires a category nobody offered and class 2 implements none, yet both are returned.
    ASSERT_EQ(info_->EnumClassesOfCategories(0xFFFFFFFFu, nullptr, 0xFFFFFFFFu, nullptr, &e), S_OK);
    // Room for four items lets a surplus class show up in the count.
    GUID items[4];
    ULONG fetched = 0;
    e->Next(4, items, &fetched);
    EXPECT_EQ(fetched, 2u);
    e->Release();
}

} // namespace categories_test
