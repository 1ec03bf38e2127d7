/*
 * Builds the options dialog of a chart and keeps its controls, the chart and a settings file in
 * step. SetImageChannels or AddChannels fills the channel rows and the first ratio row; the row
 * lists run in parallel, so one index addresses a row's tick box, line type and, for ratios, its
 * two channel choices. Changes reach the chart through signal handlers, while the getters read the
 * controls directly. ReadFromFile and WriteToFile move the same state from and to disk, with the
 * scale limits held as numbers beside their text. The chart must outlive the dialog, whose
 * destructor may still read its colours.
 */
#include "plotpane/ChartOptions.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <filesystem>

#include "KeepOnScreen.h"
#include "chart_options_file.h"
#include "chart_placement.h"
#include "imagestore/imagestore.h"
#include "plotpane/OnLineChart.h"
#include "plotpane/OverlayDialogs.h"
#include "zqedit/TZQEdit.h"

namespace plotpane {
namespace {

// One callback shared by the dialogs of the program, empty until SetChartOptionsFileAsk fills it.
// While it is empty, loading and saving use Qt's own file dialogs.
ChartOptionsFileAsk& FileAsk() {
    static ChartOptionsFileAsk ask;
    return ask;
}

// The order matters to saved settings: a line type is stored as its position here, 0 for Solid to
// 5 for Small Dot. The limit of 5 in the line type methods follows from this length.
const QStringList kLineTypes = {"Solid", "Dash", "Dot", "Dash Dot", "Dash Dot Dot", "Small Dot"};

// COLORREF keeps red in the lowest byte, then green, then blue: 0x00FF8000 gives rgb(0, 128, 255).
QString SwatchStyle(COLORREF colour) {
    return QStringLiteral("background-color: rgb(%1, %2, %3); border: 1px solid black;")
        .arg(colour & 0xFF)
        .arg((colour >> 8) & 0xFF)
        .arg((colour >> 16) & 0xFF);
}

} // namespace

// Button ids are the positions in items, which lets ItemIndex and SetItemIndex work in plain
// indexes. The buttons and the button group are children of box_ and go with it.
RadioGroup::RadioGroup(QWidget* parent, const QString& caption, const QStringList& items)
    : box_(new QGroupBox(caption, parent)), group_(new QButtonGroup(box_)) {
    auto* layout = new QVBoxLayout(box_);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], box_);
        group_->addButton(button, i);
        layout->addWidget(button);
    }
    // A change of choice reports twice, once for the button going off and once for the one coming
    // on; testing checked makes OnClick run once. It also runs when SetItemIndex changes the
    // choice, but not when that button was already on.
    QObject::connect(group_, &QButtonGroup::idToggled, box_, [this](int, bool checked) {
        if (checked && OnClick)
            OnClick();
    });
}

// Gives -1 while no button is on.
int RadioGroup::ItemIndex() const {
    return group_->checkedId();
}

// An index without a button is ignored and the present choice stays.
void RadioGroup::SetItemIndex(int index) {
    if (QAbstractButton* button = group_->button(index))
        button->setChecked(true);
}

QRadioButton* RadioGroup::Item(int index) const {
    return qobject_cast<QRadioButton*>(group_->button(index));
}

// Passing an empty callback brings the Qt file dialogs back.
void SetChartOptionsFileAsk(ChartOptionsFileAsk ask) {
    FileAsk() = std::move(ask);
}

} // namespace plotpane

using plotpane::RadioGroup;

Tfrm_ChartOptions::Tfrm_ChartOptions(Tfrm_OnLineChart* chart, QWidget* parent)
    : QDialog(parent), Chart(chart) {
    setObjectName("frm_ChartOptions");
    setWindowTitle("Chart Options");
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint);
    auto* main = new QVBoxLayout(this);
    page_Options = new QTabWidget(this);
    main->addWidget(page_Options);
    tab_Region = new QWidget;
    tab_Channel = new QWidget;
    tab_Ratio = new QWidget;
    tab_ChartOptions = new QWidget;
    tab_File = new QWidget;
    page_Options->addTab(tab_Region, "Region");
    page_Options->addTab(tab_Channel, "Channel");
    page_Options->addTab(tab_Ratio, "Ratio");
    page_Options->addTab(tab_ChartOptions, "Chart Options");
    page_Options->addTab(tab_File, "File Streaming");
    // Tabs are hidden by position, so 0 and 4 depend on the order of the addTab calls above:
    // Region and File Streaming. Their controls are still built and connected.
    page_Options->setTabVisible(0, false);
    page_Options->setTabVisible(4, false);
    page_Options->setCurrentWidget(tab_ChartOptions);

    grp_Channel = new QGroupBox("Channel", tab_Channel);
    grp_Channel->setGeometry(8, 8, 290, 256);
    grp_Ratio = new QGroupBox("Ratio", tab_Ratio);
    grp_Ratio->setGeometry(8, 8, 290, 256);
    cmd_AddRatio = new QPushButton("Add", tab_Ratio);
    cmd_AddRatio->setToolTip("Add Ratio");
    cmd_AddRatio->setGeometry(310, 16, 75, 25);
    cmd_DeleteRatio = new QPushButton("Delete", tab_Ratio);
    cmd_DeleteRatio->setToolTip("Delete Ratio");
    cmd_DeleteRatio->setGeometry(310, 48, 75, 25);
    cmd_DeleteRatio->setVisible(false);

    auto* options = new QGridLayout(tab_ChartOptions);
    chk_Background = new QCheckBox("Background Correction");
    chk_GroupRegion = new QCheckBox("Group Regions ");
    chk_Separate = new QCheckBox("Separate Plots");
    chk_ShowLegend = new QCheckBox("Show Legend");
    chk_Events = new QCheckBox("Show Event Labels");
    auto* checks = new QVBoxLayout;
    for (QCheckBox* box :
         {chk_Background, chk_GroupRegion, chk_Separate, chk_ShowLegend, chk_Events})
        checks->addWidget(box);
    options->addLayout(checks, 0, 0);
    // The RadioGroup objects are deleted by the dialog's destructor, not by Qt; only their boxes
    // are part of the widget tree.
    rbngrp_RegionDisplay =
        new RadioGroup(tab_ChartOptions, "Region Display", {"All Regions", "Selected Region"});
    options->addWidget(rbngrp_RegionDisplay->Box(), 1, 0);

    auto* xAxis = new QGroupBox("X Axis");
    auto* xLayout = new QVBoxLayout(xAxis);
    rbngrp_Acquisition = new RadioGroup(xAxis, " During Acquisition", {"Time", "Frame Number"});
    rbngrp_Animation = new RadioGroup(xAxis, " During Animation", {"Dimension", "Frame Number"});
    xLayout->addWidget(rbngrp_Acquisition->Box());
    xLayout->addWidget(rbngrp_Animation->Box());
    auto* history = new QGroupBox("Chart History");
    auto* historyLayout = new QHBoxLayout(history);
    chk_EnableHistory = new QCheckBox("Enabled");
    edit_points = new QLineEdit;
    // This box only mirrors ud_points, which holds the value that is read and saved.
    edit_points->setReadOnly(true);
    ud_points = new QSpinBox;
    ud_points->setRange(5, 10000);
    ud_points->setSingleStep(5);
    ud_points->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    historyLayout->addWidget(chk_EnableHistory);
    historyLayout->addWidget(edit_points);
    historyLayout->addWidget(ud_points);
    xLayout->addWidget(history);
    options->addWidget(xAxis, 0, 1, 2, 1);

    auto* colourRow = new QHBoxLayout;
    cmd_BkColour = new QToolButton;
    cmd_BkColour->setText("...");
    colourRow->addWidget(cmd_BkColour);
    colourRow->addWidget(new QLabel("Background Colour"));
    options->addLayout(colourRow, 2, 0);
    PopupMenu1 = new QMenu(this);
    Background1 = PopupMenu1->addAction("Background");
    Text1 = PopupMenu1->addAction("Labels");
    Lines1 = PopupMenu1->addAction("Grid Lines");

    auto* scaling = new QGroupBox("Scaling");
    auto* scalingLayout = new QHBoxLayout(scaling);
    // The two buttons of a limit group share one parent box, so Auto and Manual exclude each other
    // without touching the other group. The pointers come in by reference so that the lambda can
    // fill the dialog's members.
    const auto limitGroup = [&](const char* title, QRadioButton*& autoButton,
                                QRadioButton*& manualButton, TZQEdit*& minBox, TZQEdit*& maxBox) {
        auto* group = new QGroupBox(title);
        auto* grid = new QGridLayout(group);
        autoButton = new QRadioButton("Auto Scale");
        manualButton = new QRadioButton("Manual");
        minBox = new TZQEdit;
        maxBox = new TZQEdit;
        grid->addWidget(autoButton, 0, 0, 1, 2);
        grid->addWidget(manualButton, 1, 0, 1, 2);
        grid->addWidget(new QLabel("Min"), 2, 0);
        grid->addWidget(minBox, 2, 1);
        grid->addWidget(new QLabel("Max"), 3, 0);
        grid->addWidget(maxBox, 3, 1);
        scalingLayout->addWidget(group);
    };
    limitGroup("Channel", rbn_ChannelAuto, rbn_ChannelManual, txt_ChannelMin, txt_ChannelMax);
    limitGroup("Ratio", rbn_RatioAuto, rbn_RatioManual, txt_RatioMin, txt_RatioMax);
    options->addWidget(scaling, 3, 0, 1, 2);

    auto* fileLayout = new QGridLayout(tab_File);
    chk_AutoSave = new QCheckBox("Auto Save");
    txt_AutoSaveDirectory = new QLineEdit;
    txt_AutoSaveDirectory->setReadOnly(true);
    cmd_SelectDirectory = new QPushButton("...");
    cmd_SelectDirectory->setToolTip("Select Directory");
    auto* prefix = new QGroupBox("File Prefix");
    Edit1 = new QLineEdit(prefix);
    Edit1->setReadOnly(true);
    fileLayout->addWidget(chk_AutoSave, 0, 0);
    fileLayout->addWidget(txt_AutoSaveDirectory, 1, 0);
    fileLayout->addWidget(cmd_SelectDirectory, 1, 1);
    fileLayout->addWidget(prefix, 2, 0);

    auto* buttons = new QHBoxLayout;
    cmd_Load = new QPushButton("Load");
    cmd_Save = new QPushButton("Save");
    cmd_Ok = new QPushButton("Ok");
    cmd_Cancel = new QPushButton("Cancel");
    cmd_Close = new QPushButton("Close");
    for (QPushButton* b : {cmd_Load, cmd_Save, cmd_Ok, cmd_Cancel, cmd_Close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    cmd_Ok->setVisible(false);
    cmd_Cancel->setVisible(false);
    main->addLayout(buttons);

    // Start states before the handlers are bound.
    rbngrp_RegionDisplay->SetItemIndex(0);
    // OnClick is still empty at this point, so choosing the start items does not call the chart.
    rbngrp_Acquisition->SetItemIndex(1);
    rbngrp_Animation->SetItemIndex(0);
    chk_EnableHistory->setChecked(true);
    ud_points->setValue(50);
    edit_points->setText("50");
    rbn_ChannelAuto->setChecked(true);
    rbn_RatioAuto->setChecked(true);
    EnableChannelManual(false);
    EnableRatioManual(false);
    txt_ChannelMin->setText(QString::fromStdString(chart::FormatScaleValue(ChannelMin_)));
    txt_ChannelMax->setText(QString::fromStdString(chart::FormatScaleValue(ChannelMax_)));
    txt_RatioMin->setText(QString::fromStdString(chart::FormatScaleValue(RatioMin_)));
    txt_RatioMax->setText(QString::fromStdString(chart::FormatScaleValue(RatioMax_)));

    // toggled, not clicked: handlers run on changes made in code too.
    connect(cmd_Close, &QPushButton::clicked, this, [this] { close(); });
    // A caller that runs the dialog with exec() gets these numbers back: 1 for Ok, 2 for Cancel.
    connect(cmd_Ok, &QPushButton::clicked, this, [this] { done(1); });
    connect(cmd_Cancel, &QPushButton::clicked, this, [this] { done(2); });
    connect(cmd_BkColour, &QToolButton::clicked, this,
            [this] { PopupMenu1->popup(cmd_BkColour->mapToGlobal(QPoint(0, 0))); });
    connect(Background1, &QAction::triggered, this, [this] { ChooseChartColour(0); });
    connect(Text1, &QAction::triggered, this, [this] { ChooseChartColour(1); });
    connect(Lines1, &QAction::triggered, this, [this] { ChooseChartColour(2); });
    // The legend shows as the box says: entries alone are no legend.
    connect(chk_ShowLegend, &QCheckBox::toggled, this, [this](bool on) {
        Chart->SetLegendVisible(on);
        Chart->chk_autoClick();
    });
    connect(chk_Events, &QCheckBox::toggled, this, [this] { Chart->chk_autoClick(); });
    connect(chk_Separate, &QCheckBox::toggled, this,
            [this](bool on) { Chart->SetSeparateTabs(on); });
    // Traces of groups and of single regions, and the red regions' role,
    // change with these two: the chart starts again.
    connect(chk_GroupRegion, &QCheckBox::toggled, this, [this] { Chart->ClearChart(); });
    connect(chk_Background, &QCheckBox::toggled, this, [this] { Chart->ClearChart(); });
    // Auto's toggled signal fires both when it goes on and when Manual takes over, so Manual needs
    // no handler of its own.
    connect(rbn_ChannelAuto, &QRadioButton::toggled, this, [this](bool on) {
        EnableChannelManual(!on);
        Chart->chk_autoClick();
    });
    connect(rbn_RatioAuto, &QRadioButton::toggled, this, [this](bool on) {
        EnableRatioManual(!on);
        Chart->chk_autoClick();
    });
    for (TZQEdit* box : {txt_ChannelMin, txt_ChannelMax, txt_RatioMin, txt_RatioMax}) {
        box->OnChange = [this](TZQEdit* sender) { LimitEntered(sender); };
        // Puts back the last accepted number. LimitEntered calls this when the typed text does not
        // parse.
        box->OnReset = [this](TZQEdit* sender) {
            const double value = sender == txt_ChannelMin   ? ChannelMin_
                                 : sender == txt_ChannelMax ? ChannelMax_
                                 : sender == txt_RatioMin   ? RatioMin_
                                                            : RatioMax_;
            sender->setText(QString::fromStdString(chart::FormatScaleValue(value)));
        };
    }
    rbngrp_Acquisition->OnClick = [this] { Chart->ClearChart(); };
    rbngrp_Animation->OnClick = [this] { Chart->ClearChart(); };
    rbngrp_RegionDisplay->OnClick = [this] { Chart->ShowSelectedRegion(ChannelCount_); };
    connect(cmd_AddRatio, &QPushButton::clicked, this, [this] {
        // RatioCount_ is the index just past the last row, so the new row goes at the end;
        // ArrangeRows then makes room for it.
        AddRatioRow(RatioCount_);
        ArrangeRows();
    });
    connect(cmd_DeleteRatio, &QPushButton::clicked, this, [this] {
        // The last row goes, and only while there are two or more, so this button leaves the first
        // ratio row in place.
        if (RatioCount_ > 1)
            DeleteRatioRow(RatioCount_ - 1);
        ArrangeRows();
    });
    connect(chk_EnableHistory, &QCheckBox::toggled, this,
            [this](bool on) { edit_points->setEnabled(on); });
    connect(ud_points, &QSpinBox::valueChanged, this,
            [this](int value) { edit_points->setText(QString::number(value)); });
    connect(cmd_Load, &QPushButton::clicked, this, &Tfrm_ChartOptions::cmd_LoadClick);
    connect(cmd_Save, &QPushButton::clicked, this, &Tfrm_ChartOptions::cmd_SaveClick);
    connect(cmd_SelectDirectory, &QPushButton::clicked, this, [this] {
        QString folder = QFileDialog::getExistingDirectory(this, "Select a Folder");
        // An empty string means the choice was cancelled; the earlier folder stays.
        if (folder.isEmpty())
            return;
        // The shown folder ends in a separator: D:/data gets a backslash added, while a root such
        // as D:/ is left as it is.
        if (!folder.endsWith('/') && !folder.endsWith('\\'))
            folder += '\\';
        txt_AutoSaveDirectory->setText(folder);
    });
    ArrangeRows();
}

// WriteToFile reads the rows and the chart, so it has to run before ClearRows and while the chart
// is alive. The folder strings are joined to the file name as they are and must end in a
// separator.
Tfrm_ChartOptions::~Tfrm_ChartOptions() {
    // The last session is kept where folders were given; a failed write is
    // not worth losing the program over at destruction.
    if (SaveToBothFolders && !SecondSettingsFolder.empty())
        WriteToFile(SecondSettingsFolder + "LastSession");
    if (!SettingsFolder.empty())
        WriteToFile(SettingsFolder + "LastSession");
    ClearRows();
    for (RadioGroup* group : {rbngrp_RegionDisplay, rbngrp_Acquisition, rbngrp_Animation}) {
        // With OnClick empty, a toggle during the deletion cannot call back into a dialog that is
        // being destroyed.
        group->OnClick = nullptr;
        delete group;
    }
}

// A style above 5 leaves the box without a choice. New rows pass their row number, so rows 0 to 5
// start with different line types and row 6 starts blank. The show() call is needed because a
// child added to a visible parent otherwise stays hidden.
QComboBox* Tfrm_ChartOptions::NewLineTypeBox(QWidget* parent, int left, int top, int style) {
    auto* box = new QComboBox(parent);
    box->addItems(plotpane::kLineTypes);
    box->setGeometry(left, top, 92, 21);
    box->setCurrentIndex(style <= 5 ? style : -1);
    box->show();
    return box;
}

// Rebuilds the rows from the image's channel dimension; an image without one counts as a single
// channel. Earlier ticks, line types and ratios are lost, as the old rows are deleted first.
void Tfrm_ChartOptions::SetImageChannels(std::uint32_t image) {
    ClearRows();
    const int d = MM_GetChannelDim(image);
    ChannelDimension = d;
    ChannelCount_ = d > 0 ? int(MM_GetSize(image, d)) : 1;
    ChannelCount_ = std::max(ChannelCount_, 1);
    ChannelColours_.assign(std::size_t(ChannelCount_), 0);
    ChannelLabels_.clear();
    for (int c = 0; c < ChannelCount_; ++c) {
        MM_VECTOR at{};
        // Position is indexed only for dimensions 2 to 9; otherwise the vector stays at zero.
        if (d >= 2 && d <= 9)
            at.Position[d] = std::uint32_t(c);
        MM_STAMP stamp{};
        MM_GetStamp(image, &stamp, at);
        // With origin 400, resolution 10 and stamp position 3 the label shows 430.
        const double value =
            MM_GetOrigin(image, d) + MM_GetResolution(image, d) * MM_GetStampPosition(&stamp, d);
        char name[256] = {};
        MM_GetChannelName(image, c, name);
        char units[256] = {};
        MM_GetUnits(image, d, units);
        // Ends both strings even if a call filled its whole buffer, since fromUtf8 reads up to the
        // terminating zero.
        name[255] = 0;
        units[255] = 0;
        // The three-argument form of arg() replaces the markers in one pass, so a channel name
        // that happens to contain %2 is not itself filled in.
        ChannelLabels_.append(QStringLiteral("%1 (%2 %3)")
                                  .arg(QString::fromUtf8(name),
                                       QString::fromStdString(chart::FormatGeneral(value)),
                                       QString::fromUtf8(units)));
        RGBQUAD lut[256] = {};
        // The swatch takes the last of the 256 table entries, packed with red lowest as
        // SwatchStyle unpacks it. Without a table the colour stays 0, which is black.
        if (MM_GetChannelLUT(image, at, lut) != nullptr)
            ChannelColours_[std::size_t(c)] = COLORREF(lut[255].rgbRed) |
                                              COLORREF(lut[255].rgbGreen) << 8 |
                                              COLORREF(lut[255].rgbBlue) << 16;
    }
    BuildChannelRows();
    // A ratio row needs two channels to choose from. It copies ChannelLabels_ into its boxes, so
    // the labels have to be complete by now.
    if (ChannelCount_ > 1)
        AddRatioRow(0);
    ArrangeRows();
}

// Fills the rows without an image. The labels come in one string, separated by tabs, and count
// decides how many rows are made: further names are ignored and a negative count means none.
// Either pointer may be null, which gives empty labels or black swatches.
void Tfrm_ChartOptions::AddChannels(const char* names, const int* colours, int count) {
    ClearRows();
    ChannelCount_ = std::max(count, 0);
    ChannelColours_.assign(std::size_t(ChannelCount_), 0);
    ChannelLabels_.clear();
    QString text = QString::fromUtf8(names ? names : "");
    for (int i = 0; i < ChannelCount_; ++i) {
        const int tab = text.indexOf('\t');
        // Cuts off the text before the tab and keeps the rest for the next pass. For Red, a tab
        // and Green with a count of 2, the first pass takes Red and the second finds no tab and
        // takes Green whole.
        if (tab >= 0) {
            ChannelLabels_.append(text.left(tab));
            text = text.mid(tab + 1);
        } else {
            ChannelLabels_.append(text);
        }
        if (colours)
            ChannelColours_[std::size_t(i)] = COLORREF(colours[i]);
    }
    BuildChannelRows();
    if (ChannelCount_ > 1)
        AddRatioRow(0);
    ArrangeRows();
}

// Rows are 30 pixels apart, so channel 2 sits at 16 + 60 = 76. The row lists must be empty and
// ChannelColours_ sized to ChannelCount_ beforehand; each list then gets one entry per channel, in
// channel order.
void Tfrm_ChartOptions::BuildChannelRows() {
    for (int i = 0; i < ChannelCount_; ++i) {
        const int top = 16 + 30 * i;
        auto* swatch = new QFrame(grp_Channel);
        swatch->setGeometry(8, top, 16, 16);
        swatch->setStyleSheet(plotpane::SwatchStyle(ChannelColours_[std::size_t(i)]));
        swatch->setProperty("tag", i);
        swatch->show();
        auto* check = new QCheckBox(ChannelLabels_.value(i), grp_Channel);
        check->setGeometry(28, top, 152, 17);
        check->setChecked(true);
        check->setProperty("tag", i);
        check->show();
        QComboBox* style = NewLineTypeBox(grp_Channel, 188, top, i);
        style->setProperty("tag", i);
        // Connected after the box has its start style, so building the rows sends nothing to the
        // chart.
        connect(style, &QComboBox::currentIndexChanged, this,
                [this] { Chart->SetChartLineType(ChannelCount_); });
        ChannelChecks.push_back(check);
        ChannelLineTypes.push_back(style);
        ChannelSwatches.push_back(swatch);
    }
}

// A row takes 60 pixels, as its two channel boxes stand one above the other. It starts unticked,
// with both boxes hidden and on no choice (-1), which RatioCheckClick later takes as a sign to
// fill in defaults. Pass the present number of rows as index: it sets the position, while the list
// entries are appended.
void Tfrm_ChartOptions::AddRatioRow(int index) {
    const int top = 16 + 60 * index;
    auto* check = new QCheckBox(grp_Ratio);
    check->setGeometry(8, top, 16, 17);
    check->setProperty("tag", index);
    check->show();
    auto* numerator = new QComboBox(grp_Ratio);
    numerator->setGeometry(28, top, 152, 21);
    numerator->addItems(ChannelLabels_);
    numerator->setCurrentIndex(-1);
    numerator->setProperty("tag", index);
    numerator->setVisible(false);
    auto* denominator = new QComboBox(grp_Ratio);
    denominator->setGeometry(28, top + 30, 152, 21);
    denominator->addItems(ChannelLabels_);
    denominator->setCurrentIndex(-1);
    denominator->setProperty("tag", index);
    denominator->setVisible(false);
    QComboBox* style = NewLineTypeBox(grp_Ratio, 188, top, index);
    style->setProperty("tag", index);
    // The handler keeps the row number by value, so it matches the lists as long as rows are
    // removed from the end, as the Delete button does.
    connect(check, &QCheckBox::toggled, this, [this, index] { RatioCheckClick(index); });
    connect(style, &QComboBox::currentIndexChanged, this,
            [this] { Chart->SetChartLineType(ChannelCount_); });
    RatioChecks.push_back(check);
    RatioNumerators.push_back(numerator);
    RatioDenominators.push_back(denominator);
    RatioLineTypes.push_back(style);
    RatioCount_ = int(RatioChecks.size());
    cmd_DeleteRatio->setVisible(RatioCount_ > 1);
}

// The four lists shrink together, so one index keeps meaning one ratio. An index out of range
// removes nothing.
void Tfrm_ChartOptions::DeleteRatioRow(int index) {
    if (index >= 0 && index < int(RatioChecks.size())) {
        const auto at = std::size_t(index);
        delete RatioChecks[at];
        delete RatioNumerators[at];
        delete RatioDenominators[at];
        delete RatioLineTypes[at];
        RatioChecks.erase(RatioChecks.begin() + index);
        RatioNumerators.erase(RatioNumerators.begin() + index);
        RatioDenominators.erase(RatioDenominators.begin() + index);
        RatioLineTypes.erase(RatioLineTypes.begin() + index);
    }
    RatioCount_ = int(RatioChecks.size());
    cmd_DeleteRatio->setVisible(RatioCount_ > 1);
}

// Deleting a widget also takes it off its parent, so Qt does not delete it a second time.
// ChannelCount_ is not reset here; SetImageChannels and AddChannels set it afterwards, before they
// build new rows.
void Tfrm_ChartOptions::ClearRows() {
    const auto freeAll = [](auto& list) {
        for (auto* control : list)
            delete control;
        list.clear();
    };
    freeAll(ChannelChecks);
    freeAll(ChannelSwatches);
    freeAll(ChannelLineTypes);
    freeAll(RatioChecks);
    freeAll(RatioNumerators);
    freeAll(RatioDenominators);
    freeAll(RatioLineTypes);
    ChannelColours_.clear();
    ChannelLabels_.clear();
    RatioCount_ = 0;
    cmd_DeleteRatio->setVisible(false);
}

// The taller of the two pages decides, with a ratio counting as two channel rows and a floor of
// seven. Four channels and five ratios give 10 rows: the dialog becomes 416 pixels tall and the
// group boxes 346.
void Tfrm_ChartOptions::ArrangeRows() {
    const int rows = std::max({ChannelCount_, 2 * RatioCount_, 7});
    resize(width(), 30 * rows + 116);
    grp_Channel->resize(grp_Channel->width(), 30 * rows + 46);
    grp_Ratio->resize(grp_Ratio->width(), 30 * rows + 46);
}

// Runs for ticking and unticking alike. On the first tick with three channels both boxes go from
// -1 to 0, are found equal, and the denominator moves on to 1, giving channel 0 over channel 1.
// Later ticks keep choices that differ.
void Tfrm_ChartOptions::RatioCheckClick(int row) {
    if (row < 0 || row >= RatioCount_)
        return;
    const auto at = std::size_t(row);
    const bool on = RatioChecks[at]->isChecked();
    QComboBox* numerator = RatioNumerators[at];
    QComboBox* denominator = RatioDenominators[at];
    numerator->setVisible(on);
    denominator->setVisible(on);
    if (numerator->currentIndex() < 0)
        numerator->setCurrentIndex(0);
    if (denominator->currentIndex() < 0)
        denominator->setCurrentIndex(0);
    if (numerator->currentIndex() == denominator->currentIndex()) {
        const int next = denominator->currentIndex() + 1;
        // Nothing follows the last channel: with both boxes on 2 of three channels the denominator
        // goes blank (-1).
        denominator->setCurrentIndex(next < ChannelCount_ ? next : -1);
    }
}

bool Tfrm_ChartOptions::IsChannelSelected(int row) const {
    return row >= 0 && row < int(ChannelChecks.size()) &&
           ChannelChecks[std::size_t(row)]->isChecked();
}

// The result tells whether the row exists, not whether the tick changed.
bool Tfrm_ChartOptions::SetChannelSelected(int row, bool selected) {
    if (row < 0 || row >= int(ChannelChecks.size()))
        return false;
    ChannelChecks[std::size_t(row)]->setChecked(selected);
    return true;
}

bool Tfrm_ChartOptions::IsRatioSelected(int row) const {
    return row >= 0 && row < int(RatioChecks.size()) && RatioChecks[std::size_t(row)]->isChecked();
}

// For a row that is missing or unticked the outputs are left untouched. Even on true an output can
// be -1, a box without a choice, so test it before using it as a channel index.
bool Tfrm_ChartOptions::GetRatio(int row, int& numerator, int& denominator) const {
    if (!IsRatioSelected(row))
        return false;
    numerator = RatioNumerators[std::size_t(row)]->currentIndex();
    denominator = RatioDenominators[std::size_t(row)]->currentIndex();
    return true;
}

// Ticks the row and sets both channels. The row may be one past the last, which appends it; the
// channel numbers are tested before that, so a refused call adds no row.
bool Tfrm_ChartOptions::SetRatio(int row, int numerator, int denominator) {
    if (numerator < 0 || denominator < 0 || numerator >= ChannelCount_ ||
        denominator >= ChannelCount_)
        return false;
    if (row == RatioCount_)
        AddRatioRow(row);
    if (row < 0 || row >= RatioCount_)
        return false;
    QCheckBox* check = RatioChecks[std::size_t(row)];
    // Setting an already ticked box emits no signal, so the handler is called directly in that
    // case. Either way it may put in its own defaults, which is why the wanted channels are set
    // after it.
    if (check->isChecked())
        RatioCheckClick(row);
    else
        check->setChecked(true);
    RatioNumerators[std::size_t(row)]->setCurrentIndex(numerator);
    RatioDenominators[std::size_t(row)]->setCurrentIndex(denominator);
    return true;
}

// A missing row gives 0, the same number as Solid; -1 means a box left blank.
int Tfrm_ChartOptions::GetChannelLineType(int row) const {
    if (row < 0 || row >= int(ChannelLineTypes.size()))
        return 0;
    return ChannelLineTypes[std::size_t(row)]->currentIndex();
}

int Tfrm_ChartOptions::GetRatioLineType(int row) const {
    if (row < 0 || row >= int(RatioLineTypes.size()))
        return 0;
    return RatioLineTypes[std::size_t(row)]->currentIndex();
}

// Returns the style the box ends up with: 7 is outside the list, so it blanks the box and gives
// -1. A real change also reaches the chart through the box's signal.
int Tfrm_ChartOptions::SetChannelLineType(int row, int style) {
    if (row < 0 || row >= int(ChannelLineTypes.size()))
        return 0;
    ChannelLineTypes[std::size_t(row)]->setCurrentIndex(style >= 0 && style <= 5 ? style : -1);
    return ChannelLineTypes[std::size_t(row)]->currentIndex();
}

int Tfrm_ChartOptions::SetRatioLineType(int row, int style) {
    if (row < 0 || row >= int(RatioLineTypes.size()))
        return 0;
    RatioLineTypes[std::size_t(row)]->setCurrentIndex(style >= 0 && style <= 5 ? style : -1);
    return RatioLineTypes[std::size_t(row)]->currentIndex();
}

// With history off the result is 65535, above the 10000 that the spin box allows.
int Tfrm_ChartOptions::GetHistoryPoints() const {
    return chk_EnableHistory->isChecked() ? ud_points->value() : 65535;
}

bool Tfrm_ChartOptions::IsChannelAutoScale() const {
    return rbn_ChannelAuto->isChecked();
}

bool Tfrm_ChartOptions::IsRatioAutoScale() const {
    return rbn_RatioAuto->isChecked();
}

bool Tfrm_ChartOptions::IsLegendShown() const {
    return chk_ShowLegend->isChecked();
}

// Index 0 is the All Regions item, so this depends on the item order given in the constructor.
bool Tfrm_ChartOptions::IsAllRegionsShown() const {
    return rbngrp_RegionDisplay->ItemIndex() == 0;
}

bool Tfrm_ChartOptions::IsGroupRegions() const {
    return chk_GroupRegion->isChecked();
}

bool Tfrm_ChartOptions::IsBackgroundCorrection() const {
    return chk_Background->isChecked();
}

bool Tfrm_ChartOptions::EventLabelsShown() const {
    return chk_Events->isChecked();
}

// 0 stands for Time, 1 for Frame Number.
int Tfrm_ChartOptions::AcquisitionAxis() const {
    return rbngrp_Acquisition->ItemIndex();
}

// 0 stands for Dimension, 1 for Frame Number.
int Tfrm_ChartOptions::AnimationAxis() const {
    return rbngrp_Animation->ItemIndex();
}

// This setter and the three below store the number and show it formatted, without comparing it
// with the opposite limit. LimitEntered does that comparison, for typed values.
void Tfrm_ChartOptions::SetChannelMin(double value) {
    ChannelMin_ = value;
    txt_ChannelMin->setText(QString::fromStdString(chart::FormatScaleValue(value)));
}

void Tfrm_ChartOptions::SetChannelMax(double value) {
    ChannelMax_ = value;
    txt_ChannelMax->setText(QString::fromStdString(chart::FormatScaleValue(value)));
}

void Tfrm_ChartOptions::SetRatioMin(double value) {
    RatioMin_ = value;
    txt_RatioMin->setText(QString::fromStdString(chart::FormatScaleValue(value)));
}

void Tfrm_ChartOptions::SetRatioMax(double value) {
    RatioMax_ = value;
    txt_RatioMax->setText(QString::fromStdString(chart::FormatScaleValue(value)));
}

void Tfrm_ChartOptions::EnableChannelManual(bool enabled) {
    txt_ChannelMin->setEnabled(enabled);
    txt_ChannelMax->setEnabled(enabled);
}

void Tfrm_ChartOptions::EnableRatioManual(bool enabled) {
    txt_RatioMin->setEnabled(enabled);
    txt_RatioMax->setEnabled(enabled);
}

// Takes typed text for one of the four limits and moves the opposite limit when the two cross.
// With channel limits 0 and 100, a minimum of 150 moves the maximum to 151, and a maximum of -5
// moves the minimum to -6. Equal limits are left as they are.
void Tfrm_ChartOptions::LimitEntered(TZQEdit* box) {
    const auto value = chart::ParseScaleValue(box->text().trimmed().toStdString());
    if (!value) {
        box->OnReset(box);
        return;
    }
    if (box == txt_ChannelMin) {
        ChannelMin_ = *value;
        if (ChannelMin_ > ChannelMax_)
            SetChannelMax(ChannelMin_ + 1);
    } else if (box == txt_ChannelMax) {
        SetChannelMax(*value);
        if (ChannelMax_ < ChannelMin_)
            SetChannelMin(ChannelMax_ - 1);
    } else if (box == txt_RatioMin) {
        SetRatioMin(*value);
        if (RatioMin_ > RatioMax_)
            SetRatioMax(RatioMin_ + 1);
    } else {
        SetRatioMax(*value);
        if (RatioMax_ < RatioMin_)
            SetRatioMin(RatioMax_ - 1);
    }
}

// 0 picks the background, 1 the labels and any other number the grid lines, matching the three
// menu actions. A cancelled choice leaves the colour as it was.
void Tfrm_ChartOptions::ChooseChartColour(int which) {
    const std::int32_t current = which == 0   ? Chart->BackgroundColour()
                                 : which == 1 ? Chart->LabelColour()
                                              : Chart->GridColour();
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    const auto colour = plotpane::AskColour(this, COLORREF(current));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (!colour)
        return;
    if (which == 0)
        Chart->SetBackgroundColour(std::int32_t(*colour));
    else if (which == 1)
        Chart->SetLabelColour(std::int32_t(*colour));
    else
        Chart->SetGridColour(std::int32_t(*colour));
}

// The signal handlers are live here: a control that changes runs its own, which for some means
// clearing the chart, while one that keeps its state runs nothing.
void Tfrm_ChartOptions::ApplySettings(const chart::ChartOptionsSettings& s) {
    rbngrp_RegionDisplay->SetItemIndex(s.displaySelectedRegion ? 1 : 0);
    chk_GroupRegion->setChecked(s.groupRegions);
    chk_Background->setChecked(s.backgroundCorrection);
    chk_Separate->setChecked(s.separatePlots);
    chk_ShowLegend->setChecked(s.legend);
    rbngrp_Acquisition->SetItemIndex(s.frameNumberForAcquisition ? 1 : 0);
    rbngrp_Animation->SetItemIndex(s.frameNumberForAnimation ? 1 : 0);
    ud_points->setValue(s.numberOfPoints);
    // Read back from the spin box, which holds the value within 5 to 10000: a stored 3 shows as 5.
    edit_points->setText(QString::number(ud_points->value()));
    chk_EnableHistory->setChecked(s.historyEnabled);
    rbn_ChannelAuto->setChecked(s.autoScaleChannels);
    // Qt does not let the checked button of an exclusive pair be switched off directly. A change
    // to manual therefore happens here, where Manual goes on and takes Auto off with it.
    rbn_ChannelManual->setChecked(!s.autoScaleChannels);
    SetChannelMin(s.channelMin);
    SetChannelMax(s.channelMax);
    rbn_RatioAuto->setChecked(s.autoScaleRatios);
    rbn_RatioManual->setChecked(!s.autoScaleRatios);
    SetRatioMin(s.ratioMin);
    SetRatioMax(s.ratioMax);
    move(s.left, s.top);
    resize(s.width, s.height);
    Chart->SetBackgroundColour(s.backgroundColour);
    Chart->SetGridColour(s.gridColour);
    Chart->SetLabelColour(s.labelColour);
}

// True means that a file was read. On false the dialog has changed as well: it holds the
// missing-file settings, with the channels ticked and set to Solid.
bool Tfrm_ChartOptions::ReadFromFile(const std::string& path) {
    std::optional<chart::ChartOptionsFile> file;
    try {
        file = chart::ReadChartOptions(path, ChannelCount_);
    } catch (const std::exception&) {
        // A file that throws while being read is handled like one that is missing.
        file.reset();
    }
    if (!file) {
        ApplySettings(chart::MissingFileSettings());
        for (int i = 0; i < ChannelCount_; ++i) {
            SetChannelSelected(i, true);
            SetChannelLineType(i, 0);
        }
        // Offers channel 0 over channel 1. With a single channel SetRatio refuses this and makes
        // no row.
        SetRatio(0, 0, 1);
        AfterRead();
        return false;
    }
    ApplySettings(file->settings);
    // Entries beyond the present channels do no harm, as both setters ignore rows that do not
    // exist.
    for (std::size_t i = 0; i < file->channels.size(); ++i) {
        SetChannelSelected(int(i), file->channels[i].selected);
        SetChannelLineType(int(i), file->channels[i].lineStyle);
    }
    for (std::size_t r = 0; r < file->ratios.size(); ++r) {
        // A row past the next one cannot be made: what follows is dropped.
        if (int(r) > RatioCount_)
            break;
        const chart::RatioRowSetting& row = file->ratios[r];
        // False when a stored channel number does not fit the present channels; the line type is
        // then left alone.
        if (SetRatio(int(r), row.numerator, row.denominator))
            SetRatioLineType(int(r), row.lineStyle);
    }
    AfterRead();
    return true;
}

// Passes on what signals may have left out: toggled is emitted only on a change, so a box that
// already matched the file has told the chart nothing. The least height, 326, is what ArrangeRows
// gives for seven rows, 30 * 7 + 116.
void Tfrm_ChartOptions::AfterRead() {
    if (height() < 326)
        resize(width(), 326);
    edit_points->setEnabled(chk_EnableHistory->isChecked());
    Chart->SetLegendVisible(IsLegendShown());
    Chart->SetSeparateTabs(chk_Separate->isChecked());
    KeepOnScreen(y(), x());
}

// Gathers the state from the controls, the stored limits and the chart. A std::exception from the
// writer becomes a false result, which also keeps it from escaping the destructor.
bool Tfrm_ChartOptions::WriteToFile(const std::string& path) {
    chart::ChartOptionsFile file;
    chart::ChartOptionsSettings& s = file.settings;
    s.displaySelectedRegion = rbngrp_RegionDisplay->ItemIndex() != 0;
    s.groupRegions = chk_GroupRegion->isChecked();
    s.backgroundCorrection = chk_Background->isChecked();
    s.separatePlots = chk_Separate->isChecked();
    s.legend = chk_ShowLegend->isChecked();
    s.frameNumberForAcquisition = rbngrp_Acquisition->ItemIndex() != 0;
    s.frameNumberForAnimation = rbngrp_Animation->ItemIndex() != 0;
    s.numberOfPoints = ud_points->value();
    s.historyEnabled = chk_EnableHistory->isChecked();
    s.autoScaleChannels = rbn_ChannelAuto->isChecked();
    s.channelMin = ChannelMin_;
    s.channelMax = ChannelMax_;
    s.autoScaleRatios = rbn_RatioAuto->isChecked();
    s.ratioMin = RatioMin_;
    s.ratioMax = RatioMax_;
    // x() and y() include the window frame, as move() does, while width() and height() leave it
    // out, as resize() does, so ApplySettings can restore the same placement.
    s.top = y();
    s.left = x();
    s.height = height();
    s.width = width();
    s.backgroundColour = Chart->BackgroundColour();
    s.gridColour = Chart->GridColour();
    s.labelColour = Chart->LabelColour();
    for (int i = 0; i < ChannelCount_; ++i)
        file.channels.push_back({IsChannelSelected(i), GetChannelLineType(i)});
    for (int r = 0; r < RatioCount_; ++r) {
        const auto at = std::size_t(r);
        // The braces fill the fields by position: tick, numerator, denominator, line type. The
        // order has to follow the struct.
        file.ratios.push_back({RatioChecks[at]->isChecked(), RatioNumerators[at]->currentIndex(),
                               RatioDenominators[at]->currentIndex(), GetRatioLineType(r)});
    }
    try {
        chart::WriteChartOptions(path, file);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The second folder is tried only when the first gives no readable file. If both fail, the
// missing-file settings stay in place.
void Tfrm_ChartOptions::LoadLastSession() {
    if (!ReadFromFile(SettingsFolder + "LastSession"))
        ReadFromFile(SecondSettingsFolder + "LastSession");
}

void Tfrm_ChartOptions::KeepOnScreen(int top, int left) {
    plotpane::KeepWindowOnScreen(this, top, left);
}

// The second argument of ask is false for loading and true for saving. An empty result means
// nothing was chosen, and the dialog stays as it is.
void Tfrm_ChartOptions::cmd_LoadClick() {
    auto& ask = plotpane::FileAsk();
    std::optional<std::string> chosen;
    if (ask) {
        chosen = ask(this, false, SettingsFolder);
    } else {
        const QString name = QFileDialog::getOpenFileName(
            this, "Load Chart Options", QString::fromStdString(SettingsFolder + "*.ChartOptions"),
            "Chart Options (*.ChartOptions)");
        if (!name.isEmpty())
            chosen = name.toStdString();
    }
    if (chosen)
        ReadFromFile(*chosen);
}

void Tfrm_ChartOptions::cmd_SaveClick() {
    std::error_code ec;
    // Makes the folder first, so that it exists when the save dialog starts there. The error_code
    // form reports failure without throwing, and the user can still choose another place.
    if (!SettingsFolder.empty())
        std::filesystem::create_directories(SettingsFolder, ec);
    auto& ask = plotpane::FileAsk();
    std::optional<std::string> chosen;
    if (ask) {
        chosen = ask(this, true, SettingsFolder);
    } else {
        const QString name = QFileDialog::getSaveFileName(
            this, "Save Chart Options", QString::fromStdString(SettingsFolder + "*.ChartOptions"),
            "Chart Options (*.ChartOptions)");
        if (!name.isEmpty())
            chosen = name.toStdString();
    }
    if (chosen)
        WriteToFile(*chosen);
}
