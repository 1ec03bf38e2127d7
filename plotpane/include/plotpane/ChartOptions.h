// Tfrm_ChartOptions: the options dialog of the on-line chart. It holds what
// the chart reads before it plots (channel and ratio rows, axis scaling, x
// axis, history, region grouping and display, background correction, the
// chart's colours) and reads and writes them as ".ChartOptions" files.
// Handlers run alike when the user, a setter or the file reader changes a
// control, so a file that changes the x axis clears the chart.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "imagestore/images.h"
#include "platform/dib.h"
#include "plotpane/ChartSources.h"

#ifndef PLOTPANE_EXPORT
#define PLOTPANE_EXPORT
#endif

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QWidget;
class TZQEdit;
class Tfrm_OnLineChart;

namespace chart {
struct ChartOptionsSettings;
}

namespace plotpane {

// A radio group of the class library: a titled box of choices with one
// index (-1 for none); OnClick runs on every change of the index.
class PLOTPANE_EXPORT RadioGroup {
public:
    RadioGroup(QWidget* parent, const QString& caption, const QStringList& items);
    int ItemIndex() const;
    void SetItemIndex(int index);
    QGroupBox* Box() const { return box_; }
    QRadioButton* Item(int index) const;
    std::function<void()> OnClick;

private:
    QGroupBox* box_;
    QButtonGroup* group_;
};

// The file dialogs of Load and Save: the chosen path, or nothing when the
// user cancels. An empty function restores the toolkit's dialogs.
using ChartOptionsFileAsk =
    std::function<std::optional<std::string>(QWidget* owner, bool save, const std::string& folder)>;
PLOTPANE_EXPORT void SetChartOptionsFileAsk(ChartOptionsFileAsk ask);

} // namespace plotpane

class PLOTPANE_EXPORT Tfrm_ChartOptions : public QDialog, public chart::ChartOptionsAccess {
    Q_OBJECT
public:
    explicit Tfrm_ChartOptions(Tfrm_OnLineChart* chart, QWidget* parent = nullptr);
    ~Tfrm_ChartOptions() override;

    void SetImageChannels(std::uint32_t image) override;
    void AddChannels(const char* names, const int* colours, int count);
    bool ReadFromFile(const std::string& path);
    // False when the file could not be written (nothing is thrown).
    bool WriteToFile(const std::string& path);
    void LoadLastSession();

    int ChannelCount() const override { return ChannelCount_; }
    int RatioCount() const { return RatioCount_; }
    bool IsChannelSelected(int row) const override;
    bool SetChannelSelected(int row, bool selected);
    bool IsRatioSelected(int row) const override;
    bool GetRatio(int row, int& numerator, int& denominator) const override;
    bool SetRatio(int row, int numerator, int denominator);
    int GetChannelLineType(int row) const override;
    int GetRatioLineType(int row) const override;
    int SetChannelLineType(int row, int style);
    int SetRatioLineType(int row, int style);
    int GetHistoryPoints() const override;
    bool IsChannelAutoScale() const override;
    bool IsRatioAutoScale() const override;
    bool IsLegendShown() const override;
    bool IsAllRegionsShown() const override;
    bool IsGroupRegions() const override;
    bool IsBackgroundCorrection() const override;
    double ChannelMin() const override { return ChannelMin_; }
    double ChannelMax() const override { return ChannelMax_; }
    double RatioMin() const override { return RatioMin_; }
    double RatioMax() const override { return RatioMax_; }
    bool EventLabelsShown() const override;
    int AcquisitionAxis() const override;
    int AnimationAxis() const override;
    void SetChannelMin(double value);
    void SetChannelMax(double value);
    void SetRatioMin(double value);
    void SetRatioMax(double value);

    const std::vector<COLORREF>& ChannelColours() const { return ChannelColours_; }
    const QStringList& ChannelLabels() const { return ChannelLabels_; }

    void AddRatioRow(int index);
    void DeleteRatioRow(int index);
    void ClearRows();
    void ArrangeRows();
    void KeepOnScreen(int top, int left);

    std::string SettingsFolder;
    std::string SecondSettingsFolder;
    bool SaveToBothFolders = false;

    // Controls under their form names.
    QTabWidget* page_Options;
    QWidget* tab_Region;
    QWidget* tab_Channel;
    QWidget* tab_Ratio;
    QWidget* tab_ChartOptions;
    QWidget* tab_File;
    QGroupBox* grp_Channel;
    QGroupBox* grp_Ratio;
    QPushButton* cmd_AddRatio;
    QPushButton* cmd_DeleteRatio;
    QCheckBox* chk_Background;
    QCheckBox* chk_GroupRegion;
    QCheckBox* chk_Separate;
    QCheckBox* chk_ShowLegend;
    QCheckBox* chk_Events;
    plotpane::RadioGroup* rbngrp_RegionDisplay;
    plotpane::RadioGroup* rbngrp_Acquisition;
    plotpane::RadioGroup* rbngrp_Animation;
    QCheckBox* chk_EnableHistory;
    QLineEdit* edit_points;
    QSpinBox* ud_points;
    QToolButton* cmd_BkColour;
    QMenu* PopupMenu1;
    QAction* Background1;
    QAction* Text1;
    QAction* Lines1;
    QRadioButton* rbn_ChannelAuto;
    QRadioButton* rbn_ChannelManual;
    TZQEdit* txt_ChannelMin;
    TZQEdit* txt_ChannelMax;
    QRadioButton* rbn_RatioAuto;
    QRadioButton* rbn_RatioManual;
    TZQEdit* txt_RatioMin;
    TZQEdit* txt_RatioMax;
    QPushButton* cmd_Load;
    QPushButton* cmd_Save;
    QPushButton* cmd_Close;
    QPushButton* cmd_Ok;
    QPushButton* cmd_Cancel;
    QCheckBox* chk_AutoSave;
    QLineEdit* txt_AutoSaveDirectory;
    QPushButton* cmd_SelectDirectory;
    QLineEdit* Edit1;

    // The rows' controls; entry i belongs to row i.
    std::vector<QCheckBox*> ChannelChecks;
    std::vector<QComboBox*> ChannelLineTypes;
    std::vector<QFrame*> ChannelSwatches;
    std::vector<QCheckBox*> RatioChecks;
    std::vector<QComboBox*> RatioNumerators;
    std::vector<QComboBox*> RatioDenominators;
    std::vector<QComboBox*> RatioLineTypes;

    void cmd_LoadClick();
    void cmd_SaveClick();

private:
    void BuildChannelRows();
    void ApplySettings(const chart::ChartOptionsSettings& settings);
    void AfterRead();
    void RatioCheckClick(int row);
    void EnableChannelManual(bool enabled);
    void EnableRatioManual(bool enabled);
    void LimitEntered(TZQEdit* box);
    void ChooseChartColour(int which);
    QComboBox* NewLineTypeBox(QWidget* parent, int left, int top, int style);

    Tfrm_OnLineChart* Chart;
    int ChannelCount_ = 0;
    int RatioCount_ = 0;
    std::vector<COLORREF> ChannelColours_;
    int ChannelDimension = 0;
    QStringList ChannelLabels_;
    double ChannelMin_ = 0.0;
    double ChannelMax_ = 256.0;
    double RatioMin_ = 0.0;
    double RatioMax_ = 3.0;
};
