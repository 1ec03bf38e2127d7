// The look-ups that the main window's analysis commands share: the tables
// of the active database by the table rule, the setup record the dataset
// names come from, and the chart parameters of a measurement table.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/datasets/dataset_names.h"
#include "core/datasets/parameter_list.h"
#include "core/db/table.h"

class Tfrm_DatabaseComp;

namespace viewer_commands {

// The table named exactly `fixedName`, else the table of the current pair;
// null when neither exists.
slidebank::db::Table* tableByRule(Tfrm_DatabaseComp& window, const std::string& fixedName,
                                  const std::string& pairName);
slidebank::SetupRecord lastRecord(slidebank::db::Table& table);
// The table's fields as the dataset rules know them (name and declared type).
std::vector<slidebank::FieldDef> fieldDefs(const slidebank::db::Table& table);
std::vector<std::string> parameterList(const slidebank::db::Table& table);
// A table named exactly "DECODE", or null.
slidebank::db::Table* decodeTable(Tfrm_DatabaseComp& window);
std::vector<std::string> fieldNames(const slidebank::db::Table& table);

// Shows a stop message through the program's message box.
void showStop(const std::string& text, const std::string& caption);

// The active database's window with its setup and measurement tables.
struct AnalysisTables {
    Tfrm_DatabaseComp* window;
    slidebank::db::Table* setup;
    slidebank::db::Table* data;
};
// Without an open active database, or without either table, there is
// nothing to analyse: the stop message says which, under `caption`.
std::optional<AnalysisTables> analysisTables(Tfrm_DatabaseComp* active, const std::string& caption);

} // namespace viewer_commands
