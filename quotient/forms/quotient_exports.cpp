// The NDR_ exports and the exported form pointers.
#include "quotient/quotient.h"

#include "Tfrm_Ratio.h"
#include "Tfrm_RatioSource.h"
#include "form_controls.h"
#include "source/macro_line.h"

#include <QApplication>

#include <cstring>
#include <exception>

extern "C" {
// Only frm_Ratio is assigned in this file; Tfrm_Ratio fills the other four in FormCreate.
quotient::Tfrm_Ratio* frm_Ratio = nullptr;
quotient::Tfrm_ImageSelection* frm_ImageSelection = nullptr;
quotient::Tfrm_RatioSource* frm_RatioSource = nullptr;
quotient::Tfrm_RatioBackground* frm_RatioBackground = nullptr;
quotient::Tfrm_RatioMask* frm_RatioMask = nullptr;
}

namespace {

// The last line NDR_GetRatioMacro built.
char MacroText[1024];

} // namespace

bool NDR_RatioOptions(HWND window, MM_IMAGE_HANDLE image) {
    // Dialogs need the host's application object.
    if (QApplication::instance() == nullptr)
        return false;
    if (frm_Ratio == nullptr)
        frm_Ratio = new quotient::Tfrm_Ratio;
    quotient::PlaceAfter(*frm_Ratio, window);
    // Checked after the dialogs exist, so a call with a bad image returns false but still leaves
    // frm_RatioSource set for the two exports below.
    if (MM_IsValidImageHandle(image) == 0 && MM_IsValidGrabHandle(image) == 0)
        return false;
    return frm_Ratio->exec() == 1;
}

const char* NDR_GetRatioMacro(void) {
    MacroText[0] = '\0';
    if (frm_RatioSource == nullptr)
        return MacroText;
    // The limit passed is 1023, which leaves the last of the 1024 bytes for the null that memcpy
    // copies too; the copy relies on that limit being kept.
    const std::string line =
        quotient::BuildRatioMacro(frm_RatioSource->State, frm_RatioSource->NumeratorText(),
                                  frm_RatioSource->DenominatorText(), sizeof MacroText - 1);
    std::memcpy(MacroText, line.c_str(), line.size() + 1);
    return MacroText;
}

MM_IMAGE_HANDLE NDR_RatioImage(void) {
    if (frm_RatioSource == nullptr)
        return 0;
    // An exception must not leave through the C interface, so a failed run answers 0, as a missing
    // source does.
    try {
        return quotient::RunRatio(frm_RatioSource->State);
    } catch (const std::exception&) {
        // The run deleted its images and ended its progress box.
        return 0;
    }
}
