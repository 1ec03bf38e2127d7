// Nothing thrown inside the library crosses an exported C function: a failure
// of any kind (memory above all) becomes the export's failure result.
#pragma once

#include <cstdint>

namespace acqmeta {

template <class Body> std::int32_t guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return 0;
    }
}

} // namespace acqmeta
