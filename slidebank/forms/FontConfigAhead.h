// The font configuration, read ahead. Qt lists every installed font the
// first time any text is measured (the tool bar's tabs are the first), and
// most of that cost is the font library reading its configuration files and
// caches. That needs no application object, so it runs from the start of
// the program while the application and the windows are made; what is left
// (Qt's own list, the fonts it falls back on) is done where it is first
// needed, on the UI thread, which is quicker than waiting for a second
// thread to hand it over under the font database's lock.
#pragma once

#include "forms/LoadAhead.h"

#include <future>

class FontConfigAhead {
public:
    // Then runs `then`, when given, on the same thread: work needed later
    // than the fonts, which as a thread of its own would slow the making of
    // the application object more than it gains.
    explicit FontConfigAhead(void (*then)() = nullptr);

    // Returns once the configuration has been read, not waiting for `then`;
    // at once when no thread could be had. The font library does not wait
    // for a reader already at work: text first measured before this would
    // read the whole configuration a second time beside it.
    void AwaitConfiguration() const;

private:
    std::shared_future<void> read_;
    LoadAhead thread_;
};
