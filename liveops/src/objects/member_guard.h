// The frame of every member of the library's objects: the entry trace, and
// an exception inside the member turned into the object's error
// information (DISP_E_EXCEPTION), or E_OUTOFMEMORY.
#pragma once

#include <functional>

#include "comlite/comlite.h"

namespace liveops {

HRESULT RunMember(REFIID iid, const char* progId, const char* name,
                  const std::function<HRESULT()>& body);

} // namespace liveops
