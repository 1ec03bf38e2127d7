// BSTRs are a 32-bit byte count followed by the UTF-16 text and a null
// character; the BSTR points at the text. Every module frees them here, so a
// BSTR made in one library may be freed in another.
#include "bstr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "utf.h"

namespace comlite {

namespace {

// Largest length whose byte count still fits the 32-bit prefix together with
// the prefix and the terminator.
constexpr std::size_t kMaxLength = (0xFFFFFFFFu - sizeof(std::uint32_t) - 2) / 2;

std::uint32_t* Header(BSTR bstr) {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(bstr) - sizeof(std::uint32_t));
}

// Room for `length` characters, prefix and terminator set, text unset.
BSTR Allocate(std::size_t length) {
    if (length > kMaxLength)
        return nullptr;
    void* block = std::malloc(sizeof(std::uint32_t) + length * 2 + 2);
    if (!block)
        return nullptr;
    auto* header = static_cast<std::uint32_t*>(block);
    *header = static_cast<std::uint32_t>(length * 2);
    BSTR text = reinterpret_cast<BSTR>(header + 1);
    text[length] = 0;
    return text;
}

std::size_t OleLength(const OLECHAR* text) {
    std::size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

} // namespace

BSTR MakeBstr(std::u16string_view text) {
    if (text.size() > kMaxLength)
        throw std::bad_alloc();
    BSTR b = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!b)
        throw std::bad_alloc();
    return b;
}

BSTR MakeBstrFromUtf8(std::string_view utf8) {
    if (utf8.size() > kMaxLength)
        throw std::bad_alloc();
    BSTR b = SysAllocStringFromUtf8(utf8.data(), static_cast<UINT>(utf8.size()));
    if (!b)
        throw std::bad_alloc();
    return b;
}

std::u16string_view BstrView(BSTR bstr) {
    if (!bstr)
        return {};
    return {bstr, SysStringLen(bstr)};
}

std::string BstrToUtf8(BSTR bstr) {
    return Utf16ToUtf8(BstrView(bstr));
}

std::string OleToUtf8(const OLECHAR* text) {
    if (!text)
        return {};
    return Utf16ToUtf8(std::u16string_view(text, OleLength(text)));
}

} // namespace comlite

using comlite::Allocate;
using comlite::Header;
using comlite::OleLength;

extern "C" {

COMLITE_API void* CoTaskMemAlloc(size_t size) {
    return std::malloc(size ? size : 1);
}

COMLITE_API void* CoTaskMemRealloc(void* block, size_t size) {
    return std::realloc(block, size ? size : 1);
}

COMLITE_API void CoTaskMemFree(void* block) {
    std::free(block);
}

COMLITE_API BSTR SysAllocString(const OLECHAR* text) {
    if (!text)
        return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(OleLength(text)));
}

COMLITE_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    BSTR b = Allocate(length);
    if (b && text)
        std::memcpy(b, text, std::size_t{length} * 2);
    else if (b)
        std::memset(b, 0, std::size_t{length} * 2);
    return b;
}

COMLITE_API INT SysReAllocStringLen(BSTR* bstr, const OLECHAR* text, UINT length) {
    if (!bstr)
        return 0;
    // The new text may lie inside the old BSTR, so it is copied first.
    BSTR b = SysAllocStringLen(text, length);
    if (!b)
        return 0;
    SysFreeString(*bstr);
    *bstr = b;
    return 1;
}

COMLITE_API INT SysReAllocString(BSTR* bstr, const OLECHAR* text) {
    return SysReAllocStringLen(bstr, text, text ? static_cast<UINT>(OleLength(text)) : 0);
}

COMLITE_API void SysFreeString(BSTR bstr) {
    if (bstr)
        std::free(Header(bstr));
}

COMLITE_API UINT SysStringLen(BSTR bstr) {
    return bstr ? *Header(bstr) / 2 : 0;
}

COMLITE_API UINT SysStringByteLen(BSTR bstr) {
    return bstr ? *Header(bstr) : 0;
}

COMLITE_API BSTR SysAllocStringFromUtf8(const char* utf8, UINT length) {
    if (!utf8)
        length = 0;
    // Every UTF-8 byte yields at most one UTF-16 unit: convert into room for
    // the worst case, then give back what a text of wide characters left.
    BSTR b = Allocate(length);
    if (!b)
        return nullptr;
    std::size_t units = length ? comlite::Utf8ToUtf16({utf8, length}, b) : 0;
    if (units < length) {
        b[units] = 0;
        *Header(b) = static_cast<std::uint32_t>(units * 2);
        if (units < length / 2) {
            void* smaller = std::realloc(Header(b), sizeof(std::uint32_t) + units * 2 + 2);
            if (smaller)
                b = reinterpret_cast<BSTR>(static_cast<std::uint32_t*>(smaller) + 1);
        }
    }
    return b;
}

COMLITE_API UINT SysStringToUtf8(BSTR bstr, char* buffer, UINT size) {
    std::string text;
    try {
        text = comlite::BstrToUtf8(bstr);
    } catch (...) {
        if (buffer && size)
            buffer[0] = 0;
        return 0;
    }
    if (buffer && size) {
        std::size_t n = text.size() < size ? text.size() : size - 1;
        std::memcpy(buffer, text.data(), n);
        buffer[n] = 0;
    }
    return static_cast<UINT>(text.size());
}

} // extern "C"
