/*
 * Runs the contrast dialog: it fills one histogram control per channel from the image and writes
 * the user's edits to the image's maps through a MapEditor. LoadImage lays out the rows for a new
 * image, then loadRows reads maps and histograms under the container's mutex. Edits go the other
 * way: a handler changes the map through the editor, then NotifyMapChanged reloads the rows and
 * notifies the other windows. Three flags keep these paths apart: Busy stops re-entry,
 * handlersBound_ mutes the handlers while rows are being filled, and TypingCoefficient holds off
 * reloads while a coefficient is typed.
 */
#include "Tfrm_MapMapping.h"

#include "bit_depth.h"
#include "contrast_maths.h"
#include "map_curve.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QShowEvent>

#include <vector>

using namespace tonescale;

namespace {

// The coefficient box ends 100 pixels below the top of its row, so this height keeps it clear of
// the next one.
constexpr int kRowHeight = 113;
constexpr int kCommonHeight = 63;
// The position in this list is the curve number itself: mapTypeChange hands the index to the
// editor and loadRows selects by the map type. Reordering the names would change which curve gets
// stored.
const QStringList kCurves = {"Gamma", "Square", "Square Root", "Sine",   "Cosine",
                             "Log e", "Log 10", "Exp e",       "Exp 10", "Linear"};

std::string Text(MM_IMAGE_HANDLE image, int dim) {
    // Zero-filled, so the result is an empty string if the call writes nothing.
    char units[256] = {};
    MM_GetUnits(image, dim, units);
    return units;
}

} // namespace

Tfrm_MapMapping::Tfrm_MapMapping(Library& library, bool colour, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      IsColour(colour), FirstRow(colour ? 16 : 0), library_(library) {
    setWindowTitle("Image Contrast");
    setModal(false);
    MainMenu1 = new QMenuBar(this);
    connect(MainMenu1->addAction("Options"), &QAction::triggered, this, [this] {
        // Built on first use and kept for later openings; as a child of this dialog it is
        // destroyed along with it.
        if (frm_MapOptions == nullptr)
            frm_MapOptions = new Tfrm_MapOptions(library_, this);
        frm_MapOptions->exec();
    });
    QMenu* view = MainMenu1->addMenu("View");
    menu_log = view->addAction("Log Scale Histogram");
    menu_log->setToolTip("Use a log scale for the histogram count");
    menu_zoom = view->addAction("Zoom to Map");
    menu_zoom->setToolTip("Auto scale the histogram selection range");
    menu_linkChannels = view->addAction("Link Channels");
    for (QAction* a : {menu_log, menu_zoom, menu_linkChannels})
        a->setCheckable(true);
    menu_zoom->setChecked(true);
    // Uses triggered, which setChecked does not emit, so loading the settings does not run these
    // handlers. LoadImage passes the ticks on to the rows instead.
    connect(menu_log, &QAction::triggered, this, [this](bool on) {
        for (int i = FirstRow; i < FirstRow + RowCount; ++i) {
            Histograms[i]->SetLog(on);
            Histograms[i]->update();
        }
    });
    connect(menu_zoom, &QAction::triggered, this, [this](bool on) {
        // The tick still changes without an image, and the next LoadImage applies it.
        if (MM_IsValidImageHandle(Image) == 0)
            return;
        for (int i = FirstRow; i < FirstRow + RowCount; ++i) {
            Histograms[i]->SetZoom(on);
            Histograms[i]->update();
        }
    });
    connect(menu_linkChannels, &QAction::triggered, this, [this](bool on) { LinkChannels = on; });

    pnl_channelMappingsControl = new QWidget(this);
    pnl_rgbControls = new QWidget(pnl_channelMappingsControl);
    pnl_rgbControls->setGeometry(0, 0, 449, 409);
    pnl_rgbControls->hide();
    pnl_commonControls = new QWidget(this);
    grp_Automap = new QGroupBox("Automap Options", pnl_commonControls);
    grp_Automap->setGeometry(6, 0, 259, 57);
    chk_smoothAutoMap = new QCheckBox("Smooth", grp_Automap);
    chk_smoothAutoMap->setGeometry(16, 16, 90, 16);
    chk_contrastEnhancementAutoMap = new QCheckBox("99:1 Contrast", grp_Automap);
    chk_contrastEnhancementAutoMap->setGeometry(16, 32, 100, 16);
    chk_UseROI = new QCheckBox("Use Region of Interest", grp_Automap);
    chk_UseROI->setGeometry(108, 16, 150, 16);
    chk_RegionMove = new QCheckBox("Map on mouse up", grp_Automap);
    chk_RegionMove->setGeometry(126, 32, 130, 16);
    cmd_Ok = new QPushButton("Ok", pnl_commonControls);
    cmd_Ok->setGeometry(385, 18, 75, 25);
    cmd_Ok->setToolTip("Close the dialogue");
    cmd_Cancel = new QPushButton("Cancel", pnl_commonControls);
    cmd_Cancel->setGeometry(463, 17, 75, 25);
    cmd_Cancel->setToolTip("Reset the Image Contrast and Close the dialogue");
    // Hidden shortcuts that mark the image as 10-bit or 14-bit data.
    Button1 = new QPushButton("10", pnl_commonControls);
    Button1->setGeometry(304, 32, 57, 17);
    Button1->hide();
    Button2 = new QPushButton("14", pnl_commonControls);
    Button2->setGeometry(306, 8, 57, 17);
    Button2->hide();
    // Reloading the same image picks up the new bit state without a new layout, and passing false
    // leaves the saved maps as they were for Cancel.
    connect(Button1, &QPushButton::clicked, this, [this] {
        SetBitState(Image, BitState::Ten, true);
        LoadImage(Image, Position, false);
    });
    connect(Button2, &QPushButton::clicked, this, [this] {
        SetBitState(Image, BitState::Fourteen, true);
        LoadImage(Image, Position, false);
    });
    connect(cmd_Ok, &QPushButton::clicked, this, [this] {
        close();
        // A flag left set would make LoadImage return at once the next time the dialog is used.
        TypingCoefficient = false;
    });
    connect(cmd_Cancel, &QPushButton::clicked, this, [this] {
        // The restore must come first, since it does nothing once Image is 0. Clearing Image then
        // makes the next LoadImage treat even the same handle as new, with a fresh layout and
        // freshly saved maps.
        RestoreSavedMaps();
        Image = 0;
        close();
        TypingCoefficient = false;
    });
    connect(chk_smoothAutoMap, &QCheckBox::clicked, this,
            [this](bool on) { library_.setSwitch(Switch::Smooth, on ? 1 : 0); });
    connect(chk_contrastEnhancementAutoMap, &QCheckBox::clicked, this,
            [this](bool on) { library_.setSwitch(Switch::Contrast, on ? 1 : 0); });
    connect(chk_UseROI, &QCheckBox::clicked, this, [this](bool on) {
        library_.setSwitch(Switch::UseROI, on ? 1 : 0);
        // Follows the same rule as ApplyAutoMapState: mapping on mouse up needs both a region and
        // automatic mapping.
        chk_RegionMove->setEnabled(on && AutoMapOn);
    });
    connect(chk_RegionMove, &QCheckBox::clicked, this,
            [this](bool on) { library_.setSwitch(Switch::MapOnMouseUp, on ? 1 : 0); });
    buildRows();
    // The client area of 546 x 464 lies below the menu bar.
    placePanels(546, MainMenu1->sizeHint().height() + 464);
    // The order matters: the settings come before ApplyAutoMapState, which reads the region box,
    // and buildRows comes before both because ApplyAutoMapState walks the histograms.
    LoadSettings();
    ApplyAutoMapState(false);
}

// Covers a dialog destroyed without being closed. The child widgets still exist here, as Qt
// deletes them later in the base destructor, but library_ has to outlive the dialog.
Tfrm_MapMapping::~Tfrm_MapMapping() {
    SaveSettings();
}

// setChecked emits neither clicked nor triggered, so the handlers that would pass these values on
// do not run. That is why the switches and LinkChannels are set by hand as well.
void Tfrm_MapMapping::LoadSettings() {
    const DialogSettings settings = LoadDialogSettings(library_.settingsFile());
    const AutoMapSwitches& s = settings.switches;
    chk_contrastEnhancementAutoMap->setChecked(s.contrast);
    chk_smoothAutoMap->setChecked(s.smooth);
    chk_UseROI->setChecked(s.useROI);
    chk_RegionMove->setChecked(s.mapOnMouseUp);
    menu_linkChannels->setChecked(settings.view.linkChannels);
    menu_log->setChecked(settings.view.log);
    menu_zoom->setChecked(settings.view.zoom);
    // The dialog's reading is the one in force: automatic mapping follows it.
    library_.setSwitch(Switch::Contrast, s.contrast ? 1 : 0);
    library_.setSwitch(Switch::Smooth, s.smooth ? 1 : 0);
    library_.setSwitch(Switch::UseROI, s.useROI ? 1 : 0);
    library_.setSwitch(Switch::MapOnMouseUp, s.mapOnMouseUp ? 1 : 0);
    LinkChannels = settings.view.linkChannels;
}

void Tfrm_MapMapping::SaveSettings() {
    const AutoMapSwitches switches{chk_contrastEnhancementAutoMap->isChecked(),
                                   chk_smoothAutoMap->isChecked(), chk_UseROI->isChecked(),
                                   chk_RegionMove->isChecked()};
    SaveDialogSwitches(
        library_.settingsFile(), switches,
        {menu_linkChannels->isChecked(), menu_log->isChecked(), menu_zoom->isChecked()});
}

void Tfrm_MapMapping::closeEvent(QCloseEvent* event) {
    SaveSettings();
    QDialog::closeEvent(event);
}

// Slots 0 to 15 are the grey rows and 16 to 18 the red, green and blue ones. They are created
// once, and LayoutRows later shows those an image needs.
void Tfrm_MapMapping::buildRows() {
    auto row = [this](int r, QWidget* parent, int dy) {
        auto* h = new TScaledMinMaxGroupHisto(parent);
        h->setGeometry(96, dy, 420, 80);
        // MinMaxControlChange reads this back to learn which row sent the change. For colour it is
        // 0 to 2, not the slot number.
        h->setProperty("Tag", r);
        h->OnChange = [this](TScaledMinMaxGroupHisto* sender) { MinMaxControlChange(sender); };
        return h;
    };
    // r is the slot in the control arrays, tag the row number given to the handlers. They are
    // equal for grey rows; the colour controls sit in slot 16 with tag 0, and the three colour
    // histograms share that one set.
    auto controls = [this](int r, int tag, QWidget* parent, int dy, int dx) {
        auto* list = new QComboBox(parent);
        list->addItems(kCurves);
        list->setGeometry(dx + 2, dy + 10, 95, 22);
        list->setToolTip("Select mapping curve.");
        connect(list, &QComboBox::activated, this, [this, tag] { mapTypeChange(tag); });
        auto* invert = new QCheckBox("Invert", parent);
        invert->setGeometry(dx + 10, dy + 32, 80, 16);
        invert->setToolTip("Invert the mapping table.");
        connect(invert, &QCheckBox::clicked, this, [this, tag] { chkInvertClick(tag); });
        auto* exclude = new QCheckBox("Exclude", parent);
        exclude->setGeometry(dx + 10, dy + 49, 80, 16);
        exclude->setToolTip("Set values greater than the max threashold to minimum value.");
        connect(exclude, &QCheckBox::clicked, this, [this, tag] { chkExcludeClick(tag); });
        auto* bar = new QSlider(Qt::Horizontal, parent);
        bar->setGeometry(dx + 92, dy + 80, 272, 16);
        bar->setToolTip("Control the gamma coefficient.");
        // Unlike clicked and activated, valueChanged also fires when the program moves the slider,
        // so SetGammaControls has to block it.
        connect(bar, &QSlider::valueChanged, this,
                [this, tag] { trb_gammaCoefficientChange(tag); });
        auto* edit = new QLineEdit("1.0", parent);
        edit->setGeometry(dx + 361, dy + 80, 36, 20);
        edit->setToolTip("Control the gamma coefficient.");
        edit->setProperty("Tag", tag);
        // Sends the box's focus and key events through eventFilter, which finds the row by the Tag
        // property.
        edit->installEventFilter(this);
        auto* label = new QLabel("Gamma Coefficient", parent);
        label->setGeometry(dx + 2, dy + 82, 100, 14);
        CurveLists[r] = list;
        InvertBoxes[r] = invert;
        ExcludeBoxes[r] = exclude;
        CoefficientBars[r] = bar;
        CoefficientEdits[r] = edit;
        CoefficientLabels[r] = label;
    };
    for (int r = 0; r < 16; ++r) {
        Histograms[r] = row(r, pnl_channelMappingsControl, r * kRowHeight);
        controls(r, r, pnl_channelMappingsControl, r * kRowHeight, 0);
    }
    const char* names[] = {"Red", "Green", "Blue"};
    for (int i = 0; i < 3; ++i) {
        auto* group = new QGroupBox(names[i], pnl_rgbControls);
        group->setGeometry(8, 36 + 104 * i, 430, 100);
        Histograms[16 + i] = row(i, group, 14);
        Histograms[16 + i]->setGeometry(4, 14, 422, 82);
        // The range goes first: the hidden bar still ends at 0 until then and would clip a maximum
        // of 255.
        Histograms[16 + i]->SetRange(256);
        Histograms[16 + i]->SetMaxValue(255);
        Histograms[16 + i]->SetMinValue(0);
    }
    controls(16, 0, pnl_rgbControls, 0, 8);
    CurveLists[16]->move(10, 10);
    InvertBoxes[16]->move(110, 12);
    ExcludeBoxes[16]->move(165, 12);
    CoefficientBars[16]->move(12, 348);
    CoefficientEdits[16]->move(281, 344);
    CoefficientLabels[16]->move(13, 366);
    for (int r = 0; r < 16; ++r)
        for (QWidget* w : std::initializer_list<QWidget*>{
                 Histograms[r], CurveLists[r], InvertBoxes[r], ExcludeBoxes[r], CoefficientBars[r],
                 CoefficientEdits[r], CoefficientLabels[r]})
            w->hide();
}

// Also hands HostWindow to the histograms, so a changed handle reaches them when this next runs.
// Smoothing and the contrast option are greyed out for colour.
void Tfrm_MapMapping::ApplyAutoMapState(bool on) {
    AutoMapOn = on;
    grp_Automap->setTitle(on ? "Automap : On" : "Automap : Off");
    chk_UseROI->setEnabled(true);
    chk_smoothAutoMap->setEnabled(!IsColour);
    chk_contrastEnhancementAutoMap->setEnabled(!IsColour);
    chk_RegionMove->setEnabled(on && chk_UseROI->isChecked());
    for (TScaledMinMaxGroupHisto* h : Histograms) {
        h->ApplicationWindow = HostWindow;
        h->SetAutoMapState(on);
    }
}

void Tfrm_MapMapping::ShowSwitches(const AutoMapSwitches& switches) {
    chk_contrastEnhancementAutoMap->setChecked(switches.contrast);
    chk_smoothAutoMap->setChecked(switches.smooth);
    chk_UseROI->setChecked(switches.useROI);
    chk_RegionMove->setChecked(switches.mapOnMouseUp);
    // The state itself is unchanged; the call refreshes the mouse-up box, whose enabling depends
    // on the region tick just set.
    ApplyAutoMapState(AutoMapOn);
}

// The common controls lie along the bottom; the rows fill the rest below
// the menu bar. Ok and Cancel keep their distance from the right edge.
void Tfrm_MapMapping::placePanels(int width, int height) {
    const int menu = MainMenu1->sizeHint().height();
    resize(width, height);
    pnl_commonControls->setGeometry(0, height - kCommonHeight, width, kCommonHeight);
    pnl_channelMappingsControl->setGeometry(0, menu, width, height - kCommonHeight - menu);
    // Keeps Ok 161 and Cancel 83 pixels from the right edge: at a client width of 527 they land at
    // 366 and 444.
    cmd_Ok->move(width - (546 - 385), 18);
    cmd_Cancel->move(width - (546 - 463), 17);
}

// The frame is known once the window is shown.
void Tfrm_MapMapping::fitOuterSize() {
    // Empty until LayoutRows has run, so a dialog shown before any image keeps its starting size.
    if (outerSize_.isEmpty())
        return;
    // The difference is zero while the window has no frame yet, which is why showEvent repeats the
    // fit. With a frame adding 16 by 39, an outer size of 527 by 208 leaves 511 by 169 for the
    // panels.
    const QSize frame = frameGeometry().size() - size();
    placePanels(outerSize_.width() - frame.width(), outerSize_.height() - frame.height());
}

void Tfrm_MapMapping::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    fitOuterSize();
}

void Tfrm_MapMapping::LayoutRows() {
    // Hides what an earlier image showed, as the new one may have fewer rows.
    for (int r = 0; r < 16; ++r)
        for (QWidget* w : std::initializer_list<QWidget*>{
                 Histograms[r], CurveLists[r], InvertBoxes[r], ExcludeBoxes[r], CoefficientBars[r],
                 CoefficientEdits[r], CoefficientLabels[r]})
            w->hide();
    // Replaces the previous editor together with any maps it had saved, so Cancel no longer
    // reaches back to the earlier image.
    editor_ = std::make_unique<MapEditor>(Image, Position, IsColour);
    RowCount = editor_->rowCount();
    ChannelDim = editor_->channelDim();
    // These sizes are the window's outer ones: the frame, where the window
    // system draws one, and the menu bar lie within them.
    const int height =
        IsColour ? 409 + kCommonHeight + 32 : RowCount * kRowHeight + kCommonHeight + 32;
    const int width = IsColour ? 449 + 6 : 521 + 6;
    outerSize_ = QSize(width, height);
    fitOuterSize();
    menu_linkChannels->setEnabled(RowCount > 1);
    // A single channel has nothing to link to, so the tick and the flag are cleared together.
    if (RowCount == 1) {
        menu_linkChannels->setChecked(false);
        LinkChannels = false;
    }
    if (IsColour) {
        FirstRow = 16;
        pnl_rgbControls->show();
        return;
    }
    FirstRow = 0;
    for (int r = 0; r < RowCount; ++r) {
        std::string caption;
        if (RowCount > 1) {
            const MM_VECTOR p = editor_->rowPosition(r);
            char name[256] = {};
            MM_GetChannelName(Image, r, name);
            MM_STAMP stamp{};
            MM_GetStamp(Image, &stamp, p);
            // Origin plus resolution times index: with origin 500, resolution 10 and stamp
            // position 3 the caption gets 530.
            const double coordinate =
                MM_GetOrigin(Image, ChannelDim) +
                MM_GetResolution(Image, ChannelDim) * MM_GetStampPosition(&stamp, ChannelDim);
            caption = RowCaption(false, name, coordinate, Text(Image, ChannelDim));
        }
        Histograms[r]->setTitle(QString::fromStdString(caption));
        // The coefficient controls are left out because loadRows shows them just for the gamma
        // curve.
        for (QWidget* w : std::initializer_list<QWidget*>{Histograms[r], CurveLists[r],
                                                          InvertBoxes[r], ExcludeBoxes[r]})
            w->show();
    }
    pnl_rgbControls->hide();
}

void Tfrm_MapMapping::LoadImage(MM_IMAGE_HANDLE image, const MM_VECTOR& position, bool saveMaps) {
    // Busy turns away calls made from inside a load or a marker change, for instance by a window
    // answering a notice. A reload during typing would overwrite the half-typed coefficient.
    if (TypingCoefficient || Busy)
        return;
    Busy = true;
    // Has to be worked out before Image is overwritten on the next line.
    const bool newImage = image != Image;
    Image = image;
    if (MM_IsValidImageHandle(image) == 0) {
        // The rows keep their last contents, and the next valid handle counts as new.
        Image = 0;
        Busy = false;
        return;
    }
    Position = position;
    if (newImage || !editor_) {
        LayoutRows();
    } else {
        // A marker being dragged puts off the whole refresh, leaving the other rows as they are
        // too. Position has already been updated by then.
        for (int i = FirstRow; i < FirstRow + RowCount; ++i)
            if (Histograms[i]->Dragging) {
                Busy = false;
                return;
            }
    }
    for (int i = FirstRow; i < FirstRow + RowCount; ++i)
        Histograms[i]->setEnabled(false);
    // Filling the rows moves their controls, and without this those changes could be taken for
    // user edits and written back to the map. The flag comes back with success alone; after a
    // failed load the rows stay disabled and their handlers mute.
    handlersBound_ = false;
    const bool loaded = loadRows(newImage, saveMaps);
    if (loaded) {
        for (int i = FirstRow; i < FirstRow + RowCount; ++i) {
            Histograms[i]->setEnabled(true);
            Histograms[i]->SetLog(menu_log->isChecked());
            Histograms[i]->SetZoom(menu_zoom->isChecked());
            Histograms[i]->update();
        }
    }
    handlersBound_ = loaded;
    Busy = false;
}

// Returns false when the rows could not be filled, and LoadImage then leaves them disabled.
bool Tfrm_MapMapping::loadRows(bool newImage, bool saveMaps) {
    const int type = MM_GetImageType(Image);
    IsFloat = type == MM_32_BIT_FLOAT;
    const BitStates states{GetBitState(Image, BitState::Ten), GetBitState(Image, BitState::Eleven),
                           GetBitState(Image, BitState::Fourteen)};
    const auto range = ChannelRange(type, states);
    if (!range && !IsFloat) {
        // Queued, so the dialog closes after LoadImage has finished and reset its flags, not in
        // the middle of it.
        QMetaObject::invokeMethod(this, &QDialog::close, Qt::QueuedConnection);
        return false;
    }
    HistogramContainer* container = library_.container();
    if (container == nullptr)
        return false;
    try {
        // Held for the whole loop, because the histogram buffers read below belong to the
        // container. A MutexError ends the load and is reported as false.
        MutexLock lock(container->mutex());
        // Must precede any edit. Reloads caused by the dialog's own edits pass false, so Cancel
        // still goes back to the maps from before them.
        if (saveMaps || newImage)
            editor_->saveMaps();
        for (int i = 0; i < RowCount; ++i) {
            TScaledMinMaxGroupHisto* h = Histograms[FirstRow + i];
            const MM_VECTOR p = editor_->rowPosition(i);
            const RowMap map = editor_->read(i);
            const double coefficient = editor_->validCoefficient(i);
            // Float images have no fixed level range, so each row derives its own from the map's
            // limits.
            const ChannelLevels levels = IsFloat ? FloatRowLevels(map.min, map.max) : *range;
            // Range, scale and offset go in before the markers, since SetMinValue and SetMaxValue
            // check against them.
            if (h->Range != levels.levels)
                h->SetRange(levels.levels);
            if (h->Scale != levels.scale)
                h->SetScale(levels.scale);
            if (h->Offset != levels.offset)
                h->SetOffset(levels.offset);
            const double mn = IsColour ? PackedLevel(map.min, i) : map.min;
            const double mx = IsColour ? PackedLevel(map.max, i) : map.max;
            // Minimum before maximum works in both directions. From 100 and 200 to 300 and 400,
            // the new minimum pushes the maximum to 300 and the next step raises it to 400; going
            // back, the minimum drops first and leaves room for the maximum.
            if (h->MinValue != mn)
                h->SetMinValue(mn);
            if (h->MaxValue != mx)
                h->SetMaxValue(mx);

            // The colour buffer holds three histograms of kBins counts in a row, so channel 2
            // starts at 2 x kBins.
            std::uint32_t* buffer =
                IsColour ? container->ColourBuffer() + kBins * i : container->ChannelBuffer(i);
            // Under automatic mapping the counts already in the buffer are shown as they are;
            // otherwise they are computed here first.
            if (!AutoMapOn) {
                double lo = 0, hi = 0;
                library_.channelHistogram(Image, IsColour ? Position : p, 0,
                                          IsColour ? container->ColourBuffer() : buffer, &lo, &hi);
            }
            std::vector<std::int32_t> counts(kBins);
            // The control stores signed counts. A value above 2147483647 would turn negative in
            // the cast, so it is held at that limit.
            for (std::size_t b = 0; b < kBins; ++b)
                counts[b] =
                    static_cast<std::int32_t>(std::min<std::uint32_t>(buffer[b], INT32_MAX));
            h->SetHistogram(counts.data(), levels.binLow, levels.binHigh);

            std::array<TScaledMinMaxGroupHisto::RGBQuad, 256> lut{};
            if (IsColour) {
                // Each colour row gets a ramp in its own channel. The fields run blue, green, red,
                // so level 200 in row 0 is {0, 0, 200, 0}, a red.
                for (int j = 0; j < 256; ++j) {
                    const auto v = static_cast<std::uint8_t>(j);
                    lut[j] = {i == 2 ? v : std::uint8_t(0), i == 1 ? v : std::uint8_t(0),
                              i == 0 ? v : std::uint8_t(0), 0};
                }
            } else {
                // The cast relies on RGBQuad having the same four bytes in the same order as the
                // platform's RGBQUAD.
                MM_GetChannelLUT(Image, p, reinterpret_cast<RGBQUAD*>(lut.data()));
            }
            h->SetLUT(lut.data());
            std::array<std::uint8_t, 256> curve{};
            FillMapCurve(curve.data(), 256, map.type, coefficient);
            // DrawHisto paints everything from the maximum upwards with entry 255, so this shows
            // excluded values in the colour of the minimum.
            if (map.type & MM_MAP_EXCLUDE)
                curve[255] = curve[0];
            h->SetProfile(curve.data());

            // On later reloads the boxes and list already hold the user's choice, so they are set
            // for a new image alone. Colour has one set of controls, filled from row 0.
            if (newImage && (!IsColour || i == 0)) {
                const int r = controlRow(i);
                InvertBoxes[r]->setChecked(map.type & MM_MAP_INVERT);
                ExcludeBoxes[r]->setChecked(map.type & MM_MAP_EXCLUDE);
                // The low six bits hold the curve number. A number beyond the list, such as 12,
                // selects the last entry, 9.
                CurveLists[r]->setCurrentIndex(std::min(map.type & 63, 9));
            }
            if (!IsColour || i == 0) {
                const int r = controlRow(i);
                const bool gamma = (map.type & 63) == MM_MAP_GAMMA;
                for (QWidget* w : std::initializer_list<QWidget*>{
                         CoefficientBars[r], CoefficientEdits[r], CoefficientLabels[r]})
                    w->setVisible(gamma);
                SetGammaControls(r, coefficient);
            }
        }
    } catch (const MutexError&) {
        return false;
    }
    return true;
}

void Tfrm_MapMapping::SetGammaControls(int r, double coefficient) {
    const CoefficientBar bar = CoefficientBarFor(coefficient);
    QSlider* s = CoefficientBars[r];
    // Without the blocker, setRange and setValue would run trb_gammaCoefficientChange and write
    // the slider's rounded coefficient into the map during a plain refresh.
    const QSignalBlocker block(s);
    // The range comes before the value, as a slider clips a position outside its current range.
    s->setRange(bar.minimum, bar.maximum);
    s->setTickInterval(bar.frequency);
    s->setPageStep(bar.frequency);
    s->setValue(bar.position);
    // Reads the position back, so the text shows the coefficient the slider can stand for, which
    // may differ slightly from the one passed in.
    CoefficientEdits[r]->setText(QString::fromStdString(
        CoefficientText(TrackBarCoefficient(s->value(), s->minimum(), s->maximum()))));
}

void Tfrm_MapMapping::sendNotices() {
    tonescale::NotifyMapChanged({OwnerWindow, ParentWindow, HostWindow}, Image);
}

// Redraws the dialog's rows before telling the other windows. While a coefficient is being typed
// the reload returns at once, yet the notices still go out.
void Tfrm_MapMapping::NotifyMapChanged() {
    LoadImage(Image, Position, false);
    sendNotices();
}

// Writes a marker change to the map. The controls already show the result, so it sends the notices
// without reloading.
void Tfrm_MapMapping::MinMaxControlChange(TScaledMinMaxGroupHisto* sender) {
    if (!handlersBound_ || TypingCoefficient || !editor_ || Busy)
        return;
    // Both flags stay down until the notices are sent. Moving linked rows raises OnChange in them,
    // and a window may call LoadImage in reply; either would start over in the middle of the
    // update.
    Busy = true;
    handlersBound_ = false;
    const int row = sender->property("Tag").toInt();
    if (!IsColour) {
        if (!LinkChannels) {
            editor_->setGreyRange(row, sender->MinValue, sender->MaxValue);
        } else {
            const RowMap stored = editor_->read(row);
            // Linked rows move by a shift, not to the same value: a stored minimum of 100 dragged
            // to 120 passes on 20.
            editor_->applyLinkedShift(sender->MinValue - stored.min, sender->MaxValue - stored.max,
                                      [this](int r, double mn, double mx) {
                                          TScaledMinMaxGroupHisto* h = Histograms[r];
                                          h->SetMinValue(mn);
                                          h->SetMaxValue(mx);
                                          h->update();
                                          // Reports what the control holds, not what was asked
                                          // for. Values may be snapped to a level, and a row still
                                          // being dragged refuses them and keeps its own.
                                          return std::pair{h->MinValue, h->MaxValue};
                                      });
        }
    } else {
        std::array<double, 3> mins{}, maxs{};
        if (LinkChannels) {
            const auto [m, x] =
                editor_->applyLinkedColourShift(row, sender->MinValue, sender->MaxValue);
            mins = m;
            maxs = x;
        }
        // The three colour ranges are written in one call, so the limits of the untouched channels
        // are gathered from their controls too.
        for (int i = 0; i < 3; ++i) {
            TScaledMinMaxGroupHisto* h = Histograms[16 + i];
            if (LinkChannels) {
                h->SetMinValue(mins[i]);
                h->SetMaxValue(maxs[i]);
                h->update();
            }
            mins[i] = h->MinValue;
            maxs[i] = h->MaxValue;
        }
        editor_->setColourRange(mins, maxs);
    }
    sendNotices();
    handlersBound_ = true;
    Busy = false;
}

// row is the editor's row, r the slot of its controls; mixing them up would address the wrong
// widgets in a colour dialog.
void Tfrm_MapMapping::mapTypeChange(int row) {
    if (!handlersBound_ || !editor_)
        return;
    const int r = controlRow(row);
    const int curve = CurveLists[r]->currentIndex();
    for (QWidget* w : std::initializer_list<QWidget*>{CoefficientBars[r], CoefficientEdits[r],
                                                      CoefficientLabels[r]})
        w->setVisible(curve == MM_MAP_GAMMA);
    editor_->setCurve(row, curve);
    // Prepares the slider with the coefficient the editor reports for this row, now that the gamma
    // controls are visible.
    if (curve == MM_MAP_GAMMA)
        SetGammaControls(r, editor_->validCoefficient(row));
    NotifyMapChanged();
}

void Tfrm_MapMapping::chkInvertClick(int row) {
    if (!handlersBound_ || !editor_)
        return;
    editor_->setInvert(row, InvertBoxes[controlRow(row)]->isChecked());
    NotifyMapChanged();
}

void Tfrm_MapMapping::chkExcludeClick(int row) {
    if (!handlersBound_ || !editor_)
        return;
    editor_->setExclude(row, ExcludeBoxes[controlRow(row)]->isChecked());
    NotifyMapChanged();
}

// Runs for user moves and for the setValue in ApplyGammaText. The reload at the end sets the
// slider again, but with its signals blocked, so it does not come back here.
void Tfrm_MapMapping::trb_gammaCoefficientChange(int row) {
    if (!handlersBound_ || !editor_)
        return;
    const int r = controlRow(row);
    QSlider* s = CoefficientBars[r];
    const double c = TrackBarCoefficient(s->value(), s->minimum(), s->maximum());
    editor_->setCoefficient(row, c);
    CoefficientEdits[r]->setText(QString::fromStdString(CoefficientText(c)));
    NotifyMapChanged();
}

// Stores nothing itself: moving the slider fires trb_gammaCoefficientChange, which writes the map.
// If the number maps to the current position nothing is stored. Unreadable text is replaced by the
// slider's coefficient.
void Tfrm_MapMapping::ApplyGammaText(int r) {
    QLineEdit* edit = CoefficientEdits[r];
    QSlider* s = CoefficientBars[r];
    if (const auto c = ParseTypedNumber(edit->text().toStdString()))
        s->setValue(CoefficientBarFor(*c).position);
    edit->setText(QString::fromStdString(
        CoefficientText(TrackBarCoefficient(s->value(), s->minimum(), s->maximum()))));
}

bool Tfrm_MapMapping::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // Until a load has succeeded the boxes are not tied to a map, so their events pass through
    // without effect.
    if (edit != nullptr && handlersBound_) {
        const int r = controlRow(edit->property("Tag").toInt());
        if (event->type() == QEvent::FocusIn) {
            // Focus alone holds off reloads, so a refresh cannot replace the text before the first
            // key.
            TypingCoefficient = true;
        } else if (event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Applied while TypingCoefficient is still set. Moving the focus then triggers the
                // FocusOut branch, which applies the same text again without moving the slider.
                ApplyGammaText(r);
                CoefficientBars[r]->setFocus();
                TypingCoefficient = false;
            } else {
                TypingCoefficient = true;
            }
        } else if (event->type() == QEvent::FocusOut && TypingCoefficient) {
            ApplyGammaText(r);
            TypingCoefficient = false;
        }
    }
    // Every event is passed on, so the box still handles its own typing and focus.
    return QDialog::eventFilter(watched, event);
}

void Tfrm_MapMapping::RestoreSavedMaps() {
    if (Image == 0 || !editor_)
        return;
    // Hands the editor NotifyMapChanged as a callback, which refreshes the rows and informs the
    // other windows.
    editor_->restoreSavedMaps([this] { NotifyMapChanged(); });
}
