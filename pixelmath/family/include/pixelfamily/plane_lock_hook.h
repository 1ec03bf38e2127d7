// A way for tests to make the family's plane locks fail as a store that
// refuses a lock would: while a hook is set, every plane lock asks it first,
// and a lock it refuses throws FamilyError(kNoPlaneText) with no plane held.
// The hook is per program (or per shared library that links the family),
// and set and cleared on the thread that runs the operations.
//
//   int locks = 0;
//   pixelfamily::SetPlaneLockHook([&](MM_IMAGE_HANDLE, const MM_VECTOR&) {
//       return ++locks == 5; // the fifth lock fails
//   });
//   ...
//   pixelfamily::SetPlaneLockHook(nullptr);
#pragma once

#include "imagestore/images.h"

#include <functional>

namespace pixelfamily {

// Answers true to refuse the lock of the plane at `position` of `image`.
using PlaneLockHook = std::function<bool(MM_IMAGE_HANDLE image, const MM_VECTOR& position)>;

// Sets the hook; an empty one lets every lock through.
void SetPlaneLockHook(PlaneLockHook hook);

// Whether the hook refuses this lock (false while none is set).
bool PlaneLockRefused(MM_IMAGE_HANDLE image, const MM_VECTOR& position);

} // namespace pixelfamily
