/*
 * One pass over the setup table keeps two candidates, the latest row and the latest row with a
 * name list, and picks between them at the end.
 */
#include "core/decode/coded_names.h"

namespace slidebank::decode {

namespace {

bool HoldsNameList(const SetupRecord& row) {
    for (const char* list :
         {"Slidenames", "Samplenames", "DOSENAMES", "IndividualNames", "ROINames"}) {
        if (row.value(list).has_value())
            return true;
    }
    return false;
}

} // namespace

SetupRecord CodedNamesRecord(const db::Table& setup) {
    SetupRecord last, named;
    bool found = false;
    setup.ForEachRow([&](const std::vector<Variant>& values) {
        SetupRecord row;
        row.tableName = setup.TableName();
        for (std::size_t i = 0; i < setup.Fields().size() && i < values.size(); ++i) {
            std::optional<std::string> text;
            if (!values[i].isNull())
                text = VariantToText(values[i]);
            row.fields.emplace_back(setup.Fields()[i].name, std::move(text));
        }
        if (HoldsNameList(row)) {
            // Copied, not moved, since the same row still goes into last below.
            named = row;
            found = true;
        }
        last = std::move(row);
    });
    // An empty table gives a record without fields that still names its table.
    if (last.fields.empty())
        last.tableName = setup.TableName();
    return found ? named : last;
}

} // namespace slidebank::decode
