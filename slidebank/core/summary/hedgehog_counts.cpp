/*
 * Counts damaged cells with grouped SQL queries over the audit table joined to the data table.
 * LoadHedgehogCounts puts the statement text together, and Counts binds the reason pattern, runs
 * it and reads the rows into a map.
 */
#include "core/summary/hedgehog_counts.h"

#include "core/datasets/bound_sql.h"
#include "core/value/variant.h"

namespace slidebank {

// Looks up with find, since operator[] would add the missing key and cannot be used on a const
// map.
int HedgehogCounts::CountOf(const std::map<std::string, int>& counts, const std::string& key) {
    const auto it = counts.find(key);
    return it == counts.end() ? 0 : it->second;
}

namespace {

// The statement must have one placeholder, for the reason pattern, and return the key in column 0
// and the count in column 1. A NULL key is filed under the empty string.
std::map<std::string, int> Counts(const db::Connection& connection, const std::string& sql) {
    std::map<std::string, int> counts;
    db::Statement st = connection.Prepare(sql);
    st.Bind(1, Variant(std::string("%hedgehog%")));
    while (st.Step())
        counts[st.ColumnIsNull(0) ? std::string() : VariantToText(st.Column(0))] =
            static_cast<int>(st.ColumnInt(1));
    return counts;
}

} // namespace

HedgehogCounts LoadHedgehogCounts(const db::Connection& connection, const std::string& dataTable) {
    HedgehogCounts counts;
    if (!connection.HasTable("DATA_AUDIT"))
        return counts;
    std::string key = "ID";
    // IDENTIFIER is used only when the table lacks ID.
    if (db::FindField(connection.Fields(dataTable), "ID") < 0 &&
        db::FindField(connection.Fields(dataTable), "IDENTIFIER") >= 0)
        key = "IDENTIFIER";
    const std::string data = QuoteIdentifier(dataTable);
    const std::string cell = data + "." + QuoteIdentifier(key);
    const std::string joined =
        " FROM \"DATA_AUDIT\" INNER JOIN " + data + " ON \"DATA_AUDIT\".\"Cell_ID\" = " + cell;
    // Kept apart from the joins because the DECODE join has to come before WHERE.
    const std::string hedgehog = " WHERE \"DATA_AUDIT\".\"Reason\" LIKE ?";
    counts.perSlide =
        Counts(connection, "SELECT " + data + ".\"Slide\", COUNT(DISTINCT " + cell + ")" + joined +
                               hedgehog + " GROUP BY " + data + ".\"Slide\"");
    // The inner join leaves out slides that have no row in DECODE.
    if (connection.HasTable("DECODE"))
        counts.perDataset =
            Counts(connection, "SELECT \"DECODE\".\"Decoded_Slide\", COUNT(DISTINCT " + cell + ")" +
                                   joined + " INNER JOIN \"DECODE\" ON " + data +
                                   ".\"Slide\" = \"DECODE\".\"Slide\"" + hedgehog +
                                   " GROUP BY \"DECODE\".\"Decoded_Slide\"");
    else
        counts.perDataset = counts.perSlide;
    return counts;
}

} // namespace slidebank
