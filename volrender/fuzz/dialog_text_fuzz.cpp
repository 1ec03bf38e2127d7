// The numbers typed into the position editor, the Render Options dialog and
// the orthogonal viewer's options: the first line and the second are two
// edits' texts, two further bytes the pending high and the range top.
// Whatever is typed, the readers agree with each other, the window comes
// out inside its range and an output size is taken only when it fits.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/position_text.h"
#include "ortho/ortho_options.h"
#include "viewer3d/view_options.h"

namespace {

void CheckReaders(const std::string& text) {
    const double prefix = volrender::ReadDecimalPrefix(text);
    const auto decimal = volrender::ReadDecimal(text);
    if (!std::isfinite(prefix) || (decimal ? *decimal != prefix : prefix != 0))
        std::abort();
    // An integer reads where the text starts with one, even where the
    // whole number is beyond the double range ("1e309" starts with 1).
    const auto integer = volrender::ReadInteger(text);
    if (integer && decimal && double(*integer) != std::trunc(*decimal) &&
        text.find_first_of(".eE") == std::string::npos)
        std::abort();
}

void CheckWindow(const volrender::IntensityWindow& w, double rangeTop) {
    if (!std::isfinite(w.low) || !std::isfinite(w.high) || w.low < 0 || w.high > rangeTop)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const double pendingHigh = data[0] * 17.0;
    const double rangeTop = 1.0 + data[1] * 31.0;
    const std::string input(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::size_t firstEnd = input.find('\n');
    const std::string first = input.substr(0, firstEnd);
    const std::string second =
        firstEnd == std::string::npos ? std::string() : input.substr(firstEnd + 1);
    CheckReaders(first);
    CheckReaders(second);

    CheckWindow(volrender::NormaliseWindow(first, second, pendingHigh, rangeTop), rangeTop);
    // The orthogonal viewer's edits: whatever they hold, the window stays
    // finite and inside the range.
    const double low = volrender::EditNumber(first);
    const double high = volrender::EditNumber(second);
    if (!std::isfinite(low) || !std::isfinite(high))
        std::abort();
    CheckWindow(volrender::NormaliseWindow(low, high, pendingHigh, rangeTop), rangeTop);

    const volrender::OutputSize kept{640, 480};
    volrender::OutputSize output = kept;
    if (volrender::ReadOutputSize(first, second, output)) {
        if (output.width < 1 || output.width > 8192 || output.height < 1 || output.height > 8192)
            std::abort();
    } else if (output.width != kept.width || output.height != kept.height) {
        std::abort();
    }
    return 0;
}
