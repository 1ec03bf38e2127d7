// The text description file the save road writes beside a saved image: its
// name, date and time, type, grey axis, dimensions and comment, CR LF lines.
#pragma once

#include <cstdint>
#include <string>

namespace imgio {

struct DescriptionDimension {
    std::string name;
    uint32_t size = 1;
    double resolution = 0;
    std::string units;
};

struct Description {
    std::string imageName; // the image's name; its file-name part is written
    std::string date;      // dd/mm/yyyy
    std::string time;      // the locale's long time form
    std::string typeText;  // the pixel type's display name
    double greyResolution = 0;
    std::string greyUnits;
    DescriptionDimension dims[10];
    std::string comment; // exactly as stored
};

// The saved file's path with its extension replaced by ".txt".
std::string descriptionPath(const std::string& savedPath);
// The file's bytes.
std::string descriptionText(const Description& d);
// Creates (or replaces) the description file; false when it cannot be
// created.
bool writeDescriptionFile(const std::string& savedPath, const Description& d);

} // namespace imgio
