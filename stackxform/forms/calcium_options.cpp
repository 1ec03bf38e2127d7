// ND_ANTransformOptions and ND_GPTTransformOptions. Values read before a
// refused OK stay in the caller's variables: the result 0 of a later Cancel
// tells the caller not to use them.
#include "calcium_options_dialog.h"

#include "stackxform/stackxform_dialogs.h"

#include "platform/msgbox.h"

#include <utility>

namespace stackxform {

namespace {

// Refuses with the default beep.
bool Refuse() {
    MessageBeep(0);
    return false;
}

// The ratio bounds in order into the caller's variables; false for equal
// bounds, which leave the equation no range.
bool ReadBounds(const CalciumOptionsDialog& dialog, double* low, double* high) {
    *low = dialog.Number(102);
    *high = dialog.Number(103);
    if (*low > *high)
        std::swap(*low, *high);
    return *low != *high;
}

// A constant that must be above 0, into the caller's variable.
bool ReadPositive(const CalciumOptionsDialog& dialog, int id, double* out) {
    *out = dialog.Number(id);
    return *out > 0;
}

void HandOverNames(CalciumOptionsDialog& dialog, char* name, char* units) {
    dialog.StoreText(106, dialog.Text(106));
    dialog.StoreText(107, dialog.Text(107));
    CopyShortText(dialog.Text(106), name);
    CopyShortText(dialog.Text(107), units);
}

} // namespace

} // namespace stackxform

using stackxform::CalciumField;
using stackxform::CalciumOptionsDialog;

extern "C" STACKXFORM_EXPORT int32_t ND_ANTransformOptions(QWidget* parent, double* R0, double* R1,
                                                           double* KStar, char* Name, char* Units) {
    if (R0 == nullptr || R1 == nullptr || KStar == nullptr || Name == nullptr || Units == nullptr)
        return 0;
    const std::vector<CalciumField> fields = {
        {106, "Name", "Calcium", "Name"}, {107, "Units", "nM", "Units"},
        {101, "KStar", "244", "KStar"},   {102, "R0", "0.0", "R0"},
        {103, "R1", "2.0", "R1"},
    };
    CalciumOptionsDialog dialog(
        parent, "AN transform", "Almers and Neher equation for Ca++ transformation", "AN Transform",
        fields, [&](CalciumOptionsDialog& d) {
            if (!stackxform::ReadBounds(d, R0, R1) || !stackxform::ReadPositive(d, 101, KStar))
                return stackxform::Refuse();
            d.StoreNumber(102, *R0);
            d.StoreNumber(103, *R1);
            d.StoreNumber(101, *KStar);
            stackxform::HandOverNames(d, Name, Units);
            return true;
        });
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

extern "C" STACKXFORM_EXPORT int32_t ND_GPTTransformOptions(QWidget* parent, double* RMin,
                                                            double* RMax, double* Sf2, double* Sb2,
                                                            double* Kd, char* Name, char* Units) {
    if (RMin == nullptr || RMax == nullptr || Sf2 == nullptr || Sb2 == nullptr || Kd == nullptr ||
        Name == nullptr || Units == nullptr)
        return 0;
    const std::vector<CalciumField> fields = {
        {106, "Name", "Calcium", "Name"}, {107, "Units", "nM", "Units"}, {101, "Kd", "244", "Kd"},
        {102, "RMin", "0.0", "RMin"},     {103, "RMax", "2.0", "RMax"},  {104, "Sf2", "1.0", "Sf2"},
        {105, "Sb2", "10.0", "Sb2"},
    };
    CalciumOptionsDialog dialog(
        parent, "GPT transform", "Grynkiewicz, Poenie and Tsien equation for Ca++ transformation",
        "GPT Transform", fields, [&](CalciumOptionsDialog& d) {
            // Each entered value is checked once, in this order.
            if (!stackxform::ReadBounds(d, RMin, RMax) || !stackxform::ReadPositive(d, 105, Sb2) ||
                !stackxform::ReadPositive(d, 104, Sf2) || !stackxform::ReadPositive(d, 101, Kd))
                return stackxform::Refuse();
            d.StoreNumber(102, *RMin);
            d.StoreNumber(103, *RMax);
            d.StoreNumber(104, *Sf2);
            d.StoreNumber(105, *Sb2);
            d.StoreNumber(101, *Kd);
            stackxform::HandOverNames(d, Name, Units);
            return true;
        });
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}
