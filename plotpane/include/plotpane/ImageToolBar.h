// Tfrm_ImageToolBar: the tool bar of an overlay view. Its buttons (one
// down at a time) and its popup menu choose the view's mouse tool and
// switch automatic zoom; the view keeps the buttons in step with the tool
// it uses. A class panel with the caption "ROI " sits beside the tools.
// The host places both panels into a widget of its own (SetOptions); the
// form that owns them stays invisible and has no size.
//
// The view makes its tool bar (TZQImageViewWithOverlay::ShowImageToolBar)
// and binds it; on its own the tool bar changes no tool:
//
//     Tfrm_ImageToolBar bar(owner);
//     bar.MouseSelectionHandler = [&](ZQOverlayMouseSelection t) {
//         return view.SetMouseSelection(t);
//     };
//     bar.SetOptions(hostStrip, firstFolder, secondFolder, false);
//     bar.CheckSelection(msRectangle, true);
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "plotpane/MouseSelection.h"

#ifndef PLOTPANE_EXPORT
#define PLOTPANE_EXPORT
#endif

class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QButtonGroup;
class Tfrm_EditRegion;

namespace plotpane {
class ToolBarModel;
}

class PLOTPANE_EXPORT Tfrm_ImageToolBar : public QWidget {
    Q_OBJECT

public:
    // One byte per tool value 0 to 127: 0 a hidden button, 1 shown but
    // disabled, 2 shown and enabled; values without a button stay 0.
    using ToolBarState = std::array<std::uint8_t, 128>;
    using NotifyEvent = std::function<void(QObject* sender)>;

    explicit Tfrm_ImageToolBar(QWidget* owner = nullptr);
    // Touches the session files (FormDestroy).
    ~Tfrm_ImageToolBar() override;

    // Moves both panels into the parent at its top, empties the form and
    // looks for the session file in the first folder, then the second.
    void SetOptions(QWidget* parent, const std::string& settingsFolder,
                    const std::string& secondSettingsFolder, bool saveToBothFolders);
    // Shows the view's tool as chosen; bit 7 is automatic zoom. Without
    // region tools the region buttons are disabled, and a region tool gives
    // way to the pointer (the view is told).
    void CheckSelection(ZQOverlayMouseSelection tool, bool regionToolsEnabled);
    // The tool of the pressed button, with bit 7 while automatic zoom is on.
    ZQOverlayMouseSelection GetCurrentSelection() const;
    // Shows (enabled or not) or hides the button of a tool (128 the
    // automatic zoom); 96 shows or hides the class panel. False for any
    // other value.
    bool EnableToolSelection(int tool, bool shown, bool enabled);
    bool IsRegionToolSelected() const;
    bool IsPointToolSelected() const;
    bool IsPointerToolSelected() const;
    // The shown and enabled state of the sixteen tool buttons.
    void GetToolBarStatus(ToolBarState& state) const;
    void SetToolBarStatus(const ToolBarState& state);
    // Pops the tool menu up at the screen point.
    void ShowMenu(int x, int y);
    // Shows the region editor; the point is not used.
    void ShowEditBox(int x, int y);
    // True when path + ".ini" exists; nothing is read.
    bool LoadFromRegistry(const std::string& path);
    // Keeps path + ".ini" in place, making it empty when missing; false for
    // an empty path or when it cannot be written, never reported.
    bool SaveToRegistry(const std::string& path);
    // Raises OnModifyDefaultClassName with the sender when it is set.
    void ModifyDefaultClassName(QObject* sender);
    // The region editor's notification of a class to change: empty, and
    // the setter false, without a region editor.
    NotifyEvent GetOnModifyClassName() const;
    bool SetOnModifyClassName(NotifyEvent event);
    // The "User Defined" item's notification; always true.
    bool SetOnUserDefinedZoom(NotifyEvent event);

    // Event handlers: a tool button or its menu item, the zoom buttons, the
    // automatic zoom button after it turned, its menu item (which turns it
    // first), "User Defined", a release on the stamp button (window point
    // of the button), the hidden Edit button, a press on the class panel.
    void OverlayToolBtnClick(ZQOverlayMouseSelection tool);
    void OverlayZoomInBtnClick();
    void OverlayZoomOutBtnClick();
    void OverlayAutoZoomBtnClick();
    void AutoZoom1Click();
    void UserDefined1Click();
    void OverlayStampBtnMouseUp(int x, int y);
    void OverlayEditViewBtnClick();
    void pnl_ClassMouseDown(QObject* sender);
    // Touches the session file of the second folder (when both are kept)
    // and then of the first; runs once.
    void FormDestroy();

    // The button of a tool value (128 the automatic zoom); null for none.
    QToolButton* ToolButton(int tool) const;

    std::string SettingsFolder;
    std::string SecondSettingsFolder;
    bool SaveToBothFolders = false;
    // The bound view's tool choice: true when it took the tool.
    std::function<bool(ZQOverlayMouseSelection)> MouseSelectionHandler;
    // The region editor made for this tool bar; not owned (null once its
    // owner freed it).
    QPointer<Tfrm_EditRegion> RegionEditor;
    NotifyEvent OnModifyDefaultClassName;
    NotifyEvent FOnUserDefinedZoom;

    // The panels may live in the host's widget: null once it freed them.
    QPointer<QFrame> pnl_RegionTools;
    QToolButton* OverlayMoveBtn = nullptr;
    QToolButton* OverlayPointerBtn = nullptr;
    QToolButton* OverlayZoomInBtn = nullptr;
    QToolButton* OverlayZoomOutBtn = nullptr;
    QToolButton* OverlayAutoZoomBtn = nullptr;
    QToolButton* OverlayPointBtn = nullptr;
    QToolButton* OverlayLineBtn = nullptr;
    QToolButton* OverlayPolyLineBtn = nullptr;
    QToolButton* OverlayFreehandPolyLineBtn = nullptr;
    QToolButton* OverlayRectangleBtn = nullptr;
    QToolButton* OverlayEllipseBtn = nullptr;
    QToolButton* OverlayPolygonBtn = nullptr;
    QToolButton* OverlayFreeHandBtn = nullptr;
    QToolButton* OverlayTextBtn = nullptr;
    QToolButton* OverlayStampBtn = nullptr;
    QToolButton* OverlayScaleBarBtn = nullptr;
    QToolButton* OverlayScaleLineBtn = nullptr;
    QToolButton* OverlayEditViewBtn = nullptr;
    QButtonGroup* ToolGroup = nullptr;
    QMenu* popup_ToolMenu = nullptr;
    QPointer<QFrame> pnl_Class;
    QFrame* shp_ClassColour = nullptr;
    QLabel* Label1 = nullptr;
    QFrame* Bevel1 = nullptr;
    QPushButton* cmd_ClassName = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MakeToolPanel();
    void MakeMenu();
    void MakeClassPanel();
    // The click of a tool button, which its menu item runs too.
    void ToolButtonClick(ZQOverlayMouseSelection tool);
    // Puts the model's state into the buttons.
    void ShowState();

    std::unique_ptr<plotpane::ToolBarModel> Model_;
    bool destroyed_ = false;
};

// Never assigned by the library: each view makes its own tool bar.
extern "C" PLOTPANE_EXPORT Tfrm_ImageToolBar* frm_ImageToolBar;
