// Calling the host object's methods the way a plug-in does: through the
// interface's table by slot number, with the plug-in's argument types.
#pragma once

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "comlite/comlite.h"

namespace hosttest {

template <class... A> HRESULT CallSlot(void* itf, int slot, A... args) {
    using Entry = HRESULT (*)(void*, A...);
    void** table = *static_cast<void***>(itf);
    return reinterpret_cast<Entry>(table[slot])(itf, args...);
}

// What the recording callbacks saw, one text per argument.
inline std::vector<std::string>& Seen() {
    static std::vector<std::string> seen;
    return seen;
}

inline void Note(const char* text) {
    if (!text) {
        Seen().emplace_back("null");
        return;
    }
    std::string& quoted = Seen().emplace_back(1, '"');
    quoted += text;
    quoted += '"';
}
inline void Note(bool value) {
    Seen().push_back(value ? "true" : "false");
}
inline void Note(std::int32_t value) {
    Seen().push_back(std::to_string(value));
}
inline void Note(std::uint32_t value) {
    Seen().push_back(std::to_string(value));
}
inline void Note(double value) {
    std::ostringstream s;
    s << value;
    Seen().push_back(s.str());
}
template <class... A> void NoteAll(A... args) {
    (Note(args), ...);
}

// The message of the exceptions the throwing callbacks raise.
inline std::string& ThrowText() {
    static std::string text;
    return text;
}

template <class F> struct Throwing;
template <class R, class... A> struct Throwing<R (*)(A...)> {
    static R Callback(A...) { throw std::runtime_error(ThrowText()); }
};

inline BSTR Bstr(const std::string& utf8) {
    return SysAllocStringFromUtf8(utf8.data(), static_cast<UINT>(utf8.size()));
}

inline std::string Utf8(BSTR b) {
    std::string out(SysStringToUtf8(b, nullptr, 0), '\0');
    SysStringToUtf8(b, out.data(), static_cast<UINT>(out.size() + 1));
    return out;
}

} // namespace hosttest
