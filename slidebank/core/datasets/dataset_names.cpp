/*
 * Picks the text of dataset names from a setup record, with the field that belongs to it. For a
 * table not named SETUP, GetDatasetNames first tries the decoded names with a coded field, then
 * the user's choice in the dialog. What is still undecided goes to DecodedDoseNames or PlainNames.
 * The caller holds lastChoice, which carries the dialog's state from one call to the next.
 */
#include "core/datasets/dataset_names.h"

#include "core/datasets/bound_sql.h"

namespace slidebank {

std::vector<std::string> SplitDatasetNames(const std::string& text) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // For "AB;C" the loop cuts "AB" and moves start to 3, leaving "C" for the line below. Empty
    // text skips the loop and gives one empty name.
    for (std::size_t p; (p = text.find(';', start)) != std::string::npos; start = p + 1)
        names.push_back(text.substr(start, p - start));
    names.push_back(text.substr(start));
    return names;
}

// True for a null field as well, where value returns nothing.
bool SetupRecord::has(const std::string& field) const {
    for (const auto& [name, v] : fields) {
        if (SameName(name, field))
            return true;
    }
    return false;
}

std::optional<std::string> SetupRecord::value(const std::string& field) const {
    for (const auto& [name, v] : fields) {
        if (SameName(name, field))
            return v;
    }
    return std::nullopt;
}

namespace {

// The names of a decoded database, with the field named by the name lists
// the setup table has; later lists in this order win, and as names match
// without regard to case the upper-case fields of a list win over its
// mixed-case spelling.
DatasetNames DecodedDoseNames(const SetupRecord& s, std::string fieldName) {
    const std::pair<const char*, const char*> lists[] = {
        {"Slidenames", "Slide"}, {"Samplenames", "Sample"}, {"DOSENAMES", "DOSE"},
        {"SLIDENAMES", "SLIDE"}, {"SAMPLENAMES", "SAMPLE"},
    };
    // There is no break, so the last match wins: a record with SLIDENAMES and SAMPLENAMES ends at
    // "SAMPLE". With no match the field passed in stays.
    for (const auto& [list, field] : lists) {
        if (s.has(list))
            fieldName = field;
    }
    return {s.value("Decoded_Doses").value_or(""), fieldName};
}

DatasetNames PlainNames(const SetupRecord& s) {
    const std::pair<const char*, const char*> lists[] = {
        {"Slidenames", "Slide"}, {"Samplenames", "Sample"}, {"DOSENAMES", "DOSE"},
        {"SLIDENAMES", "SLIDE"}, {"SAMPLENAMES", "SAMPLE"},
    };
    for (const auto& [list, field] : lists) {
        // Here the first match wins, so the same record would give "Slide". A null list is skipped
        // and the next one tried, while an empty text is accepted.
        if (auto v = s.value(list))
            return {*v, field};
    }
    throw DatasetError("Field 'SAMPLENAMES' not found", "Error");
}

} // namespace

DatasetNames GetDatasetNames(const SetupRecord& s, bool useDecoded,
                             const std::optional<std::vector<std::string>>& activeDecodeFields,
                             const std::string& currentFieldName,
                             std::optional<DatasetType>& lastChoice,
                             const DatasetTypeDialog& showDialog) {
    std::string fieldName = currentFieldName;
    const bool decodedDoses = useDecoded && s.value("Decoded_Doses").has_value();

    if (s.tableName != "SETUP") {
        if (useDecoded && activeDecodeFields) {
            const std::string names = s.value("Decoded_Doses").value_or("");
            if (!names.empty()) {
                fieldName.clear();
                for (const char* f : {"Slide", "Individual", "ROI"}) {
                    if (!FindField(*activeDecodeFields, f).empty()) {
                        fieldName = f;
                        break;
                    }
                }
                // An empty field means DECODE has none of the three. In that case, and for ROI in
                // MacroAreaSetup, control goes on to the dialog below.
                if (!fieldName.empty() && !(fieldName == "ROI" && s.tableName == "MacroAreaSetup"))
                    return {names, fieldName};
            }
        }

        const bool slide = s.has("SlideNames"), individual = s.has("IndividualNames"),
                   roi = s.has("ROINames");
        if (slide || individual || roi) {
            const DatasetTypeButtons buttons =
                PrepareDatasetTypeButtons(slide, individual, roi, lastChoice);
            // Stored before the dialog is shown, so the prepared button is remembered even if the
            // user cancels.
            lastChoice = buttons.checked;
            // Cancelling does not end the call; the name lists below are used instead.
            if (auto choice = showDialog(buttons)) {
                lastChoice = *choice;
                switch (*choice) {
                case kIndividualDatasets:
                    return {s.value("IndividualNames").value_or(""), "Individual"};
                case kRoiDatasets:
                    return {s.value("ROINames").value_or(""), "ROI"};
                default:
                    return {s.value("SlideNames").value_or(""), "Slide"};
                }
            }
        }
    }

    // A null Decoded_Doses leaves this false, so the plain lists are read even when decoded names
    // were asked for.
    if (decodedDoses)
        return DecodedDoseNames(s, fieldName);
    return PlainNames(s);
}

} // namespace slidebank
