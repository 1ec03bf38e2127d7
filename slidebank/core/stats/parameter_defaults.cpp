/*
 * Keeps a histogram's range and bin count as a single text in a defaults file.
 * FormatParameterDefault builds that text from the fields and SplitParameterDefault takes it
 * apart, while the write and read functions pass it through a DefaultsFile without examining it.
 */
#include "core/stats/parameter_defaults.h"

#include "core/stats/number_text.h"
#include "core/value/variant.h"

#include <exception>
#include <system_error>

namespace slidebank {

std::filesystem::path ParameterDefaultsPath() {
    std::error_code ec;
    // This Linux link names the running executable. If it cannot be read, the current directory is
    // used, and the path then depends on where the program was started.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    const auto folder = ec ? std::filesystem::current_path() : program.parent_path();
    return folder / kParameterDefaultsFileName;
}

bool WriteParameterDefault(DefaultsFile& file, const std::string& section, const std::string& key,
                           const std::string& value) {
    // Failures derived from std::exception become false here, whereas ReadParameterDefault lets an
    // exception from reading pass to its caller.
    try {
        file.write(section, key, value);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool ReadParameterDefault(const DefaultsFile& file, const std::string& section,
                          const std::string& key, std::string& value) {
    const auto stored = file.read(section, key);
    if (!stored)
        return false;
    value = *stored;
    return true;
}

std::optional<std::string> FormatParameterDefault(const std::string& minimumText,
                                                  const std::string& maximumText, std::int32_t bins,
                                                  char decimalSeparator) {
    const auto minimum = ParseFloatText(minimumText, decimalSeparator);
    const auto maximum = ParseFloatText(maximumText, decimalSeparator);
    if (!minimum || !maximum)
        return std::nullopt;
    return FloatToText(*minimum, decimalSeparator) + ";" + FloatToText(*maximum, decimalSeparator) +
           ";" + std::to_string(bins);
}

ParameterDefaultFields SplitParameterDefault(const std::string& value) {
    // Once a ";" is present, commas belong to the numbers: "2,5;40;25" splits into "2,5", "40" and
    // 25.
    const char separator = value.find(';') != std::string::npos ? ';' : ',';
    std::string rest = value;
    // Each call cuts its field and the separator off the front of rest, so the order of the calls
    // decides which field gets which text. Without a separator rest stays whole for the bin count.
    auto takeField = [&rest, separator]() {
        const auto p = rest.find(separator);
        if (p == std::string::npos)
            return std::string();
        std::string field = rest.substr(0, p);
        rest.erase(0, p + 1);
        return field;
    };
    ParameterDefaultFields fields;
    fields.minimumText = takeField();
    fields.maximumText = takeField();
    fields.bins = ParseIntegerText(rest);
    return fields;
}

} // namespace slidebank
