// What the GUI tests of the LUT library share: a store image, a window that
// records the messages it is sent, and the answers to the library's
// questions.
#pragma once

#include <cstring>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>
#include <gtest/gtest.h>

#include "Tfrm_LutEditor.h"
#include "builtin_luts.h"
#include "imagestore/imagestore.h"
#include "lut_dialogs.h"
#include "palettes/palettes.h"
#include "platform/window_handles.h"
#include "platform/winmsg.h"

struct SentMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The constructor registers a callback that captures this, so the object has to stay where it was
// built. The callback stores every message in the order of arrival and answers 0, which lets a
// test count notifications or check that nothing else was sent.
class RecordingWindow {
public:
    RecordingWindow() {
        handle = platform::RegisterWindow(&object, [this](UINT m, WPARAM w, LPARAM l) -> LRESULT {
            received.push_back({m, w, l});
            return 0;
        });
    }
    // The LUT notifications received for the image.
    int notifications(MM_IMAGE_HANDLE image) const {
        int n = 0;
        for (const SentMessage& m : received) {
            // The low word of wParam must be the notification code, the high word 0, and lParam
            // the image handle. A notification for another image is therefore not counted, though
            // it stays in received.
            if (m.message == WM_COMMAND && LOWORD(m.wParam) == LUT_NOTIFY_CHANGED &&
                HIWORD(m.wParam) == 0 && m.lParam == LPARAM(image))
                ++n;
        }
        return n;
    }
    QObject object;
    HWND handle = 0;
    std::vector<SentMessage> received;
};

inline bool sameLut(const MM_LUT& a, const MM_LUT& b) {
    // The comparison is bytewise, so rgbReserved has to match as well as the three colours.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class LutGui : public ::testing::Test {
protected:
    void SetUp() override {
        image = MM_CreateImage(16, 8, MM_8_BIT_GREY, 1);
        ASSERT_NE(image, 0u);
        ASSERT_EQ(MM_SetChannelLUT(image, position, palettes::greyLut().Entry), 1);
        // Tests replace single callbacks in the shared dialogs, and TearDown puts this copy back
        // so that no replacement reaches the next test.
        saved = palettes::lutDialogs();
    }
    void TearDown() override {
        // Closing the editor can write the old table back into the image, so it has to happen
        // before MM_Uninitialise.
        if (frm_LutEditor != nullptr)
            frm_LutEditor->close();
        palettes::lutDialogs() = saved;
        LUT_SetPath("");
        MM_Uninitialise();
    }
    MM_LUT channelLut() const {
        MM_LUT lut{};
        EXPECT_NE(MM_GetChannelLUT(image, position, lut.Entry), nullptr);
        return lut;
    }

    MM_IMAGE_HANDLE image = 0;
    MM_VECTOR position{};
    RecordingWindow host;
    palettes::LutDialogs saved;
};
