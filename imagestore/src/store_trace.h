// The store's trace facility and its trace sites.
#pragma once

#include "trace/trace.h"

namespace imagestore {

trace::Facility& traceFacility();

} // namespace imagestore

// A trace site: written when the trace level is at least `minLevel`.
#define STORE_TRACE(minLevel, ...)                                                                 \
    do {                                                                                           \
        if (::imagestore::traceFacility().level() >= (minLevel))                                   \
            ::imagestore::traceFacility().trace(__VA_ARGS__);                                      \
    } while (0)

#define STORE_ASSERT(COND) TRACE_ASSERT(::imagestore::traceFacility(), COND)
