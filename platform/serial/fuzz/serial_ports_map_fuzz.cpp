// Port names from outside (settings, a caller) with the port map from
// outside: the first line is the name, the rest "SerialPorts.ini". Only
// COM1 to COM10 (any case, no leading zero) give a device, the mapped one
// or the default; every other name gives none.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/serial.h"
#include "testsupport/fuzz_folder.h"

namespace {

// The all-users folder, of this process's own: removed when it ends.
void UseOwnFolder() {
    static const bool done =
        setenv("TARVINE_COMMON_APPDATA", testsupport::FuzzProcessFolder("serial").c_str(), 1) == 0;
    (void)done;
}

// The port number of a name the map answers, 0 for any other.
int PortNumber(const std::string& name) {
    auto is = [](char c, char upper) { return c == upper || c == upper - 'A' + 'a'; };
    if (name.size() < 4 || name.size() > 5 || !is(name[0], 'C') || !is(name[1], 'O') ||
        !is(name[2], 'M'))
        return 0;
    const std::string digits = name.substr(3);
    if (digits == "10")
        return 10;
    return digits.size() == 1 && digits[0] >= '1' && digits[0] <= '9' ? digits[0] - '0' : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    UseOwnFolder();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = input.find('\n');
    const std::string name = input.substr(0, lineEnd);
    {
        std::ofstream out(platform::SerialPortsFile(), std::ios::binary | std::ios::trunc);
        if (lineEnd != std::string::npos)
            out << input.substr(lineEnd + 1);
    }
    const auto device = platform::SerialDevicePath(name);
    const int number = PortNumber(name);
    if (device.has_value() != (number != 0))
        std::abort();
    if (device && device->empty())
        std::abort();
    return 0;
}
