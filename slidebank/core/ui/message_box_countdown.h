// The message box's optional count-down: armed for one message, ticked
// once a second, pressing the time-out button when it reaches 0.
#pragma once

namespace slidebank {

enum class CountdownColour { None, Green, Red };

struct CountdownView {
    bool running = false; // the timer runs
    bool shown = false;   // the count-down labels are visible
    int secondsLeft = 0;
    CountdownColour colour = CountdownColour::None;
    bool pressTimeoutButton = false; // this tick ends the count-down on a button
};

class MessageBoxCountdown {
public:
    // Stores the smaller of seconds and the maximum delay as the count-down
    // of the next message, with the result whose button it presses; returns
    // the seconds stored before. 0 seconds disarms.
    int Arm(int seconds, int maxDelay, int timeoutResult);

    int Seconds() const { return seconds_; }
    int TimeoutResult() const { return timeoutResult_; }

    // A message is shown; `hasTimeoutButton` says whether one of its buttons
    // carries the time-out result.
    CountdownView Begin(bool hasTimeoutButton);
    // One second has passed.
    CountdownView Tick();
    // The box closed, for whatever reason: the count-down applied to that
    // message only.
    void Close();

    const CountdownView& View() const { return view_; }

private:
    int seconds_ = 0;
    int timeoutResult_ = 0;
    bool hasTimeoutButton_ = false;
    CountdownView view_;
};

} // namespace slidebank
