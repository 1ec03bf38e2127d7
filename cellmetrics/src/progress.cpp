/*
 * Keeps the two callbacks last registered and hands texts and percentages to them; a report whose
 * callback is null is dropped, so registering null turns that kind of report off.
 */
#include "progress.h"

#include "platform/events.h"

namespace cellmetrics {

namespace {

PSA_PROGRESS_TEXT_CALLBACK g_message = nullptr;
PSA_PROGRESS_PERCENT_CALLBACK g_percent = nullptr;

} // namespace

void SetMessageCallback(PSA_PROGRESS_TEXT_CALLBACK callback) {
    g_message = callback;
}
void SetPercentCallback(PSA_PROGRESS_PERCENT_CALLBACK callback) {
    g_percent = callback;
}

void RelayMessage(const char* text) {
    if (g_message != nullptr)
        g_message(text);
}

bool MessagesWanted() {
    return g_message != nullptr;
}

void RelayPercent(int32_t percent) {
    if (g_percent != nullptr)
        g_percent(percent);
}

void Pump() {
    platform::ProcessPendingEvents();
}

} // namespace cellmetrics
