// The sorted series lists and the folder enumeration that fills them.
#include "series_list.h"

#include "series_names.h"

#include <algorithm>
#include <filesystem>
#include <locale.h>
#include <string.h>
#include <system_error>

namespace imgio {

// The collation of the user's locale, or the C locale when the user's
// cannot be made.
struct SeriesList::Collation {
    locale_t locale = nullptr;
    Collation() {
        // An empty name makes newlocale take the collation from the process environment.
        locale = newlocale(LC_COLLATE_MASK, "", nullptr);
        if (locale == nullptr)
            locale = newlocale(LC_COLLATE_MASK, "C", nullptr);
    }
    ~Collation() {
        if (locale != nullptr)
            freelocale(locale);
    }
    // The destructor frees the locale, so a copy would free it a second time.
    Collation(const Collation&) = delete;
    Collation& operator=(const Collation&) = delete;
};

SeriesList::SeriesList() : collation_(std::make_unique<Collation>()) {}

// Defaulted here rather than in the header, because the unique_ptr can destroy a Collation only
// where that type is complete.
SeriesList::~SeriesList() = default;

bool SeriesList::before(const std::string& a, const std::string& b) const {
    // A null locale means that neither newlocale call worked; names then sort by their bytes
    // alone.
    if (collation_->locale != nullptr) {
        const int c = strcoll_l(a.c_str(), b.c_str(), collation_->locale);
        if (c != 0)
            return c < 0;
    }
    // Names the locale ranks equal keep one order: their bytes'.
    return a < b;
}

bool SeriesList::add(std::string_view onDisk) {
    SeriesListEntry entry{seriesLower(onDisk), std::string(onDisk)};
    // The byte order that breaks ties in before() ranks only identical folded names as equal, so a
    // duplicate can only sit exactly at this place. "A.tif" after "a.tif" is refused, and the
    // spelling added first stays.
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), entry,
                                     [this](const SeriesListEntry& x, const SeriesListEntry& y) {
                                         return before(x.folded, y.folded);
                                     });
    if (at != entries_.end() && at->folded == entry.folded)
        return false;
    entries_.insert(at, std::move(entry));
    return true;
}

void SeriesList::removeAt(size_t index) {
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

void listFolderInto(SeriesList& list, std::string_view folder, std::string_view prefix) {
    namespace fs = std::filesystem;
    // One character is always kept, so the root "/" stays a root while "/data//" becomes "/data".
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.remove_suffix(1);
    const fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
    const std::string wanted = seriesLower(prefix);
    // A folder that cannot be opened adds nothing and raises no error to the caller.
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec)
        return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            return;
        // A separate code keeps a failed type query from ending the loop: it skips this entry
        // only.
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        const std::string name = it->path().filename().string();
        // An empty prefix matches every regular file.
        if (seriesLower(name).compare(0, wanted.size(), wanted) == 0 &&
            name.size() >= wanted.size())
            list.add(name);
    }
}

std::string seriesJoinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '/';
    path += name;
    return path;
}

} // namespace imgio
