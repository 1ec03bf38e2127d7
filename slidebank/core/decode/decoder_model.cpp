/*
 * Keeps the state of the decoder dialog: coded names and assignments, paired by index and changed
 * directly in the caller's lists, and the dose names in a list of its own. SetLists comes first;
 * until then the model works on its own empty lists. The grid rows and the unassigned names are
 * worked out from these lists on each call, so an edit leaves no second copy to update.
 */
#include "core/decode/decoder_model.h"

#include "core/datasets/dataset_names.h"

#include <algorithm>
#include <cctype>

namespace slidebank::decode {

namespace {

bool SameDoseText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The name a"b becomes "a""b", while S1 stays bare.
std::string QuotedListItem(const std::string& name) {
    if (name.find_first_of(" ,\"") == std::string::npos)
        return name;
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + '"';
}

} // namespace

// The values are matched to the members of DecoderTexts by position, so both must keep the same
// order.
DecoderTexts TextsFor(DecoderMode mode, const std::string& datasetFieldName) {
    if (mode == DecoderMode::DoseId)
        return {"DoseID",
                "Slides",
                "Dose IDs",
                "Edit DoseIDs",
                true,
                "Click button to add a new DoseID, or right click on the DoseID to Edit.",
                "Add DoseID...",
                "This will invalidate any Dose IDs already assigned!\nContinue?",
                "Edit SlideIDs"};
    return {"DecodedName",
            datasetFieldName,
            "Decoded Names",
            "Edit DecodedName",
            false,
            "Click button to add a new DecodedName, or right click on the DecodedName to Edit.",
            "Add DecodedName",
            "This will invalidate any Decoded Names already assigned!\nContinue?",
            "Edit Decoded Names"};
}

std::string CommaList(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& name : names) {
        if (!out.empty())
            out += ',';
        out += QuotedListItem(name);
    }
    return out;
}

void DecoderModel::SetLists(std::vector<std::string>& codedNames,
                            std::vector<std::string>& assignments) {
    coded_ = &codedNames;
    assignments_ = &assignments;
    // Assignments already in the caller's list are kept: with 4 names and 2 assignments only the
    // last two become kUnassigned, and surplus ones are cut off.
    assignments_->resize(coded_->size(), kUnassigned);
    doseIds_.clear();
    CurrentDose.clear();
}

// The text "unassigned" counts as used while some name still has no dose, because the marker is
// compared like a dose.
bool DecoderModel::IsDoseUnused(const std::string& text) const {
    return std::none_of(assignments_->begin(), assignments_->end(),
                        [&](const std::string& a) { return SameDoseText(a, text); });
}

// New doses go to the front, which DeleteLast and the reversed loop in Rows rely on.
void DecoderModel::AddDose(const std::string& dose) {
    doseIds_.insert(doseIds_.begin(), dose);
}

// With Low added before High, doseIds_ is High, Low. If S1, S2, S3 have Low, High, Low, slides
// becomes "S2", "S1;S3" and the rows come out as Low with "S1;S3", then High with "S2".
std::vector<DecoderRow> DecoderModel::Rows() const {
    std::vector<std::string> slides(doseIds_.size(), "-1");
    for (std::size_t i = 0; i < coded_->size() && i < assignments_->size(); ++i) {
        const std::string& assignment = (*assignments_)[i];
        if (assignment == kUnassigned)
            continue;
        const auto dose = std::find_if(doseIds_.begin(), doseIds_.end(), [&](const std::string& d) {
            return SameDoseText(d, assignment);
        });
        // An assignment that SetLists kept may have no dose in this dialog; it gets no row.
        if (dose == doseIds_.end())
            continue;
        std::string& text = slides[static_cast<std::size_t>(dose - doseIds_.begin())];
        if (text == "-1")
            text = (*coded_)[i];
        else
            text += ";" + (*coded_)[i];
    }
    std::vector<DecoderRow> rows;
    // The index is tested before it is lowered, so the unsigned count ends cleanly after entry 0.
    for (std::size_t r = doseIds_.size(); r-- > 0;)
        rows.push_back({doseIds_[r], slides[r]});
    return rows;
}

bool DecoderModel::DeleteLast() {
    if (doseIds_.empty())
        return false;
    const std::string newest = doseIds_.front();
    for (auto& a : *assignments_)
        if (a == newest)
            a = kUnassigned;
    doseIds_.erase(doseIds_.begin());
    return true;
}

void DecoderModel::ClearAll() {
    std::fill(assignments_->begin(), assignments_->end(), std::string(kUnassigned));
    doseIds_.clear();
}

void DecoderModel::ReplaceCodedNames(const std::string& list) {
    *coded_ = SplitDatasetNames(list);
    // Overwrites every entry, where a resize would leave old doses on names that have moved to
    // another position.
    assignments_->assign(coded_->size(), kUnassigned);
    doseIds_.clear();
}

std::vector<std::string> DecoderModel::UnassignedNames() const {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < coded_->size() && i < assignments_->size(); ++i)
        if ((*assignments_)[i] == kUnassigned)
            names.push_back((*coded_)[i]);
    return names;
}

std::string DecoderModel::UnassignedMessage() const {
    const auto names = UnassignedNames();
    if (names.empty())
        return {};
    return "The slides " + CommaList(names) + " have not been assigned to a DoseID!";
}

// Row 0 is the header.
bool DecoderModel::OpensEditMenu(int row, int column, const std::string& cellText) {
    return row >= 1 && column == 0 && !cellText.empty();
}

} // namespace slidebank::decode
