// Doubles for the stand-alone CD's wait window and message box.
#pragma once

#include "core/standalone/make_cd.h"

#include <string>
#include <vector>

namespace cdtest {

// Keeps the last caption and text and every position in order. Hide clears visible but not shown,
// so a test can tell a window that was closed from one that never opened.
class RecordingProgress : public slidebank::CdProgress {
public:
    void Show(const std::string& caption, const std::string& text) override {
        shown = true;
        visible = true;
        this->caption = caption;
        this->text = text;
    }
    void Position(int percent) override { positions.push_back(percent); }
    void Hide() override { visible = false; }
    bool shown = false;
    bool visible = false;
    std::string caption, text;
    std::vector<int> positions;
};

// Answers each box at once with 1, so no test waits for a user, and keeps the boxes in order.
// Nothing is cleared between runs; a test that makes two CDs must empty the list itself.
class RecordingMessages : public slidebank::db::MessageSink {
public:
    int Execute(const std::string& text, const std::string& caption, int flags) override {
        shown.push_back({text, caption, flags});
        return 1;
    }
    struct Shown {
        std::string text, caption;
        int flags;
    };
    std::vector<Shown> shown;
};

} // namespace cdtest
