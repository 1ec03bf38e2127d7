/*
 * Serves the two exceptional exits of CallHostMethod, a missing callback and a callback that
 * threw.
 */
#include "host_call.h"

#include <string>

#include "comlite/server.h"
#include "platform/msgbox.h"

namespace addinhost {

void ReportMissingCallback() {
    // Checked on every report, so installing this callback later stops further boxes.
    if (CallbackEntry(MethodId::GetCurrentImageHandle))
        return;
    platform::ShowMessageBox("A possible error has been detected in the Plug-in Manager. Please "
                             "refer to the user guide.",
                             "addinhost.dll : Error 1001", MB_OK);
}

HRESULT ReportCallbackException(const IID& iid, std::exception_ptr exception) noexcept {
    // Kept for anything thrown that does not derive from std::exception, since the empty catch
    // leaves it alone.
    std::string description = "Unknown exception";
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        description = e.what();
    } catch (...) {
    }
    return comlite::ReportError(iid, kHostProgID, description);
}

} // namespace addinhost
