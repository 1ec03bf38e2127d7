// The host's progress relay: a text and a percentage callback and an abort
// query, registered once and called by every reader and writer on the
// caller's thread.
#pragma once

namespace imgio {

void ShowProgressText(const char* text);
void ShowProgressPercent(int percent);
// The abort query's answer, 0 when none is registered.
int IsAbortRequested();
// True when both the text and the percentage callbacks are registered.
bool progressCallbacksComplete();

// Hooks every reader and writer calls when it starts and on each exit.
int BeginBusy();
int EndBusy();

// BeginBusy now, EndBusy on every way out.
class BusyScope {
public:
    BusyScope() { BeginBusy(); }
    ~BusyScope() { EndBusy(); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

} // namespace imgio
