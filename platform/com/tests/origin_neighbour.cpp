// The library beside the $ORIGIN test server.
#include "comlite/comlite.h"

extern "C" __attribute__((visibility("default"))) HRESULT NeighbourAnswer() {
    return CLASS_E_CLASSNOTAVAILABLE;
}
