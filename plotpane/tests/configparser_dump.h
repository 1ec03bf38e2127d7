// One section of an ini file as Python's configparser reads it (keys as
// written, no interpolation): "key=value" per entry, in file order.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/testsupport.h"

namespace plotpanetest {

inline std::vector<std::string> ConfigparserSection(const std::filesystem::path& file,
                                                    const std::string& section) {
    static const char* const kDump = R"(
import configparser, sys
c = configparser.ConfigParser(interpolation=None)
c.optionxform = str
c.read(sys.argv[1], encoding='cp1252')
for k, v in c[sys.argv[2]].items():
    print(k + '=' + v)
)";
    const auto r = testsupport::runPython(kDump, {file.string(), section});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace plotpanetest
