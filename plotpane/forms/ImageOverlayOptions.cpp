/*
 * Edits the defaults for new overlay objects and keeps them between sessions. SetOptions ties the
 * dialog to a handler and a view and loads LastSession.ini; from then on the controls write
 * straight to the handler, so OK only closes the dialog and there is no pending state to apply.
 * LoadFromRegistry and SaveToRegistry carry the values between the ini file, the handler and the
 * annotation option records. FormDestroy, run by the destructor, saves them, so the handler must
 * still exist at that point.
 */
#include "plotpane/ImageOverlayOptions.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "overlay_options.h"
#include "platform/gdi.h"
#include "plotpane/OverlayDialogs.h"
#include "plotpane/TarvineOverlayHandler.h"
#include "plotpane/ZQImageViewWithOverlay.h"
#include "trace/trace.h"

namespace {

constexpr const char* kWriteError = "Error writing to Registry";

std::filesystem::path LocalPath(const std::string& text) {
    return std::filesystem::path(text);
}

// A bitmap file of no pixels: the file header and an info header only.
void WriteEmptyBitmap(const std::filesystem::path& file) {
    // 54 is the 14-byte file header plus the 40-byte info header, so it serves both as the file
    // size and as the offset where pixels would start. Width and height stay zero because the rest
    // of the array is zero-filled.
    std::uint8_t bytes[54] = {'B', 'M', 54};
    bytes[10] = 54;
    bytes[14] = 40;
    bytes[26] = 1;
    bytes[28] = 24;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

} // namespace

Tfrm_ImageOverlayOptions::Tfrm_ImageOverlayOptions(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Image Overlay Options");
    setObjectName("frm_ImageOverlayOptions");
    auto* layout = new QVBoxLayout(this);

    chk_DisplayRegionLabel = new QCheckBox("Display Region Label", this);
    layout->addWidget(chk_DisplayRegionLabel);

    GroupBox2 = new QGroupBox("Line Options", this);
    GroupBox2->setToolTip("select current line width");
    auto* lines = new QGridLayout(GroupBox2);
    lbl_LineWidth = new QLabel("Select Overlay Line Width (0 is default width)", GroupBox2);
    txt_LineWidth = new QLineEdit("0", GroupBox2);
    // Read-only, so the spin box is the user's one way to change the number and the text stays an
    // integer from 0 to 25.
    txt_LineWidth->setReadOnly(true);
    txt_LineWidth->setToolTip("Select line width");
    spn_LineWidth = new QSpinBox(GroupBox2);
    spn_LineWidth->setRange(0, 25);
    img_LineWidth = new QLabel(GroupBox2);
    img_LineWidth->setFixedSize(25, 25);
    lines->addWidget(lbl_LineWidth, 0, 0, 1, 3);
    lines->addWidget(txt_LineWidth, 1, 0);
    lines->addWidget(spn_LineWidth, 1, 1);
    lines->addWidget(img_LineWidth, 1, 2);
    layout->addWidget(GroupBox2);

    GroupBox3 = new QGroupBox("Default Colour", this);
    GroupBox3->setToolTip("select default colour");
    auto* colours = new QGridLayout(GroupBox3);
    Label2 = new QLabel("Select Overlay Colour", GroupBox3);
    shp_DefaultColour = new QFrame(GroupBox3);
    shp_DefaultColour->setFixedSize(25, 25);
    shp_DefaultColour->setAutoFillBackground(true);
    // A QFrame has no clicked signal, so eventFilter watches for the mouse release on the swatch.
    shp_DefaultColour->installEventFilter(this);
    colours->addWidget(Label2, 0, 0);
    colours->addWidget(shp_DefaultColour, 0, 1);
    GroupBox3->hide();
    layout->addWidget(GroupBox3);

    GroupBox4 = new QGroupBox("Default Font", this);
    GroupBox4->setToolTip("select default font");
    auto* fonts = new QGridLayout(GroupBox4);
    Label3 = new QLabel("Select Font", GroupBox4);
    lbl_DefaultFont = new QLabel(GroupBox4);
    Button1 = new QPushButton("...", GroupBox4);
    fonts->addWidget(Label3, 0, 0);
    fonts->addWidget(lbl_DefaultFont, 0, 1);
    fonts->addWidget(Button1, 0, 2);
    layout->addWidget(GroupBox4);

    GroupBox1 = new QGroupBox("Point Bitmap", this);
    GroupBox1->setToolTip("Select bitmap to represent each grid point");
    auto* points = new QGridLayout(GroupBox1);
    Label1 = new QLabel("Select bitmap to represent each grid point", GroupBox1);
    Image1 = new QLabel(GroupBox1);
    Image1->setFixedSize(105, 105);
    Image1->setScaledContents(true);
    cmd_Load = new QPushButton("Load", GroupBox1);
    cmd_Clear = new QPushButton("Clear", GroupBox1);
    cmd_Clear->setToolTip("Select Default grid point marker");
    points->addWidget(Label1, 0, 0, 1, 2);
    points->addWidget(Image1, 1, 0, 2, 1);
    points->addWidget(cmd_Load, 1, 1);
    points->addWidget(cmd_Clear, 2, 1);
    layout->addWidget(GroupBox1);

    cmd_OK = new QPushButton("OK", this);
    cmd_OK->setToolTip("Accept the current Options");
    layout->addWidget(cmd_OK);

    // One change runs down a chain: setting the spin box to 3 makes the text "3", which fires
    // txt_LineWidthChange, which stores 3 in the handler and redraws the sample. Code that calls
    // setValue starts the same chain if the value differs.
    connect(spn_LineWidth, &QSpinBox::valueChanged, this,
            [this](int value) { txt_LineWidth->setText(QString::number(value)); });
    connect(txt_LineWidth, &QLineEdit::textChanged, this, [this] { txt_LineWidthChange(); });
    // The clicked signal answers the user only; the setChecked calls made while loading do not
    // come back through this handler.
    connect(chk_DisplayRegionLabel, &QCheckBox::clicked, this,
            [this] { chk_DisplayRegionLabelClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(cmd_Load, &QPushButton::clicked, this, [this] { cmd_LoadClick(); });
    connect(cmd_Clear, &QPushButton::clicked, this, [this] { cmd_ClearClick(); });
    connect(cmd_OK, &QPushButton::clicked, this, [this] { done(1); });
}

Tfrm_ImageOverlayOptions::~Tfrm_ImageOverlayOptions() {
    // Destructors are noexcept by default, so an exception escaping from here would end the
    // program; FormDestroy catches what SaveToRegistry throws.
    FormDestroy();
}

const QImage& Tfrm_ImageOverlayOptions::Picture() const {
    return picture_;
}

const QImage& Tfrm_ImageOverlayOptions::LineWidthSample() const {
    return sample_;
}

bool Tfrm_ImageOverlayOptions::eventFilter(QObject* watched, QEvent* event) {
    if (watched == shp_DefaultColour && event->type() == QEvent::MouseButtonRelease)
        shp_DefaultColourMouseUp();
    return QDialog::eventFilter(watched, event);
}

void Tfrm_ImageOverlayOptions::SetOptions(TTarvineOverlayHandler* handler,
                                          TZQImageViewWithOverlay* view,
                                          const std::string& settingsFolder,
                                          const std::string& secondSettingsFolder,
                                          bool saveToBothFolders) {
    // The fields are set before loading because LoadFromRegistry writes through the handler and
    // finds the bitmap by SettingsFolder. The handler must not be null here: the fallback writes
    // to it even when no file exists.
    OverlayHandler = handler;
    OverlayView = view;
    // Defaults_ points into the view's own record rather than to a copy, so it is valid only as
    // long as the view is. A null view leaves it unchanged.
    if (view != nullptr)
        Defaults_ = &view->AnnotationDefaultsRecord;
    SaveToBothFolders = saveToBothFolders;
    SecondSettingsFolder = secondSettingsFolder;
    SettingsFolder = settingsFolder;
    // Folder and name are joined as plain text, so a folder needs its trailing separator: "cfg/"
    // leads to cfg/LastSession.ini, "cfg" to cfgLastSession.ini. A failed first load has already
    // applied the fallback, which the second file overwrites if it loads.
    if (!LoadFromRegistry(SettingsFolder + "LastSession"))
        LoadFromRegistry(SecondSettingsFolder + "LastSession");
}

void Tfrm_ImageOverlayOptions::ShowColour(COLORREF colour) {
    QPalette palette = shp_DefaultColour->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(platform::QRgbOfColorref(colour)));
    shp_DefaultColour->setPalette(palette);
}

void Tfrm_ImageOverlayOptions::ShowPicture(const QImage& picture) {
    // The image is kept as well as shown, because FormDestroy writes picture_ back to disk. A null
    // image empties the preview.
    picture_ = picture;
    Image1->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
}

// Sets handler and controls side by side, since setChecked runs no click handler and setValue is
// silent when the number is unchanged.
void Tfrm_ImageOverlayOptions::ApplyFallback() {
    move(200, 10);
    OverlayHandler->DefaultLineWidth = 0;
    spn_LineWidth->setValue(0);
    OverlayHandler->LabelVisible = true;
    chk_DisplayRegionLabel->setChecked(true);
    // A COLORREF holds red in its lowest byte, so 255 is pure red.
    OverlayHandler->NewObjectColour = 255;
    ShowColour(255);
    ScaleBarOptions().ScaleBarWidth = 0.0;
    ScaleBarOptions().ScaleBarHeight = 0.0;
    ScaleBarOptions().ScaleBarType = 1;
    ScaleBarOptions().OverlayColour = 255;
    ScaleBarOptions().LineWidth = 0;
    StampOptions().StampFlags = 1;
    StampOptions().OverlayColour = 255;
    TextOptions().OverlayColour = 255;
    ScaleLineOptions().OverlayColour = 255;
    lbl_DefaultFont->clear();
}

// Returns true only if the whole file was applied. Values take effect one by one, so an exception
// halfway leaves a mix of old and new; complete is set last, and without it ApplyFallback runs
// over that mix.
bool Tfrm_ImageOverlayOptions::LoadFromRegistry(const std::string& path) {
    const std::filesystem::path file = LocalPath(path + ".ini");
    bool complete = false;
    std::error_code error;
    // The error_code overload makes a failed lookup count as a missing file; this test stands
    // outside the try block, so a throw would reach the caller.
    if (std::filesystem::exists(file, error)) {
        try {
            const platform::MemIniFile ini(file);
            const plotpane::OverlayOptionValues v = plotpane::ReadOverlayOptions(ini);
            // Stored directly because an unmoved spin box sends no signal. When it does move, the
            // clamped number comes back through the signal chain: with the box at 0 and 40 in the
            // file, the handler holds 40 and then 25.
            OverlayHandler->DefaultLineWidth = v.LineWidth;
            spn_LineWidth->setValue(std::clamp(v.LineWidth, 0, 25));
            OverlayHandler->LabelVisible = v.LabelVisible;
            chk_DisplayRegionLabel->setChecked(v.LabelVisible);
            OverlayHandler->NewObjectColour = v.DefaultColour;
            ShowColour(v.DefaultColour);
            if (v.DefaultFont)
                OverlayHandler->DefaultFont = v.DefaultFont;
            lbl_DefaultFont->setText(
                QString::fromStdString(v.DefaultFont ? v.DefaultFont->Name : std::string()));
            if (v.CustomPoint != -1) {
                // The bitmap comes from SettingsFolder even when the ini was read from the second
                // folder, matching FormDestroy, which writes the bitmap to SettingsFolder alone.
                const std::string bitmap = SettingsFolder + "ImageOverlay.bmp";
                QImage picture;
                if (!picture.load(QString::fromLocal8Bit(bitmap.c_str()), "BMP"))
                    throw std::runtime_error("the point bitmap cannot be opened");
                ShowPicture(picture);
                OverlayHandler->DefaultPointBitmap =
                    OverlayHandler->PointMarkers.Load(bitmap.c_str());
            }
            ScaleBarOptions() = v.ScaleBar;
            StampOptions() = v.Stamp;
            TextOptions() = v.Text;
            ScaleLineOptions() = v.ScaleLine;
            complete = true;
        } catch (const std::exception&) {
            complete = false;
        }
    }
    if (!complete)
        ApplyFallback();
    // Needed even after a good load: if the spin box did not move, the signal chain has drawn
    // nothing.
    DrawLineWidthSample();
    return complete;
}

// An empty path returns false, while a failure to create the folder or write the file throws.
// Callers see the fixed kWriteError text instead of the original reason.
bool Tfrm_ImageOverlayOptions::SaveToRegistry(const std::string& path) {
    if (path.empty())
        return false;
    const std::filesystem::path file = LocalPath(path + ".ini");
    try {
        if (file.has_parent_path())
            std::filesystem::create_directories(file.parent_path());
        platform::MemIniFile ini(file);
        plotpane::OverlayOptionValues v;
        v.LineWidth = OverlayHandler->DefaultLineWidth;
        v.LabelVisible = OverlayHandler->LabelVisible;
        v.DefaultColour = OverlayHandler->NewObjectColour;
        v.DefaultFont = OverlayHandler->DefaultFont;
        v.CustomPoint = OverlayHandler->DefaultPointBitmap;
        v.ScaleBar = ScaleBarOptions();
        v.Stamp = StampOptions();
        v.Text = TextOptions();
        v.ScaleLine = ScaleLineOptions();
        plotpane::WriteOverlayOptions(ini, v);
        ini.UpdateFile();
    } catch (const std::exception&) {
        throw std::runtime_error(kWriteError);
    }
    return true;
}

void Tfrm_ImageOverlayOptions::DrawLineWidthSample() {
    sample_ = QImage(25, 25, QImage::Format_RGB32);
    sample_.fill(palette().color(QPalette::Button));
    const int width = OverlayHandler != nullptr ? OverlayHandler->DefaultLineWidth : 0;
    QPainter p(&sample_);
    QPen pen(QColor(255, 0, 0));
    // Width 0, the default, is drawn as 1 so that the sample shows the line it stands for.
    pen.setWidth(std::max(width, 1));
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    // 25 / 2 is 12 in integer division, and 12.5 is the middle of pixel row 12, so the line is
    // centred in the 25-pixel sample.
    p.drawLine(QPointF(0, sample_.height() / 2 + 0.5),
               QPointF(sample_.width(), sample_.height() / 2 + 0.5));
    // The painter must let go of sample_ before the image is converted.
    p.end();
    img_LineWidth->setPixmap(QPixmap::fromImage(sample_));
}

void Tfrm_ImageOverlayOptions::txt_LineWidthChange() {
    // A change made before SetOptions has no handler to go to and is dropped; the other control
    // handlers start with the same check.
    if (OverlayHandler == nullptr)
        return;
    OverlayHandler->DefaultLineWidth = txt_LineWidth->text().toInt();
    DrawLineWidthSample();
}

void Tfrm_ImageOverlayOptions::chk_DisplayRegionLabelClick() {
    if (OverlayHandler == nullptr)
        return;
    OverlayHandler->LabelVisible = chk_DisplayRegionLabel->isChecked();
    if (OverlayView != nullptr)
        OverlayView->update();
}

void Tfrm_ImageOverlayOptions::shp_DefaultColourMouseUp() {
    if (OverlayHandler == nullptr)
        return;
    // An empty result means no colour was chosen and leaves both handler and swatch as they were.
    if (const auto colour = plotpane::AskColour(this, OverlayHandler->NewObjectColour)) {
        OverlayHandler->NewObjectColour = *colour;
        ShowColour(*colour);
    }
}

void Tfrm_ImageOverlayOptions::Button1Click() {
    if (OverlayHandler == nullptr)
        return;
    // Points into the handler's own record, so it must be used before DefaultFont is assigned
    // below. Null means that no default font is set.
    const OverlayFontRecord* current =
        OverlayHandler->DefaultFont ? &*OverlayHandler->DefaultFont : nullptr;
    if (const auto font = plotpane::AskFont(this, current)) {
        lbl_DefaultFont->setText(QString::fromStdString(font->Name));
        OverlayHandler->DefaultFont = *font;
    }
}

void Tfrm_ImageOverlayOptions::cmd_LoadClick() {
    if (OverlayHandler == nullptr)
        return;
    const auto file = plotpane::AskPicture(this);
    if (!file)
        return;
    QImage picture;
    // The file is read twice: here for the preview and the copy that FormDestroy saves, and below
    // through PointMarkers for the marker the handler uses.
    picture.load(QString::fromLocal8Bit(file->c_str()), "BMP");
    ShowPicture(picture);
    OverlayHandler->DefaultPointBitmap = OverlayHandler->PointMarkers.Load(file->c_str());
}

void Tfrm_ImageOverlayOptions::cmd_ClearClick() {
    if (OverlayHandler == nullptr)
        return;
    OverlayHandler->PointMarkers.Clear();
    // The null picture also makes FormDestroy write the pixel-less bitmap over the earlier one.
    ShowPicture(QImage());
}

void Tfrm_ImageOverlayOptions::FormDestroy() {
    // The flag makes a second call do nothing, so the options are saved once. With no handler
    // there are no values to save, and the flag stays clear.
    if (destroyed_ || OverlayHandler == nullptr)
        return;
    destroyed_ = true;
    // A failure here reaches no caller who could act on it: it is traced.
    try {
        std::error_code error;
        if (!SettingsFolder.empty() && std::filesystem::is_directory(SettingsFolder, error)) {
            const std::string bitmap = SettingsFolder + "ImageOverlay.bmp";
            if (picture_.isNull())
                WriteEmptyBitmap(LocalPath(bitmap));
            else
                picture_.save(QString::fromLocal8Bit(bitmap.c_str()), "BMP");
        }
        // An empty folder must be skipped here: the joined path would be just "LastSession", which
        // passes the empty-path test in SaveToRegistry and would be written to the current
        // directory.
        if (SaveToBothFolders && !SecondSettingsFolder.empty())
            SaveToRegistry(SecondSettingsFolder + "LastSession");
        if (!SettingsFolder.empty())
            SaveToRegistry(SettingsFolder + "LastSession");
    } catch (const std::exception& e) {
        trace::debugOutput(std::string("Overlay options not saved: ") + e.what() + "\n");
    }
}
