// Tfrm_EditRegion: the small stay-on-top "Region Details" window of an
// overlay view. It shows the current object of the view's overlay handler
// (its type, position and size or end points, and what its type has: line
// width, font, label, stamp field and parts, scale bar orientation, class
// colour) and writes every change into the object at once; OK only closes
// the window. Reloading (ShowRegionDetails) never fires its own handlers.
//
//     auto* editor = new Tfrm_EditRegion(owner, view);
//     editor->FOnRegionChanged = [view](QObject* s) { view->RefreshOverlays(s); };
//     view->GetOverlayHandler()->OnUpdateEditRegion = [editor] { editor->ShowRegionDetails(); };
//     editor->show();
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "plotpane/TarvineOverlayObject.h"

#ifndef PLOTPANE_EXPORT
#define PLOTPANE_EXPORT
#endif

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TZQImageViewWithOverlay;

namespace plotpane {
class ColourShape;
class UpDown;
struct RegionLayout;
} // namespace plotpane

class PLOTPANE_EXPORT Tfrm_EditRegion : public QDialog {
    Q_OBJECT

public:
    Tfrm_EditRegion(QWidget* owner, TZQImageViewWithOverlay* view);
    ~Tfrm_EditRegion() override;

    // Reloads every control from the handler's current object.
    void ShowRegionDetails();
    // Rebuilds the stamp-field menu and pops it up at the screen point.
    void ShowStampMenu(int x, int y);

    // Raised with a null sender after every change.
    std::function<void(QObject* sender)> FOnRegionChanged;
    // Raised with the class shape as sender when a region's shape is
    // pressed: the tool bar chooses the class.
    std::function<void(QObject* sender)> FOnModifyClassName;
    // The caption of the stamp-field menu item chosen.
    std::function<void(const char* name)> FOnStampNameSelected;

    // The object shown (null when nothing is selected), its image's size and
    // the resolutions of the view's image, as the last reload read them.
    TTarvineOverlayObject* FRegion = nullptr;
    int FRegionImageWidth = 0;
    int FRegionImageHeight = 0;
    double FXResolution = 0.0;
    double FYResolution = 0.0;

    // The controls, in the window's declaration order.
    QFrame* pnl_EditRegion = nullptr;
    QPushButton* cmd_RegionOk = nullptr;
    QPushButton* cmd_RegionCancel = nullptr;
    QPlainTextEdit* memo_Text = nullptr;
    QPushButton* cmd_Font = nullptr;
    QComboBox* cbo_Stamp = nullptr;
    QLabel* lbl_RegionType = nullptr;
    QLabel* lbl_Stamp = nullptr;
    plotpane::ColourShape* shp_ClassColour = nullptr;
    QLabel* Label1 = nullptr;
    QCheckBox* chk_ShowName = nullptr;
    QCheckBox* chk_ShowValue = nullptr;
    QCheckBox* chk_ShowUnits = nullptr;
    plotpane::UpDown* spn_LineWidth = nullptr;
    QLineEdit* txt_LineWidth = nullptr;
    QLabel* lbl_LineWidth = nullptr;
    QMenu* popup_StampSelection = nullptr;
    QRadioButton* rbn_Vertical = nullptr;
    QRadioButton* rbn_Horizontal = nullptr;
    QGroupBox* grp_RegionLeftTop = nullptr;
    QLineEdit* txt_RegionLeft = nullptr;
    QLineEdit* txt_RegionTop = nullptr;
    QGroupBox* grp_RegionWidthHeight = nullptr;
    QLineEdit* txt_RegionWidth = nullptr;
    QLineEdit* txt_RegionHeight = nullptr;

    // The handlers.
    void cmd_RegionOkClick();
    void cmd_RegionCancelClick();
    void txt_RegionLeftExit();
    void txt_RegionTopExit();
    void txt_RegionWidthExit();
    void txt_RegionHeightExit();
    void memo_TextKeyDown();
    void memo_TextExit();
    void cmd_FontClick();
    void cbo_StampChange();
    void shp_ClassColourMouseDown();
    void txt_LineWidthChange();
    void chk_ShowNameClick();
    void chk_ShowValueClick();
    void chk_ShowUnitsClick();
    void rbn_VerticalClick();
    void rbn_HorizontalClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    // Applies the geometry edit's text; a text that is no number is
    // reported and changes nothing.
    void ApplyGeometry(QLineEdit* edit);
    // The application's error box for a text that is no number; the
    // controls are reloaded to show the object as it still is.
    void ConversionFailed(const std::string& message);
    void ApplyStampSelection();
    // FOnRegionChanged, then a reload.
    void Changed();
    void LayOut(const plotpane::RegionLayout& layout);
    void FillStampFields();
    std::vector<std::string> DimensionNames() const;

    TZQImageViewWithOverlay* FImageView = nullptr;
    // Set while a reload fills the controls: every handler does nothing.
    bool Reloading_ = false;
};

// Never assigned by the library: each overlay view makes its own editor.
extern "C" PLOTPANE_EXPORT Tfrm_EditRegion* frm_EditRegion;
