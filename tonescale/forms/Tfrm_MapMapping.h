// "Image Contrast": the histogram, range and curve of each channel of one
// image at one position (grey: up to 16 rows; colour: red, green and blue
// over one packed map), every edit stored at once with the channel's table
// rebuilt and the windows told. Cancel puts back the maps the dialog took.
// GUI thread only; loads from other threads arrive queued (WindowHost).
#pragma once

#include "TScaledMinMaxGroupHisto.h"
#include "Tfrm_MapOptions.h"
#include "library.h"
#include "map_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>

#include <array>
#include <memory>

class Tfrm_MapMapping : public QDialog {
    Q_OBJECT
public:
    static constexpr int kRows = 19;   // 16 grey rows, then red, green, blue
    static constexpr int kShared = 17; // 16 grey rows' controls, then the colour ones

    Tfrm_MapMapping(tonescale::Library& library, bool colour, QWidget* parent = nullptr);
    ~Tfrm_MapMapping() override;

    void LoadImage(MM_IMAGE_HANDLE image, const MM_VECTOR& position, bool saveMaps);
    void RestoreSavedMaps();
    void ApplyAutoMapState(bool on);
    // Checks the four automatic-mapping boxes as given (raising nothing).
    void ShowSwitches(const tonescale::AutoMapSwitches& switches);
    // The seven "Map Options" keys of the dialog.
    void LoadSettings();
    void SaveSettings();

    const bool IsColour;
    int FirstRow = 0;
    int RowCount = 1;
    int ChannelDim = 0;
    MM_IMAGE_HANDLE Image = 0;
    MM_VECTOR Position{};
    bool Busy = false;
    bool IsFloat = false;
    bool LinkChannels = false;
    bool AutoMapOn = false;
    bool TypingCoefficient = false;
    HWND HostWindow = 0;
    // The windows told before the host: the dialog's owner and parent.
    HWND OwnerWindow = 0;
    HWND ParentWindow = 0;

    std::array<TScaledMinMaxGroupHisto*, kRows> Histograms{};
    std::array<QComboBox*, kShared> CurveLists{};
    std::array<QCheckBox*, kShared> InvertBoxes{};
    std::array<QCheckBox*, kShared> ExcludeBoxes{};
    std::array<QSlider*, kShared> CoefficientBars{};
    std::array<QLineEdit*, kShared> CoefficientEdits{};
    std::array<QLabel*, kShared> CoefficientLabels{};

    QWidget* pnl_channelMappingsControl = nullptr;
    QWidget* pnl_rgbControls = nullptr;
    QWidget* pnl_commonControls = nullptr;
    QGroupBox* grp_Automap = nullptr;
    QCheckBox* chk_smoothAutoMap = nullptr;
    QCheckBox* chk_contrastEnhancementAutoMap = nullptr;
    QCheckBox* chk_UseROI = nullptr;
    QCheckBox* chk_RegionMove = nullptr;
    QPushButton* cmd_Ok = nullptr;
    QPushButton* cmd_Cancel = nullptr;
    QPushButton* Button1 = nullptr; // "10"
    QPushButton* Button2 = nullptr; // "14"
    QMenuBar* MainMenu1 = nullptr;
    QAction* menu_log = nullptr;
    QAction* menu_zoom = nullptr;
    QAction* menu_linkChannels = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildRows();
    void LayoutRows();
    void placePanels(int width, int height);
    void fitOuterSize();
    bool loadRows(bool newImage, bool saveMaps);
    void SetGammaControls(int controlRow, double coefficient);
    void MinMaxControlChange(TScaledMinMaxGroupHisto* sender);
    void mapTypeChange(int row);
    void chkInvertClick(int row);
    void chkExcludeClick(int row);
    void trb_gammaCoefficientChange(int row);
    void ApplyGammaText(int controlRow);
    void NotifyMapChanged();
    void sendNotices();
    int controlRow(int row) const { return IsColour ? 16 : row; }

    tonescale::Library& library_;
    std::unique_ptr<tonescale::MapEditor> editor_;
    QSize outerSize_; // the window size for its rows, frame and menu bar within
    Tfrm_MapOptions* frm_MapOptions = nullptr;
    bool handlersBound_ = true;
};
