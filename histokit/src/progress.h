// histokit's progress relay: every operation reports through it.
#pragma once

#include "relay/progress_relay.h"
#include "imagestore/imagestore.h"

namespace histokit {

using Relay = common::ProgressRelay<MM_PROGRESS_TEXT_CALLBACK, MM_PROGRESS_PERCENT_CALLBACK>;

Relay& Progress();

} // namespace histokit
