// The store's own copy of the exported trace words and its log.
#include "imagestore/imagestore.h"
#include "store_trace.h"

TARVINE_TRACE_DEFINE_WORDS(imagestore, "TRACE.LOG")
