/*
 * Searches in list order, so the first of several matching fields is returned.
 */
#include "core/datasets/bound_sql.h"

namespace slidebank {

std::string FindField(const std::vector<std::string>& fields, const std::string& name) {
    for (const auto& f : fields) {
        if (SameName(f, name))
            return f;
    }
    return {};
}

} // namespace slidebank
