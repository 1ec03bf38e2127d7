// Keeps exceptions inside the library: an export runs its body through
// Guarded, which gives 0 for anything thrown.
#pragma once

namespace regionkit {

template <class F> auto Guarded(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (...) {
        return 0;
    }
}

} // namespace regionkit
