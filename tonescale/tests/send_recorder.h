// Records the messages sent through the platform's message router while it
// lives, so tests see which windows a dialog or editor notified, in order.
#pragma once

#include <vector>

#include "platform/winmsg.h"

namespace tonescale_test {

struct SentMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class SendRecorder : public platform::MessageRouter {
public:
    SendRecorder() { platform::SetMessageRouter(this); }
    ~SendRecorder() { platform::SetMessageRouter(nullptr); }
    LRESULT Send(HWND w, UINT m, WPARAM wp, LPARAM lp) override {
        sent.push_back({w, m, wp, lp});
        return 0;
    }
    bool Post(HWND, UINT, WPARAM, LPARAM) override { return false; }
    bool IsWindow(HWND w) override { return w != 0; }
    // The windows notified, in order.
    std::vector<HWND> windows() const {
        std::vector<HWND> out;
        for (const auto& m : sent)
            out.push_back(m.window);
        return out;
    }
    std::vector<SentMessage> sent;
};

} // namespace tonescale_test
