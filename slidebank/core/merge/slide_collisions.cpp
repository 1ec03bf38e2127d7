/*
 * Finds slide names shared between databases and words the question about them. Each engine file
 * is opened read-only and reduced to a set of names; the sets are then tallied in an ordered map,
 * which also gives the result its sorted order.
 */
#include "core/merge/slide_collisions.h"

#include "core/db/connection.h"
#include "core/db/sql_text.h"
#include "core/merge/merge_rules.h"

#include <map>
#include <set>

namespace slidebank::merge {

namespace {

std::set<std::string> SlideNamesOf(const std::filesystem::path& content) {
    std::set<std::string> names;
    const db::Connection c(content, db::Connection::Mode::ReadOnly);
    if (!c.HasTable("DATA"))
        return names;
    std::vector<std::string> fields;
    for (const auto& field : c.Fields("DATA"))
        fields.push_back(field.name);
    // "Slide" is preferred when a table has both spellings; only that one field is read.
    const auto slide = FirstFieldOf(fields, "Slide", "SLIDE");
    if (!slide)
        return names;
    auto rows = c.Prepare("SELECT DISTINCT " + db::QuoteIdentifier(*slide) + " FROM DATA WHERE " +
                          db::QuoteIdentifier(*slide) + " IS NOT NULL");
    while (rows.Step())
        names.insert(rows.ColumnText(0));
    return names;
}

} // namespace

std::vector<std::string> CollidingSlideNames(const std::vector<std::filesystem::path>& contents) {
    std::map<std::string, int> databasesNaming;
    // Each file contributes a name at most once because it delivers a set, so the tally counts
    // databases, not cells. A slide with 500 cells in a single file still counts 1 and does not
    // collide.
    for (const auto& content : contents)
        for (const auto& name : SlideNamesOf(content))
            ++databasesNaming[name];
    std::vector<std::string> colliding;
    for (const auto& [name, count] : databasesNaming)
        if (count > 1)
            colliding.push_back(name);
    return colliding;
}

std::string SlideCollisionQuestion(const std::vector<std::string>& names) {
    constexpr std::size_t kListed = 20;
    std::string text = "These slide names occur in more than one of the databases:\n";
    for (std::size_t i = 0; i < names.size() && i < kListed; ++i)
        text += (i ? ", " : "") + names[i];
    // With 23 names, 20 are listed and the text goes on with " and 3 more".
    if (names.size() > kListed)
        text += " and " + std::to_string(names.size() - kListed) + " more";
    text += "\n\nTheir cells will be merged under the same slide names.  Merge anyway?";
    return text;
}

} // namespace slidebank::merge
