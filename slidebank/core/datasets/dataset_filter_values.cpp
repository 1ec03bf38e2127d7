/*
 * Translates chosen dataset names into a field and the values to filter it by. FindValueSource
 * decides from the tables and fields present which field applies and whether names must be looked
 * up in DECODE. AddValues then appends either the name itself or its coded values. Both public
 * functions resolve the source once per call and differ in taking one name or several.
 */
#include "core/datasets/dataset_filter_values.h"

#include "core/datasets/row_filter.h"

namespace slidebank {

BoundSql DecodedValuesQuery(const std::string& codedField, const std::string& decodedName) {
    // The name is bound as a value, so a quote character in it cannot break the statement.
    return SelectRows("DECODE", {codedField},
                      {QuoteIdentifier("DECODED_SLIDE") + " = ?", {decodedName}}, "");
}

namespace {

// Where the values come from for the names of one call.
struct ValueSource {
    std::string fieldName;
    bool fromDecode = false; // false: the names are the values
};

ValueSource FindValueSource(const DatasetDatabase& db, const std::string& currentFieldName,
                            const std::string& currentDataTable) {
    const bool hasSetup = db.hasTable("SETUP");
    if (!db.hasTable("DECODE")) {
        // With neither table present, the caller's field is kept and the names serve as its
        // values.
        if (!hasSetup)
            return {currentFieldName, false};
        const auto setupFields = db.fieldNames("SETUP");
        const std::pair<const char*, const char*> lists[] = {
            {"Slidenames", "Slide"}, {"Samplenames", "Sample"}, {"DOSENAMES", "DOSE"},
            {"SLIDENAMES", "SLIDE"}, {"SAMPLENAMES", "SAMPLE"},
        };
        // The first list found decides: a setup table with both Samplenames and DOSENAMES gives
        // Sample.
        for (const auto& [list, field] : lists) {
            if (!FindField(setupFields, list).empty())
                return {field, false};
        }
        throw DatasetError("Field 'SAMPLENAMES' not found", "Error");
    }

    const auto decodeFields = db.fieldNames("DECODE");
    std::vector<const char*> candidates;
    if (hasSetup)
        candidates = {"Slide", "Sample", "DOSE", "SLIDE", "SAMPLE", "ROI", "Individual"};
    else
        candidates = {"Slide", "Individual", "ROI"};
    for (const char* c : candidates) {
        // The result carries the spelling used in DECODE, not that of the candidate list.
        const std::string coded = FindField(decodeFields, c);
        if (coded.empty())
            continue;
        // ROI is the last candidate without a setup table, so this is reached only when DECODE has
        // neither Slide nor Individual. For MacroArea the names are then used undecoded, on the
        // caller's field.
        if (!hasSetup && SameName(coded, "ROI") && currentDataTable == "MacroArea")
            return {currentFieldName, false};
        return {coded, true};
    }
    throw DatasetError(kMissingCodedFieldMessage, "Error");
}

void AddValues(const DatasetDatabase& db, const ValueSource& source, const std::string& name,
               std::vector<std::string>& values) {
    if (!source.fromDecode) {
        values.push_back(name);
        return;
    }
    // A name may have several coded values or none. If one name yields 1 and 2 and the next yields
    // 7, the selection becomes 1, 2, 7; a name without a match adds nothing, so the list can stay
    // empty although the field is set.
    for (auto& v : db.columnTexts(DecodedValuesQuery(source.fieldName, name)))
        values.push_back(std::move(v));
}

} // namespace

DatasetFilterValues GetDatasetFilterValues(const DatasetDatabase& db, const std::string& name,
                                           const std::string& currentFieldName,
                                           const std::string& currentDataTable) {
    const ValueSource source = FindValueSource(db, currentFieldName, currentDataTable);
    DatasetFilterValues out{source.fieldName, {}};
    AddValues(db, source, name, out.values);
    return out;
}

DatasetFilterValues GetSelectionFilterValues(const DatasetDatabase& db,
                                             const std::vector<std::string>& names,
                                             const std::string& currentFieldName,
                                             const std::string& currentDataTable) {
    const ValueSource source = FindValueSource(db, currentFieldName, currentDataTable);
    DatasetFilterValues out{source.fieldName, {}};
    for (const auto& name : names)
        AddValues(db, source, name, out.values);
    return out;
}

} // namespace slidebank
