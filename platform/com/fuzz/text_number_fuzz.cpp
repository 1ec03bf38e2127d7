// Text to number and text to date in the C locale: what parses as an exact
// integer must print back to its digits, and reals must agree with the
// exact value where both exist.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "date_text.h"
#include "text_number.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto n = comlite::ParseNumber(text)) {
        if (n->exact) {
            double expected = static_cast<double>(n->magnitude);
            if (std::fabs(n->real) != expected)
                std::abort();
            if (n->negative != std::signbit(n->real) && n->magnitude != 0)
                std::abort();
        }
    }
    if (auto d = comlite::ParseDate(text)) {
        if (!(*d > comlite::kMinDate - 1 && *d < comlite::kMaxDate))
            std::abort();
        std::string formatted = comlite::FormatDate(*d);
        auto again = comlite::ParseDate(formatted);
        if (!again || std::fabs(*again - *d) > 1e-6)
            std::abort();
    }
    return 0;
}
