/*
 * Loads a measurement table with one SELECT and answers from memory afterwards. The constructor
 * gathers the wanted columns without duplicates, then walks the rows, putting parameter values
 * into one flat array and the numbers of kept rows into an index per filter field. RowsOf hands
 * out those row numbers, Value turns one into a measurement, and FillAnalyser replays the kept
 * rows into the replicate medians. Row numbers count ignored rows too, which keeps the per-row
 * arrays aligned.
 */
#include "core/summary/summary_cells.h"

#include <cmath>
#include <limits>
#include <optional>

#include "core/datasets/bound_sql.h"
#include "core/datasets/row_filter.h"
#include "core/value/variant.h"

namespace slidebank {

const std::vector<std::string>& NaturalLogFields() {
    // Built on the first call and shared from then on, so callers may hold the reference.
    static const std::vector<std::string> fields{
        "Cell_Area",       "Head_DNA",        "Tail_DNA",       "TLength_to_HDiam",
        "TExtMoment",      "Olive_TM",        "Tail_Length",    "Comet_Mode",
        "Comet_Mean",      "Comet_StdDev",    "Comet_Extent",   "Comet_Dist_Mom",
        "Comet_Inertia",   "Comet_Skew",      "Comet_Coeffvar", "Comet_Opt_Intens",
        "Head_Mode",       "Head_Mean",       "Head_StdDev",    "Head_Extent",
        "Head_Dist_Mom",   "Head_Inertia",    "Head_Skew",      "Head_Coeffvar",
        "Head_Opt_Intens", "Tail_Mode",       "Tail_Mean",      "Tail_StdDev",
        "Tail_Extent",     "Tail_Dist_Mom",   "Tail_Inertia",   "Tail_Skew",
        "Tail_Coeffvar",   "Tail_Opt_Intens", "X_Calibration"};
    return fields;
}

bool IsNaturalLogField(const std::string& name) {
    for (const auto& field : NaturalLogFields())
        if (SameName(field, name))
            return true;
    return false;
}

namespace {

// Position of a name (any letter case) in the column list, appended when new.
std::size_t ColumnOf(std::vector<std::string>& columns, const std::string& name) {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (SameName(columns[i], name))
            return i;
    columns.push_back(name);
    return columns.size() - 1;
}

// The text of a column as the dataset rules read it, with the field type
// of the column's declared type worked out once rather than per row.
class ColumnText {
public:
    ColumnText(const db::Statement& st, int column) : column_(column) {
        const std::string declared = st.ColumnDeclaredType(column);
        // Without a declared type type_ stays empty, and operator() reads the value without naming
        // a field type.
        if (!declared.empty())
            type_ = db::FieldFromDeclared({}, declared).type;
    }
    std::string operator()(const db::Statement& st) const {
        // NULL reads as empty text, so RowsOf with an empty value finds the rows whose field is
        // NULL.
        if (st.ColumnIsNull(column_))
            return {};
        return VariantToText(type_ ? st.Column(column_, *type_) : st.Column(column_));
    }

private:
    int column_;
    std::optional<db::FieldType> type_;
};

} // namespace

SummaryCells::SummaryCells(const db::Connection& connection, const CellRequest& request)
    : parameterCount_(request.parameters.size()), parameters_(request.parameters),
      filterFields_(request.filterFields), byFilter_(request.filterFields.size()) {
    std::vector<std::string> tableFields;
    for (const auto& f : connection.Fields(request.table))
        tableFields.push_back(f.name);
    const std::string ignore = IgnoreField(tableFields);

    std::vector<std::string> columns;
    // Positions in the SELECT list, where a field wanted twice is read once: parameter Tail_DNA
    // with filter fields tail_dna and Slide gives two columns, and the filters point at 0 and 1.
    std::vector<std::size_t> parameterColumns, filterColumns;
    for (const auto& p : request.parameters)
        parameterColumns.push_back(ColumnOf(columns, p));
    for (const auto& f : request.filterFields)
        filterColumns.push_back(ColumnOf(columns, f));
    // Column 0 is a placeholder when a field is not wanted. The ColumnText made from it is never
    // asked for a text, because the loop tests ignore and perSlide first.
    const std::size_t ignoreColumn = ignore.empty() ? 0 : ColumnOf(columns, ignore);
    const std::size_t slideColumn = request.perSlide ? ColumnOf(columns, "Slide") : 0;
    const std::size_t replicateColumn = request.perSlide ? ColumnOf(columns, "Replicate") : 0;

    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < columns.size(); ++i)
        sql += (i ? ", " : "") + QuoteIdentifier(columns[i]);
    sql += " FROM " + QuoteIdentifier(request.table);

    constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();
    db::Statement st = connection.Prepare(sql);
    const ColumnText ignoreText(st, int(ignoreColumn));
    const ColumnText slideText(st, int(slideColumn));
    const ColumnText replicateText(st, int(replicateColumn));
    std::vector<ColumnText> filterTexts;
    for (const std::size_t f : filterColumns)
        filterTexts.emplace_back(st, int(f));
    std::uint32_t row = 0;
    while (st.Step()) {
        // Only the exact text "X" marks a row to be ignored; NULL reads as empty and keeps the
        // row.
        const bool kept = ignore.empty() || ignoreText(st) != "X";
        kept_.push_back(kept);
        for (const std::size_t c : parameterColumns) {
            double v = kMissing;
            if (!st.ColumnIsNull(int(c))) {
                v = st.ColumnDouble(int(c));
                // The added 0.001 keeps zero finite: 0 becomes ln(0.001), about -6.908. A negative
                // value turns into NaN.
                if (request.naturalLog)
                    v = v < 0 ? kMissing : std::log(v + 0.001);
            }
            // Pushed for ignored and missing values as well, since Value computes the place from
            // the row number: with 3 parameters, parameter 1 of row 2 is at 2 * 3 + 1 = 7.
            values_.push_back(v);
        }
        // Rows arrive in ascending order, so each index list is in table order without sorting.
        if (kept)
            for (std::size_t f = 0; f < filterTexts.size(); ++f)
                byFilter_[f][filterTexts[f](st)].push_back(row);
        if (request.perSlide) {
            slides_.push_back(slideText(st));
            replicates_.push_back(replicateText(st));
        }
        ++row;
    }
}

const std::vector<std::uint32_t>& SummaryCells::RowsOf(const std::string& filterField,
                                                       const std::string& value) const {
    // A miss returns this shared empty list, so there is a valid object to refer to.
    static const std::vector<std::uint32_t> none;
    for (std::size_t f = 0; f < filterFields_.size(); ++f) {
        // Field names match in any letter case, but the value looked up below must match exactly.
        if (!SameName(filterFields_[f], filterField))
            continue;
        const auto it = byFilter_[f].find(value);
        return it == byFilter_[f].end() ? none : it->second;
    }
    return none;
}

void SummaryCells::FillAnalyser(ReplicateMedians::MedianAnalyser& analyser) const {
    // Slides are stored only when perSlide was requested; without them there is nothing to group
    // by.
    if (slides_.empty())
        return;
    for (std::uint32_t row = 0; row < kept_.size(); ++row) {
        if (!kept_[row])
            continue;
        for (std::size_t p = 0; p < parameterCount_; ++p) {
            const double v = Value(row, p);
            // Missing values are left out altogether, so they do not reach the analyser as
            // numbers.
            if (!std::isnan(v))
                analyser.AddValue("", slides_[row], replicates_[row], parameters_[p], v);
        }
    }
}

} // namespace slidebank
