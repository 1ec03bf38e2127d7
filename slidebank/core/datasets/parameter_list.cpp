/*
 * Filters a table's fields down to the numeric ones by declared type and name. One walk builds the
 * list for the first database and the other merges in further databases; both share the type test
 * and the common exclusions.
 */
#include "core/datasets/parameter_list.h"

#include "core/datasets/bound_sql.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

namespace slidebank {

namespace {

std::string Upper(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Only the name is folded to upper case, so the candidates must be written in upper case to match.
bool IsOneOf(const std::string& name, std::initializer_list<const char*> names) {
    const std::string upper = Upper(name);
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return upper == n; });
}

bool ExcludedEverywhere(const std::string& name) {
    return IsOneOf(
        name, {"SETTINGS", "IDENTIFIER", "ID", "X_CALIBRATION", "SESSION", "REASON", "FULL_IMAGE"});
}

} // namespace

bool IsParameterType(const std::string& declaredType) {
    std::string base = Upper(declaredType);
    // Cuts off a length or precision, and the trimming below removes the space before it: "Double
    // (10,2)" becomes "DOUBLE". Without a parenthesis, find gives npos and the whole text stays.
    base = base.substr(0, base.find('('));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    while (!base.empty() && base.front() == ' ')
        base.erase(0, 1);
    return IsOneOf(base, {"BYTE", "SMALLINT", "SHORT", "WORD", "INTEGER", "INT", "LONG", "SINGLE",
                          "REAL", "FLOAT", "DOUBLE", "DOUBLE PRECISION"});
}

std::vector<std::string> GetParameterList(const std::vector<FieldDef>& fields) {
    std::vector<std::string> list;
    for (const auto& f : fields) {
        if (IsParameterType(f.declaredType) && !ExcludedEverywhere(f.name) &&
            !IsOneOf(f.name, {"SLIDE", "MAG", "X", "Y", "Z", "FIELD"}))
            list.push_back(f.name);
    }
    return list;
}

void AddParameterNames(std::vector<std::string>& list, const std::vector<FieldDef>& fields) {
    for (const auto& f : fields) {
        if (!IsParameterType(f.declaredType) || ExcludedEverywhere(f.name))
            continue;
        // The search covers names added earlier in this walk too, and the spelling listed first is
        // kept.
        const bool listed = std::any_of(list.begin(), list.end(),
                                        [&](const std::string& n) { return SameName(n, f.name); });
        if (!listed)
            list.push_back(f.name);
    }
}

} // namespace slidebank
