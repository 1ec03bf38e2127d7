/*
 * Writes one or two histogram records as text. SaveHistogram tests both records before it creates
 * the file, then writes a title, the two ranges and the rows for each. TextOut owns the file and
 * reports each failed line, which stops the rest of the output. WriteRecord normalises the record
 * it is given, so the caller's ranges may come back changed.
 */
#include "histogram_file.h"

#include "histogram_counts.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace histokit {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

class TextOut {
public:
    // Binary mode keeps the C runtime from adding a CR of its own to the ones that line() writes.
    explicit TextOut(const char* path) : file_(std::fopen(path, "wb")) {}
    explicit operator bool() const { return file_ != nullptr; }

    // One formatted line; the text's "\n" become CR LF here, as the file
    // is read on systems that expect them.
    [[gnu::format(printf, 2, 3)]] bool line(const char* format, ...) {
        char text[128];
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        // A line that does not fit in the buffer is refused, not written cut off.
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof text)
            return false;
        for (int i = 0; i < n; ++i) {
            if (text[i] == '\n' && std::fputc('\r', file_.get()) == EOF)
                return false;
            if (std::fputc(text[i], file_.get()) == EOF)
                return false;
        }
        return true;
    }

    // Releasing first keeps the destructor from closing the file again. The result of fclose
    // matters because buffered text may fail to reach the disk only now. Call it once: file_ is
    // null afterwards.
    bool close() { return std::fclose(file_.release()) == 0; }

private:
    std::unique_ptr<std::FILE, FileCloser> file_;
};

bool Usable(const HC_HistoData& record) {
    return LockedCounts(record) ? true : false;
}

bool WriteRecord(TextOut& out, HC_HistoData& record) {
    Normalise(record);
    LockedCounts counts(record);
    if (!counts)
        return false;
    // Values pass through int32, so a count of 4294967295 is printed as -1.
    if (!out.line("Count %ld to %ld\n", long{std::int32_t(record.MinimumCount)},
                  long{std::int32_t(record.MaximumCount)}) ||
        !out.line("Grey Level %ld to %ld\n", long{std::int32_t(record.FirstIndex)},
                  long{std::int32_t(record.LastIndex)}) ||
        !out.line("Grey Level\tCount\n"))
        return false;
    for (std::uint32_t i = record.FirstIndex; i <= record.LastIndex; ++i) {
        if (!out.line("%d\t%d\n", std::int32_t(i), std::int32_t(counts.data()[i])))
            return false;
        // Leaving before the increment keeps i from wrapping to 0 when LastIndex is 4294967295.
        if (i == record.LastIndex)
            break;
    }
    return true;
}

} // namespace

int SaveHistogram(const char* path, HC_HistoData& first, HC_HistoData* second) {
    // A record without N counts in its block is refused before anything is
    // normalised or created.
    if (!path || !Usable(first))
        return 0;
    // A second record without a block is ignored, but one whose block is too short fails the whole
    // call.
    const bool withSecond = second && second->Histogram != 0;
    if (withSecond && !Usable(*second))
        return 0;
    TextOut out(path);
    if (!out)
        return 0;
    bool ok = out.line("Histogram\n") && WriteRecord(out, first);
    if (ok && withSecond)
        ok = out.line("\n\nHistogram 2\n") && WriteRecord(out, *second);
    // The file is closed after a failed write too, and success needs both results.
    const bool closed = out.close();
    return ok && closed ? 1 : 0;
}

} // namespace histokit
