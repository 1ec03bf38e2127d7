// The "Processing" dialog, offscreen: its opening state from the image and
// the caller's dimension, the range with its scroll bar, the difference's
// order and mode, what OK writes, Cancel and unknown handles.
#include "stackxform/stackxform_dialogs.h"

#include "stack_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

#include <functional>

namespace stacktest {

// Run queues its actions for the modal dialog and then opens it, keeping the four values the
// dialog writes in members for the test to check. Buttons 105, 106 and 107 stand for dimensions 2,
// 3 and 4, and 108 to 115 for the operations.
class StackxformProcessing : public StackTest {
protected:
    void SetUp() override {
        StackTest::SetUp();
        // Sizes 6, 1 and 3 along dimensions 2, 3 and 4.
        image_ = MakeND(Sizes(2, 2, {6, 1, 3}), MM_8_BIT_GREY);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on handle 0.
        ASSERT_NE(image_, 0u);
        MM_SetDimName(image_, 2, "Time");
        MM_SetDimName(image_, 3, "Wavelength");
        // One character more than the 15 that the button shows: the tests expect "Depth of focus!"
        // with a single mark.
        MM_SetDimName(image_, 4, "Depth of focus!!");
    }
    // Reports the number of a widget that is missing or of another class.
    template <class W> static W* Get(QDialog& d, int id) {
        auto* w = d.findChild<W*>(QString::number(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    // Opens the dialog, runs `act` on it and presses OK (unless `act` closed
    // it); answers the result and keeps what was written.
    int Run(std::int32_t dimension, std::function<void(QDialog&)> act, bool ok = true) {
        // The outputs start with values the dialog does not produce, so a test can tell "written"
        // from "left alone".
        dimension_ = dimension;
        std::snprintf(operation_, sizeof operation_, "untouched");
        std::snprintf(mode_, sizeof mode_, "none");
        range_ = -9;
        // Queued before the blocking call below and run by the dialog's own event loop. `act` may
        // hold references to the test's locals, because Run does not return before the dialog has
        // closed.
        QTimer::singleShot(0, [act, ok] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            act(*d);
            if (d->isVisible())
                ok ? d->accept() : d->reject();
        });
        return ND_ProcessingOptions(nullptr, image_, &dimension_, operation_, &range_, mode_, 0);
    }

    MM_IMAGE_HANDLE image_ = 0;
    std::int32_t dimension_ = 0;
    // Just enough for the longest text, "Differentiate.Modulus.Inv", with 25 characters and the
    // closing zero.
    char operation_[26] = {};
    std::int32_t range_ = 0;
    // "Running" has 7 characters, so with the closing zero it fills the buffer.
    char mode_[8] = {};
};

// Without a chosen range the whole dimension is taken, here 6 planes. Running and Lumped then make
// no difference, so the mode is fixed at Running and disabled together with the scroll bar.
TEST_F(StackxformProcessing, OpensOnTheDefaultsAndOkHandsThemOver) {
    EXPECT_EQ(Run(2,
                  [](QDialog& d) {
                      EXPECT_EQ(d.windowTitle(), "Processing");
                      EXPECT_EQ(Get<QRadioButton>(d, 105)->text(), "Time");
                      EXPECT_EQ(Get<QRadioButton>(d, 106)->text(), "Wavelength");
                      EXPECT_EQ(Get<QRadioButton>(d, 107)->text(), "Depth of focus!");
                      EXPECT_TRUE(Get<QRadioButton>(d, 105)->isChecked());
                      EXPECT_FALSE(Get<QRadioButton>(d, 106)->isEnabled()); // size 1
                      EXPECT_TRUE(Get<QRadioButton>(d, 108)->isChecked());
                      EXPECT_TRUE(Get<QRadioButton>(d, 116)->isChecked());
                      EXPECT_FALSE(Get<QRadioButton>(d, 116)->isEnabled());
                      EXPECT_FALSE(Get<QScrollBar>(d, 118)->isEnabled());
                      EXPECT_FALSE(Get<QCheckBox>(d, 119)->isChecked());
                      EXPECT_EQ(Get<QLabel>(d, 200)->text(), "6");
                      auto* combo = Get<QComboBox>(d, 120);
                      EXPECT_EQ(combo->currentText(), "Modulus");
                      EXPECT_EQ(combo->count(), 3);
                      EXPECT_FALSE(combo->isEnabled());
                      // The order buttons and the mode list belong to the difference, so they are
                      // disabled while Sum is checked, and neither order is preselected.
                      for (int id : {101, 102}) {
                          EXPECT_FALSE(Get<QRadioButton>(d, id)->isEnabled());
                          EXPECT_FALSE(Get<QRadioButton>(d, id)->isChecked());
                      }
                  }),
              1);
    EXPECT_EQ(dimension_, 2);
    EXPECT_STREQ(operation_, "Sum");
    EXPECT_EQ(range_, 6);
    EXPECT_STREQ(mode_, "Running");
}

TEST_F(StackxformProcessing, TheCallersDimensionChoosesTheButtonAndTheRange) {
    EXPECT_EQ(Run(4,
                  [](QDialog& d) {
                      EXPECT_TRUE(Get<QRadioButton>(d, 107)->isChecked());
                      EXPECT_EQ(Get<QLabel>(d, 200)->text(), "3");
                  }),
              1);
    EXPECT_EQ(dimension_, 4);
    EXPECT_EQ(range_, 3);
    // No button stands for dimension 7, so none is checked. OK then falls back to dimension 2 and
    // its size 6 instead of handing 7 back.
    EXPECT_EQ(Run(7,
                  [](QDialog& d) {
                      for (int id : {105, 106, 107})
                          EXPECT_FALSE(Get<QRadioButton>(d, id)->isChecked());
                  }),
              1);
    EXPECT_EQ(dimension_, 2);
    EXPECT_EQ(range_, 6);
}

// 119 switches between the whole dimension and the scroll bar's value. Each switch on and each new
// dimension sets the bar back to 1, and its maximum follows the size of the dimension, 6 for the
// first and 3 for the last.
TEST_F(StackxformProcessing, TheRangeFollowsTheScrollBarWhileChecked) {
    EXPECT_EQ(Run(2,
                  [](QDialog& d) {
                      Get<QCheckBox>(d, 119)->click();
                      EXPECT_EQ(Get<QLabel>(d, 200)->text(), "1");
                      EXPECT_TRUE(Get<QScrollBar>(d, 118)->isEnabled());
                      Get<QScrollBar>(d, 118)->setValue(5);
                      EXPECT_EQ(Get<QLabel>(d, 200)->text(), "5");
                      Get<QScrollBar>(d, 118)->setValue(9); // kept within 1 to 6
                      EXPECT_EQ(Get<QLabel>(d, 200)->text(), "6");
                      // A new dimension starts the scroll bar at 1 again.
                      Get<QRadioButton>(d, 107)->click();
                      EXPECT_EQ(Get<QLabel>(d, 200)->text(), "1");
                      EXPECT_EQ(Get<QScrollBar>(d, 118)->maximum(), 3);
                      Get<QScrollBar>(d, 118)->setValue(2);
                      // Lumped can be clicked only because the range box is checked; Qt ignores
                      // click() on a disabled button.
                      Get<QRadioButton>(d, 117)->click();
                  }),
              1);
    EXPECT_EQ(dimension_, 4);
    EXPECT_EQ(range_, 2);
    EXPECT_STREQ(mode_, "Lumped");
    // Unchecking drops the 4 set on the bar and returns to the full 6, and the mode buttons are
    // disabled again.
    EXPECT_EQ(Run(2,
                  [](QDialog& d) {
                      Get<QCheckBox>(d, 119)->click();
                      Get<QScrollBar>(d, 118)->setValue(4);
                      Get<QCheckBox>(d, 119)->click();
                      EXPECT_EQ(Get<QLabel>(d, 200)->text(), "6");
                      EXPECT_FALSE(Get<QRadioButton>(d, 117)->isEnabled());
                  }),
              1);
    EXPECT_EQ(range_, 6);
}

// The text is put together from the operation, the mode in the list and, for button 101 only,
// ".Inv". With neither order button touched the result is the same as for 102, without a suffix.
TEST_F(StackxformProcessing, TheDifferenceTakesItsModeAndOrder) {
    const struct {
        int order; // 0: untouched
        const char* mode;
        const char* text;
    } table[] = {
        {0, nullptr, "Differentiate.Modulus"},
        {101, "Signed", "Differentiate.Signed.Inv"},
        {102, "Clipped", "Differentiate.Clipped"},
    };
    for (const auto& t : table) {
        EXPECT_EQ(Run(2,
                      [&](QDialog& d) {
                          // The difference has to be chosen first, as it enables the list and the
                          // order buttons that the next steps use.
                          Get<QRadioButton>(d, 110)->click();
                          EXPECT_TRUE(Get<QComboBox>(d, 120)->isEnabled());
                          EXPECT_TRUE(Get<QRadioButton>(d, 101)->isEnabled());
                          if (t.order != 0)
                              Get<QRadioButton>(d, t.order)->click();
                          if (t.mode != nullptr)
                              Get<QComboBox>(d, 120)->setCurrentText(t.mode);
                      }),
                  1);
        EXPECT_STREQ(operation_, t.text);
    }
    const struct {
        int button;
        const char* text;
    } names[] = {{108, "Sum"},        {109, "Average"},           {111, "Brightest"},
                 {112, "Darkest"},    {113, "BrightestEncoding"}, {114, "DarkestEncoding"},
                 {115, "DeInterlace"}};
    // Each round first sets up an inverted difference and then changes its mind. The bare names
    // show that neither mode nor order is carried over into another operation.
    for (const auto& n : names) {
        EXPECT_EQ(Run(2,
                      [&](QDialog& d) {
                          Get<QRadioButton>(d, 110)->click();
                          Get<QRadioButton>(d, 101)->click();
                          Get<QRadioButton>(d, n.button)->click();
                          EXPECT_FALSE(Get<QComboBox>(d, 120)->isEnabled());
                          EXPECT_FALSE(Get<QRadioButton>(d, 101)->isEnabled());
                      }),
                  1);
        EXPECT_STREQ(operation_, n.text);
    }
}

// A different operation is chosen before Cancel, so there would be something to write. All four
// outputs have to keep what Run put into them.
TEST_F(StackxformProcessing, CancelAndUnknownHandlesWriteNothing) {
    EXPECT_EQ(Run(
                  3, [](QDialog& d) { Get<QRadioButton>(d, 112)->click(); }, false),
              0);
    EXPECT_EQ(dimension_, 3);
    EXPECT_STREQ(operation_, "untouched");
    EXPECT_EQ(range_, -9);
    EXPECT_STREQ(mode_, "none");
    const int before = ImageCount();
    // Run always passes image_, so the unknown handle needs a direct call with its own variables.
    // No action is queued for it: the call must return 0 without opening a dialog, since nothing
    // here would close one.
    std::int32_t dimension = 2;
    char operation[26] = "x";
    std::int32_t range = -9;
    char mode[8] = "y";
    EXPECT_EQ(ND_ProcessingOptions(nullptr, image_ + 9999, &dimension, operation, &range, mode, 0),
              0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_STREQ(operation, "x");
    EXPECT_EQ(range, -9);
    EXPECT_EQ(ImageCount(), before);
}

} // namespace stacktest
