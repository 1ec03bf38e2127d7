/*
 * Collects values in sets addressed by four names and computes the median of a set, or the mean of
 * the medians over all third names. Each name is first turned into a number, counted separately
 * for each of the four positions, and the four numbers together form the key of the set. Adding a
 * value creates missing names and sets, whereas asking for a median creates nothing. Computing a
 * median sorts the stored values in place, so it changes their order.
 */
#include "core/stats/replicate_medians.h"

#include <algorithm>

#include "core/stats/descriptive_stats.h"

namespace slidebank {

// Needs n of at least 1 and no more than the number of stored values; GetMedian ensures the lower
// bound by returning early. The values 9, 1 and 4 sort to 1, 4, 9, and n = 3 picks index 1, which
// is 4. With n = 4 the values at indices 1 and 2 are combined.
double DoubleSet::Median(int n) {
    std::sort(values_.begin(), values_.end());
    const auto m = static_cast<std::size_t>(n / 2);
    if (n % 2 != 0)
        return values_[m];
    return MidpointAverage(values_[m - 1], values_[m]);
}

// Compares names exactly, including case, and returns the first match or -1.
int IndexOfName(std::string_view name, const std::vector<std::string>& list) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == name)
            return static_cast<int>(i);
    return -1;
}

void AddUniqueName(std::string_view name, std::vector<std::string>& list) {
    if (IndexOfName(name, list) < 0)
        list.emplace_back(name);
}

namespace ReplicateMedians {

// One shared empty set lets FindSet return a reference even when nothing was found; it is const,
// so no caller can add to it by accident.
const DoubleSet& MedianAnalyser::EmptySet() {
    static const DoubleSet empty;
    return empty;
}

std::string MedianAnalyser::MakeKey(std::string_view name1, std::string_view name2,
                                    std::string_view name3, std::string_view name4) {
    std::string key;
    // The 9 extra characters are the three separators of three characters each.
    key.reserve(name1.size() + name2.size() + name3.size() + name4.size() + 9);
    key.append(name1).append("<|>").append(name2).append("<|>").append(name3).append("<|>").append(
        name4);
    return key;
}

int MedianAnalyser::find(int position, std::string_view name) const {
    const auto& index = index_[std::size_t(position)];
    const auto it = index.find(name);
    return it == index.end() ? -1 : it->second;
}

// The number given to a new name is the list's size before the append, so it is also the name's
// index in names_. Names are only appended until Clear, which keeps numbers already used in keys
// valid.
int MedianAnalyser::intern(int position, std::string_view name) {
    const int found = find(position, name);
    if (found >= 0)
        return found;
    auto& list = names_[std::size_t(position)];
    const int at = static_cast<int>(list.size());
    list.emplace_back(name);
    index_[std::size_t(position)].emplace(list.back(), at);
    return at;
}

// A name unknown at its position cannot belong to any set, so the search ends there without
// registering it. The result can be modified although the method is const, which GetMedian needs
// for sorting.
DoubleSet* MedianAnalyser::lookup(std::string_view n1, std::string_view n2, std::string_view n3,
                                  std::string_view n4) const {
    const std::string_view names[4] = {n1, n2, n3, n4};
    Key key;
    for (int p = 0; p < 4; ++p) {
        key[std::size_t(p)] = find(p, names[p]);
        if (key[std::size_t(p)] < 0)
            return nullptr;
    }
    const auto it = sets_.find(key);
    return it == sets_.end() ? nullptr : it->second.get();
}

void MedianAnalyser::AddValue(std::string_view name1, std::string_view name2,
                              std::string_view name3, std::string_view name4, double value) {
    FindOrCreateSet(name1, name2, name3, name4).Add(value);
}

const DoubleSet& MedianAnalyser::FindSet(std::string_view name1, std::string_view name2,
                                         std::string_view name3, std::string_view name4) const {
    const DoubleSet* found = lookup(name1, name2, name3, name4);
    return found ? *found : EmptySet();
}

DoubleSet& MedianAnalyser::FindOrCreateSet(std::string_view name1, std::string_view name2,
                                           std::string_view name3, std::string_view name4) {
    const Key key{intern(0, name1), intern(1, name2), intern(2, name3), intern(3, name4)};
    // A new key starts with an empty pointer, which is filled at once. The set lives on the heap,
    // so growth of the map does not move it.
    auto& slot = sets_[key];
    if (!slot)
        slot = std::make_unique<DoubleSet>();
    return *slot;
}

// The median is set to 0 when there are no values, so only the return value tells this case from a
// real median of 0.
bool MedianAnalyser::GetMedian(std::string_view name1, std::string_view name2,
                               std::string_view name3, std::string_view name4, double& median) {
    DoubleSet* found = lookup(name1, name2, name3, name4);
    const int n = found ? found->Count() : 0;
    if (n <= 0) {
        median = 0;
        return false;
    }
    median = found->Median(n);
    return true;
}

double MedianAnalyser::GetMeanOfReplicateMedians(std::string_view name1, std::string_view name2,
                                                 std::string_view name4) {
    ValueAverager averager;
    double median = 0;
    // The list holds the third names of all sets, including those never used with these other
    // names. Such combinations are skipped rather than averaged in as 0.
    for (const std::string& replicate : names_[2])
        if (GetMedian(name1, name2, replicate, name4, median))
            averager.Add(median);
    return averager.Mean();
}

// Replaces the caller's list with every third name added since the last Clear, in order of first
// appearance.
int MedianAnalyser::GetReplicates(std::vector<std::string>& replicates) const {
    replicates = names_[2];
    return static_cast<int>(replicates.size());
}

// Names, indices and sets have to be cleared together, because the keys of the sets refer to
// positions in the lists. References to sets obtained earlier are invalid afterwards.
void MedianAnalyser::Clear() {
    for (auto& list : names_)
        list.clear();
    for (auto& index : index_)
        index.clear();
    sets_.clear();
}

} // namespace ReplicateMedians

} // namespace slidebank
