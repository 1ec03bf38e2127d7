// The median's lane loops for AVX2 only (compiled with -mavx2), in place
// of the library's copy that picks a build at load time.
#define TARVINE_KERNELS_ONE_TARGET
#include "../src/median_lanes.cpp"
