// The histogram text file: a header and one "bin TAB count" row per bin of
// the display range, for one record and optionally a second, CR LF lines.
#pragma once

#include "histokit/histokit.h"

namespace histokit {

// 1 when the whole file is written and closed; 0 when the first record has
// no usable counts, the file cannot be created, or any write or the close
// fails (the file keeps what was written).
int SaveHistogram(const char* path, HC_HistoData& first, HC_HistoData* second);

} // namespace histokit
