// The engine layer's trace: diagnostics that matter to whoever looks into a
// failure (libmdb's own reports among them), never shown to the user. They
// are appended to the file that SLIDEBANK_TRACE names, when it is set; tests
// put a sink of their own in its place.
#pragma once

#include <functional>
#include <string>

namespace slidebank::db {

using TraceSink = std::function<void(const std::string& line)>;

void Trace(const std::string& line);
// Replaces the sink (an empty one restores the default); returns the old one.
TraceSink SetTraceSink(TraceSink sink);

} // namespace slidebank::db
