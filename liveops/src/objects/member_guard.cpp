/*
 * Runs a member's body, entry trace included, inside one try block and turns what it throws into
 * an HRESULT.
 */
#include "member_guard.h"

#include <exception>
#include <new>

#include "comlite/server.h"
#include "liveops_trace.h"

namespace liveops {

HRESULT RunMember(REFIID iid, const char* progId, const char* name,
                  const std::function<HRESULT()>& body) {
    try {
        LIVEOPS_TRACE_ENTRY(name);
        return body();
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base class, which would otherwise take it.
        return E_OUTOFMEMORY;
    } catch (const std::exception& e) {
        return comlite::ReportError(iid, progId, e.what());
    } catch (...) {
        return comlite::ReportError(iid, progId, "Unknown exception");
    }
}

} // namespace liveops
