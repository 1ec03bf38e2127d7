// What every reader's fuzz target does with an image its reader accepts:
// one whose bytes pass the reader's bound of its input is a finding (the
// target aborts, so libFuzzer keeps the input); one within the bound but
// beyond the budget of a run is left unread.
#pragma once

#include "read_bound.h"

#include <cstdint>
#include <cstdlib>

namespace fuzzbound {

constexpr uint64_t kPlaneBudget = 16u << 20;

// Aborts when the accepted image is beyond the bound of its input; true
// when its pixels fit the budget and are to be read.
inline bool accepted(uint64_t imageBytes, uint64_t inputBytes, uint64_t rowsOfAllPlanes,
                     imgio::DataCoding coding, uint64_t readBytes) {
    if (!imgio::imageWithinInputBound(imageBytes, inputBytes, rowsOfAllPlanes, coding))
        std::abort();
    return readBytes <= kPlaneBudget;
}

} // namespace fuzzbound
