// One call of a host method: the method's callback, when installed, runs
// through its shape; a missing one is reported or passed over as the table
// says; an exception from the callback never leaves the method but becomes
// DISP_E_EXCEPTION with the thread's error information set (the exception's
// message, the host class's ProgID, the IID of the method's interface).
#pragma once

#include <exception>

#include "callback_table.h"
#include "host_shapes.h"

namespace addinhost {

inline constexpr char kHostProgID[] = "addinhost.MMImageHandler";

enum class WhenMissing { Report, Silent };

// The error 1001 box, unless the host program has installed the
// current-image-handle callback.
void ReportMissingCallback();

// The thread's error information for an exception from a callback.
HRESULT ReportCallbackException(const IID& iid, std::exception_ptr exception) noexcept;

template <class Shape, class... A>
HRESULT CallHostMethod(MethodId id, const IID& iid, WhenMissing missing, A... args) noexcept {
    try {
        RawCallback raw = CallbackEntry(id);
        if (!raw) {
            if (missing == WhenMissing::Report)
                ReportMissingCallback();
            return S_OK;
        }
        return Shape::Run(reinterpret_cast<typename Shape::Callback>(raw), args...);
    } catch (...) {
        return ReportCallbackException(iid, std::current_exception());
    }
}

} // namespace addinhost
