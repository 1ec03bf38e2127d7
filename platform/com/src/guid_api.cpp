// GUIDs as text and ProgIDs.
#include <cstring>
#include <string>

#include "bstr.h"
#include "classes_tree.h"
#include "comlite/object.h"
#include "guid_text.h"
#include "utf.h"

namespace {

// Widens char by char, which is right only for ASCII such as the output of FormatGuid; registry
// text goes through Utf8ToUtf16 instead.
std::u16string Wide(const std::string& ascii) {
    return {ascii.begin(), ascii.end()};
}

// Returns a terminated copy in task memory, which the caller frees with CoTaskMemFree, or null
// when the allocation fails.
LPOLESTR TaskMemText(const std::u16string& text) {
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
    if (!out)
        return nullptr;
    std::memcpy(out, text.data(), text.size() * sizeof(OLECHAR));
    out[text.size()] = 0;
    return out;
}

std::u16string_view OleView(LPCOLESTR text) {
    std::size_t n = 0;
    while (text[n])
        ++n;
    return {text, n};
}

} // namespace

extern "C" {

COMLITE_API HRESULT IIDFromString(LPCOLESTR text, IID* iid) {
    if (!iid)
        return E_INVALIDARG;
    if (!text) {
        *iid = GUID_NULL;
        return S_OK;
    }
    auto g = comlite::ParseGuid(OleView(text));
    // Malformed text leaves *iid as it was, unlike CLSIDFromString, which resets its output.
    if (!g)
        return CO_E_CLASSSTRING;
    *iid = *g;
    return S_OK;
}

// Takes the braced GUID form or, failing that, a registered ProgID.
COMLITE_API HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
    if (!clsid)
        return E_INVALIDARG;
    if (!text) {
        *clsid = GUID_NULL;
        return S_OK;
    }
    if (auto g = comlite::ParseGuid(OleView(text))) {
        *clsid = *g;
        return S_OK;
    }
    // Text that opens with a brace was meant as a GUID, so a malformed one is refused without a
    // registry lookup.
    if (text[0] != u'{' && CLSIDFromProgID(text, clsid) == S_OK)
        return S_OK;
    *clsid = GUID_NULL;
    return CO_E_CLASSSTRING;
}

COMLITE_API int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size) {
    // 39 is the 38 characters of the braced form plus the terminator; the returned count includes
    // the terminator too. A smaller buffer is left untouched.
    if (!buffer || size < 39)
        return 0;
    std::string text = comlite::FormatGuid(guid);
    for (std::size_t i = 0; i < text.size(); ++i)
        buffer[i] = static_cast<OLECHAR>(text[i]);
    buffer[text.size()] = 0;
    return 39;
}

COMLITE_API HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) {
    if (!text)
        return E_INVALIDARG;
    *text = TaskMemText(Wide(comlite::FormatGuid(clsid)));
    return *text ? S_OK : E_OUTOFMEMORY;
}

COMLITE_API HRESULT CLSIDFromProgID(LPCOLESTR progID, CLSID* clsid) {
    if (!progID || !clsid)
        return E_INVALIDARG;
    return comlite::Guard([&]() -> HRESULT {
        std::string name = comlite::OleToUtf8(progID);
        // A ProgID is one key name right below the classes root.
        if (name.empty() || name.find('\\') != std::string::npos)
            return CO_E_CLASSSTRING;
        // For the ProgID "comlite.TestAdder" this reads the unnamed value of
        // "comlite.TestAdder\CLSID", which must hold a braced GUID.
        auto value = comlite::ClassesDefault(name + "\\CLSID");
        if (!value)
            return CO_E_CLASSSTRING;
        auto g = comlite::ParseGuid(std::string_view(*value));
        if (!g)
            return CO_E_CLASSSTRING;
        *clsid = *g;
        return S_OK;
    });
}

COMLITE_API HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progID) {
    if (!progID)
        return E_INVALIDARG;
    *progID = nullptr;
    return comlite::Guard([&]() -> HRESULT {
        auto value = comlite::ClassesDefault(comlite::ClassKey(clsid) + "\\ProgID");
        if (!value || value->empty())
            return REGDB_E_CLASSNOTREG;
        // UTF-16 never needs more units than UTF-8 needs bytes, so the byte count is a large
        // enough buffer. The resize then cuts it to the units written: a two-byte "é" becomes one
        // unit.
        std::u16string wide(value->size(), 0);
        wide.resize(comlite::Utf8ToUtf16(*value, wide.data()));
        *progID = TaskMemText(wide);
        return *progID ? S_OK : E_OUTOFMEMORY;
    });
}

} // extern "C"
