// The on-line chart without its window: frames taken from the host, the
// means of the overlay regions (or of the whole plane) per selected channel
// and ratio, the background under the red regions, the history, the two
// value axes, event lines and the region filter. The window draws what the
// series store holds after each change.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chart_series.h"
#include "imagestore/images.h"
#include "plotpane/ChartSources.h"
#include "plotpane/LeafInfo.h"

namespace chart {

inline constexpr std::int32_t kWholeImageColour = 0x0000FF;
inline constexpr std::uint32_t kRed = 0x0000FF;

class OnLineChartEngine {
public:
    explicit OnLineChartEngine(ChartOptionsAccess& options) : options_(options) {}

    void SetRegionSource(ChartRegionSource* regions) { regions_ = regions; }
    ChartRegionSource* RegionSource() const { return regions_; }

    void SetChartImage(MM_IMAGE_HANDLE image);
    void UpdateChart(MM_IMAGE_HANDLE image, const MM_VECTOR& position, bool acquisition,
                     int steppedDimension);
    void ProcessUpdateChart(MM_IMAGE_HANDLE image, int channelCount, int baseLeaf, double x);
    bool CanFrameBeProcessed(MM_IMAGE_HANDLE image, const MM_VECTOR& position, int channelCount,
                             int channelDimension) const;
    bool IsFrameAcquired(MM_IMAGE_HANDLE image, const MM_VECTOR& position) const;
    const std::vector<TLeafInfo>& GetAcquiredFrames() const { return acquiredFrames_; }

    // The steps of a time point. `name` is the channel name the caption
    // shows; the forms without it show "Channel Name?", as the chart's own
    // plotting does.
    void AddThisFrame(MM_IMAGE_HANDLE image, int channelCount, int baseLeaf, double x);
    void AddThisFrame(const std::string& name, MM_IMAGE_HANDLE image, int channelCount,
                      int baseLeaf, double x);
    void DoSingleChannel(int channel, int channelCount, MM_IMAGE_HANDLE image, int leafIndex,
                         double x);
    void DoSingleChannel(const std::string& name, int channel, int channelCount,
                         MM_IMAGE_HANDLE image, int leafIndex, double x);
    void DoRatioChannel(int seriesBase, MM_IMAGE_HANDLE image, int channelCount, int numeratorLeaf,
                        int denominatorLeaf, double x);
    void DoRatioChannel(const std::string& name, int seriesBase, MM_IMAGE_HANDLE image,
                        int channelCount, int numeratorLeaf, int denominatorLeaf, double x);
    // The mean under the red regions, kept as Background; 0 (Background
    // unchanged) without red regions or for an image the store does not know.
    double CalculateBackground(MM_IMAGE_HANDLE image, const MM_VECTOR& position);
    // A value less the background, 0 when not above it.
    void AdjustValue(float* value) const;

    void AddPoint(int number, const std::string& title, double x, double y, std::int32_t colour,
                  bool channel);
    // The same with the caption name2, " - Channel: " and name.
    void AddPoint(const std::string& name, const std::string& name2, int number,
                  const std::string& title, double x, double y, std::int32_t colour, bool channel);
    void RemovePoint(double x) { series_.removePoint(x); }
    void ClipNumberOfPoints();
    // Axis scaling, event lines and legend entries from the options.
    void Rescale();
    void SetChartLineType(int channelCount);
    void ShowSelectedRegion(int channelCount);
    void ClearChart();
    void EventInFrame();
    void EventInFrame(const std::string& label);

    // The single-series form: one trace of channel `channel`, or of the
    // ratio of two leaves when it is -1, against the frame count.
    void StartCharting(int channel);
    void AddThisFrame(MM_IMAGE_HANDLE image, int leafIndex, int numeratorLeaf, int denominatorLeaf);
    void AddThisFrame(const std::string& name, MM_IMAGE_HANDLE image, int leafIndex,
                      int numeratorLeaf, int denominatorLeaf);
    // Its measurements at x = FrameCount: a channel's leaf, or the ratio of
    // two leaves.
    void DoSingleChannel(const std::string& name, MM_IMAGE_HANDLE image, int leafIndex);
    void DoRatioChannel(const std::string& name, MM_IMAGE_HANDLE image, int numeratorLeaf,
                        int denominatorLeaf);

    static std::string GetMarkerName(MM_IMAGE_HANDLE image, int marker);
    // The marker an event stamp names: its whole part, held to the range of
    // int; a stamp that is no number names none (0).
    static int MarkerNumber(double stamp);
    static double GetStampValue(MM_IMAGE_HANDLE image, const MM_VECTOR& position, int dimension);
    static int GetTimeDimension(MM_IMAGE_HANDLE image);
    static int GetEventDimension(MM_IMAGE_HANDLE image);
    static int GetExposureDimension(MM_IMAGE_HANDLE image);

    const SeriesStore& series() const { return series_; }
    const AxisRange& leftAxis() const { return left_; }
    const AxisRange& rightAxis() const { return right_; }
    const std::string& caption() const { return caption_; }
    int FrameCount() const { return frameCount_; }
    double CurrentX() const { return currentX_; }
    double Background() const { return background_; }
    MM_IMAGE_HANDLE ChartImage() const { return chartImage_; }
    int XDimension() const { return xDimension_; }
    int EventDimension() const { return eventDimension_; }
    int ChartChannel() const { return chartChannel_; }

    std::int32_t MarkerColour = 0xFF0000;
    // -1 without tabs, else the selected tab ("Channel" 0, "Ratio" 1).
    int SelectionTab = -1;
    // Called after every change of the series, axes or caption.
    std::function<void()> OnChanged;

private:
    struct Measured {
        int number;
        std::string title;
        std::int32_t colour;
        double value;
    };
    template <class Measure>
    void MeasureRegions(MM_IMAGE_HANDLE image, int series, int span, Measure&& measure,
                        const std::function<void(const Measured&)>& add);
    void Changed();
    // One plane's traces (series base b, numbers b + span * (j + 1) for
    // groups and b + span * (u + 1) for objects), or one ratio's.
    void MeasureChannel(const std::string& name, MM_IMAGE_HANDLE image, const MM_VECTOR& position,
                        int b, int span, double x);
    void MeasureRatio(const std::string& name, MM_IMAGE_HANDLE image, const MM_VECTOR& numerator,
                      const MM_VECTOR& denominator, int b, int span, double x);
    // The objects of one stored colour combined (the first by intersection
    // with rect, the others by exclusive or) and limited to rect; empty
    // without such objects. title takes the last one's class name.
    std::optional<platform::ScanRegion> ColourMask(const platform::ScanRegion& rect,
                                                   std::uint32_t colour, std::string* title) const;

    ChartOptionsAccess& options_;
    ChartRegionSource* regions_ = nullptr;
    SeriesStore series_;
    AxisRange left_;
    AxisRange right_;
    std::string caption_;
    double background_ = 0.0;
    int frameCount_ = 0;
    std::vector<TLeafInfo> acquiredFrames_;
    int chartChannel_ = 0;
    int xDimension_ = 2;
    int eventDimension_ = 0;
    int channelDimension_ = 0;
    MM_IMAGE_HANDLE chartImage_ = 0;
    double currentX_ = 0.0;
};

} // namespace chart
