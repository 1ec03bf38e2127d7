#include "progress.h"

namespace regionkit {

Relay& Progress() {
    static Relay relay;
    return relay;
}

} // namespace regionkit
