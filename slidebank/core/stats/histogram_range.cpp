/*
 * Determines the range of a histogram and the texts its two fields show. ValueRange finds the ends
 * of the data, ResolveRedrawRange reads both fields with those ends as fallback, and the two
 * Confirm functions test one edited field against the opposite end. Messages and texts are only
 * returned, so showing them is left to the caller.
 */
#include "core/stats/histogram_range.h"

#include "core/stats/histogram_classes.h"
#include "core/stats/number_text.h"
#include "core/value/variant.h"

#include <cmath>

namespace slidebank {

DataRange ValueRange(std::span<const double> values) {
    DataRange r;
    bool first = true;
    for (double v : values) {
        if (std::isnan(v))
            continue;
        // The first value that is not NaN sets both ends; without this, data of -3 and -1 would
        // keep the default 0 as maximum.
        if (first || v < r.minimum)
            r.minimum = v;
        if (first || v > r.maximum)
            r.maximum = v;
        first = false;
    }
    return r;
}

namespace {

// One end of the range from its field.
double FieldValue(const std::string& text, double dataValue, const char* invalidMessage, char sep,
                  std::string& shownText, std::vector<std::string>& messages) {
    if (text.empty()) {
        shownText = FloatToText(dataValue, sep);
        return dataValue;
    }
    const auto typed = ParseFloatText(text, sep);
    if (!typed || !std::isfinite(*typed)) {
        messages.emplace_back(invalidMessage);
        shownText = FloatToText(dataValue, sep);
        return dataValue;
    }
    // An accepted text stays exactly as typed: "2.50" remains in the field while 2.5 is returned.
    shownText = text;
    return *typed;
}

} // namespace

RedrawRange ResolveRedrawRange(const std::string& minimumText, const std::string& maximumText,
                               const DataRange& data, char sep) {
    RedrawRange r;
    // The minimum is read before the maximum, so its message comes first when both fields are
    // invalid.
    r.minimum = FieldValue(minimumText, data.minimum, kInvalidMinimumMessage, sep, r.minimumText,
                           r.messages);
    r.maximum = FieldValue(maximumText, data.maximum, kInvalidMaximumMessage, sep, r.maximumText,
                           r.messages);
    // This test has to follow both reads, because a typed end can clash with one taken from the
    // data. With data from 10 to 50, an empty minimum and a typed maximum of 5 give 10 > 5, and
    // the range returns to 10 to 50.
    if (r.minimum > r.maximum) {
        r.messages.emplace_back(kMinimumAboveMaximumMessage);
        r.minimum = data.minimum;
        r.maximum = data.maximum;
        r.minimumText = FloatToText(data.minimum, sep);
        r.maximumText = FloatToText(data.maximum, sep);
    }
    return r;
}

// Only the text and a possible message are returned, not the parsed number; the new minimum takes
// effect once the text is resolved again.
RangeConfirmation ConfirmMinimum(const std::string& text, double currentMinimum,
                                 double currentMaximum, char sep) {
    const auto typed = ParseFloatText(text, sep);
    if (!typed || !std::isfinite(*typed))
        return {FloatToText(currentMinimum, sep), std::nullopt};
    if (*typed > currentMaximum)
        return {FloatToText(currentMinimum, sep), kMinimumAboveMaximumMessage};
    return {text, std::nullopt};
}

// Mirrors ConfirmMinimum with the comparison reversed: at a current minimum of 5, a typed 5 is
// kept, while 4 is refused and the current maximum returns.
RangeConfirmation ConfirmMaximum(const std::string& text, double currentMinimum,
                                 double currentMaximum, char sep) {
    const auto typed = ParseFloatText(text, sep);
    if (!typed || !std::isfinite(*typed))
        return {FloatToText(currentMaximum, sep), std::nullopt};
    if (*typed < currentMinimum)
        return {FloatToText(currentMaximum, sep), kMaximumBelowMinimumMessage};
    return {text, std::nullopt};
}

} // namespace slidebank
