/*
 * Drives AVISaveOptions() through its real dialog. The call does not return while the dialog is
 * open, so each test queues answerDialog() first, then calls it and checks the result: 1 and
 * cleared options after OK, 0 and unchanged options after Cancel.
 */
#include "platform/avi_save_options.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QTimer>

#include <cstring>

#include <gtest/gtest.h>

namespace avi_save_options_gui_test {

// Answers the dialog once it is shown: what it offers goes to `offered`.
void answerDialog(bool accept, QStringList* offered) {
    // The zero delay lets this run from the dialog's own event loop. The lambda copies the
    // pointer, so the list has to outlive the call under test.
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Video Compression");
        auto* box = dialog->findChild<QComboBox*>("compressor");
        ASSERT_NE(box, nullptr);
        for (int i = 0; i < box->count(); ++i)
            offered->append(box->itemText(i));
        accept ? dialog->accept() : dialog->reject();
    });
}

TEST(AviSaveOptions, OffersUncompressedFramesOnlyAndOkClearsTheOptions) {
    AVICOMPRESSOPTIONS options;
    // Filled with a non-zero pattern, so the later comparison with zeros shows that the call did
    // the clearing.
    std::memset(&options, 0x5A, sizeof options);
    AVICOMPRESSOPTIONS* list[1] = {&options};
    QStringList offered;
    answerDialog(true, &offered);
    EXPECT_EQ(AVISaveOptions(0, 0, 1, nullptr, list), 1);
    EXPECT_EQ(offered, QStringList{"Full Frames (Uncompressed)"});
    const AVICOMPRESSOPTIONS zero{};
    EXPECT_EQ(std::memcmp(&options, &zero, sizeof options), 0);
}

TEST(AviSaveOptions, CancelLeavesTheOptionsAsTheyWere) {
    AVICOMPRESSOPTIONS options{};
    options.dwQuality = 77;
    AVICOMPRESSOPTIONS* list[1] = {&options};
    QStringList offered;
    answerDialog(false, &offered);
    EXPECT_EQ(AVISaveOptions(0, 0, 1, nullptr, list), 0);
    EXPECT_EQ(options.dwQuality, 77u);
}

} // namespace avi_save_options_gui_test
