// The filter row loops for the baseline instruction set only, in place of
// the library's copy that picks a build for the processor.
#define TARVINE_KERNELS_ONE_TARGET
#include "../../pixelmath/family/src/filter_rows.cpp"
