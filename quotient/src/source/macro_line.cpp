/*
 * Composes the macro line from a mode name, the edit texts and the mode's numbers. The fixed parts
 * are measured first and the names get what is left of the limit, so names are what gets
 * shortened. Diadic shares that space between two names, while ND and Self give it to one.
 */
#include "source/macro_line.h"

#include "source/float_text.h"

namespace quotient {

namespace {

// Text cut to at most `bytes` bytes, ending before a UTF-8 continuation.
std::string Cut(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes)
        return text;
    // text[bytes] is the first byte to be dropped, and it exists because the text is longer than
    // the cut. If it is a continuation byte, the cut would split a character and moves back: "aé"
    // has 3 bytes, and a cut to 2 ends at 1, leaving "a".
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
        --bytes;
    return text.substr(0, bytes);
}

// Shares `budget` bytes between two names: a name shorter than half keeps
// all of it and leaves the rest to the other.
void FitNames(std::string& first, std::string& second, std::size_t budget) {
    if (first.size() + second.size() <= budget)
        return;
    const std::size_t half = budget / 2;
    if (first.size() <= half) {
        // With a budget of 20 and a first name of 4 bytes, the second may use 16.
        second = Cut(second, budget - first.size());
    } else if (second.size() <= half) {
        first = Cut(first, budget - second.size());
    } else {
        first = Cut(first, half);
        // Measured from the first name after its cut, so the second also gets the odd byte of the
        // budget and bytes given back at a character boundary: a budget of 11 splits into 5 and 6.
        second = Cut(second, budget - first.size());
    }
}

const std::string kTail = ")\r\n";

std::string Head(const char* mode) {
    return std::string("NDR_RatioSource(") + mode + ", ";
}

std::size_t Budget(std::size_t limit, std::size_t fixed) {
    // The unsigned difference would wrap to a huge budget: a limit of 10 with 30 fixed bytes gives
    // 0, and the names become empty.
    return limit > fixed ? limit - fixed : 0;
}

// One name, then the numbers.
std::string NumberedLine(const char* mode, const std::string& name, const std::string& numbers,
                         std::size_t limit) {
    const std::string head = Head(mode);
    return head + Cut(name, Budget(limit, head.size() + numbers.size() + kTail.size())) + numbers +
           kTail;
}

} // namespace

std::string BuildRatioMacro(const RatioSourceState& state, const std::string& numeratorText,
                            const std::string& denominatorText, std::size_t limit) {
    switch (state.Mode) {
    case Diadic: {
        const std::string head = Head("Diadic");
        const std::string between = ", ";
        std::string numerator = numeratorText, denominator = denominatorText;
        FitNames(numerator, denominator,
                 Budget(limit, head.size() + between.size() + kTail.size()));
        return head + numerator + between + denominator + kTail;
    }
    case ND:
        return NumberedLine("ND", numeratorText,
                            ", " + std::to_string(state.DimensionOfInterest) + ", " +
                                FloatToStr(state.NumeratorPosition) + ", " +
                                FloatToStr(state.DenominatorPosition),
                            limit);
    case Self:
        return NumberedLine("Self", numeratorText,
                            ", " + std::to_string(state.DimensionOfInterest) + ", " +
                                std::to_string(state.NumeratorIndex) + ", " +
                                std::to_string(state.DenominatorIndex),
                            limit);
    }
    return "";
}

} // namespace quotient
