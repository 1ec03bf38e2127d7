/*
 * Tests the gallery window, a row of seven thumbnails around a current position, with five real
 * images in the store. The fixture fills the images with distinct grey levels and registers an
 * owner window that records what it is sent. Tests open galleries through the exported functions,
 * send them commands and scroll messages, and compare position, labels, notices and drawn pixels.
 * Thumbnail commands run from 301 to 307, and 304 stands for the current position. Each test
 * closes its galleries by passing their handle back to ID_IGallery.
 */
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "GalleryDialog.h"
#include "ImageDataDialog.h"
#include "disk_figures.h"
#include "image_walk.h"
#include "imagelists/imagelists.h"
#include "store_fixture.h"

namespace gallery_gui_test {

using imagelists::GalleryDialog;

// Records messages in the order of arrival, each as message, wParam and lParam, so a test can
// compare whole notices.
class Owner : public QWidget, public platform::MessageReceiver {
public:
    LRESULT WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        received.push_back({message, LPARAM(wParam), lParam});
        return 0;
    }
    std::vector<std::array<LPARAM, 3>> received;
};

// The images are created first and the list is read afterwards, because the store's order differs
// from the order of creation: listed[0] is "cell 4" and listed[4] is "cell 0".
class Gallery : public imageliststest::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        for (int i = 0; i < 5; ++i) {
            const MM_IMAGE_HANDLE image = create(64, 32, MM_8_BIT_GREY);
            ASSERT_NE(image, 0u);
            identityMap(image);
            std::vector<uint8_t> plane(64 * 32);
            // Image i holds levels 40 + 40 * i to 46 + 40 * i, so the five ranges do not overlap.
            // They run from 40 to 206, fit a byte, and include neither 0 nor 128, the values the
            // picture test must tell apart from an image.
            for (std::size_t p = 0; p < plane.size(); ++p)
                plane[p] = uint8_t(40 + 40 * i + p % 7);
            fill(image, plane);
            ASSERT_EQ(MM_SetName(image, ("cell " + std::to_string(i)).c_str()), 1);
        }
        for (uint32_t i = 0; i < 5; ++i)
            listed.push_back(MM_GetImageHandle(i));
        owner_ = platform::RegisterWindow(&owner);
    }
    // Null when the window is gone or is not a gallery, so tests check the result before using it.
    static GalleryDialog* Of(HWND window) {
        return dynamic_cast<GalleryDialog*>(platform::ObjectOf(window));
    }
    static LRESULT Command(HWND gallery, int id) {
        return ID_ImageGallery(gallery, WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
    }
    // Looks a label up by control id and gives an empty text when there is none.
    static QString Text(GalleryDialog* g, int id) {
        for (QLabel* l : g->findChildren<QLabel*>())
            if (l->property("controlId").toInt() == id)
                return l->text();
        return {};
    }
    Owner owner;
    HWND owner_ = 0;
    std::vector<MM_IMAGE_HANDLE> listed;
};

TEST_F(Gallery, ClicksAndScrollStepsStayInsideTheList) {
    const HWND window = ID_IGallery(owner_, listed[2], 0);
    GalleryDialog* g = Of(window);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Position(), 2);
    EXPECT_EQ(Text(g, 108), "Name : cell 2");
    EXPECT_EQ(Text(g, 200), "8 bit image");
    EXPECT_EQ(Text(g, 201), "64");
    EXPECT_EQ(Text(g, 202), "32");
    EXPECT_EQ(Text(g, 203), "Size :");

    // A click moves by the distance from 304: 307 at position 2 asks for 5, which is held at the
    // last index, 4.
    EXPECT_EQ(Command(window, 307), 1);
    EXPECT_EQ(g->Position(), 4) << "position 5 is outside the list";
    EXPECT_EQ(imagelists::CurrentImage(), listed[4]);
    // 301 moves three back, from 4 to 1; 302 then moves two back, to -1, which is held at 0.
    Command(window, 301);
    EXPECT_EQ(g->Position(), 1);
    Command(window, 302);
    EXPECT_EQ(g->Position(), 0);

    // Each step starts where the one before it ended, so the order of the table matters.
    const struct {
        int code, reported, expected;
    } steps[] = {{imagelists::kPageRight, 0, 4},  {imagelists::kLineLeft, 0, 3},
                 {imagelists::kPageLeft, 0, 0},   {imagelists::kLineRight, 0, 1},
                 {imagelists::kThumbTrack, 3, 3}, {imagelists::kRight, 0, 4},
                 {imagelists::kLeft, 0, 0}};
    for (const auto& s : steps) {
        ID_ImageGallery(window, imagelists::kWmHScroll, MAKEWPARAM(WORD(s.code), WORD(s.reported)),
                        0);
        EXPECT_EQ(g->Position(), s.expected) << s.code;
    }

    // Drops notices from the moves above, leaving only what the command below sends.
    owner.received.clear();
    Command(window, 1);
    ASSERT_EQ(owner.received.size(), 2u);
    EXPECT_EQ(owner.received[0], (std::array<LPARAM, 3>{WM_COMMAND, 1043, LPARAM(listed[0])}));
    EXPECT_EQ(owner.received[1], (std::array<LPARAM, 3>{1043, 0, LPARAM(listed[0])}));
    // Given an open gallery's handle, the function closes it and returns 0 instead of opening
    // another.
    EXPECT_EQ(ID_IGallery(owner_, listed[0], window), 0u);
}

// Comments opens the data dialog of the image in the middle, whichever has
// been scrolled there; the button beyond the right edge does nothing.
TEST_F(Gallery, CommentsOpensTheDataOfTheShownImage) {
    const HWND window = ID_IGallery(owner_, listed[2], 0);
    GalleryDialog* g = Of(window);
    ASSERT_NE(g, nullptr);
    // 305 lies one to the right of the middle, so the position goes from 2 to 3.
    Command(window, 305);
    ASSERT_EQ(g->Position(), 3);
    QPushButton* comments = nullptr;
    QPushButton* beyond = nullptr;
    for (QPushButton* b : g->findChildren<QPushButton*>()) {
        if (b->property("controlId").toInt() == 110)
            comments = b;
        if (b->property("controlId").toInt() == 109)
            beyond = b;
    }
    ASSERT_NE(comments, nullptr);
    ASSERT_NE(beyond, nullptr);
    EXPECT_EQ(comments->text(), "Comments");
    EXPECT_GE(beyond->x(), g->width());

    QString title;
    // The click below blocks in a modal dialog, so the work to be done there is queued beforehand
    // and runs in the dialog's own event loop.
    QTimer::singleShot(0, [&title] {
        auto* d = qobject_cast<imagelists::ImageDataDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        title = d->windowTitle();
        // Closes the dialog; without this the click would not return.
        ID_ImageData(d->Handle(), WM_COMMAND, 2, 0);
    });
    comments->click();
    EXPECT_EQ("Name : " + title, Text(g, 108)) << "the dialog of the image in the middle";
    EXPECT_FALSE(title.isEmpty());
    EXPECT_EQ(imagelists::CurrentImage(), listed[3]);

    // The hidden button is tried both as a command and as a real click, and neither may send a
    // notice or move the gallery.
    const std::size_t before = owner.received.size();
    EXPECT_EQ(Command(window, 109), 0);
    beyond->click();
    EXPECT_EQ(owner.received.size(), before);
    EXPECT_EQ(g->Position(), 3);
    EXPECT_EQ(ID_IGallery(owner_, listed[0], window), 0u);
}

TEST_F(Gallery, TwoGalleriesOpenAndCloseApart) {
    const HWND first = ID_IGallery(owner_, listed[0], 0);
    const HWND second = ID_IGallery(owner_, listed[1], 0);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);
    // Closing the first by handle must leave the second open, so each window has to keep its own
    // state.
    EXPECT_EQ(ID_IGallery(owner_, listed[0], first), 0u);
    EXPECT_EQ(IsWindow(first), 0);
    EXPECT_NE(IsWindow(second), 0);
    EXPECT_EQ(ID_IGallery(owner_, listed[0], second), 0u);
    EXPECT_EQ(IsWindow(second), 0);
}

// At position 0 the middle thumbnail shows image 0, so the three to its left have no image.
TEST_F(Gallery, ThePictureShowsTheThumbnailsAndGreyOutsideTheList) {
    const HWND window = ID_IGallery(owner_, listed[0], 0);
    GalleryDialog* g = Of(window);
    // The picture goes through a file in the fixture's directory and is read back as plain RGB, so
    // pixels compare exactly.
    const QString png = QString::fromStdString((dir_ / "gallery.png").string());
    ASSERT_TRUE(g->grab().save(png));
    const QImage shot = QImage(png).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shot.isNull());
    // Thumbnails 301 to 303 lie before the list: mid grey.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(shot.pixel(8 + k * 70 + 32, 40), qRgb(128, 128, 128)) << 301 + k;
    // 304 to 307 show images 0 to 3, each of its own grey level.
    std::vector<QRgb> shown;
    // The probe is the middle column of each thumbnail: they start at 8, lie 70 apart and are 64
    // wide, so k = 3 gives x = 8 + 210 + 32 = 250.
    for (int k = 3; k < 7; ++k) {
        const QRgb p = shot.pixel(8 + k * 70 + 32, 40);
        EXPECT_NE(p, qRgb(128, 128, 128)) << 301 + k;
        EXPECT_NE(p, qRgb(0, 0, 0)) << 301 + k;
        shown.push_back(p);
    }
    // Neighbours must differ, which shows that each thumbnail was drawn from its own image and not
    // from a shared leftover.
    for (std::size_t i = 1; i < shown.size(); ++i)
        EXPECT_NE(shown[i], shown[i - 1]);
    // The store lists the newest image first.
    EXPECT_EQ(Text(g, 108), "Name : cell 4");
    EXPECT_EQ(ID_IGallery(owner_, 0, window), 0u);
}

} // namespace gallery_gui_test
