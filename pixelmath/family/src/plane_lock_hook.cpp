/*
 * Keeps one callback for the whole program that can refuse a plane lock; while none is installed,
 * or an empty one, nothing is refused.
 */
#include "pixelfamily/plane_lock_hook.h"

#include <utility>

namespace pixelfamily {

namespace {

PlaneLockHook& InstalledHook() {
    static PlaneLockHook hook;
    return hook;
}

} // namespace

void SetPlaneLockHook(PlaneLockHook hook) {
    InstalledHook() = std::move(hook);
}

bool PlaneLockRefused(MM_IMAGE_HANDLE image, const MM_VECTOR& position) {
    const PlaneLockHook& hook = InstalledHook();
    return hook && hook(image, position);
}

} // namespace pixelfamily
