// The progress relay of a measurement library: the host registers a text
// and a percentage callback, and every operation reports through the two
// relays, which call the callback with a reserved second argument of 0 or
// drop the report when none is registered. One instance per library.
#pragma once

namespace common {

template <class TextCallback, class PercentCallback> class ProgressRelay {
public:
    // Replaces both callbacks; either may be null.
    void registerCallbacks(TextCallback text, PercentCallback percent) {
        text_ = text;
        percent_ = percent;
    }

    void message(const char* text) const {
        if (text_)
            text_(text, nullptr);
    }

    template <class Percent> void percent(Percent value) const {
        if (percent_)
            percent_(value, nullptr);
    }

private:
    TextCallback text_ = nullptr;
    PercentCallback percent_ = nullptr;
};

} // namespace common
