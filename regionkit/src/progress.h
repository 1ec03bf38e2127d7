// regionkit's progress relay: every operation reports through it.
#pragma once

#include "relay/progress_relay.h"
#include "imagestore/imagestore.h"

namespace regionkit {

using Relay = common::ProgressRelay<MM_PROGRESS_TEXT_CALLBACK, MM_PROGRESS_PERCENT_CALLBACK>;

Relay& Progress();

} // namespace regionkit
