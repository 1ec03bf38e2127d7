/*
 * Asks the user for a picture file, a colour or a font, and converts fonts between QFont and the
 * overlay's own record. Each question first looks for a replacement function kept in a static; if
 * one is set, its answer is returned unchanged and no dialog opens. Otherwise a Qt dialog runs,
 * and cancelling it gives nullopt. Storing an empty function brings the dialog back.
 */
#include "plotpane/OverlayDialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>

#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/gdi.h"

namespace plotpane {

namespace {

// Windows' pitch values: default, fixed, variable.
constexpr int kFixedPitch = 1;
constexpr int kVariablePitch = 2;

// The static lives inside the function, so it is built on first use and works even when called
// during the start-up of other statics.
ColourAsk& ColourSeam() {
    static ColourAsk ask;
    return ask;
}

FontAsk& FontSeam() {
    static FontAsk ask;
    return ask;
}

PictureAsk& PictureSeam() {
    static PictureAsk ask;
    return ask;
}

} // namespace

void SetPictureAsk(PictureAsk ask) {
    PictureSeam() = std::move(ask);
}

std::optional<std::string> AskPicture(QWidget* owner) {
    if (PictureSeam())
        return PictureSeam()(owner);
    const QString file =
        QFileDialog::getOpenFileName(owner, QString(), QString(), "Bitmaps (*.bmp)");
    if (file.isEmpty())
        return std::nullopt;
    return file.toLocal8Bit().toStdString();
}

void SetColourAsk(ColourAsk ask) {
    ColourSeam() = std::move(ask);
}

void SetFontAsk(FontAsk ask) {
    FontSeam() = std::move(ask);
}

std::optional<COLORREF> AskColour(QWidget* owner, COLORREF current) {
    if (ColourSeam())
        return ColourSeam()(owner, current);
    // COLORREF keeps red in the low byte and QRgb keeps blue there, so the value is converted on
    // the way in and again on the way out.
    const QColor chosen =
        QColorDialog::getColor(QColor::fromRgb(platform::QRgbOfColorref(current)), owner);
    if (!chosen.isValid())
        return std::nullopt;
    return platform::ColorrefOfQRgb(chosen.rgb());
}

std::optional<OverlayFontRecord> AskFont(QWidget* owner, const OverlayFontRecord* current) {
    if (FontSeam())
        return FontSeam()(owner, current);
    bool ok = false;
    const QFont chosen = current != nullptr ? QFontDialog::getFont(&ok, ToQFont(*current), owner)
                                            : QFontDialog::getFont(&ok, owner);
    if (!ok)
        return std::nullopt;
    OverlayFontRecord record = FontRecordOf(chosen);
    // QFont carries no character set, so the caller's value is copied over; without this a round
    // trip through the dialog would lose it.
    if (current != nullptr)
        record.Charset = current->Charset;
    return record;
}

QFont ToQFont(const OverlayFontRecord& record) {
    QFont font(QString::fromLocal8Bit(record.Name.c_str()));
    // Height wins over Size when both are set. Its sign is dropped, so -16 and 16 both give 16
    // pixels. With neither set, Qt's default size stays.
    if (record.Height != 0)
        font.setPixelSize(std::abs(record.Height));
    else if (record.Size > 0)
        font.setPointSize(record.Size);
    font.setFixedPitch(record.Pitch == kFixedPitch);
    font.setBold(record.Bold);
    font.setItalic(record.Italic);
    font.setUnderline(record.Underline);
    font.setStrikeOut(record.StrikeOut);
    return font;
}

OverlayFontRecord FontRecordOf(const QFont& font) {
    OverlayFontRecord record;
    record.Name = font.family().toLocal8Bit().toStdString();
    // QFont reports -1 for the pixel size when it was set in points. At 96 dots per inch, 16
    // pixels give Height -16 and Size 12.
    if (font.pixelSize() > 0) {
        record.Height = -font.pixelSize();
        record.Size = int(std::lround(font.pixelSize() * 72.0 / 96.0));
    } else {
        record.Size = font.pointSize();
        // 12 points give -16; 10 points are 13.33 pixels and round to -13.
        record.Height = -int(std::lround(font.pointSizeF() * 96.0 / 72.0));
    }
    record.Pitch = font.fixedPitch() ? kFixedPitch : kVariablePitch;
    record.Bold = font.bold();
    record.Italic = font.italic();
    record.Underline = font.underline();
    record.StrikeOut = font.strikeOut();
    return record;
}

} // namespace plotpane
