// The Units.ini reader on arbitrary bytes: it must end, give no more units
// than the file has lines, and no unit may hold a line or token end.
#include "core/id_codes/units_file.h"

#include <testsupport/fuzz_memfile.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const testsupport::FuzzMemFile file(data, size);
    const std::vector<std::string> units = slidebank::id_codes::ReadUnits(file.fd());
    std::size_t lineEnds = 0;
    for (std::size_t i = 0; i < size; ++i)
        lineEnds += data[i] == '\n';
    if (units.size() > lineEnds)
        __builtin_trap();
    for (const std::string& unit : units)
        if (unit.find_first_of("\r\n\t") != std::string::npos)
            __builtin_trap();
    return 0;
}
