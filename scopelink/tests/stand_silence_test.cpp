// A silent stand with the line's real time-outs: a reply read waits 15 s
// plus 10 ms per asked byte, telling the user once after 10 s.
#include <chrono>

#include "stand_line_fixture.h"

namespace scopelink::testing {
namespace {

class RealTimeouts : public StandLine {
protected:
    RealTimeouts() : StandLine(1.0) {}
};

TEST_F(RealTimeouts, ASilentStandEndsAReplyReadAfterItsTotal) {
    stand.SetFault(standsim::Fault::Silence);
    auto start = std::chrono::steady_clock::now();
    LONG value = 9;
    EXPECT_EQ(exchanges.ReadLightManager(&value), E_FAIL);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(value, 0);
    EXPECT_GE(took, std::chrono::milliseconds(15000 + 19 * 10));
    EXPECT_EQ(BoxesShown(boxes),
              (std::vector<std::pair<std::string, std::string>>{{"READ Timeout", "Axio Control"}}));
    EXPECT_EQ(stand.Commands(), std::vector<std::string>{"HPCt12\r"});
}

} // namespace
} // namespace scopelink::testing
