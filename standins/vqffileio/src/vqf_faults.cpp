// Fault injection: each call may carry one pending fault that lets a number
// of calls pass and then fails one.
#include "vqf_faults.h"

#include "vqffileio/vqffileio.h"

#include <array>
#include <mutex>

namespace vqffileio {
namespace {

// An entry that is not armed has no effect, whatever its code and skip hold.
struct VqfPendingFault {
    bool armed = false;
    int32_t code = VQFIO_SUCCESS;
    // Calls still to pass before the failing one. With skip 2 the first two calls work, the third
    // returns code, and the fourth works again.
    uint32_t skip = 0;
};

struct VqfFaultTable {
    std::mutex mutex;
    std::array<VqfPendingFault, VQFIO_CALL_COUNT> faults;
};

VqfFaultTable& vqfFaultTable() {
    static VqfFaultTable table;
    return table;
}

} // namespace

// The call number indexes the table directly, so it must lie between 0 and VQFIO_CALL_COUNT - 1.
int32_t takeVqfFault(int32_t call) {
    VqfFaultTable& t = vqfFaultTable();
    std::lock_guard lock(t.mutex);
    VqfPendingFault& f = t.faults[static_cast<std::size_t>(call)];
    if (!f.armed)
        return VQFIO_SUCCESS;
    if (f.skip > 0) {
        --f.skip;
        return VQFIO_SUCCESS;
    }
    // Disarming here is what makes a fault fire once.
    f.armed = false;
    return f.code;
}

} // namespace vqffileio

extern "C" {

// A second fault for the same call replaces the first, with its skip.
VQFFILEIO_API int32_t VQFIO_TestFailCall(int32_t call, int32_t code, uint32_t skip) {
    if (call < 0 || call >= VQFIO_CALL_COUNT)
        return VQFIO_PARAMETER_1_INVALID;
    vqffileio::VqfFaultTable& t = vqffileio::vqfFaultTable();
    std::lock_guard lock(t.mutex);
    t.faults[static_cast<std::size_t>(call)] = {true, code, skip};
    return VQFIO_SUCCESS;
}

VQFFILEIO_API void VQFIO_TestClearFaults(void) {
    vqffileio::VqfFaultTable& t = vqffileio::vqfFaultTable();
    std::lock_guard lock(t.mutex);
    t.faults = {};
}

} // extern "C"
