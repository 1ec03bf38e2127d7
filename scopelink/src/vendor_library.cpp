#include "vendor_library.h"

#include <cstdint>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/ini/profile.h"

namespace scopelink {

namespace {

// The rule every library-loading path of the platform follows: only root or
// the user may change what is loaded.
bool Trusted(const struct stat& st) {
    return (st.st_uid == ::getuid() || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

bool VendorLibrary::Load(const std::string& folder, const std::string& name) {
    Release();
    if (name.empty() || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos || name.find("..") != std::string::npos)
        return false;
    if (folder.empty() || folder[0] != '/')
        return false;
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !Trusted(st))
        return false;
    std::string path = folder + "/" + name;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !Trusted(st))
        return false;
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    complete_ = true;
    return handle_ != nullptr;
}

void VendorLibrary::Release() {
    if (handle_)
        ::dlclose(handle_);
    handle_ = nullptr;
    complete_ = true;
}

void CopyText(char* field, std::size_t size, const char* text) {
    if (size == 0)
        return;
    std::size_t n = ::strnlen(text, size - 1);
    std::memcpy(field, text, n);
    field[n] = '\0';
}

std::string LibraryName(const char* configFile, const char* key) {
    std::string name = platform::GetProfileString("Libraries", key, "", configFile);
    if (name.size() > 127)
        name.resize(127);
    return name;
}

int RecordBuffer::Int32At(std::size_t offset) const {
    std::int32_t v;
    std::memcpy(&v, bytes + offset, sizeof v);
    return v;
}

double RecordBuffer::DoubleAt(std::size_t offset) const {
    double v;
    std::memcpy(&v, bytes + offset, sizeof v);
    return v;
}

std::string RecordBuffer::TextAt(std::size_t offset) const {
    const char* start = reinterpret_cast<const char*>(bytes + offset);
    return std::string(start, ::strnlen(start, sizeof bytes - offset));
}

} // namespace scopelink
