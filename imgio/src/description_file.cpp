// The description file's lines.
#include "description_file.h"

#include "last_error.h"

#include "textfile/text_file.h"

#include <cstdio>

namespace imgio {

// Turns an image's description into CR LF text and writes it beside the saved image.
// writeDescriptionFile gets the target from descriptionPath and creates that file before
// descriptionText builds the content, which is then written in one call.
std::string descriptionPath(const std::string& savedPath) {
    const size_t sep = savedPath.find_last_of("/\\:");
    const size_t dot = savedPath.find_last_of('.');
    // A dot before the last separator belongs to a folder name: for "C:\run.1\cell" the dot is at
    // 6 and the separator at 8, so ".txt" is appended.
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep))
        return savedPath + ".txt";
    return savedPath.substr(0, dot) + ".txt";
}

std::string descriptionText(const Description& d) {
    const std::string crlf = "\r\n";
    std::string out = "Name : " + std::string(fileNamePart(d.imageName)) + "\t" + d.date + "\t" +
                      d.time + "\t" + crlf + crlf + "Type : " + d.typeText + crlf;
    // snprintf cuts longer text to 511 characters; the line end is added afterwards, so it
    // survives the cut.
    char line[512];
    std::snprintf(line, sizeof line, "Intensity : %f %s", d.greyResolution, d.greyUnits.c_str());
    out += line + crlf;
    for (int i = 0; i < 2; ++i) {
        const DescriptionDimension& dim = d.dims[i];
        if (dim.size <= 1)
            continue;
        std::snprintf(line, sizeof line, "%s : %d * %f : %s", dim.name.c_str(),
                      static_cast<int>(dim.size), dim.resolution, dim.units.c_str());
        out += line + crlf;
    }
    // Dimensions 2 to 9 give their size only; their resolution and units are not written.
    for (int i = 2; i < 10; ++i) {
        const DescriptionDimension& dim = d.dims[i];
        if (dim.size <= 1)
            continue;
        std::snprintf(line, sizeof line, "%s : %d", dim.name.c_str(), static_cast<int>(dim.size));
        out += line + crlf;
    }
    out += crlf + crlf + d.comment + crlf;
    return out;
}

bool writeDescriptionFile(const std::string& savedPath, const Description& d) {
    const textfile::TextFileHandle f = textfile::CreateTextFile(descriptionPath(savedPath));
    if (f == textfile::kInvalidTextFileHandle)
        return false;
    // A failed write inside the file is not reported, as the save road
    // expects of this file.
    textfile::WriteText(f, descriptionText(d));
    textfile::CloseTextFile(f);
    return true;
}

} // namespace imgio
