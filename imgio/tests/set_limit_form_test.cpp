// The "Set Single File Size Limit" form driven offscreen: its controls and
// texts, its rendering, and what OK and Cancel store.
#include "TfrmSetLimit.h"
#include "size_limit.h"

#include "imgio/imgio.h"
#include "platform/msgbox_script.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <functional>

namespace setlimitformtest {

namespace fs = std::filesystem;

// Runs DisplaySetLimitForm with `drive` called on the shown form.
int32_t showDriven(const std::function<void(TfrmSetLimit&)>& drive) {
    // The zero timer is queued before the form opens and fires once the form's event loop runs,
    // because DisplaySetLimitForm does not return until the form closes. Lambdas passed as drive
    // may therefore capture the caller's locals by reference.
    QTimer::singleShot(0, [drive] {
        auto* form = static_cast<TfrmSetLimit*>(frmSetLimit);
        ASSERT_NE(form, nullptr);
        drive(*form);
        // A failed ASSERT inside drive returns from drive only, so control still gets here and
        // closes a form left open; otherwise the call below would keep waiting.
        if (form->isVisible())
            form->reject();
    });
    // The tests expect 1 after OK and after Cancel alike, so what the user chose shows in the
    // stored limit and not in this result.
    return DisplaySetLimitForm();
}

uint32_t storedMiB() {
    uint32_t bytes = 0;
    // The limit comes back in bytes; shifting by 20 gives MiB, for example 524288000 >> 20 = 500.
    FM_GetMaximumFileSavingSize(&bytes);
    return bytes >> 20;
}

TEST(SetLimitForm, ControlsTextsAndRendering) {
    testsupport::TempDir out;
    ASSERT_EQ(imgio::WriteFileSizeLimit(750), 1);
    const fs::path png = out.path() / "set_limit.png";
    EXPECT_EQ(showDriven([&](TfrmSetLimit& form) {
                  EXPECT_EQ(form.windowTitle(), "Set Single File Size Limit");
                  EXPECT_EQ(form.size(), QSize(246, 126));
                  EXPECT_EQ(form.Label2->text(), "Single File Size Limit ( 1- 2000 MB ) :");
                  EXPECT_EQ(form.Label2->pos(), QPoint(32, 16));
                  EXPECT_EQ(form.Label1->text(), "( MB )");
                  EXPECT_EQ(form.edtValue->geometry(), QRect(56, 40, 89, 21));
                  EXPECT_EQ(form.edtValue->text(), "750");
                  EXPECT_EQ(form.btnOK->text(), "OK");
                  EXPECT_EQ(form.btnOK->geometry(), QRect(16, 80, 75, 25));
                  EXPECT_EQ(form.btnCancel->text(), "Cancel");
                  EXPECT_EQ(form.btnCancel->geometry(), QRect(152, 80, 75, 25));
                  ASSERT_TRUE(form.grab().save(QString::fromStdString(png.string()), "PNG"));
              }),
              1);
    const QImage shot(QString::fromStdString(png.string()));
    ASSERT_EQ(shot.size(), QSize(246, 126));
    // The edit's white field to the right of its text, on the grey form.
    const QColor field = shot.pixelColor(138, 50);
    const QColor ground = shot.pixelColor(4, 4);
    EXPECT_GT(field.lightness(), 245);
    EXPECT_LT(ground.lightness(), field.lightness());
    // "750" is drawn in the edit's left part: dark pixels there.
    int dark = 0;
    // The scanned window of 42 by 14 pixels lies inside the edit, which spans x 56 to 144 and y 40
    // to 60. More than 10 dark pixels out of 588 are enough, so the exact glyph shapes of the font
    // do not matter.
    for (int x = 58; x < 100; ++x)
        for (int y = 44; y < 58; ++y)
            dark += shot.pixelColor(x, y).lightness() < 128;
    EXPECT_GT(dark, 10);
}

TEST(SetLimitForm, OkChecksTheValueCancelKeepsTheOldOne) {
    ASSERT_EQ(imgio::WriteFileSizeLimit(750), 1);
    platform::MessageBoxScript boxes;
    bool stillOpen[2] = {};
    EXPECT_EQ(showDriven([&](TfrmSetLimit& form) {
                  // 2001 is one past the upper end and 12x is no integer, so the two are refused
                  // with different texts. After both the form stays open and nothing is stored.
                  form.edtValue->setText("2001");
                  form.btnOK->click();
                  stillOpen[0] = form.isVisible();
                  form.edtValue->setText("12x");
                  form.btnOK->click();
                  stillOpen[1] = form.isVisible();
                  EXPECT_EQ(storedMiB(), 750u);
                  form.edtValue->setText("500");
                  form.btnOK->click();
                  EXPECT_FALSE(form.isVisible());
              }),
              1);
    EXPECT_TRUE(stillOpen[0]);
    EXPECT_TRUE(stillOpen[1]);
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Please input an integer value between 1 and 2000!");
    EXPECT_EQ(shown[1].text, "\"12x\" is not a valid integer value!");
    for (const auto& box : shown) {
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.flags & MB_ICONMASK, MB_ICONWARNING);
        EXPECT_NE(box.owner, 0u);
    }
    EXPECT_EQ(storedMiB(), 500u);

    void* first = frmSetLimit;
    EXPECT_EQ(showDriven([&](TfrmSetLimit& form) {
                  EXPECT_EQ(form.edtValue->text(), "500");
                  // 7 lies in the accepted range, so an unchanged 500 proves that Cancel skips the
                  // store.
                  form.edtValue->setText("7");
                  form.btnCancel->click();
              }),
              1);
    // The pointers are compared but not followed, so it does not matter whether the first form
    // still exists.
    EXPECT_NE(frmSetLimit, first);
    EXPECT_EQ(storedMiB(), 500u);
    EXPECT_EQ(boxes.Shown().size(), 2u);
}

} // namespace setlimitformtest
