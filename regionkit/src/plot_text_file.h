// The text files of the plots: formatted lines whose line ends reach the
// disk as carriage return and line feed, every write checked.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>

namespace regionkit {

// vprintf into a string; none when the format fails.
std::optional<std::string> FormattedArgs(const char* format, va_list args)
    __attribute__((format(printf, 1, 0)));

class PlotTextFile {
public:
    // Creates or empties the file; false from ok() when it cannot.
    explicit PlotTextFile(const char* path);
    ~PlotTextFile();
    PlotTextFile(const PlotTextFile&) = delete;
    PlotTextFile& operator=(const PlotTextFile&) = delete;

    bool ok() const { return file_ != nullptr; }
    // One formatted piece; false when it could not be written.
    bool write(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Flushes and closes; false when either fails. The file keeps what was
    // written either way.
    bool close();

private:
    std::FILE* file_ = nullptr;
};

} // namespace regionkit
