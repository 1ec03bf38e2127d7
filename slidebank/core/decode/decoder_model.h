// The ID decoder dialog without its window: the coded names and their
// assignments that the decode command lends it, the dose IDs made in the
// dialog (newest first), the grid they give (oldest first), and the rules
// of its buttons, its pop-up menu and its OK.
#pragma once

#include <string>
#include <vector>

namespace slidebank::decode {

// The assignment of a coded name that has no dose yet.
inline constexpr const char* kUnassigned = "Unassigned";

// Dose-ID mode pairs slides with dose IDs (a database whose setup table is
// named "SETUP"); decoded-name mode pairs them with free names (the newer
// layout of table pairs).
enum class DecoderMode { DoseId, DecodedName };

// The texts and the edit button of a mode.
struct DecoderTexts {
    std::string doseHeader;  // grid column 0
    std::string slideHeader; // grid column 1
    std::string heading;     // above the grid
    std::string editCaption;
    bool editVisible = true;
    std::string instructions;
    std::string addCaption;
    // The question before the coded names are edited, and its caption.
    std::string editQuestion;
    std::string editQuestionCaption;
};

DecoderTexts TextsFor(DecoderMode mode, const std::string& datasetFieldName);

// One data row of the grid.
struct DecoderRow {
    std::string dose;
    std::string slides; // coded names joined by ";", "-1" for none
    friend bool operator==(const DecoderRow&, const DecoderRow&) = default;
};

class DecoderModel {
public:
    // Starts a decode: no dose IDs, the caller's lists (kept by reference;
    // they must outlive the model's use of them).
    void SetLists(std::vector<std::string>& codedNames, std::vector<std::string>& assignments);

    const std::vector<std::string>& CodedNames() const { return *coded_; }
    std::vector<std::string>& CodedNames() { return *coded_; }
    std::vector<std::string>& Assignments() { return *assignments_; }
    const std::vector<std::string>& DoseIds() const { return doseIds_; }

    // True when no assignment is the text, letter case aside: a dose that
    // differs from a used one only in case would join it in the dose list.
    bool IsDoseUnused(const std::string& text) const;
    // A dose confirmed in the new-dose and assign-IDs dialogs.
    void AddDose(const std::string& dose);
    // The data rows, oldest dose first; empty without doses.
    std::vector<DecoderRow> Rows() const;
    // Frees the slides of the newest dose and drops it; false without doses.
    bool DeleteLast();
    // Every slide unassigned, no doses.
    void ClearAll();
    // After the coded names were edited: the new ";"-separated list, each
    // unassigned, and no doses.
    void ReplaceCodedNames(const std::string& list);

    std::vector<std::string> UnassignedNames() const;
    // The refusal of OK while names are unassigned; empty when all are.
    std::string UnassignedMessage() const;

    // Whether a right click on a grid cell opens the "Edit" menu: a data
    // row's dose cell that holds text.
    static bool OpensEditMenu(int row, int column, const std::string& cellText);

    std::string CurrentDose;

private:
    std::vector<std::string> noCoded_, noAssignments_;
    std::vector<std::string>* coded_ = &noCoded_;
    std::vector<std::string>* assignments_ = &noAssignments_;
    std::vector<std::string> doseIds_;
};

// The names as a comma-separated list, a name holding a space, a comma or
// a double quote put in double quotes with its quotes doubled.
std::string CommaList(const std::vector<std::string>& names);

} // namespace slidebank::decode
