#include "plot_text_file.h"

namespace regionkit {

std::optional<std::string> FormattedArgs(const char* format, va_list args) {
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    std::string text;
    if (n > 0) {
        text.resize(std::size_t(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(std::size_t(n));
    }
    va_end(again);
    if (n < 0)
        return std::nullopt;
    return text;
}

PlotTextFile::PlotTextFile(const char* path) {
    if (path != nullptr)
        file_ = std::fopen(path, "wb");
}

PlotTextFile::~PlotTextFile() {
    if (file_ != nullptr)
        std::fclose(file_);
}

bool PlotTextFile::write(const char* format, ...) {
    if (file_ == nullptr)
        return false;
    va_list args;
    va_start(args, format);
    const std::optional<std::string> text = FormattedArgs(format, args);
    va_end(args);
    if (!text)
        return false;
    std::string out;
    out.reserve(text->size() + 8);
    for (char c : *text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return std::fwrite(out.data(), 1, out.size(), file_) == out.size();
}

bool PlotTextFile::close() {
    if (file_ == nullptr)
        return false;
    const bool flushed = std::fflush(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return flushed && closed;
}

} // namespace regionkit
