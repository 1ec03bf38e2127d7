// The min/max histogram control: a group box that draws a channel's
// 4096-bin histogram, its map minimum (blue) and maximum (green) as markers
// dragged with the left and right mouse buttons, the mapping curve and the
// LUT seen through it, with confirming fields and spinners for the minimum,
// maximum and step. Works in scaled values: level i is i x Scale + Offset.
// OnChange is raised whenever a marker lands on a new level.
#pragma once

#include "UpDown.h"
#include "histo_chart.h"
#include "platform/wintypes.h"
#include "zqedit/TZQEdit.h"

#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>

#include <array>
#include <cstdint>
#include <functional>

// The message posted to the application window when the chart is clicked
// while the host maps the channel automatically.
inline constexpr UINT WM_AUTOMAP_CLICK = 0x8000 + 10;

// Hosts that build their own contrast rows use the control's methods from
// the library, so the class is exported whole.
#ifndef TONESCALE_EXPORT
#define TONESCALE_EXPORT
#endif

class TONESCALE_EXPORT TScaledMinMaxGroupHisto : public QGroupBox {
    Q_OBJECT
public:
    using NotifyEvent = std::function<void(TScaledMinMaxGroupHisto* sender)>;
    struct RGBQuad {
        std::uint8_t blue, green, red, reserved;
    };

    explicit TScaledMinMaxGroupHisto(QWidget* parent = nullptr);

    double IndexToScaled(int level) const;
    int ScaledToIndex(double value) const;
    void SetRange(int levels);
    void SetScale(double scale);
    void SetOffset(double offset);
    void SetMinValue(double value);
    void SetMaxValue(double value);
    double CheckValueRange(double value) const;
    void UpdateMinValues();
    void UpdateMaxValues();
    void SetHistogram(const std::int32_t* counts, double low, double high);
    void SetProfile(const std::uint8_t* curve);
    void SetLUT(const RGBQuad* table);
    void SetZoom(bool on) { Zoom = on; }
    void SetLog(bool on) { LogScale = on; }
    void SetAutoMapState(bool on);
    int GetHistoValue(int bin, double low, double width, std::int32_t* count) const;
    void DrawHisto(QPainter& canvas) const;

    // Mouse handling in client pixels; the Qt events forward here.
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

    NotifyEvent OnChange;
    // Where a click under automatic mapping is posted.
    HWND ApplicationWindow = 0;

    double MinValue = 0.0;
    double MaxValue = 0.0;
    int Range = 0;
    double Offset = 0.0;
    double Scale = 1.0;
    bool Dragging = false;
    std::uint8_t DraggedMarker = 0;
    int LastX = 0;
    bool Zoom = false;
    bool LogScale = false;
    double HistoLow = 0.0;
    double HistoHigh = 0.0;
    bool AutoMapOn = false;
    double StepUnit = 1.0;

    QScrollBar* hsb_Min = nullptr;
    QScrollBar* hsb_Max = nullptr;
    TZQEdit* txt_Min = nullptr;
    TZQEdit* txt_Max = nullptr;
    TZQEdit* txt_Step = nullptr;
    QLabel* lbl_Min = nullptr;
    QLabel* lbl_Max = nullptr;
    QLabel* lbl_Step = nullptr;
    UpDown* spn_Step = nullptr;
    UpDown* spn_Min = nullptr;
    UpDown* spn_Max = nullptr;

    std::array<std::int32_t, tonescale::kHistogramBins> Counts{};
    std::array<RGBQuad, 256> Lut{};
    std::array<std::uint8_t, 256> Profile{};

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    tonescale::LevelScale levels() const { return {Range, Scale, Offset}; }
    tonescale::ChartWindow chartWindow() const;
    void commit();
    void hsb_MinChange();
    void hsb_MaxChange();
    void spn_MinClick(bool up);
    void spn_MaxClick(bool up);
    void spn_StepClick();
    void spn_MinMouseUp();
    void spn_MaxMouseUp();
    void txt_MinChange();
    void txt_MaxChange();
    void txt_StepChange();
    void txt_MinReset();
    void txt_MaxReset();
    void txt_StepReset();
    void showStep();
    void raiseChange();
};
