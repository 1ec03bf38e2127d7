/*
 * Builds the overlay tool bar, its classification panel and a popup menu, and keeps them in step
 * with a ToolBarModel. Tool buttons and their menu entries lead to shared handlers, which change
 * Model_, pass MouseSelectionHandler along and then call ShowState to copy the model's state onto
 * the buttons. SetOptions can move both panels into a host widget that may free them early, so a
 * panel pointer can turn null while the form lives on. FormDestroy touches the session files once
 * at the end.
 */
#include "plotpane/ImageToolBar.h"

#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <iterator>

#include "plotpane/EditRegion.h"
#include "session_file_touch.h"
#include "tool_bar_model.h"

Tfrm_ImageToolBar* frm_ImageToolBar = nullptr;

namespace {

using Bar = Tfrm_ImageToolBar;
using ButtonMember = QToolButton* Bar::*;

// The members of the buttons of plotpane::ToolButtonTable(), in its order.
constexpr ButtonMember kButtonMembers[] = {
    &Bar::OverlayMoveBtn,      &Bar::OverlayPointerBtn,   &Bar::OverlayZoomInBtn,
    &Bar::OverlayZoomOutBtn,   &Bar::OverlayAutoZoomBtn,  &Bar::OverlayPointBtn,
    &Bar::OverlayLineBtn,      &Bar::OverlayPolyLineBtn,  &Bar::OverlayFreehandPolyLineBtn,
    &Bar::OverlayRectangleBtn, &Bar::OverlayEllipseBtn,   &Bar::OverlayPolygonBtn,
    &Bar::OverlayFreeHandBtn,  &Bar::OverlayTextBtn,      &Bar::OverlayStampBtn,
    &Bar::OverlayScaleBarBtn,  &Bar::OverlayScaleLineBtn,
};
// This checks the count but not the order. MakeToolPanel and ToolButton use one index for both
// tables, so a row moved in one must be moved in the other, or a button would get another tool's
// action.
static_assert(std::size(kButtonMembers) == plotpane::kToolButtonCount);

constexpr int kButtonSize = 25;
constexpr int kClassPanelLeft = 474;

} // namespace

Tfrm_ImageToolBar::Tfrm_ImageToolBar(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint),
      Model_(std::make_unique<plotpane::ToolBarModel>()) {
    setObjectName(QStringLiteral("frm_ImageToolBar"));
    setWindowTitle(QStringLiteral("frm_ImageToolBar"));
    MakeToolPanel();
    MakeClassPanel();
    MakeMenu();
    // The panels must exist by now, as their sizes set the form's: 474 + 168 gives a width of 642.
    // ShowState comes last because it reaches through the button pointers.
    resize(kClassPanelLeft + pnl_Class->width(), pnl_RegionTools->height());
    ShowState();
}

Tfrm_ImageToolBar::~Tfrm_ImageToolBar() {
    // Saving comes first. A panel that the host has already freed reads as null, and deleting null
    // does nothing; one still alive is taken out of its parent as it is deleted, so the host does
    // not delete it again.
    FormDestroy();
    // The panels are the form's even while they sit in the host's widget.
    delete pnl_RegionTools.data();
    delete pnl_Class.data();
}

void Tfrm_ImageToolBar::MakeToolPanel() {
    pnl_RegionTools = new QFrame(this);
    pnl_RegionTools->setObjectName(QStringLiteral("pnl_RegionTools"));
    pnl_RegionTools->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ToolGroup = new QButtonGroup(this);
    // Exclusive means that pressing one tool releases the one before, so ShowState needs to press
    // only the current tool.
    ToolGroup->setExclusive(true);
    int right = 0;
    const auto table = plotpane::ToolButtonTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const plotpane::ToolButtonSpec& spec = table[i];
        // Auto zoom is an independent on/off switch. In the exclusive group, pressing it would
        // release the current drawing tool, so it gets its own handler and skips the group.
        const bool autoZoom = spec.tool == msAutoZoom;
        auto* button = new QToolButton(pnl_RegionTools);
        this->*kButtonMembers[i] = button;
        button->setObjectName(QString::fromLatin1(spec.name));
        button->setToolTip(QString::fromLatin1(spec.hint));
        button->setText(QString::fromLatin1(spec.glyph));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setGeometry(spec.left, 1, kButtonSize, kButtonSize);
        // Tracks the right edge of the furthest button, whatever the table's order; a last button
        // at 300 would give 325 and a panel 327 wide.
        right = std::max(right, spec.left + kButtonSize);
        // The click handlers run long after this loop, so they capture the tool by value and not
        // the loop's reference.
        const ZQOverlayMouseSelection tool = spec.tool;
        if (autoZoom) {
            connect(button, &QToolButton::clicked, this, [this] { OverlayAutoZoomBtnClick(); });
            continue;
        }
        ToolGroup->addButton(button, tool);
        connect(button, &QToolButton::clicked, this, [this, tool] { ToolButtonClick(tool); });
    }

    OverlayEditViewBtn = new QToolButton(pnl_RegionTools);
    OverlayEditViewBtn->setObjectName(QStringLiteral("OverlayEditViewBtn"));
    OverlayEditViewBtn->setText(QStringLiteral("Edit"));
    OverlayEditViewBtn->setCheckable(true);
    OverlayEditViewBtn->setGeometry(354, 1, kButtonSize, kButtonSize);
    // This button is not in the tool table, so ShowState never shows or hides it.
    OverlayEditViewBtn->hide();
    connect(OverlayEditViewBtn, &QToolButton::clicked, this, [this] { OverlayEditViewBtnClick(); });

    // Must follow the loop, which creates the button. The filter supplies the release position
    // that the clicked signal does not carry.
    OverlayStampBtn->installEventFilter(this);
    pnl_RegionTools->setGeometry(0, 0, right + 2, kButtonSize + 3);
}

void Tfrm_ImageToolBar::MakeClassPanel() {
    pnl_Class = new QFrame(this);
    pnl_Class->setObjectName(QStringLiteral("pnl_Class"));
    pnl_Class->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnl_Class->setToolTip(
        QStringLiteral("Click Right Mouse Button to change default classification"));
    pnl_Class->setGeometry(kClassPanelLeft, 0, 168, 28);

    shp_ClassColour = new QFrame(pnl_Class);
    shp_ClassColour->setObjectName(QStringLiteral("shp_ClassColour"));
    shp_ClassColour->setStyleSheet(
        QStringLiteral("background-color: red; border: 1px solid black; border-radius: 4px;"));
    shp_ClassColour->setGeometry(4, 4, 20, 20);

    Label1 = new QLabel(QStringLiteral("ROI "), pnl_Class);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont font = Label1->font();
    font.setPixelSize(13);
    Label1->setFont(font);
    Label1->setGeometry(28, 6, 36, 16);

    Bevel1 = new QFrame(pnl_Class);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(66, 2, 98, 24);
    Bevel1->hide();

    cmd_ClassName = new QPushButton(QStringLiteral(" Background"), pnl_Class);
    cmd_ClassName->setObjectName(QStringLiteral("cmd_ClassName"));
    cmd_ClassName->setToolTip(QStringLiteral("Modify Classification List"));
    cmd_ClassName->setGeometry(68, 3, 94, 22);
    cmd_ClassName->hide();

    // The swatch and label cover parts of the panel and receive their own presses, so each needs
    // the filter for the whole area to respond.
    for (QObject* pressed : {static_cast<QObject*>(pnl_Class.data()),
                             static_cast<QObject*>(shp_ClassColour), static_cast<QObject*>(Label1)})
        pressed->installEventFilter(this);
}

void Tfrm_ImageToolBar::MakeMenu() {
    popup_ToolMenu = new QMenu(this);
    popup_ToolMenu->setObjectName(QStringLiteral("popup_ToolMenu"));
    const auto table = plotpane::ToolButtonTable();
    for (const int entry : plotpane::ToolMenuOrder()) {
        // The order list mixes tools with two special markers, which have to be sorted out before
        // the table search below.
        if (entry == plotpane::kMenuSeparator) {
            popup_ToolMenu->addSeparator();
            continue;
        }
        if (entry == plotpane::kMenuUserDefined) {
            QAction* item = popup_ToolMenu->addAction(QStringLiteral("User Defined"));
            item->setObjectName(QStringLiteral("UserDefined1"));
            connect(item, &QAction::triggered, this, [this] { UserDefined1Click(); });
            continue;
        }
        // The result is used without an end check, so an entry that is neither marker must be a
        // tool in ToolButtonTable.
        const auto spec = std::find_if(table.begin(), table.end(),
                                       [entry](const auto& s) { return s.tool == entry; });
        QAction* item = popup_ToolMenu->addAction(QString::fromLatin1(spec->menuCaption));
        item->setObjectName(QString::fromLatin1(spec->menuName));
        // A menu entry has no pressed state of its own to read, so auto zoom needs a handler that
        // flips the model first.
        if (entry == msAutoZoom) {
            connect(item, &QAction::triggered, this, [this] { AutoZoom1Click(); });
            continue;
        }
        const auto tool = ZQOverlayMouseSelection(entry);
        connect(item, &QAction::triggered, this, [this, tool] { ToolButtonClick(tool); });
    }
}

// Finds a tool's button by its row in the table. A tool that has no row gives null, and the
// pointer is valid only while the panel exists.
QToolButton* Tfrm_ImageToolBar::ToolButton(int tool) const {
    const auto table = plotpane::ToolButtonTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].tool == tool)
            return this->*kButtonMembers[i];
    return nullptr;
}

// A click presses its button at once; the handler's ShowState then presses
// the button of the model's tool, so a tool the view refused leaves no
// button of its own down.
void Tfrm_ImageToolBar::ShowState() {
    // Without its panel (freed by the host) the tool bar keeps its state
    // only.
    if (!pnl_RegionTools)
        return;
    for (const plotpane::ToolButtonSpec& spec : plotpane::ToolButtonTable()) {
        QToolButton* button = ToolButton(spec.tool);
        const plotpane::ToolButtonState& state = Model_->Button(spec.tool);
        button->setHidden(!state.shown);
        button->setEnabled(state.enabled);
    }
    // setChecked does not emit clicked, so refreshing the buttons cannot start another tool
    // change.
    OverlayAutoZoomBtn->setChecked(Model_->AutoZoomDown());
    // DownTool must name a tool in the table, since the returned button is used unchecked.
    // Pressing it lets the group release the others; an exclusive group does not let its pressed
    // button simply be unchecked.
    ToolButton(Model_->DownTool())->setChecked(true);
}

void Tfrm_ImageToolBar::SetOptions(QWidget* parent, const std::string& settingsFolder,
                                   const std::string& secondSettingsFolder,
                                   bool saveToBothFolders) {
    SettingsFolder = settingsFolder;
    SecondSettingsFolder = secondSettingsFolder;
    SaveToBothFolders = saveToBothFolders;
    hide();
    // Without a parent the panels stay in the form rather than becoming
    // windows of their own.
    if (parent != nullptr) {
        for (QFrame* panel : {pnl_RegionTools.data(), pnl_Class.data()}) {
            if (panel == nullptr)
                continue;
            // Read before the move so that the panels keep their places side by side, at 0 and
            // 474, in the new parent.
            const int left = panel->x();
            panel->setParent(parent);
            panel->move(left, 0);
            // setParent hides a widget, so each panel has to be shown again.
            panel->show();
        }
    }
    resize(0, 0);
    // LoadFromRegistry only reports whether the session file exists, so no tool state is restored
    // here. Folder and name are joined as plain text, so the folder needs its trailing separator.
    if (!LoadFromRegistry(SettingsFolder + "LastSession"))
        LoadFromRegistry(SecondSettingsFolder + "LastSession");
}

void Tfrm_ImageToolBar::CheckSelection(ZQOverlayMouseSelection tool, bool regionToolsEnabled) {
    Model_->CheckSelection(tool, regionToolsEnabled, MouseSelectionHandler);
    // Refreshes after the model has finished, so the buttons show the tool it settled on rather
    // than the one asked for.
    ShowState();
}

ZQOverlayMouseSelection Tfrm_ImageToolBar::GetCurrentSelection() const {
    return Model_->CurrentSelection();
}

bool Tfrm_ImageToolBar::EnableToolSelection(int tool, bool shown, bool enabled) {
    // This number addresses the classification panel instead of a tool. The enabled argument has
    // no effect here, and the answer is true even if the panel is gone.
    if (tool == 96) {
        if (pnl_Class)
            pnl_Class->setVisible(shown);
        return true;
    }
    // A request the model turns down changes no button and is reported as false.
    if (!Model_->EnableTool(tool, shown, enabled))
        return false;
    ShowState();
    return true;
}

// Only the four tools that enclose an area count; points, lines and polylines do not. The answer
// comes from the model, so it holds without the panel too.
bool Tfrm_ImageToolBar::IsRegionToolSelected() const {
    const ZQOverlayMouseSelection down = Model_->DownTool();
    return down == msRectangle || down == msEllipse || down == msPolygon || down == msFreeHand;
}

bool Tfrm_ImageToolBar::IsPointToolSelected() const {
    return Model_->DownTool() == msPoint;
}

bool Tfrm_ImageToolBar::IsPointerToolSelected() const {
    return Model_->DownTool() == msPointer;
}

void Tfrm_ImageToolBar::GetToolBarStatus(ToolBarState& state) const {
    state = Model_->Status();
}

void Tfrm_ImageToolBar::SetToolBarStatus(const ToolBarState& state) {
    Model_->SetStatus(state);
    ShowState();
}

void Tfrm_ImageToolBar::ShowMenu(int x, int y) {
    // popup takes screen coordinates and returns at once; the chosen entry arrives later through
    // its triggered signal.
    popup_ToolMenu->popup(QPoint(x, y));
}

void Tfrm_ImageToolBar::ShowEditBox(int, int) {
    if (RegionEditor)
        RegionEditor->show();
}

bool Tfrm_ImageToolBar::LoadFromRegistry(const std::string& path) {
    return plotpane::SessionFileExists(path);
}

bool Tfrm_ImageToolBar::SaveToRegistry(const std::string& path) {
    // Creates or touches the session file through the helper; no tool state is passed to it.
    return plotpane::TouchSessionFile(path);
}

void Tfrm_ImageToolBar::ModifyDefaultClassName(QObject* sender) {
    if (OnModifyDefaultClassName)
        OnModifyDefaultClassName(sender);
}

Tfrm_ImageToolBar::NotifyEvent Tfrm_ImageToolBar::GetOnModifyClassName() const {
    // The event lives in the region editor, so without an editor there is an empty one to return,
    // and the setter below returns false and keeps nothing.
    return RegionEditor ? RegionEditor->FOnModifyClassName : NotifyEvent();
}

bool Tfrm_ImageToolBar::SetOnModifyClassName(NotifyEvent event) {
    if (!RegionEditor)
        return false;
    RegionEditor->FOnModifyClassName = std::move(event);
    return true;
}

bool Tfrm_ImageToolBar::SetOnUserDefinedZoom(NotifyEvent event) {
    FOnUserDefinedZoom = std::move(event);
    return true;
}

void Tfrm_ImageToolBar::ToolButtonClick(ZQOverlayMouseSelection tool) {
    // Both zoom tools go through the model's ChooseZoom, while the rest use ChooseTool. Buttons
    // and menu entries both enter here, so the split is made in one place.
    if (tool == msZoom)
        OverlayZoomInBtnClick();
    else if (tool == msZoomOut)
        OverlayZoomOutBtnClick();
    else
        OverlayToolBtnClick(tool);
}

void Tfrm_ImageToolBar::OverlayToolBtnClick(ZQOverlayMouseSelection tool) {
    Model_->ChooseTool(tool, MouseSelectionHandler);
    ShowState();
}

void Tfrm_ImageToolBar::OverlayZoomInBtnClick() {
    Model_->ChooseZoom(msZoom, MouseSelectionHandler);
    ShowState();
}

void Tfrm_ImageToolBar::OverlayZoomOutBtnClick() {
    Model_->ChooseZoom(msZoomOut, MouseSelectionHandler);
    ShowState();
}

void Tfrm_ImageToolBar::OverlayAutoZoomBtnClick() {
    // A click has already toggled the checkable button, so its new state is copied to the model
    // before AutoZoomTurned acts on it. Without the panel the button is gone and the model's own
    // state stands.
    if (pnl_RegionTools)
        Model_->SetAutoZoomDown(OverlayAutoZoomBtn->isChecked());
    Model_->AutoZoomTurned(MouseSelectionHandler);
    ShowState();
}

void Tfrm_ImageToolBar::AutoZoom1Click() {
    // The three steps depend on their order. From off, the model turns on, ShowState presses the
    // button, and the click handler reads the button back as on. Without the ShowState between
    // them, the handler would read off and undo the change.
    Model_->SetAutoZoomDown(!Model_->AutoZoomDown());
    ShowState();
    OverlayAutoZoomBtnClick();
}

void Tfrm_ImageToolBar::UserDefined1Click() {
    Model_->UserDefinedZoom(MouseSelectionHandler);
    // The buttons are brought up to date before the event runs, so its receiver finds the tool bar
    // in its new state.
    ShowState();
    if (FOnUserDefinedZoom)
        FOnUserDefinedZoom(this);
}

void Tfrm_ImageToolBar::OverlayStampBtnMouseUp(int x, int y) {
    if (!RegionEditor)
        return;
    // The position is relative to the button, while the stamp menu is given screen coordinates, so
    // it is converted first.
    const QPoint at = OverlayStampBtn->mapToGlobal(QPoint(x, y));
    RegionEditor->ShowStampMenu(at.x(), at.y());
}

void Tfrm_ImageToolBar::OverlayEditViewBtnClick() {
    if (RegionEditor)
        RegionEditor->setVisible(OverlayEditViewBtn->isChecked());
}

void Tfrm_ImageToolBar::pnl_ClassMouseDown(QObject* sender) {
    ModifyDefaultClassName(sender);
}

void Tfrm_ImageToolBar::FormDestroy() {
    if (destroyed_)
        return;
    // Set before saving, so a repeated call writes nothing more.
    destroyed_ = true;
    if (SaveToBothFolders && !SecondSettingsFolder.empty())
        SaveToRegistry(SecondSettingsFolder + "LastSession");
    // With an empty folder the joined path would be a bare "LastSession" in the current directory,
    // so empty names are skipped.
    if (!SettingsFolder.empty())
        SaveToRegistry(SettingsFolder + "LastSession");
}

bool Tfrm_ImageToolBar::eventFilter(QObject* watched, QEvent* event) {
    // A press on the swatch or the label is theirs alone: it does not reach
    // the panel beneath as well.
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == pnl_Class || watched == shp_ClassColour || watched == Label1)) {
        pnl_ClassMouseDown(watched);
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && watched == OverlayStampBtn) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        OverlayStampBtnMouseUp(at.x(), at.y());
    }
    // A stamp release falls through to here instead of being consumed, so the button still
    // completes its click and selects the stamp tool.
    return QWidget::eventFilter(watched, event);
}
