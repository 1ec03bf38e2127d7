// The LUT menu: its items in order, and what choosing them does to the
// channel and tells the host.

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <testsupport/testsupport.h>

#include "gui_fixture.h"
#include "lut_ini_file.h"

namespace lut_menu_gui_test {

// Pops the menu up and chooses the item with the text; returns every
// item's text ("-" for a separator).
QStringList chooseFromMenu(HWND owner, MM_IMAGE_HANDLE image, MM_VECTOR* position,
                           const QString& choice) {
    QStringList texts;
    QPoint shownAt;
    // The hook takes the place of the blocking popup and returns the action that the user would
    // have clicked. It holds references to the locals of this function, so it may run only during
    // the call below. TearDown puts the real hook back.
    palettes::lutDialogs().popUpMenu = [&](QMenu& menu, QPoint at) -> QAction* {
        shownAt = at;
        // EXPECT is used inside the hook because ASSERT would need a function that returns void.
        EXPECT_EQ(menu.objectName(), "LUTPopup");
        QAction* chosen = nullptr;
        for (QAction* a : menu.actions()) {
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
            if (a->text() == choice)
                chosen = a;
        }
        return chosen;
    };
    // The menu call reports 1 even when no command was chosen, as in the first test.
    EXPECT_EQ(LUT_ShowLutMenu(owner, 120, 140, image, position), 1);
    EXPECT_EQ(shownAt, QPoint(120, 140));
    return texts;
}

TEST_F(LutGui, MenuListsBuiltinsThenFolderLutsThenTheCommands) {
    testsupport::TempDir dir;
    LUT_SetPath((dir.path().string() + "/").c_str());
    // Qt takes a single ampersand in an item's text as the mark of a shortcut letter. The file
    // name has one, so the menu must show it doubled.
    ASSERT_TRUE(palettes::writeLutIniFile((dir / "Amber & Co.lut").string(), palettes::greyLut()));
    // An empty choice names no command, so the channel is left alone and the host must not be
    // notified.
    const QStringList texts = chooseFromMenu(host.handle, image, &position, QString());
    const QStringList expected = {"Grey",   "Negative",    "Camera",    "Red",
                                  "Green",  "Blue",        "Bandit",    "Furnace",
                                  "Binary", "Amber && Co", "-",         "Select &Colour",
                                  "-",      "&Load LUT",   "&Edit LUT", "&Save LUT"};
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(host.notifications(image), 0);
}

TEST_F(LutGui, ChoosingNegativeInvertsTheChannelAndNotifiesTheHost) {
    chooseFromMenu(host.handle, image, &position, "Negative");
    const MM_LUT lut = channelLut();
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(lut.Entry[i].rgbRed, 255 - i);
        ASSERT_EQ(lut.Entry[i].rgbGreen, 255 - i);
        ASSERT_EQ(lut.Entry[i].rgbBlue, 255 - i);
    }
    EXPECT_EQ(host.notifications(image), 1);
    // Together with the count above this shows that the notification is the only message of any
    // kind sent to the host.
    EXPECT_EQ(host.received.size(), 1u);
}

TEST_F(LutGui, AFolderLutIsSetByItsName) {
    testsupport::TempDir dir;
    LUT_SetPath((dir.path().string() + "/").c_str());
    MM_LUT mine{};
    // Green is constant and the other two run in opposite directions: entry 100 is blue 50, green
    // 7 and red 155. No built-in table could be mistaken for it.
    for (int i = 0; i < 256; ++i)
        mine.Entry[i] = {std::uint8_t(i / 2), 7, std::uint8_t(255 - i), 0};
    ASSERT_TRUE(palettes::writeLutIniFile((dir / "Mine.lut").string(), mine));
    chooseFromMenu(host.handle, image, &position, "Mine");
    EXPECT_TRUE(sameLut(channelLut(), mine));
    EXPECT_EQ(host.notifications(image), 1);
}

TEST_F(LutGui, SelectColourSetsARampToTheColour) {
    palettes::lutDialogs().chooseColour = [] { return std::optional<QColor>(QColor(255, 128, 7)); };
    chooseFromMenu(host.handle, image, &position, "Select &Colour");
    const MM_LUT lut = channelLut();
    for (int i = 0; i < 256; ++i) {
        // Each channel rises from 0 to the chosen level in whole-number steps, rounded down. For
        // green at entry 128 that is 128 * 128 / 255 = 64, and blue stays 0 up to entry 36 and
        // becomes 1 at entry 37.
        ASSERT_EQ(lut.Entry[i].rgbRed, 255 * i / 255);
        ASSERT_EQ(lut.Entry[i].rgbGreen, 128 * i / 255);
        ASSERT_EQ(lut.Entry[i].rgbBlue, 7 * i / 255);
        ASSERT_EQ(lut.Entry[i].rgbReserved, 0);
    }
    EXPECT_EQ(host.notifications(image), 1);

    // An empty optional stands for a cancelled colour dialog. The table stays as it was and the
    // count stays at 1 from the first choice.
    palettes::lutDialogs().chooseColour = [] { return std::optional<QColor>(); };
    chooseFromMenu(host.handle, image, &position, "Select &Colour");
    EXPECT_TRUE(sameLut(channelLut(), lut));
    EXPECT_EQ(host.notifications(image), 1);
}

TEST_F(LutGui, EditItemOpensTheEditorForTheChannel) {
    chooseFromMenu(host.handle, image, &position, "&Edit LUT");
    ASSERT_NE(frm_LutEditor, nullptr);
    EXPECT_TRUE(frm_LutEditor->isVisible());
    EXPECT_EQ(frm_LutEditor->image(), image);
    EXPECT_EQ(frm_LutEditor->parentWindow(), host.handle);
    EXPECT_EQ(frm_LutEditor->menuImage(), image);
    // The menu was popped up at (120, 140), so the editor's place does not depend on where the
    // menu was opened.
    EXPECT_EQ(frm_LutEditor->pos(), QPoint(400, 400));
}

TEST_F(LutGui, TheMenuOnAnotherImageLeavesAnOpenEditorsChannelAlone) {
    const MM_IMAGE_HANDLE other = MM_CreateImage(16, 8, MM_8_BIT_GREY, 1);
    ASSERT_NE(other, 0u);
    // Both images start with the grey ramp, so any change can be traced to the menu or to the
    // editor.
    ASSERT_EQ(MM_SetChannelLUT(other, position, palettes::greyLut().Entry), 1);
    LUT_ShowLUTEditor(host.handle, image, &position);
    ASSERT_NE(frm_LutEditor, nullptr);
    chooseFromMenu(host.handle, other, &position, "Negative");
    // Closing restores the channel of the image the editor was opened for, not that of the image
    // last used with the menu. Negative must therefore survive on the other image.
    frm_LutEditor->close();
    MM_LUT lut{};
    ASSERT_NE(MM_GetChannelLUT(other, position, lut.Entry), nullptr);
    EXPECT_TRUE(sameLut(lut, *palettes::builtinLut("Negative")));
    EXPECT_TRUE(sameLut(channelLut(), palettes::greyLut()));
    // Each image has one notification: the other from the menu choice, and the edited one from the
    // restore when its editor closed.
    EXPECT_EQ(host.notifications(other), 1);
    EXPECT_EQ(host.notifications(image), 1);
}

} // namespace lut_menu_gui_test
