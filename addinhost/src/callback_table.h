// The callbacks the host program installs: one entry per method of the host
// object, shared by every host object of the library, null at load.
#pragma once

#include "addinhost/host_methods.h"

namespace addinhost {

enum class MethodId : int {
#define ADDINHOST_METHOD_ID(Interface, Slot, Name, Missing, Setter, Shape) Name,
    ADDINHOST_HOST_METHODS(ADDINHOST_METHOD_ID)
#undef ADDINHOST_METHOD_ID
        Count
};

// Every callback is stored under this one type and called as its method's
// own type.
using RawCallback = void (*)();

RawCallback& CallbackEntry(MethodId id);

} // namespace addinhost
