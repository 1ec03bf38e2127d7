// Tfrm_OnLineChart: the on-line chart window. It plots, frame by frame, the
// mean intensity inside the overlay view's regions per channel and ratio
// (chart::OnLineChartEngine) and draws the engine's series with Qt Charts,
// refreshed at most once per turn of the event loop; long series are drawn
// reduced to their lowest and highest point per pixel column.
#pragma once

#include <QMainWindow>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "imagestore/images.h"
#include "plotpane/ChartSources.h"
#include "plotpane/LeafInfo.h"

#ifndef PLOTPANE_EXPORT
#define PLOTPANE_EXPORT
#endif

class QAction;
class QChart;
class QChartView;
class QLineSeries;
class QPainter;
class QPrinter;
class QTabBar;
class QValueAxis;
class Tfrm_ChartOptions;
class TZQImageViewWithOverlay;

namespace chart {
class OnLineChartEngine;
class Series;
} // namespace chart

namespace plotpane {
class OverlayObjectRegions;
}

class PLOTPANE_EXPORT Tfrm_OnLineChart : public QMainWindow {
    Q_OBJECT
public:
    explicit Tfrm_OnLineChart(QWidget* owner = nullptr);
    ~Tfrm_OnLineChart() override;

    // The overlay view whose objects are measured (not owned), or null.
    void SetTarvineImage(TZQImageViewWithOverlay* view);
    TZQImageViewWithOverlay* OverlayView() const { return OverlayView_; }
    void SetChartImage(MM_IMAGE_HANDLE image);
    void UpdateChart(MM_IMAGE_HANDLE image, const MM_VECTOR& position, bool acquisition,
                     int steppedDimension);
    void EventInFrame();
    void EventInFrame(const std::string& label);
    void ClearChart();
    void chk_autoClick();
    void SetChartLineType(int channelCount);
    void ShowSelectedRegion(int channelCount);
    void StartCharting(int channel, int numerator, int denominator);

    // The steps of a frame, for hosts that drive the chart themselves. A
    // time point: its first channel's leaf and the channel count; `name`
    // (the channel's) and `name2` (the quantity's) make the caption of the
    // points added. The window draws what they change at the next turn of
    // the event loop.
    void ProcessUpdateChart(MM_IMAGE_HANDLE image, int channelCount, int firstChannelLeaf,
                            double x);
    bool CanFrameBeProcessed(MM_IMAGE_HANDLE image, const MM_VECTOR& position, int channelCount,
                             int channelDimension) const;
    bool IsFrameAcquired(MM_IMAGE_HANDLE image, const MM_VECTOR& position) const;
    // The planes received during the acquisition, since the chart image was
    // last set.
    const std::vector<TLeafInfo>& GetAcquiredFrames() const;
    void AddThisFrame(const std::string& name, MM_IMAGE_HANDLE image, int channelCount,
                      int firstChannelLeaf, double x);
    void DoSingleChannel(const std::string& name, int channel, int channelCount,
                         MM_IMAGE_HANDLE image, int leaf, double x);
    void DoRatioChannel(const std::string& name, int seriesBase, MM_IMAGE_HANDLE image,
                        int channelCount, int numeratorLeaf, int denominatorLeaf, double x);
    // The single-series form (after StartCharting): one trace per region
    // of the leaf, or of the ratio of two leaves when the chart channel is
    // -1, against the frame count.
    void AddThisFrame(const std::string& name, MM_IMAGE_HANDLE image, int leaf, int numeratorLeaf,
                      int denominatorLeaf);
    void DoSingleChannel(const std::string& name, MM_IMAGE_HANDLE image, int leaf);
    void DoRatioChannel(const std::string& name, MM_IMAGE_HANDLE image, int numeratorLeaf,
                        int denominatorLeaf);
    void AddPoint(const std::string& name, const std::string& name2, int seriesNumber,
                  const std::string& title, double x, double y, std::int32_t colour, bool channel);
    void RemovePoint(double x);
    // Does nothing: the bottom axis follows the points.
    void ShowCurrentPosition(double x);
    // The mean under the red regions, kept as the background of the
    // measurements that follow.
    double CalculateBackground(MM_IMAGE_HANDLE image, const MM_VECTOR& position);
    void AdjustValue(float* value) const;
    void ClipNumberOfPoints();
    static std::string GetMarkerName(MM_IMAGE_HANDLE image, int marker);
    static double GetStampValue(MM_IMAGE_HANDLE image, const MM_VECTOR& position, int dimension);
    static int GetTimeDimension(MM_IMAGE_HANDLE image);
    static int GetEventDimension(MM_IMAGE_HANDLE image);
    static int GetExposureDimension(MM_IMAGE_HANDLE image);

    void LoadDefaults();
    bool LoadFromRegistry(const std::string& path);
    void SaveToRegistry(const std::string& path);
    void CheckDialoguePosition(int top, int left);

    // The tabs "Channel" and "Ratio" of Separate Plots, or none.
    void SetSeparateTabs(bool separate);
    void SetLegendVisible(bool visible);
    bool LegendVisible() const;
    // Colours as stored: 0x00BBGGRR, or a system colour with the top bit.
    void SetBackgroundColour(std::int32_t colour);
    void SetGridColour(std::int32_t colour);
    void SetLabelColour(std::int32_t colour);
    std::int32_t BackgroundColour() const { return BackgroundColour_; }
    std::int32_t GridColour() const { return GridColour_; }
    std::int32_t LabelColour() const { return LabelColour_; }

    // Draws the engine's present state into the Qt chart now.
    void Refresh();
    // The chart with its legend, as the print previewer prints it.
    void PrintTo(QPrinter* printer);
    void cmd_printClick();

    chart::OnLineChartEngine& Engine() { return *Engine_; }
    QLineSeries* LineSeriesOf(const chart::Series& series) const;

    std::string SettingsFolder;
    std::string SecondSettingsFolder;

    QTabBar* tab_Selection;
    QChartView* ChartView;
    QChart* Chart1;
    QValueAxis* BottomAxis;
    QValueAxis* LeftAxis;
    QValueAxis* RightAxis;
    QAction* Print1;
    QAction* Close1;
    QAction* Channel1;
    Tfrm_ChartOptions* Options;

private:
    void ScheduleRefresh();

    std::unique_ptr<chart::OnLineChartEngine> Engine_;
    TZQImageViewWithOverlay* OverlayView_ = nullptr;
    // The view's objects as the engine reads them.
    std::unique_ptr<plotpane::OverlayObjectRegions> Regions_;
    std::unordered_map<const chart::Series*, QLineSeries*> Drawn_;
    bool RefreshPending_ = false;
    std::int32_t BackgroundColour_ = std::int32_t(0x8000000Fu);
    std::int32_t GridColour_ = 0;
    std::int32_t LabelColour_ = 0;
};
