// The range a frequency histogram is drawn over: the data's own smallest and
// largest value, or what the user typed into the minimum and maximum fields,
// checked before any counting.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace slidebank {

inline constexpr const char* kInvalidMinimumMessage = "Invalid minimum value!";
inline constexpr const char* kInvalidMaximumMessage = "Invalid maximum value!";
inline constexpr const char* kMaximumBelowMinimumMessage =
    "Maximum value must be greater than minimum value";

// Smallest and largest value; both 0 when there are none. NaN values
// (missing measurements) are left out.
struct DataRange {
    double minimum = 0;
    double maximum = 0;
    friend bool operator==(const DataRange&, const DataRange&) = default;
};
DataRange ValueRange(std::span<const double> values);

// The range of one redraw and what the fields show afterwards.
struct RedrawRange {
    double minimum = 0;
    double maximum = 0;
    std::string minimumText; // the fields' texts after the redraw
    std::string maximumText;
    std::vector<std::string> messages; // to show, in order (caption "Histogram")
};

// An empty field takes the data's value as default float text; a field that
// is no number is reported and takes the data's value. A minimum above the
// maximum is refused: reported, and both ends (and fields) fall back to the
// data's range, so nothing is ever counted over an inverted range.
RedrawRange ResolveRedrawRange(const std::string& minimumText, const std::string& maximumText,
                               const DataRange& data, char decimalSeparator = '.');

// Confirming a typed minimum (Enter, leaving the field, the spinner) against
// the current range of the last redraw. In every case the field then shows
// fieldText, the edited flag is cleared and the view redraws; on a refusal
// the message is shown first (and, when leaving the field, the focus goes
// back to it).
struct RangeConfirmation {
    std::string fieldText;
    std::optional<std::string> message; // a refusal (caption "Histogram")
    friend bool operator==(const RangeConfirmation&, const RangeConfirmation&) = default;
};
// A text that is no number silently gets the current minimum back; a number above the current
// maximum is refused with kMinimumAboveMaximumMessage and the current minimum shown again; an equal
// one is accepted.
RangeConfirmation ConfirmMinimum(const std::string& text, double currentMinimum,
                                 double currentMaximum, char decimalSeparator = '.');
// The same for a typed maximum, refused below the current minimum.
RangeConfirmation ConfirmMaximum(const std::string& text, double currentMinimum,
                                 double currentMaximum, char decimalSeparator = '.');

} // namespace slidebank
