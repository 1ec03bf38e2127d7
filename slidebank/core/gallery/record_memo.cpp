/*
 * Turns one record into memo lines, one for each listed field with a value, padding the names with
 * dots so that the values line up. The padding goes by the widths textWidth reports, not by
 * character counts.
 */
#include "core/gallery/record_memo.h"

#include "core/db/sql_text.h"

#include <algorithm>
#include <cctype>

namespace slidebank {

namespace {

constexpr int kNamePadding = 5;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool Listed(const db::FieldDef& field) {
    return !db::IsBinary(field.type) && !db::SameName(field.name, "SETTINGS");
}

} // namespace

std::vector<std::string> RecordMemoLines(const db::FieldDefs& fields,
                                         const std::vector<Variant>& values,
                                         const std::function<int(const std::string&)>& textWidth) {
    int nameWidth = 0;
    // Names of fields whose value is null count too, so the value column stays put from record to
    // record of the same table.
    for (const auto& field : fields)
        if (Listed(field))
            nameWidth = std::max(nameWidth, textWidth(field.name));
    nameWidth += kNamePadding;

    std::vector<std::string> lines;
    for (std::size_t i = 0; i < fields.size() && i < values.size(); ++i) {
        const auto& field = fields[i];
        if (!Listed(field) || values[i].isNull())
            continue;
        std::string line = Lower(field.name);
        // With names 30 and 18 wide and dots of 4, the goal is 35: the first gets 2 dots and the
        // second 5, and both end at 38.
        for (int width = textWidth(line); width < nameWidth;) {
            line += '.';
            const int wider = textWidth(line);
            if (wider <= width)
                break; // a dot that takes no room would never reach the width
            width = wider;
        }
        const Variant& value = values[i];
        if (db::IsWholeNumber(field.type) && value.is<std::int64_t>())
            line += std::to_string(value.get<std::int64_t>());
        else
            line += Lower(VariantToText(value));
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace slidebank
