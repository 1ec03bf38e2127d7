/*
 * Shows the view's current overlay region in a small non-modal dialog and writes edits straight
 * back to it. ShowRegionDetails is the way in: it fetches the region, picks a layout for its type,
 * fills the controls and caches the image size and resolution that later edits need. Control
 * handlers change the region, notify the owner through FOnRegionChanged and mostly reload the
 * dialog afterwards. Reloading_ separates the two directions, so that filling a control is not
 * taken for an edit. FRegion is only borrowed from the overlay handler and is refreshed by
 * ShowRegionDetails alone, which therefore has to run whenever the current region changes.
 */
#include "plotpane/EditRegion.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include "../overlay/object_access.h"
#include "edit_region_controls.h"
#include "imagestore/imagestore.h"
#include "platform/msgbox.h"
#include "plotpane/ZQImageViewWithOverlay.h"
#include "region_edit.h"
#include "textfile/number_text.h"

Tfrm_EditRegion* frm_EditRegion = nullptr;

namespace {

using plotpane::GeometryField;

// A COLORREF holds red in its lowest byte, the reverse of the usual RGB notation: 0x0000FF gives
// QColor(255, 0, 0).
QColor ColourOf(COLORREF c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The parent owns the new widget and deletes it, so callers keep plain pointers. The bounds are
// relative to that parent, which matters for the edits placed inside group boxes.
template <class W> W* Make(QWidget* parent, const char* name, QRect bounds) {
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(bounds);
    return w;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, QRect bounds) {
    auto* label = Make<QLabel>(parent, name, bounds);
    label->setText(QString::fromLatin1(text));
    return label;
}

// Sizes the font in pixels because the layout uses fixed pixel rectangles; a point size would grow
// with the screen's resolution.
void SetPixelHeight(QWidget* w, int pixels) {
    QFont font = w->font();
    font.setPixelSize(pixels);
    w->setFont(font);
}

// The view's image resolution along x or y; 0 without an image.
double Resolution(const TZQImageViewWithOverlay* view, bool x) {
    const auto image = MM_IMAGE_HANDLE(view != nullptr ? view->MMImage() : 0);
    if (image == 0)
        return 0.0;
    return x ? MM_GetXres(image) : MM_GetYres(image);
}

// Reloads run with the handlers held off, so filling the controls writes
// nothing back.
class ReloadGuard {
public:
    // Remembers the earlier value instead of assuming false, so a guard nested inside another
    // reload does not switch the handlers back on too early.
    explicit ReloadGuard(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~ReloadGuard() { flag_ = was_; }
    ReloadGuard(const ReloadGuard&) = delete;
    ReloadGuard& operator=(const ReloadGuard&) = delete;

private:
    bool& flag_;
    bool was_;
};

} // namespace

// Starting texts are set before the signals are connected, so they do not reach the handlers
// below. The window flags leave a title bar without a close button, and the dialog stays on top
// while the user works in the image.
Tfrm_EditRegion::Tfrm_EditRegion(QWidget* owner, TZQImageViewWithOverlay* view)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowStaysOnTopHint),
      FImageView(view) {
    setObjectName(QStringLiteral("frm_EditRegion"));
    setWindowTitle(QStringLiteral("Region Details"));
    setModal(false);
    QFont face(QStringLiteral("MS Sans Serif"));
    face.setPixelSize(11);
    setFont(face);

    pnl_EditRegion = Make<QFrame>(this, "pnl_EditRegion", QRect(0, 0, 298, 322));
    QWidget* const panel = pnl_EditRegion;

    cmd_RegionOk = Make<QPushButton>(panel, "cmd_RegionOk", QRect(120, 283, 75, 25));
    cmd_RegionOk->setText(QStringLiteral("Ok"));
    cmd_RegionCancel = Make<QPushButton>(panel, "cmd_RegionCancel", QRect(216, 283, 75, 25));
    cmd_RegionCancel->setText(QStringLiteral("Cancel"));
    cmd_RegionCancel->hide();
    // Push buttons in a QDialog are auto-default, so without this Enter could press one of them
    // while the user is typing.
    for (QPushButton* b : {cmd_RegionOk, cmd_RegionCancel})
        b->setAutoDefault(false);

    memo_Text = Make<QPlainTextEdit>(panel, "memo_Text", QRect(8, 192, 282, 84));
    // Tab goes into the label text instead of moving the focus on.
    memo_Text->setTabChangesFocus(false);
    memo_Text->setPlainText(QStringLiteral("memo_Text"));
    cmd_Font = Make<QPushButton>(panel, "cmd_Font", QRect(214, 156, 75, 21));
    cmd_Font->setText(QStringLiteral("Font"));
    cmd_Font->setAutoDefault(false);
    cbo_Stamp = Make<QComboBox>(panel, "cbo_Stamp", QRect(104, 198, 161, 21));
    lbl_RegionType = MakeLabel(panel, "lbl_RegionType", "Rectangle", QRect(8, 8, 73, 20));
    SetPixelHeight(lbl_RegionType, 16);
    lbl_Stamp = MakeLabel(panel, "lbl_Stamp", "Stamp Field", QRect(32, 203, 55, 13));
    const QString classHint =
        QStringLiteral("Click Right Mouse Button to change default classification");
    shp_ClassColour =
        Make<plotpane::ColourShape>(panel, "shp_ClassColour", QRect(190, 156, 21, 19));
    shp_ClassColour->setToolTip(classHint);
    Label1 = MakeLabel(panel, "Label1", "ROI ", QRect(157, 157, 33, 19));
    SetPixelHeight(Label1, 13);
    Label1->setToolTip(classHint);
    chk_ShowName = Make<QCheckBox>(panel, "chk_ShowName", QRect(32, 224, 81, 17));
    chk_ShowName->setText(QStringLiteral("Show Name"));
    chk_ShowValue = Make<QCheckBox>(panel, "chk_ShowValue", QRect(112, 224, 81, 17));
    chk_ShowValue->setText(QStringLiteral("Show Value"));
    chk_ShowUnits = Make<QCheckBox>(panel, "chk_ShowUnits", QRect(192, 224, 81, 17));
    chk_ShowUnits->setText(QStringLiteral("Show Units"));
    txt_LineWidth = Make<QLineEdit>(panel, "txt_LineWidth", QRect(96, 156, 41, 21));
    // The user cannot type here; the text changes through the up-down control beside it, whose
    // range is 0 to 100.
    txt_LineWidth->setReadOnly(true);
    txt_LineWidth->setToolTip(QStringLiteral("Select line width"));
    txt_LineWidth->setBackgroundRole(QPalette::Button);
    txt_LineWidth->setText(QStringLiteral("0"));
    spn_LineWidth = new plotpane::UpDown(panel, txt_LineWidth, 0, 100);
    spn_LineWidth->setObjectName(QStringLiteral("spn_LineWidth"));
    spn_LineWidth->setGeometry(137, 156, 16, 21);
    lbl_LineWidth = MakeLabel(panel, "lbl_LineWidth", "Line Width", QRect(20, 160, 51, 13));
    popup_StampSelection = new QMenu(this);
    popup_StampSelection->setObjectName(QStringLiteral("popup_StampSelection"));
    rbn_Vertical = Make<QRadioButton>(panel, "rbn_Vertical", QRect(184, 128, 73, 17));
    rbn_Vertical->setText(QStringLiteral("Vertical"));
    rbn_Horizontal = Make<QRadioButton>(panel, "rbn_Horizontal", QRect(40, 128, 75, 17));
    rbn_Horizontal->setText(QStringLiteral("Horizontal"));
    grp_RegionLeftTop = Make<QGroupBox>(panel, "grp_RegionLeftTop", QRect(8, 34, 281, 45));
    grp_RegionLeftTop->setTitle(QStringLiteral("(Top, Left)"));
    txt_RegionLeft = Make<QLineEdit>(grp_RegionLeftTop, "txt_RegionLeft", QRect(16, 16, 121, 21));
    txt_RegionTop = Make<QLineEdit>(grp_RegionLeftTop, "txt_RegionTop", QRect(152, 16, 121, 21));
    grp_RegionWidthHeight = Make<QGroupBox>(panel, "grp_RegionWidthHeight", QRect(8, 79, 281, 45));
    grp_RegionWidthHeight->setTitle(QStringLiteral("(Width, Height)"));
    txt_RegionWidth =
        Make<QLineEdit>(grp_RegionWidthHeight, "txt_RegionWidth", QRect(16, 16, 121, 21));
    txt_RegionHeight =
        Make<QLineEdit>(grp_RegionWidthHeight, "txt_RegionHeight", QRect(152, 16, 121, 21));

    // The filter sees keys and focus changes before the controls do, which lets the dialog act on
    // Return and on leaving a field.
    for (QObject* watched :
         {static_cast<QObject*>(txt_RegionLeft), static_cast<QObject*>(txt_RegionTop),
          static_cast<QObject*>(txt_RegionWidth), static_cast<QObject*>(txt_RegionHeight),
          static_cast<QObject*>(memo_Text)})
        watched->installEventFilter(this);
    connect(cmd_RegionOk, &QPushButton::clicked, this, [this] { cmd_RegionOkClick(); });
    connect(cmd_RegionCancel, &QPushButton::clicked, this, [this] { cmd_RegionCancelClick(); });
    connect(cmd_Font, &QPushButton::clicked, this, [this] { cmd_FontClick(); });
    // This signal also fires when code changes the index, so FillStampFields has to block it while
    // it rebuilds the list.
    connect(cbo_Stamp, &QComboBox::currentIndexChanged, this, [this] { cbo_StampChange(); });
    shp_ClassColour->OnMouseDown = [this] { shp_ClassColourMouseDown(); };
    connect(txt_LineWidth, &QLineEdit::textChanged, this, [this] { txt_LineWidthChange(); });
    connect(chk_ShowName, &QCheckBox::toggled, this, [this] { chk_ShowNameClick(); });
    connect(chk_ShowValue, &QCheckBox::toggled, this, [this] { chk_ShowValueClick(); });
    connect(chk_ShowUnits, &QCheckBox::toggled, this, [this] { chk_ShowUnitsClick(); });
    // Switching the orientation toggles both buttons. Reacting only to the one going on gives a
    // single write per switch.
    connect(rbn_Vertical, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rbn_VerticalClick();
    });
    connect(rbn_Horizontal, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rbn_HorizontalClick();
    });
    FormCreate();
}

Tfrm_EditRegion::~Tfrm_EditRegion() = default;

void Tfrm_EditRegion::FormCreate() {
    setFixedSize(298, 322);
}

// Return or Enter applies a geometry edit and is swallowed, so the dialog does not see it as well.
// Other keys pass through to the control. The memo's events are acted on but still delivered.
bool Tfrm_EditRegion::eventFilter(QObject* watched, QEvent* event) {
    const bool key = event->type() == QEvent::KeyPress;
    const bool left = event->type() == QEvent::FocusOut;
    if (watched == memo_Text) {
        // The key has not reached the memo yet: the label takes the text
        // from before it.
        if (key)
            memo_TextKeyDown();
        else if (left)
            memo_TextExit();
        return QDialog::eventFilter(watched, event);
    }
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit == nullptr || (!key && !left))
        return QDialog::eventFilter(watched, event);
    if (key) {
        const int code = static_cast<QKeyEvent*>(event)->key();
        if (code == Qt::Key_Return || code == Qt::Key_Enter) {
            ApplyGeometry(edit);
            return true;
        }
    } else if (edit->isModified()) {
        // Leaving applies what was typed since the last reload.
        ApplyGeometry(edit);
    }
    return QDialog::eventFilter(watched, event);
}

void Tfrm_EditRegion::txt_RegionLeftExit() {
    ApplyGeometry(txt_RegionLeft);
}

void Tfrm_EditRegion::txt_RegionTopExit() {
    ApplyGeometry(txt_RegionTop);
}

void Tfrm_EditRegion::txt_RegionWidthExit() {
    ApplyGeometry(txt_RegionWidth);
}

void Tfrm_EditRegion::txt_RegionHeightExit() {
    ApplyGeometry(txt_RegionHeight);
}

// Turns the typed text into a new pair of points for the region. The text is converted before
// anything is written, so bad input leaves the region untouched. The final reload replaces the
// typed text with the values the region then holds.
void Tfrm_EditRegion::ApplyGeometry(QLineEdit* edit) {
    // Hidden edits hold the text of an earlier object: never applied.
    if (FRegion == nullptr || Reloading_ || !edit->isVisibleTo(pnl_EditRegion))
        return;
    const GeometryField field = edit == txt_RegionLeft    ? GeometryField::Left
                                : edit == txt_RegionTop   ? GeometryField::Top
                                : edit == txt_RegionWidth ? GeometryField::Width
                                                          : GeometryField::Height;
    const std::string text = edit->text().toStdString();
    const int type = FRegion->GetOverlayType();
    const bool horizontal = field == GeometryField::Left || field == GeometryField::Width;
    long long value = 0;
    // The size of a scale bar is typed as a calibrated length, not in pixels. The length is stored
    // on the region as typed, and the pixel count for the points is derived from it with the
    // cached resolution and image size. Left and top of a scale bar remain whole pixels.
    if (type == otScaleBar && (field == GeometryField::Width || field == GeometryField::Height)) {
        const std::optional<double> length = plotpane::StrToFloat(text);
        if (!length)
            return ConversionFailed(plotpane::FloatConversionMessage(text));
        (horizontal ? FRegion->ScaleBarWidth : FRegion->ScaleBarHeight) = *length;
        value = plotpane::CalibratedPixels(*length, horizontal ? FXResolution : FYResolution,
                                           horizontal ? FRegionImageWidth : FRegionImageHeight);
    } else {
        const std::optional<int> number = plotpane::StrToInt(text);
        if (!number)
            return ConversionFailed(plotpane::IntConversionMessage(text));
        value = *number;
    }
    plotpane::EditedGeometry points;
    FRegion->GetPoint(&points.p0, 0);
    // Starts the second point at the first, so a GetPoint that writes nothing for index 1 leaves
    // both equal rather than p1 unset.
    points.p1 = points.p0;
    FRegion->GetPoint(&points.p1, 1);
    points = plotpane::ApplyGeometryEdit(type, field, value, points, FRegionImageWidth,
                                         FRegionImageHeight);
    FRegion->SetPoint(points.p0, 0);
    FRegion->SetPoint(points.p1, 1);
    // Has to follow both SetPoint calls, so that the rectangle is worked out from the final
    // points.
    FRegion->CalculateBoundingRect();
    Changed();
}

void Tfrm_EditRegion::ConversionFailed(const std::string& message) {
    platform::ShowMessageBox(
        {message, QCoreApplication::applicationName().toStdString(), MB_OK | MB_ICONSTOP, 0});
    // The edits show the object as it still is.
    ShowRegionDetails();
}

// Notifies first and reloads second, so the controls also pick up whatever the listener did to the
// region or to the selection.
void Tfrm_EditRegion::Changed() {
    if (FOnRegionChanged)
        FOnRegionChanged(nullptr);
    ShowRegionDetails();
}

void Tfrm_EditRegion::memo_TextKeyDown() {
    if (FRegion == nullptr || Reloading_)
        return;
    FRegion->SetLabel(plotpane::LabelOfMemoText(memo_Text->toPlainText().toStdString()).c_str());
    Changed();
}

// Key presses are handled before the memo changes, so the last typed character is still missing
// from the label. Leaving the memo stores the complete text.
void Tfrm_EditRegion::memo_TextExit() {
    memo_TextKeyDown();
}

void Tfrm_EditRegion::cbo_StampChange() {
    if (FRegion == nullptr || Reloading_)
        return;
    FRegion->SetLabel(cbo_Stamp->currentText().toStdString().c_str());
    Changed();
}

// Writes all three flags together, whichever box was clicked. The argument order is value, name,
// units, which differs from the order on screen; GetStampSelection uses the same one.
void Tfrm_EditRegion::ApplyStampSelection() {
    if (FRegion == nullptr || Reloading_)
        return;
    FRegion->SetStampSelection(chk_ShowValue->isChecked(), chk_ShowName->isChecked(),
                               chk_ShowUnits->isChecked());
    Changed();
}

void Tfrm_EditRegion::chk_ShowNameClick() {
    ApplyStampSelection();
}

void Tfrm_EditRegion::chk_ShowValueClick() {
    ApplyStampSelection();
}

void Tfrm_EditRegion::chk_ShowUnitsClick() {
    ApplyStampSelection();
}

// Runs on each change of the text, so stepping the up-down control updates the region at once.
void Tfrm_EditRegion::txt_LineWidthChange() {
    if (FRegion == nullptr || Reloading_)
        return;
    const std::string text = txt_LineWidth->text().toStdString();
    const std::optional<int> width = plotpane::StrToInt(text);
    if (!width)
        return ConversionFailed(plotpane::IntConversionMessage(text));
    FRegion->LineWidth = *width;
    Changed();
}

// Skips the reload that other handlers do, since the radio button already shows the new state.
// Type 0 is vertical and 1 is horizontal; ShowRegionDetails reads any nonzero value as horizontal.
void Tfrm_EditRegion::rbn_VerticalClick() {
    if (FRegion == nullptr || Reloading_)
        return;
    FRegion->ScaleBarType = 0;
    if (FOnRegionChanged)
        FOnRegionChanged(nullptr);
}

void Tfrm_EditRegion::rbn_HorizontalClick() {
    if (FRegion == nullptr || Reloading_)
        return;
    FRegion->ScaleBarType = 1;
    if (FOnRegionChanged)
        FOnRegionChanged(nullptr);
}

void Tfrm_EditRegion::cmd_FontClick() {
    if (FRegion == nullptr || Reloading_)
        return;
    FRegion->EditFont(this);
    Changed();
}

// From otPoint to otPolyLine the colour belongs to a class, so the owner is asked to change that.
// From otText to otStamp the region edits its own colour. For otNone only the notification and
// reload follow, and other types ignore the click. The range tests depend on the order of the type
// constants.
void Tfrm_EditRegion::shp_ClassColourMouseDown() {
    if (FRegion == nullptr || Reloading_)
        return;
    const int type = FRegion->GetOverlayType();
    if (type >= otPoint && type <= otPolyLine) {
        if (FOnModifyClassName)
            FOnModifyClassName(shp_ClassColour);
    } else if (type >= otText && type <= otStamp) {
        FRegion->EditColour(shp_ClassColour);
        shp_ClassColour->SetBrush(ColourOf(FRegion->GetActualOverlayColour()));
    } else if (type != otNone) {
        return;
    }
    Changed();
}

// Edits reach the region as they are made, so there is nothing left to store on closing.
void Tfrm_EditRegion::cmd_RegionOkClick() {
    close();
}

void Tfrm_EditRegion::cmd_RegionCancelClick() {
    if (FOnRegionChanged)
        FOnRegionChanged(nullptr);
    ShowRegionDetails();
    close();
}

// Reloads the whole dialog from the handler's current region. Without a view, handler or region it
// falls back to the empty layout, and the null FRegion then makes the edit handlers return early.
void Tfrm_EditRegion::ShowRegionDetails() {
    const ReloadGuard guard(Reloading_);
    const TTarvineOverlayHandler* handler =
        FImageView != nullptr ? FImageView->GetOverlayHandler() : nullptr;
    FRegion = handler != nullptr ? handler->CurrentRegion : nullptr;
    if (FRegion == nullptr) {
        LayOut(plotpane::NoRegionLayout());
        return;
    }
    FRegionImageWidth = FRegion->GetImageWidth();
    FRegionImageHeight = FRegion->GetImageHeight();
    const int type = FRegion->GetOverlayType();
    const std::optional<plotpane::RegionLayout> layout = plotpane::RegionLayoutOf(type);
    if (!layout)
        return;
    LayOut(*layout);
    if (layout->classColour)
        shp_ClassColour->SetBrush(ColourOf(FRegion->GetActualOverlayColour()));
    POINT p0{}, p1{};
    FRegion->GetPoint(&p0, 0);
    p1 = p0;
    FRegion->GetPoint(&p1, 1);
    txt_RegionLeft->setText(QString::number(p0.x));
    txt_RegionTop->setText(QString::number(p0.y));
    // The second pair of edits changes meaning with the layout: coordinates of the end point, a
    // size in pixels, or calibrated lengths.
    switch (layout->second) {
    case plotpane::SecondGroup::EndPoint:
        txt_RegionWidth->setText(QString::number(p1.x));
        txt_RegionHeight->setText(QString::number(p1.y));
        break;
    case plotpane::SecondGroup::Size:
        // Both end pixels count: from x 10 to x 19 the width is 19 - 10 + 1 = 10. Widening to long
        // long first keeps the subtraction from overflowing for extreme coordinates.
        txt_RegionWidth->setText(QString::number((long long)p1.x - p0.x + 1));
        txt_RegionHeight->setText(QString::number((long long)p1.y - p0.y + 1));
        break;
    case plotpane::SecondGroup::Calibrated:
        txt_RegionWidth->setText(
            QString::fromStdString(textfile::FloatToText(FRegion->ScaleBarWidth)));
        txt_RegionHeight->setText(
            QString::fromStdString(textfile::FloatToText(FRegion->ScaleBarHeight)));
        break;
    case plotpane::SecondGroup::Hidden:
        break;
    }
    if (layout->lineWidth) {
        const QSignalBlocker hold(txt_LineWidth);
        spn_LineWidth->SetPosition(FRegion->LineWidth);
    }
    if (layout->orientation) {
        QRadioButton* on = FRegion->ScaleBarType != 0 ? rbn_Horizontal : rbn_Vertical;
        // Blocking the button being switched on is enough, because the other one only reports
        // going off, which its handler ignores.
        const QSignalBlocker hold(on);
        on->setChecked(true);
    }
    if (layout->memo) {
        const QString text =
            QString::fromLocal8Bit(plotpane::MemoTextOfLabel(plotpane::LabelOf(*FRegion)).c_str());
        // Setting the same text again would put the caret back to the start
        // in the middle of typing.
        if (memo_Text->toPlainText() != text)
            memo_Text->setPlainText(text);
    }
    if (layout->stamp)
        FillStampFields();
    // Kept for ApplyGeometry, which needs them to turn the next typed scale bar length into
    // pixels.
    FXResolution = Resolution(FImageView, true);
    FYResolution = Resolution(FImageView, false);
}

// Sets titles and visibility only; the values are filled in by ShowRegionDetails. An empty first
// caption hides the position group. The edits are hidden along with their boxes, and ApplyGeometry
// relies on that to reject fields that do not apply to the current type.
void Tfrm_EditRegion::LayOut(const plotpane::RegionLayout& layout) {
    lbl_RegionType->setText(QString::fromStdString(layout.title));
    // The title sizes itself to its text.
    lbl_RegionType->adjustSize();
    const bool first = !layout.firstCaption.empty();
    const bool second = layout.second != plotpane::SecondGroup::Hidden;
    grp_RegionLeftTop->setTitle(QString::fromStdString(layout.firstCaption));
    grp_RegionWidthHeight->setTitle(QString::fromStdString(layout.secondCaption));
    grp_RegionLeftTop->setVisible(first);
    txt_RegionLeft->setVisible(first);
    txt_RegionTop->setVisible(first);
    grp_RegionWidthHeight->setVisible(second);
    txt_RegionWidth->setVisible(second);
    txt_RegionHeight->setVisible(second);
    cmd_Font->setVisible(layout.font);
    for (QWidget* w : {static_cast<QWidget*>(lbl_LineWidth), static_cast<QWidget*>(txt_LineWidth),
                       static_cast<QWidget*>(spn_LineWidth)})
        w->setVisible(layout.lineWidth);
    memo_Text->setVisible(layout.memo);
    rbn_Vertical->setVisible(layout.orientation);
    rbn_Horizontal->setVisible(layout.orientation);
    for (QWidget* w : {static_cast<QWidget*>(lbl_Stamp), static_cast<QWidget*>(cbo_Stamp),
                       static_cast<QWidget*>(chk_ShowName), static_cast<QWidget*>(chk_ShowValue),
                       static_cast<QWidget*>(chk_ShowUnits)})
        w->setVisible(layout.stamp);
    Label1->setVisible(layout.classColour);
    shp_ClassColour->setVisible(layout.classColour);
}

// Collects names from dimension 2 upwards and stops at the first refused or empty one, so names
// behind a gap are not listed. Without an image the list is empty.
std::vector<std::string> Tfrm_EditRegion::DimensionNames() const {
    std::vector<std::string> names;
    const auto image = MM_IMAGE_HANDLE(FImageView != nullptr ? FImageView->MMImage() : 0);
    if (image == 0)
        return names;
    // The store refuses dimensions past its last; the bound only keeps a
    // store that never refuses from looping.
    for (int dim = 2; dim < 64; ++dim) {
        char name[256] = {};
        if (MM_GetDimName(image, dim, name) == nullptr || name[0] == '\0')
            break;
        names.emplace_back(name);
    }
    return names;
}

// Needs a non-null FRegion, which ShowRegionDetails has checked before the call.
void Tfrm_EditRegion::FillStampFields() {
    {
        const QSignalBlocker hold(cbo_Stamp);
        cbo_Stamp->clear();
        for (const std::string& name : plotpane::StampFieldNames(DimensionNames()))
            cbo_Stamp->addItem(QString::fromStdString(name));
        const std::string label = plotpane::LabelOf(*FRegion);
        // Labels shorter than two characters are not looked up. MatchFixedString ignores case, and
        // a label that is not found gives index -1, which the next step turns into the first
        // entry. With signals blocked that choice is display only, and the region keeps its label.
        if (label.size() >= 2)
            cbo_Stamp->setCurrentIndex(
                cbo_Stamp->findText(QString::fromLocal8Bit(label.c_str()), Qt::MatchFixedString));
        if (cbo_Stamp->currentIndex() < 0)
            cbo_Stamp->setCurrentIndex(0);
    }
    bool value = false, name = false, units = false;
    FRegion->GetStampSelection(&value, &name, &units);
    // The blockers last until the function returns and so cover all three setChecked calls;
    // otherwise the first would report a half-filled selection.
    const QSignalBlocker holdValue(chk_ShowValue), holdName(chk_ShowName), holdUnits(chk_ShowUnits);
    chk_ShowValue->setChecked(value);
    chk_ShowName->setChecked(name);
    chk_ShowUnits->setChecked(units);
}

// Rebuilds the menu on each call because the dimension names depend on the current image. An empty
// name stands for a separator. The position is in global screen coordinates, and popup returns at
// once, so the choice arrives later through FOnStampNameSelected.
void Tfrm_EditRegion::ShowStampMenu(int x, int y) {
    popup_StampSelection->clear();
    for (const std::string& name : plotpane::StampMenuNames(DimensionNames())) {
        if (name.empty()) {
            popup_StampSelection->addSeparator();
            continue;
        }
        QAction* item = popup_StampSelection->addAction(QString::fromStdString(name));
        // Captures the name by value, since the list being looped over is gone by the time the
        // user picks an item.
        connect(item, &QAction::triggered, this, [this, name] {
            if (FOnStampNameSelected)
                FOnStampNameSelected(name.c_str());
        });
    }
    popup_StampSelection->popup(QPoint(x, y));
}
