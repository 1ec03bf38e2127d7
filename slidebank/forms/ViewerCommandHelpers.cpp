/*
 * Finds the tables an analysis command needs and turns their fields and last row into plain
 * values. analysisTables is the gate: it checks the active window, resolves the setup and data
 * tables through tableByRule, and reports a refusal through showStop. The other functions work on
 * a table already found; pointers to tables are handed on from the window's database without
 * ownership.
 */
#include "forms/ViewerCommandHelpers.h"

#include "core/datasets/parameter_list.h"
#include "core/db/field_def.h"
#include "core/session/identity.h"
#include "core/value/variant.h"
#include "forms/Tfrm_DatabaseComp.h"
#include "forms/Tfrm_MessageBox.h"
#include "forms/ViewerMessages.h"

namespace viewer_commands {

slidebank::db::Table* tableByRule(Tfrm_DatabaseComp& window, const std::string& fixedName,
                                  const std::string& pairName) {
    slidebank::db::Table* table = window.Db.FindTable(fixedName);
    // The name is compared again, so a table that FindTable returns under a different spelling
    // does not count as the fixed one. The result for pairName is returned without that
    // comparison.
    if (table == nullptr || table->TableName() != fixedName)
        table = window.Db.FindTable(pairName);
    return table;
}

slidebank::SetupRecord lastRecord(slidebank::db::Table& table) {
    slidebank::SetupRecord record;
    record.tableName = table.TableName();
    if (table.IsEmpty())
        return record;
    // Moves the table's cursor to the last row and leaves it there, so a caller that needs its old
    // position must restore it.
    table.Last();
    const auto& fields = table.Fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const slidebank::Variant& value = table.FieldValue(static_cast<int>(i));
        // A null field keeps its place in the record with no text, which stays distinct from an
        // empty string.
        std::optional<std::string> text;
        if (!value.isNull())
            text = slidebank::VariantToText(value);
        record.fields.emplace_back(fields[i].name, std::move(text));
    }
    return record;
}

std::vector<slidebank::FieldDef> fieldDefs(const slidebank::db::Table& table) {
    std::vector<slidebank::FieldDef> fields;
    for (const auto& def : table.Fields())
        fields.push_back({def.name, slidebank::db::DeclaredType(def)});
    return fields;
}

std::vector<std::string> parameterList(const slidebank::db::Table& table) {
    return slidebank::GetParameterList(fieldDefs(table));
}

slidebank::db::Table* decodeTable(Tfrm_DatabaseComp& window) {
    slidebank::db::Table* table = window.Db.FindTable("DECODE");
    return table != nullptr && table->TableName() == "DECODE" ? table : nullptr;
}

std::vector<std::string> fieldNames(const slidebank::db::Table& table) {
    std::vector<std::string> names;
    for (const auto& def : table.Fields())
        names.push_back(def.name);
    return names;
}

void showStop(const std::string& text, const std::string& caption) {
    GetMessageBox()->Execute(text, caption, viewer_messages::kStopBox);
}

std::optional<AnalysisTables> analysisTables(Tfrm_DatabaseComp* active,
                                             const std::string& caption) {
    // Must come first, since tableByRule takes the window by reference. The setup and data tables
    // are looked up independently, so one may come from its fixed name and the other from the
    // current pair.
    if (active == nullptr || active->Db.EngineDatabase() == nullptr) {
        showStop(viewer_messages::kNoActiveDatabase, caption);
        return std::nullopt;
    }
    slidebank::db::Table* setup = tableByRule(*active, "SETUP", slidebank::CurrentSetupTable);
    slidebank::db::Table* data = tableByRule(*active, "DATA", slidebank::CurrentDataTable);
    if (setup == nullptr || data == nullptr) {
        showStop(viewer_messages::kNotDataTable, caption);
        return std::nullopt;
    }
    return AnalysisTables{active, setup, data};
}

} // namespace viewer_commands
