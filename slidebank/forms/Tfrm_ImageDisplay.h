// A scrolling grid of cell images that holds only the rows in view. Its
// owner says how many images there are and how large the largest is, and
// hands each image over on demand (OnGetImage) when its row scrolls in; rows
// that scroll out are dropped with their pictures. The cells are painted by
// the panel itself rather than being one control each, so that scrolling a
// row costs little more than decoding its images. A click frames an
// image and reports it; a double click toggles its selection flag (unless
// the owner locked the selection) and reports it; a flagged image carries a
// red diagonal mark. The grid also prints all its images, page by page.
//
//     grid->SetOptions(1, true);
//     grid->OnGetImage = [](int k, QString& caption, QImage& image) { ... };
//     grid->ClearImages();
//     grid->SetImages(widest, highest, count);
#pragma once

#include <QFont>
#include <QImage>
#include <QMap>
#include <QRect>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

#include "core/gallery/grid_layout.h"

class QFrame;
class Tfrm_printsetup;
class QLabel;
class QPainter;
class QScrollBar;

// A mark laid over a flagged image: the bounds of its cell picture.
struct ImageMark {
    QRect bounds;
    bool visible = true;
};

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
    // Drops every cell, mark and caption and forgets the flags; the scroll
    // position stays.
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
    // The mark of each flagged image in view, by decimal index; a mark
    // leaves with its cell and comes back with it.
    QMap<QString, ImageMark> MarkList;

    QFrame* pnl_scroll;
    QLabel* Image1; // holds the mark picture
    QFrame* Bevel1; // the selection frame; its "Tag" property is the index
    QScrollBar* VertScrollBar;

    // A cell in view: its picture where the panel shows it and its caption.
    struct Cell {
        QImage image;
        QRect bounds; // the picture's size at the cell's corner
        QString caption;
    };
    // The cell of an image in view, or none.
    const Cell* CellOf(int index) const;
    int CellsInView() const { return static_cast<int>(cells_.size()); }
    // The image whose picture (or mark) lies under a point of the panel, -1
    // for none.
    int IndexAt(const QPoint& at) const;

    void ImageOnClick(int index);
    void ImageOnDblClick(int index);
    // Paints the cells, marks and captions on the panel.
    void PaintCells(QPainter& painter) const;

private:
    slidebank::GridMetrics metrics() const;
    void placeFrame(const QRect& picture);
    void focusScrollBar();

    std::map<int, Cell> cells_;
    QFont captionFont_;
    bool arranging_ = false;
};
