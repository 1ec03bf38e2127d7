// The text header of an ICS (version 1.0) pair: what the reader takes from
// it, the lines the writer puts in it, and the data file's path beside it.
#pragma once

#include "ics_text_list.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace imgio {

struct IcsHeader {
    // "layout sizes", always taken in the order bits, x, y, z, channel.
    int64_t bits = 0;
    int64_t sizeX = 0, sizeY = 0, sizeZ = 0, sizeCh = 0;
    bool byteOrderSwap = false; // samples big-endian
    bool isReal = false;        // samples floating point
    std::array<double, 3> origin{1.0, 1.0, 1.0};
    std::array<double, 3> scale{1.0, 1.0, 1.0};
    std::array<std::string, 3> units;
    // "[Objective Data]", the "sensor" lines, "[End Objective Data]", each
    // ended by CR LF.
    TextList objectiveText;
};

// Reads the header's lines (at most 127 characters each) from the stream;
// the marker lines of the objective block are added even when the stream
// gives nothing.
void ParseIcsHeader(std::FILE* file, IcsHeader& header);

// The data file's path for a header path: the header's last extension (at
// least three characters after a "." in the file name) replaced by ".ids".
// Without such an extension the path stays as it is (sameAsHeader); paths
// shorter than four characters give none.
struct IcsDataPath {
    std::string path;
    bool sameAsHeader = false;
};
std::optional<IcsDataPath> MakeIcsDataPath(const std::string& headerPath);

// The "filename" line's value: the data file's name without its folders
// ("/" and "\" both separate) and from its first "." on.
std::string icsDataFileStem(const std::string& dataPath);

// What the writer puts in the header's fixed lines.
struct IcsHeaderFields {
    std::string dataStem;
    int bits = 8;
    bool isReal = false;
    int64_t sizeX = 1, sizeY = 1, sizeZ = 1, sizeCh = 1;
    std::array<double, 3> origin{};
    std::array<double, 3> scale{};
    std::array<std::string, 3> units;
};
// The fifteen fixed lines, each ended by a single line feed.
std::string icsHeaderText(const IcsHeaderFields& fields);

// The lines between "[Objective Data]" and "[End Objective Data]" of an
// image comment, each ended by a line feed.
std::string icsObjectiveLines(const std::string& comment);

} // namespace imgio
