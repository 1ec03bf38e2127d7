// The user's number and time separators, as the class library keeps them
// for every conversion the program makes.
#pragma once

namespace textfile {

struct FormatSettings {
    char decimalSeparator = '.';
    char timeSeparator = ':';
};

// Read once from the user's locale (LC_NUMERIC and LC_TIME), unless set.
FormatSettings CurrentFormatSettings();
void SetFormatSettings(const FormatSettings& settings);

} // namespace textfile
