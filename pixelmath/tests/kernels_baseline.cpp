// The row kernels for the baseline processor only, in place of the
// library's copy that picks a build for the processor.
#define TARVINE_KERNELS_ONE_TARGET
#include "../family/src/row_kernels.cpp"
