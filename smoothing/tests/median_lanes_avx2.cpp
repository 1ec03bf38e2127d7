// The median's lane loops for AVX2 only (compiled with -mavx2), in place
// of the library's copy that picks a build for the processor.
#define TARVINE_KERNELS_ONE_TARGET
#include "../src/median_lanes.cpp"
