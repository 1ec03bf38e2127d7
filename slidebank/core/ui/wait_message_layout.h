// Size of the please-wait window and where its labels and bar go, from the
// size of the message, of the "Please Wait." label and of the screen.
#pragma once

#include <functional>

namespace slidebank {

struct WaitMessageLayoutInput {
    int messageWidth = 0;  // without word wrap
    int messageHeight = 0; // without word wrap
    std::function<int(int width)> wrappedMessageHeight;
    int waitLabelWidth = 0;
    bool showBar = false;
    int screenWidth = 0; // 0: no screen known
};

struct WaitMessageLayout {
    int formWidth = 0;
    int formHeight = 0;
    int messageLeft = 16;
    int messageTop = 16;
    int messageWidth = 0;
    int messageHeight = 0;
    bool wordWrap = false;
    int waitLeft = 0;
    int waitTop = 0;
    bool barShown = false;
    int barLeft = 0;
    int barTop = 0;
    int barWidth = 0;
};

inline constexpr int kWaitBarHeight = 16;

WaitMessageLayout LayOutWaitMessage(const WaitMessageLayoutInput& input);

} // namespace slidebank
