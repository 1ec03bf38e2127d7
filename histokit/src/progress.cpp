/*
 * Holds the library's one progress relay, created on first use, so registered callbacks last from
 * call to call.
 */
#include "progress.h"

namespace histokit {

Relay& Progress() {
    static Relay relay;
    return relay;
}

} // namespace histokit
