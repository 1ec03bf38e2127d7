// The pending test faults, one per call.
#pragma once

#include <cstdint>

namespace vqffileio {

// The code a pending fault makes the call return now, or VQFIO_SUCCESS when
// the call is to do its work. Counts the call against the fault's skip.
int32_t takeVqfFault(int32_t call);

} // namespace vqffileio
