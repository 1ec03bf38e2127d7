/*
 * Turns the dialog's state into the dose text and gathers the reasons OK must refuse it.
 */
#include "core/id_codes/new_dose.h"

#include "core/id_codes/text_case.h"

namespace slidebank::id_codes {

std::string NewDoseModel::DoseText() const {
    switch (option) {
    case DoseOption::Dose:
        return value + " " + unit;
    case DoseOption::PositiveControl:
        return kPositiveControl;
    case DoseOption::NegativeControl:
        return kNegativeControl;
    case DoseOption::None:
        break;
    }
    return "";
}

void NewDoseModel::NoteUnit() {
    if (IndexOfText(units, unit) < 0)
        units.push_back(unit);
}

int NewDoseModel::SelectedUnit() const {
    return IndexOfText(units, unit);
}

std::vector<std::string> NewDoseModel::OkayRefusals(const DoseCheck& isDoseUnused) const {
    std::vector<std::string> refusals;
    if (!decodedNameMode && option == DoseOption::Dose && unit.empty())
        refusals.push_back(kSelectUnits);
    // Checked even after a missing unit, so both refusals can come back together; value 5 without
    // a unit is tested as "5 ". An empty callback skips the test.
    if (isDoseUnused && !isDoseUnused(DoseText()))
        refusals.push_back(kDoseUsed);
    return refusals;
}

} // namespace slidebank::id_codes
