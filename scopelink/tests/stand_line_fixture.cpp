/*
 * Connects a simulator to the serial line for each test. The port must be mapped before it is
 * opened, and the destructor undoes the process-wide settings.
 */
#include "stand_line_fixture.h"

#include "testsupport/testsupport.h"

namespace scopelink::testing {

void MapPort(int number, const std::string& device) {
    testsupport::writeFile(platform::SerialPortsFile(),
                           "[SerialPorts]\r\nCOM" + std::to_string(number) + "=" + device + "\r\n");
}

std::vector<std::pair<std::string, std::string>> BoxesShown(const platform::MessageBoxScript& s) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& box : s.Shown())
        out.emplace_back(box.text, box.caption);
    return out;
}

StandLine::StandLine(double timeScale, std::vector<std::string> options) : stand(options) {
    MapPort(3, stand.path());
    platform::SetSerialTimeScale(timeScale);
    previousObserver_ = platform::SetSerialPauseObserver([this](int ms) { pauses.push_back(ms); });
    EXPECT_NE(line.OpenPort(3), 0);
    EXPECT_EQ(line.ConnectionState(), 1);
}

// The observer captures this, so it must be replaced before the fixture goes. The port closes
// first, while the simulator still exists.
StandLine::~StandLine() {
    line.ClosePort();
    platform::SetSerialPauseObserver(previousObserver_);
    platform::SetSerialTimeScale(1.0);
}

} // namespace scopelink::testing
