// The rules of the new-dose dialog: the dose ID text of the option chosen,
// the units list that grows as units are typed, and the checks of OK.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace slidebank::id_codes {

inline constexpr const char* kNewDoseCaption = "Enter DoseID";
inline constexpr const char* kSelectUnits = "Please select dose Units";
inline constexpr const char* kDoseUsed = "This dose has already been used.  Please select another, "
                                         "or edit this dose from the decoder.";
inline constexpr const char* kPositiveControl = "Positive Control";
inline constexpr const char* kNegativeControl = "Negative Control";

enum class DoseOption { None, Dose, PositiveControl, NegativeControl };

// Answers whether a dose text is still free (the decoder's IsDoseUnused).
using DoseCheck = std::function<bool(const std::string& dose)>;

class NewDoseModel {
public:
    // In decoded-name mode the unit is hidden and not asked for.
    bool decodedNameMode = false;
    DoseOption option = DoseOption::None;
    std::string value; // the value box
    std::string unit;  // the units box
    std::vector<std::string> units;

    // Value, one space, unit for a dose (the space also when the unit is
    // empty); the control's name; empty when nothing is chosen.
    std::string DoseText() const;

    // The units box was left: a text not yet in the list (without case)
    // is appended, an empty one too.
    void NoteUnit();
    // The list entry equal to the units box without case, or -1.
    int SelectedUnit() const;

    // The refusals of OK, in the order they are shown; none means the
    // dialog may close. Each refusal keeps the dialog open.
    std::vector<std::string> OkayRefusals(const DoseCheck& isDoseUnused) const;
};

} // namespace slidebank::id_codes
