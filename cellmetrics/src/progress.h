// The host's progress callbacks (process-wide, unlocked, as the interface
// defines them) and the message pump that keeps the host's windows alive
// while a long operation runs on its thread.
#pragma once

#include "cellmetrics/cellmetrics.h"

namespace cellmetrics {

void SetMessageCallback(PSA_PROGRESS_TEXT_CALLBACK callback);
void SetPercentCallback(PSA_PROGRESS_PERCENT_CALLBACK callback);

// Calls the message callback, when one is registered.
void RelayMessage(const char* text);
// Whether a message callback is registered (texts made per item only then).
bool MessagesWanted();
// Calls the percent callback, when one is registered.
void RelayPercent(int32_t percent);
// Handles the host's pending events (nothing without a Qt application).
void Pump();

// The relay followed by the pump, as every progress step does it.
inline void Report(const char* text) {
    RelayMessage(text);
    Pump();
}
inline void ReportPercent(int32_t percent) {
    RelayPercent(percent);
    Pump();
}

} // namespace cellmetrics
