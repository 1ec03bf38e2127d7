/*
 * Holds the name comparisons that decide how databases merge, working on plain strings without
 * touching a database. Letter case matters in some rules and is ignored in others, so each
 * comparison must keep its own spelling rule.
 */
#include "core/merge/merge_rules.h"

#include <algorithm>
#include <cctype>

namespace slidebank::merge {

namespace {

std::string UpperCase(std::string s) {
    for (auto& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

// Field order decides, not the order of the conditions: for SLIDE_ID followed by ID the result is
// SLIDE_ID. A name such as CELL_IDENTIFIER matches too, because it contains "_ID".
std::optional<std::string> KeyField(const std::vector<std::string>& fieldNames) {
    for (const auto& name : fieldNames)
        if (name == "IDENTIFIER" || name == "ID" || UpperCase(name) == "NUMBER" ||
            name.find("_ID") != std::string::npos)
            return name;
    return std::nullopt;
}

std::optional<std::string> FirstFieldOf(const std::vector<std::string>& fieldNames,
                                        const std::string& first, const std::string& second) {
    // The wanted names are the outer loop, so the first wanted name wins even when the second
    // stands earlier in the table.
    for (const auto& wanted : {first, second})
        if (std::find(fieldNames.begin(), fieldNames.end(), wanted) != fieldNames.end())
            return wanted;
    return std::nullopt;
}

std::optional<std::string> SetupNamesField(const std::string& datasetFieldName) {
    static const std::pair<const char*, const char*> kFields[] = {
        {"DOSE", "DOSENAMES"},     {"Slide", "Slidenames"},   {"SLIDE", "SLIDENAMES"},
        {"Sample", "Samplenames"}, {"SAMPLE", "SAMPLENAMES"},
    };
    for (const auto& [dataset, setup] : kFields)
        if (datasetFieldName == dataset)
            return std::string(setup);
    return std::nullopt;
}

bool SameTableLists(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return a == b;
}

void UniteNames(std::vector<std::string>& names, const std::vector<std::string>& more) {
    for (const auto& name : more) {
        const std::string upper = UpperCase(name);
        // Names added during this call are compared as well, so "A" united with "a", "B", "b"
        // gives "A", "B", keeping the spelling met first.
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::string& have) { return UpperCase(have) == upper; }))
            names.push_back(name);
    }
}

bool IsMergeCandidate(const std::string& path) {
    return path.find("_DECODED") == std::string::npos;
}

} // namespace slidebank::merge
