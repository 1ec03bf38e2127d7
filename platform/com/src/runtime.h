// State of the runtime shared by its parts.
#pragma once

#include "comlite/comlite.h"

namespace comlite {

// True when the calling thread has called CoInitialize(Ex) and not yet
// undone it.
bool ThreadInitialized();

// Drops the calling thread's error information.
void ClearThreadErrorInfo();

// The categories manager (served by the runtime itself, not from a library).
HRESULT CreateCategoriesManager(REFIID riid, void** ppv);

} // namespace comlite
