// A stand simulator on COM3, the serial line opened to it with the time-outs
// scaled down, every pause counted and every box answered.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/msgbox_script.h"
#include "platform/serial.h"
#include "serial_protocol.h"
#include "stand_exchanges.h"
#include "standsim/harness.h"

namespace scopelink::testing {

// The line's time-outs in tests: a twentieth, so that a silent stand costs
// under a second a read, while a reply that a loaded machine delivers late
// still comes within the first wait step (500 ms).
inline constexpr double kTestTimeScale = 0.05;

// Points "COM<number>" at a device for this test process.
void MapPort(int number, const std::string& device);

// The boxes shown, as text and caption.
std::vector<std::pair<std::string, std::string>> BoxesShown(const platform::MessageBoxScript& s);

class StandLine : public ::testing::Test {
protected:
    explicit StandLine(double timeScale = kTestTimeScale, std::vector<std::string> options = {});
    ~StandLine() override;

    standsim::StandSimulator stand;
    platform::MessageBoxScript boxes;
    SerialProtocol line;
    LampState lamp;
    StandExchanges exchanges{line, lamp};
    std::vector<int> pauses;

private:
    platform::SerialPauseObserver previousObserver_;
};

} // namespace scopelink::testing
