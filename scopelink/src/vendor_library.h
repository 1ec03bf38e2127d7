// One of the vendor's device libraries, loaded for the length of a Connect:
// found by its file name in the vendor's library folder, loaded only from a
// place that only root or the user can change, and its entry points looked
// up by name.
#pragma once

#include <cstddef>
#include <string>

#include <dlfcn.h>

#include "comlite/server_file.h"

namespace scopelink {

// The library file named for `key` in the configuration file's [Libraries]
// section (at most 127 characters, empty when missing).
std::string LibraryName(const char* configFile, const char* key);

class VendorLibrary {
public:
    VendorLibrary() = default;
    ~VendorLibrary() { Release(); }
    VendorLibrary(const VendorLibrary&) = delete;
    VendorLibrary& operator=(const VendorLibrary&) = delete;

    // Loads `folder`/`name` through comlite::LoadCheckedLibrary. Refused
    // (false): an empty name, a name that holds "/", "\" or "..", a folder
    // that is not absolute, anything the checked opener refuses (a folder
    // or link on the way, or the file, that someone other than root or the
    // user owns or may change; a file that is not a regular file or is a
    // link), or one the loader cannot load.
    bool Load(const std::string& folder, const std::string& name);
    void Release();
    bool Loaded() const { return handle_ != nullptr; }

    // Looks an entry point up; a required one that is missing makes the
    // library incomplete.
    template <class F> void Bind(F& slot, const char* name, bool required = true) {
        void* address = handle_ ? dlsym(handle_, name) : nullptr;
        slot = reinterpret_cast<F>(address);
        if (!address && required)
            complete_ = false;
    }
    bool Complete() const { return handle_ && complete_; }

    // Loads the library the configuration file names for `key` from
    // `folder` and looks its entry points up through `bind`; false, with
    // nothing loaded, when it cannot be loaded or lacks a required one.
    template <class BindAll>
    bool Connect(const char* configFile, const char* key, const char* folder, BindAll bindAll) {
        if (!Load(folder, LibraryName(configFile, key)))
            return false;
        bindAll();
        if (Complete())
            return true;
        Release();
        return false;
    }

private:
    void* handle_ = nullptr;
    comlite::ServerFile file_; // open while the library is loaded
    bool complete_ = true;
};

// Copies a zero-terminated text into a fixed field of `size` bytes, cut to
// fit and always terminated.
void CopyText(char* field, std::size_t size, const char* text);
template <std::size_t N> void CopyText(char (&field)[N], const char* text) {
    CopyText(field, N, text);
}

// A zeroed record buffer, larger than any record the libraries fill, so
// that a library writing past the fields this side reads writes into it.
struct RecordBuffer {
    alignas(8) unsigned char bytes[512] = {};
    void* get() { return bytes; }
    char* text() { return reinterpret_cast<char*>(bytes); }
    int Int32At(std::size_t offset) const;
    double DoubleAt(std::size_t offset) const;
    // The zero-terminated text at offset, within the buffer.
    std::string TextAt(std::size_t offset) const;
};

} // namespace scopelink
