// The sorted file lists of a series: names ordered by the user locale's
// case-insensitive compare, duplicates dropped, filled from one folder.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace imgio {

struct SeriesListEntry {
    std::string folded; // lower-case: what is sorted and matched on
    std::string onDisk; // as the folder lists it: what is opened
};

class SeriesList {
public:
    SeriesList();
    ~SeriesList();
    SeriesList(const SeriesList&) = delete;
    SeriesList& operator=(const SeriesList&) = delete;

    // Adds the name in its sorted place; false for a duplicate.
    bool add(std::string_view onDisk);
    void removeAt(size_t index);
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const SeriesListEntry& operator[](size_t index) const { return entries_[index]; }
    const std::vector<SeriesListEntry>& entries() const { return entries_; }

    // Whether a sorts before b.
    bool before(const std::string& a, const std::string& b) const;

private:
    struct Collation;
    std::unique_ptr<Collation> collation_;
    std::vector<SeriesListEntry> entries_;
};

// The regular files of the folder (a "\" or "/" at its end is allowed)
// whose lower-cased names start with the lower-cased prefix.
void listFolderInto(SeriesList& list, std::string_view folder, std::string_view prefix);

// The folder joined with a name, with a "/" added when the folder ends in
// neither "\" nor "/" (and is not empty).
std::string seriesJoinPath(std::string_view folder, std::string_view name);

} // namespace imgio
