// The component categories manager, served by the runtime itself. It reads
// and writes the keys "Implemented Categories" and "Required Categories"
// below a class's key, and "Component Categories\{catid}" with one value per
// locale (its number in hexadecimal) holding the description.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bstr.h"
#include "classes_tree.h"
#include "comlite/object.h"
#include "guid_text.h"
#include "platform/registry.h"
#include "platform/winreg.h"
#include "runtime.h"
#include "utf.h"

namespace {

namespace reg = platform::registry;

// As a count, this means "do not filter on this list"; the list pointer is then not read. It
// differs from 0, which is an empty list.
constexpr ULONG kAny = 0xFFFFFFFFu;

// Walks a copy of the GUIDs taken when it was made, so later registry changes do not show up in
// it. position_ never passes items_.size(), which Skip relies on when it subtracts.
class GuidEnumerator final : public IEnumGUID, public comlite::ObjectRoot {
public:
    explicit GuidEnumerator(std::vector<GUID> items, std::size_t position = 0)
        : items_(std::move(items)), position_(position) {}

    COMLITE_IUNKNOWN_METHODS(IEnumGUID)

    HRESULT Next(ULONG count, GUID* out, ULONG* fetched) override {
        // A caller asking for one GUID may leave out fetched, since the return code already tells
        // whether it came. For more, the number is needed: with 2 left, Next(4) fills two, sets
        // fetched to 2 and returns S_FALSE.
        if (!out || (count > 1 && !fetched))
            return E_POINTER;
        ULONG n = 0;
        while (n < count && position_ < items_.size())
            out[n++] = items_[position_++];
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override {
        // The step is cut to what is left, so a huge count cannot run past the end: Skip(10) with
        // 2 left stops at the end and returns S_FALSE.
        std::size_t left = items_.size() - position_;
        position_ += std::min<std::size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        position_ = 0;
        return S_OK;
    }
    // The copy starts at the current position, not at the beginning, and then moves on its own.
    HRESULT Clone(IEnumGUID** copy) override {
        if (!copy)
            return E_POINTER;
        return comlite::Guard([&] {
            *copy = new GuidEnumerator(items_, position_);
            return S_OK;
        });
    }

protected:
    void* FindInterface(const IID& iid) override {
        return iid == IID_IEnumGUID ? static_cast<IEnumGUID*>(this) : nullptr;
    }

private:
    std::vector<GUID> items_;
    std::size_t position_;
};

// The GUIDs named by the sub-keys of a key of the classes view, in key order;
// names that are no GUID are passed over.
std::vector<GUID> GuidSubKeys(const std::string& key) {
    std::vector<std::string> names;
    std::vector<GUID> guids;
    // A key that cannot be listed gives an empty list, so a class without a categories key counts
    // as one with no categories.
    if (reg::SubKeys(reg::Hive::ClassesRoot, key, names) != ERROR_SUCCESS)
        return guids;
    for (const auto& name : names)
        if (auto g = comlite::ParseGuid(std::string_view(name)))
            guids.push_back(*g);
    return guids;
}

// With a count of 0 the list is not touched, so it may be null.
bool Contains(const CATID* list, ULONG count, const GUID& g) {
    for (ULONG i = 0; i < count; ++i)
        if (list[i] == g)
            return true;
    return false;
}

// A class qualifies when it implements one of the listed categories and
// requires none outside the required list.
bool Qualifies(const CLSID& clsid, ULONG implCount, const CATID* impl, ULONG reqCount,
               const CATID* req) {
    std::string key = comlite::ClassKey(clsid);
    // An empty list, unlike kAny, lets no class through, because no category can be found in it.
    if (implCount != kAny) {
        auto implemented = GuidSubKeys(key + "\\Implemented Categories");
        bool any = std::any_of(implemented.begin(), implemented.end(),
                               [&](const GUID& g) { return Contains(impl, implCount, g); });
        if (!any)
            return false;
    }
    // Here an empty list passes just the classes that require nothing. A class requiring A and B
    // fails against a list holding only A, while one requiring only A passes against A and B.
    if (reqCount != kAny) {
        for (const GUID& g : GuidSubKeys(key + "\\Required Categories"))
            if (!Contains(req, reqCount, g))
                return false;
    }
    return true;
}

HRESULT WriteClassCategories(REFCLSID clsid, ULONG count, const CATID* catids, const char* subKey,
                             bool add) {
    if (count && !catids)
        return E_POINTER;
    // Writes go to the hive and prefix that WriteTarget picks, while the reading methods use the
    // ClassesRoot view.
    auto target = comlite::WriteTarget();
    std::string base = target.prefix + comlite::ClassKey(clsid) + "\\" + subKey;
    for (ULONG i = 0; i < count; ++i) {
        std::string key = base + "\\" + comlite::FormatGuid(catids[i]);
        LONG error =
            add ? reg::CreateKey(target.hive, key) : reg::DeleteKey(target.hive, key, true);
        // Removing a category the class does not have counts as done. Any other error ends the
        // loop, and the entries handled before it stay changed.
        if (error != ERROR_SUCCESS && !(error == ERROR_FILE_NOT_FOUND && !add))
            return comlite::RegistryResult(error);
    }
    if (!add) {
        // An emptied list key goes too.
        std::vector<std::string> left;
        // The list key is deleted only when listing it succeeds and shows no sub-keys, so
        // categories registered by other calls survive. The outcome of this tidying does not
        // affect the result.
        if (reg::SubKeys(target.hive, base, left) == ERROR_SUCCESS && left.empty())
            reg::DeleteKey(target.hive, base);
    }
    return S_OK;
}

// Holds no data of its own: each call works directly on the registry, so separate managers see
// each other's changes.
class CategoriesManager final : public ICatRegister,
                                public ICatInformation,
                                public comlite::ObjectRoot {
public:
    COMLITE_IUNKNOWN_METHODS(ICatRegister)

    HRESULT RegisterCategories(ULONG count, CATEGORYINFO* infos) override {
        if (count && !infos)
            return E_POINTER;
        return comlite::Guard([&]() -> HRESULT {
            auto target = comlite::WriteTarget();
            for (ULONG i = 0; i < count; ++i) {
                std::string key =
                    target.prefix + "Component Categories\\" + comlite::FormatGuid(infos[i].catid);
                // The value's name is the locale in lower-case hexadecimal without padding, so
                // 1033 becomes "409". GetCategoryDesc must format it in the same way to find the
                // text again.
                char locale[16];
                std::snprintf(locale, sizeof locale, "%x", infos[i].lcid);
                std::u16string_view text(infos[i].szDescription, std::char_traits<char16_t>::length(
                                                                     infos[i].szDescription));
                if (text.size() > 127)
                    text = text.substr(0, 127);
                LONG error = reg::CreateKey(target.hive, key);
                if (error == ERROR_SUCCESS)
                    error = reg::SetValue(target.hive, key, locale,
                                          reg::Value::String(comlite::Utf16ToUtf8(text)));
                if (error != ERROR_SUCCESS)
                    return comlite::RegistryResult(error);
            }
            return S_OK;
        });
    }
    HRESULT UnRegisterCategories(ULONG count, CATID* catids) override {
        if (count && !catids)
            return E_POINTER;
        return comlite::Guard([&]() -> HRESULT {
            auto target = comlite::WriteTarget();
            for (ULONG i = 0; i < count; ++i)
                reg::DeleteKey(target.hive,
                               target.prefix + "Component Categories\\" +
                                   comlite::FormatGuid(catids[i]),
                               true);
            return S_OK;
        });
    }
    // This and the next three methods differ only in the sub-key and in adding or removing; the
    // null check on catids is left to WriteClassCategories.
    HRESULT RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* catids) override {
        return comlite::Guard([&] {
            return WriteClassCategories(clsid, count, catids, "Implemented Categories", true);
        });
    }
    HRESULT UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* catids) override {
        return comlite::Guard([&] {
            return WriteClassCategories(clsid, count, catids, "Implemented Categories", false);
        });
    }
    HRESULT RegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* catids) override {
        return comlite::Guard([&] {
            return WriteClassCategories(clsid, count, catids, "Required Categories", true);
        });
    }
    HRESULT UnRegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* catids) override {
        return comlite::Guard([&] {
            return WriteClassCategories(clsid, count, catids, "Required Categories", false);
        });
    }

    HRESULT EnumCategories(LCID, IEnumCATEGORYINFO** out) override {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetCategoryDesc(REFCATID catid, LCID lcid, LPOLESTR* description) override {
        if (!description)
            return E_POINTER;
        *description = nullptr;
        return comlite::Guard([&]() -> HRESULT {
            std::string key = "Component Categories\\" + comlite::FormatGuid(catid);
            char locale[16];
            std::snprintf(locale, sizeof locale, "%x", lcid);
            // The exact locale is tried first, then the description stored under "409".
            // E_INVALIDARG means that neither exists.
            auto text = reg::GetString(reg::Hive::ClassesRoot, key, locale);
            if (!text)
                text = reg::GetString(reg::Hive::ClassesRoot, key, "409");
            if (!text)
                return E_INVALIDARG;
            BSTR b = comlite::MakeBstrFromUtf8(*text);
            UINT n = SysStringLen(b);
            // The caller frees the text with CoTaskMemFree, which cannot take a BSTR because that
            // points behind its length prefix. Hence the copy, with one more character for the
            // terminator: a text of 5 takes 6 characters, or 12 bytes.
            auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((n + 1) * sizeof(OLECHAR)));
            if (copy)
                std::char_traits<char16_t>::copy(copy, b, n + 1);
            SysFreeString(b);
            *description = copy;
            return copy ? S_OK : E_OUTOFMEMORY;
        });
    }
    HRESULT EnumClassesOfCategories(ULONG implCount, const CATID* impl, ULONG reqCount,
                                    const CATID* req, IEnumGUID** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // A null list is accepted only when its count is 0 or kAny, the two cases in which
        // Qualifies does not read it.
        if ((implCount != kAny && implCount && !impl) || (reqCount != kAny && reqCount && !req))
            return E_POINTER;
        return comlite::Guard([&] {
            std::vector<GUID> classes;
            // All registered classes are checked now, each with up to two key listings, rather
            // than while the caller walks the enumerator.
            for (const GUID& clsid : GuidSubKeys("CLSID"))
                if (Qualifies(clsid, implCount, impl, reqCount, req))
                    classes.push_back(clsid);
            *out = new GuidEnumerator(std::move(classes));
            return S_OK;
        });
    }
    HRESULT IsClassOfCategories(REFCLSID clsid, ULONG implCount, const CATID* impl, ULONG reqCount,
                                const CATID* req) override {
        // S_FALSE is the "no" answer and is itself a success code, so callers must compare with
        // S_OK instead of using SUCCEEDED.
        return comlite::Guard(
            [&] { return Qualifies(clsid, implCount, impl, reqCount, req) ? S_OK : S_FALSE; });
    }
    HRESULT EnumImplCategoriesOfClass(REFCLSID clsid, IEnumGUID** out) override {
        return EnumOfClass(clsid, "\\Implemented Categories", out);
    }
    HRESULT EnumReqCategoriesOfClass(REFCLSID clsid, IEnumGUID** out) override {
        return EnumOfClass(clsid, "\\Required Categories", out);
    }

protected:
    void* FindInterface(const IID& iid) override {
        // Each interface is a separate base with its own address inside the object. The result
        // travels as void*, so the cast to the right base has to happen here.
        if (iid == IID_ICatRegister)
            return static_cast<ICatRegister*>(this);
        if (iid == IID_ICatInformation)
            return static_cast<ICatInformation*>(this);
        return nullptr;
    }

private:
    static HRESULT EnumOfClass(REFCLSID clsid, const char* subKey, IEnumGUID** out) {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // subKey is joined straight to the class key and so brings its own leading backslash,
        // unlike the one given to WriteClassCategories.
        return comlite::Guard([&] {
            *out = new GuidEnumerator(GuidSubKeys(comlite::ClassKey(clsid) + subKey));
            return S_OK;
        });
    }
};

} // namespace

namespace comlite {

HRESULT CreateCategoriesManager(REFIID riid, void** ppv) {
    return Guard([&] {
        auto* manager = new CategoriesManager;
        HRESULT hr = manager->QueryInterface(riid, ppv);
        // Drops the reference the object was created with. After a successful QueryInterface the
        // caller's reference keeps the manager alive; after a failed one this call destroys it.
        manager->Release();
        return hr;
    });
}

} // namespace comlite
