/*
 * Hands each diagnostic line to a replaceable sink held in one mutex-guarded slot, or appends it
 * to a file when the slot is empty.
 */
#include "core/db/trace_log.h"

#include <cstdlib>
#include <fstream>
#include <mutex>

namespace slidebank::db {

namespace {

std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}

TraceSink& CurrentSink() {
    static TraceSink sink;
    return sink;
}

void DefaultSink(const std::string& line) {
    const char* file = std::getenv("SLIDEBANK_TRACE");
    if (file == nullptr || *file == '\0')
        return;
    std::ofstream out(file, std::ios::app);
    out << line << '\n';
}

} // namespace

void Trace(const std::string& line) {
    TraceSink sink;
    {
        // Only the copy is made under the lock, so a sink that itself calls Trace or SetTraceSink
        // does not deadlock.
        std::lock_guard lock(SinkMutex());
        sink = CurrentSink();
    }
    if (sink)
        sink(line);
    else
        DefaultSink(line);
}

TraceSink SetTraceSink(TraceSink sink) {
    std::lock_guard lock(SinkMutex());
    TraceSink old = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return old;
}

} // namespace slidebank::db
