/*
 * Keeps a list of marker pictures and paints them in a chosen colour, centred on a point. Load
 * turns a bitmap into a two-valued mask, in which white is transparent, and Draw scales that mask
 * and colours its other pixels. The last coloured marker is cached, so repeated calls with the
 * same index, zoom and colour skip that work. An index without a usable mask is drawn as a cross.
 */
#include "plotpane/PointLibrary.h"

#include <QImage>
#include <QPainter>

#include <new>

#include "platform/gdi.h"
#include "point_mask.h"

namespace {

// Gives 1 for white and 0 for any other colour, row by row. A handle without an image yields the
// default mask.
plotpane::PointMask MaskOfBitmap(HBITMAP bitmap) {
    plotpane::PointMask mask;
    const QImage* image = platform::BitmapImage(bitmap);
    if (image == nullptr)
        return mask;
    mask.width = image->width();
    mask.height = image->height();
    mask.bits.resize(std::size_t(mask.width) * std::size_t(mask.height));
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            mask.bits[std::size_t(y) * std::size_t(mask.width) + std::size_t(x)] =
                (image->pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu ? 1 : 0;
    return mask;
}

} // namespace

PointBit::PointBit() = default;

PointBit::~PointBit() {
    // The entry owns its bitmap, so a copied handle is dead once the entry is deleted.
    if (Mask != 0)
        DeleteObject(Mask);
}

// One cached marker with the three values it was made for. Index -1 matches no entry.
struct PointLibrary::Drawn {
    int Index = -1;
    int Zoom = 0;
    COLORREF Colour = 0;
    QImage Image;
};

PointLibrary::PointLibrary() = default;

PointLibrary::~PointLibrary() {
    Resize(0);
}

// Trims from the end or appends entries without a mask; a negative count acts as 0. Returns 1 when
// memory runs out, keeping the entries added so far.
int PointLibrary::Resize(int count) {
    // The cache is keyed by index, and after a resize the same index may name another picture, so
    // it has to go.
    Last.reset();
    count = std::max(count, 0);
    while (int(Entries.size()) > count) {
        delete Entries.back();
        Entries.pop_back();
    }
    try {
        while (int(Entries.size()) < count)
            Entries.push_back(new PointBit);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    return 0;
}

int PointLibrary::Clear() {
    return Resize(0);
}

// Returns the new index, or -1 on failure. The entry is appended before the file is read and stays
// after a failed load, so the count still grows and Draw shows a cross for it.
int PointLibrary::Load(const char* path) {
    const int index = GetCount();
    Resize(index + 1);
    if (GetCount() != index + 1 || path == nullptr)
        return -1;
    PointBit& entry = *Entries.back();
    entry.Name = plotpane::MarkerName(path);
    QImage picture;
    if (!picture.load(QString::fromLocal8Bit(path), "BMP") || picture.isNull())
        return -1;
    // White becomes mask 1 (transparent), every other colour 0.
    QImage mask(picture.size(), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            mask.setPixel(
                x, y, (picture.pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu ? 0xFFFFFFFFu : 0xFF000000u);
    entry.Mask = platform::CreateBitmapFromImage(mask);
    if (entry.Mask == 0)
        return -1;
    entry.Width = mask.width();
    entry.Height = mask.height();
    return index;
}

int PointLibrary::Draw(HDC dc, int index, COLORREF colour, int x, int y, int zoom) {
    QPainter* p = platform::PainterOfDC(dc);
    if (p == nullptr)
        return 0;
    const QColor pen = QColor::fromRgb(platform::QRgbOfColorref(colour));
    const PointBit* entry =
        index >= 0 && index < GetCount() ? Entries[std::size_t(index)] : nullptr;
    if (entry == nullptr || entry->Mask == 0) {
        const int a = plotpane::CrossArm(zoom);
        p->fillRect(QRect(x - a, y, 2 * a + 1, 1), pen);
        p->fillRect(QRect(x, y - a, 1, 2 * a + 1), pen);
        return 0;
    }
    if (!Last || Last->Index != index || Last->Zoom != zoom || Last->Colour != colour) {
        const plotpane::PointMask scaled = plotpane::ScaleMask(MaskOfBitmap(entry->Mask), zoom);
        QImage marker(scaled.width, scaled.height, QImage::Format_ARGB32_Premultiplied);
        marker.fill(Qt::transparent);
        for (int my = 0; my < scaled.height; ++my)
            for (int mx = 0; mx < scaled.width; ++mx)
                if (scaled.bits[std::size_t(my) * std::size_t(scaled.width) + std::size_t(mx)] == 0)
                    marker.setPixel(mx, my, pen.rgb());
        Last = std::make_unique<Drawn>(Drawn{index, zoom, colour, std::move(marker)});
    }
    if (Last->Image.isNull())
        return 0;
    // Painting pixels take the colour; the others leave the image as it is.
    const QPainter::CompositionMode mode = p->compositionMode();
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Integer halving sets the centre: a marker 5 wide starts at x - 2 and ends at x + 2, one 4
    // wide ends at x + 1.
    p->drawImage(x - Last->Image.width() / 2, y - Last->Image.height() / 2, Last->Image);
    // The painter belongs to the device context, so its earlier mode is put back for later
    // drawing.
    p->setCompositionMode(mode);
    return 0;
}

int PointLibrary::GetCount() const {
    return int(Entries.size());
}

// The pointer refers to the entry's own string and must not be used after that entry is removed.
// An index out of range gives an empty string, not null.
const char* PointLibrary::GetName(int index) const {
    if (index < 0 || index >= GetCount())
        return "";
    return Entries[std::size_t(index)]->Name.c_str();
}
