#include "vendor_library.h"

#include <cstdint>
#include <cstring>

#include "platform/ini/profile.h"

namespace scopelink {

bool VendorLibrary::Load(const std::string& folder, const std::string& name) {
    Release();
    if (name.empty() || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos || name.find("..") != std::string::npos)
        return false;
    if (folder.empty() || folder[0] != '/')
        return false;
    // The same checks and the same loading as the component loader's: the
    // folders on the way, the links and the file are checked on their
    // descriptors and the checked file is what gets loaded.
    handle_ =
        comlite::LoadCheckedLibrary(folder + "/" + name, RTLD_NOW | RTLD_LOCAL, &file_, nullptr);
    complete_ = true;
    return handle_ != nullptr;
}

void VendorLibrary::Release() {
    if (handle_)
        ::dlclose(handle_);
    handle_ = nullptr;
    comlite::CloseServerFile(file_);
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
