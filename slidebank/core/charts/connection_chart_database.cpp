/*
 * Answers the charts' reads by running statements on a connection it only refers to. columnTexts
 * goes through rows, so both bind and fetch alike, and a result is read in full before it is
 * returned.
 */
#include "core/charts/connection_chart_database.h"

namespace slidebank {

bool ConnectionChartDatabase::hasTable(const std::string& name) const {
    return c_.HasTable(name);
}

std::vector<std::string> ConnectionChartDatabase::fieldNames(const std::string& table) const {
    std::vector<std::string> names;
    for (const auto& field : c_.Fields(table))
        names.push_back(field.name);
    return names;
}

std::vector<std::string> ConnectionChartDatabase::columnTexts(const BoundSql& query) const {
    std::vector<std::string> texts;
    for (const auto& row : rows(query))
        texts.push_back(VariantToText(row.at(0)));
    return texts;
}

std::vector<std::vector<Variant>> ConnectionChartDatabase::rows(const BoundSql& query) const {
    db::Statement st = c_.Prepare(query.text);
    // Values are bound before the first Step, because stepping runs the query with them.
    st.BindAll(query.values);
    std::vector<std::vector<Variant>> out;
    while (st.Step()) {
        std::vector<Variant> row;
        for (int i = 0; i < st.ColumnCount(); ++i)
            row.push_back(st.Column(i));
        out.push_back(std::move(row));
    }
    return out;
}

} // namespace slidebank
