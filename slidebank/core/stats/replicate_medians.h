// Values collected under a key of four names, with the median of each key
// and the mean of the replicate medians of one slide: what the summary
// table's per-slide rows report.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace slidebank {

// A growable list of doubles in the order they were added.
class DoubleSet {
public:
    void Add(double x) { values_.push_back(x); }
    int Count() const { return static_cast<int>(values_.size()); }
    const std::vector<double>& Values() const { return values_; }
    // Sorts the set, then the middle value of n, or for an even n the
    // average of the two middle values. n is the set's size, above 0.
    double Median(int n);

private:
    std::vector<double> values_;
};

// Position of the first name equal to `name` (case counts), -1 when absent.
int IndexOfName(std::string_view name, const std::vector<std::string>& list);
// Appends the name unless the list holds it.
void AddUniqueName(std::string_view name, std::vector<std::string>& list);

namespace ReplicateMedians {

class ValueAverager {
public:
    ValueAverager() { Reset(); }
    void Reset() {
        sum_ = 0;
        count_ = 0;
    }
    void Add(double x) {
        sum_ += x;
        count_ += 1;
    }
    // sum / count; 0 when nothing was added.
    double Mean() const { return count_ <= 0 ? 0.0 : sum_ / count_; }

private:
    double sum_ = 0;
    std::int32_t count_ = 0;
};

class MedianAnalyser {
public:
    MedianAnalyser() = default;
    MedianAnalyser(const MedianAnalyser&) = delete;
    MedianAnalyser& operator=(const MedianAnalyser&) = delete;

    // "n1<|>n2<|>n3<|>n4".
    static std::string MakeKey(std::string_view name1, std::string_view name2,
                               std::string_view name3, std::string_view name4);

    // Adds the value under its key; each name joins its position's list
    // the first time it is met. Builds no strings for names met before.
    void AddValue(std::string_view name1, std::string_view name2, std::string_view name3,
                  std::string_view name4, double value);
    // The key's set, or the shared empty set; never creates one.
    const DoubleSet& FindSet(std::string_view name1, std::string_view name2, std::string_view name3,
                             std::string_view name4) const;
    DoubleSet& FindOrCreateSet(std::string_view name1, std::string_view name2,
                               std::string_view name3, std::string_view name4);
    // False and 0 when the key holds no value.
    bool GetMedian(std::string_view name1, std::string_view name2, std::string_view name3,
                   std::string_view name4, double& median);
    // The plain mean of the medians of every replicate (in first-seen order)
    // that has values under name1, name2 and name4; 0 when none has.
    double GetMeanOfReplicateMedians(std::string_view name1, std::string_view name2,
                                     std::string_view name4);
    // The replicate names in first-seen order; returns their number.
    int GetReplicates(std::vector<std::string>& replicates) const;
    void Clear();

    const std::vector<std::string>& FirstNames() const { return names_[0]; }
    const std::vector<std::string>& Slides() const { return names_[1]; }
    const std::vector<std::string>& Replicates() const { return names_[2]; }
    const std::vector<std::string>& Parameters() const { return names_[3]; }
    std::size_t SetCount() const { return sets_.size(); }

    // The one empty set that stands for every missing key.
    static const DoubleSet& EmptySet();

private:
    using Key = std::array<int, 4>;
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    using NameIndex = std::unordered_map<std::string, int, NameHash, std::equal_to<>>;

    int intern(int position, std::string_view name);
    int find(int position, std::string_view name) const;
    // The key's set, null when the key holds none.
    DoubleSet* lookup(std::string_view n1, std::string_view n2, std::string_view n3,
                      std::string_view n4) const;

    std::array<std::vector<std::string>, 4> names_;
    std::array<NameIndex, 4> index_;
    std::map<Key, std::unique_ptr<DoubleSet>> sets_;
};

} // namespace ReplicateMedians

} // namespace slidebank
