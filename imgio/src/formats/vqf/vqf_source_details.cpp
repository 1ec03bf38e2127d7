// The small rules of the VQF reader: the texts of the library's codes, the
// error text's capacity, source image names and the cycle time.
#include "vqf_reader.h"

#include "vqffileio/vqffileio.h"

#include <charconv>
#include <cstring>

namespace imgio {
namespace {

struct VqfCodeText {
    int32_t code;
    const char* text;
};

// Parameter codes first, then file codes, as the library numbers them.
constexpr VqfCodeText kVqfCodeTexts[] = {
    {VQFIO_PARAMETER_1_INVALID, "Error: Parameter 1 Invalid\n"},
    {VQFIO_PARAMETER_2_INVALID, "Error: Parameter 2 Invalid\n"},
    {VQFIO_PARAMETER_3_INVALID, "Error: Parameter 3 Invalid\n"},
    {VQFIO_PARAMETER_4_INVALID, "Error: Parameter 4 Invalid\n"},
    {VQFIO_PARAMETER_5_INVALID, "Error: Parameter 5 Invalid\n"},
    {VQFIO_PARAMETER_6_INVALID, "Error: Parameter 6 Invalid\n"},
    {VQFIO_PARAMETER_7_INVALID, "Error: Parameter 7 Invalid\n"},
    {VQFIO_PARAMETER_8_INVALID, "Error: Parameter 8 Invalid\n"},
    {VQFIO_FORMAT_ERROR, "Error: VQF Format Error\n"},
    {VQFIO_FILE_NOT_LOADED, "Error: VQF File not loaded\n"},
    {VQFIO_FILE_NOT_FOUND, "Error: VQF File not found\n"},
    {VQFIO_FILE_ACCESS_ERROR, "Error: VQF File Access Error\n"},
    {VQFIO_DATA_NOT_PRESENT, "Error: VQF Data Not Present\n"},
};

constexpr const char* kVqfCycleTimeProperty = "TarvineCycleTime";

const char* vqfSourceSuffix(uint32_t source) {
    switch (source) {
    case VQFIO_SOURCE_SIGNAL:
        return "_signal.VQF";
    case VQFIO_SOURCE_REFERENCE:
        return "_reference.VQF";
    case VQFIO_SOURCE_BACKGROUND:
        return "_background.VQF";
    case VQFIO_SOURCE_LIVE:
        return "_live.VQF";
    case VQFIO_SOURCE_SOURCE:
        return "_source.VQF";
    default:
        return "";
    }
}

// The leading decimal number of the text, as the C library's atof reads it
// in the "C" locale (the host's locale must not turn "0.1" into 0); 0.0
// when the text starts with none.
double vqfDecimalValue(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || (t.front() >= '\t' && t.front() <= '\r')))
        t.remove_prefix(1);
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    return ec == std::errc() ? value : 0.0;
}

} // namespace

void VqfErrorText::append(std::string_view text) {
    // One character of the buffer holds the terminator.
    if (text_.size() + text.size() < kCapacity)
        text_.append(text);
}

void VqfErrorText::appendCode(int32_t code) {
    if (const char* text = vqfCodeText(code))
        append(text);
}

const char* vqfCodeText(int32_t code) {
    for (const VqfCodeText& entry : kVqfCodeTexts)
        if (entry.code == code)
            return entry.text;
    return nullptr;
}

std::string MakeSourceImageName(std::string_view path, uint32_t source) {
    std::string name(path.substr(0, path.rfind('.')));
    name += vqfSourceSuffix(source);
    return name;
}

double GetVQFCycleTime(uint32_t source, VqfErrorText& errors) {
    char text[260] = {};
    int32_t type = 0;
    if (int32_t r = VQFIO_GetPropertyType(source, kVqfCycleTimeProperty, &type); r != VQFIO_SUCCESS)
        errors.appendCode(r);
    if (int32_t r =
            VQFIO_GetPropertyValue(VQFIO_SOURCE_SIGNAL, kVqfCycleTimeProperty, text, sizeof text);
        r != VQFIO_SUCCESS)
        errors.appendCode(r);
    // Bounded by the buffer, whatever the library left in it.
    const std::string_view value(text, strnlen(text, sizeof text));
    switch (type) {
    case VQFIO_PROPERTY_FLOAT:
        return static_cast<float>(vqfDecimalValue(value));
    case VQFIO_PROPERTY_DOUBLE:
        return vqfDecimalValue(value);
    default:
        return 0.0;
    }
}

} // namespace imgio
