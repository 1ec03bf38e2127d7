#include "core/datasets/bound_sql.h"

#include <algorithm>

namespace slidebank {

std::string QuoteIdentifier(const std::string& name) {
    std::string out = "\"";
    for (char ch : name) {
        if (ch == '"')
            out += '"';
        out += ch;
    }
    out += '"';
    return out;
}

bool SameName(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

std::string FindField(const std::vector<std::string>& fields, const std::string& name) {
    for (const auto& f : fields) {
        if (SameName(f, name))
            return f;
    }
    return {};
}

} // namespace slidebank
