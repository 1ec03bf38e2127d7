// The series name classifier and matcher on names from outside: every
// class is 0..3, membership is symmetric, a numbered name is in its own
// series, and the import's number and wavelength finders stay in bounds.
#include "series_names.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\n');
    const std::string a = imgio::seriesLower(input.substr(0, split));
    const std::string b =
        split == std::string::npos ? std::string() : imgio::seriesLower(input.substr(split + 1));

    const int cls = imgio::ClassifySeriesName(a);
    if (cls < 0 || cls > 3)
        std::abort();
    if (imgio::SameSeries(a, b) != imgio::SameSeries(b, a))
        std::abort();
    if (cls >= 2 && a.find_first_of("\\/") == std::string::npos && !imgio::SameSeries(a, a))
        std::abort();
    const auto base = imgio::SeriesBaseName(a);
    if (base && base->size() > a.size())
        std::abort();
    const imgio::SERIES_FIELDS fields = imgio::ParseIndexFields(a);
    for (const int32_t v : fields.Value)
        if (v < -1 || v > 9999)
            std::abort();

    if (imgio::NumberAfterTag(b.substr(0, 32), a) < -1)
        std::abort();
    char names[8][32];
    std::memset(names, 'x', sizeof names);
    std::memcpy(names, b.data(), std::min(b.size(), sizeof names));
    const int32_t w = imgio::FindWavelengthIndex(a, names);
    if (w < -1 || w > 7)
        std::abort();
    return 0;
}
