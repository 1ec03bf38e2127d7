// A scrolling grid of cell images that holds only the rows in view. Its
// owner says how many images there are and how large the largest is, and
// hands each image over on demand (OnGetImage) when its row scrolls in; rows
// that scroll out are destroyed with their pictures. A click frames an
// image and reports it; a double click toggles its selection flag (unless
// the owner locked the selection) and reports it; a flagged image carries a
// red diagonal mark. The grid also prints all its images, page by page.
//
//     grid->SetOptions(1, true);
//     grid->OnGetImage = [](int k, QString& caption, QImage& image) { ... };
//     grid->ClearImages();
//     grid->SetImages(widest, highest, count);
#pragma once

#include <QImage>
#include <QMap>
#include <QWidget>

#include <functional>
#include <vector>

#include "core/gallery/grid_layout.h"

class QFrame;
class Tfrm_printsetup;
class QLabel;
class QScrollBar;

class Tfrm_ImageDisplay : public QWidget {
    Q_OBJECT
public:
    explicit Tfrm_ImageDisplay(QWidget* owner = nullptr);
    ~Tfrm_ImageDisplay() override;

    // Call before SetImages.
    void SetOptions(int selectionLocked, bool showCaptions);
    // New images: clears the selection flags, arranges the grid and frames
    // image 0 (reporting the click).
    void SetImages(int width, int height, int count);
    // Destroys every cell, mark and caption and forgets the flags; the
    // scroll position stays.
    void ClearImages();
    void SetImageSelected(int index, bool state);
    // Only when the grid was set up with captions.
    void ShowCaptions(bool visible);
    void ArrangeImages();
    void AddSelectionMark(int index);
    // Prints every image (not only those in view) after the print setup
    // dialog; the header line is left out when empty.
    void PrintImages(const QString& header);

    // Shows the print setup modally; true when the user chose to print.
    // Tests replace it.
    static std::function<bool(Tfrm_printsetup&)> RunPrintSetup;

    // The index a mark's name ("I" + index) stands for, -1 when none.
    static int IndexFromMarkName(const QString& name);

    // Supplies image k: its caption (empty: k + 1 is shown) and its
    // picture (a null image leaves the cell empty).
    std::function<void(int index, QString& caption, QImage& image)> OnGetImage;
    std::function<void(int index)> OnImageClick;
    std::function<void(int index, bool selected)> OnImageSelect;
    std::function<void(int lastVisible)> OnImagesArranged;

    int SelectionLocked = 1;
    bool ShowImageCaptions = false;
    int ImageWidth = 0;
    int ImageHeight = 0;
    int ImageCount = 0;
    int ColumnCount = 0;
    int RowCount = 0;
    std::vector<unsigned char> Selected;
    bool CaptionsVisible = false;
    int FirstVisible = 0;
    int LastVisible = -1;
    // The mark of each flagged image in view or scrolled by, by decimal index.
    QMap<QString, QLabel*> MarkList;

    QFrame* pnl_scroll;
    QLabel* Image1; // the mark picture
    QFrame* Bevel1; // the selection frame; its "Tag" property is the index
    QScrollBar* VertScrollBar;

    // Pictures, marks and captions are children of pnl_scroll with this
    // property saying which ("picture", "mark", "caption") and "Tag" the
    // image index (-1 on marks).
    static constexpr const char* kKind = "kind";
    static constexpr const char* kTag = "Tag";

    void ImageOnClick(QWidget* sender);
    void ImageOnDblClick(QWidget* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    slidebank::GridMetrics metrics() const;
    int indexOf(const QWidget* picture) const;
    QLabel* pictureOf(int index) const;
    QLabel* makeMark(int index, const QRect& bounds);
    void placeFrame(const QWidget* picture);
    void focusScrollBar();

    bool arranging_ = false;
};
