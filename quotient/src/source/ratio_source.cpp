/*
 * Forwards the state to the engine operation of its mode: Diadic reads both images, ND the two
 * stamp positions, Self the two frame indices. Other mode values fall out of the switch and return
 * 0.
 */
#include "source/ratio_source.h"

#include "engine/ratio_engine.h"

namespace quotient {

MM_IMAGE_HANDLE RunRatio(const RatioSourceState& state) {
    switch (state.Mode) {
    case Diadic:
        return RatioDiadic(state.NumeratorImage, state.DenominatorImage);
    case ND:
        return RatioND(state.NumeratorImage, state.DimensionOfInterest, state.NumeratorPosition,
                       state.DenominatorPosition);
    case Self:
        return RatioSelf(state.NumeratorImage, state.DimensionOfInterest, state.NumeratorIndex,
                         state.DenominatorIndex);
    }
    return 0;
}

} // namespace quotient
