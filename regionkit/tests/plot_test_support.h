// The plot tests' fixture: a 500 x 400 window, a recording context with a
// pen of the caller's selected, point blocks for records, and the
// progress reports of the plots.
#pragma once

#include "plots.h"
#include "progress.h"
#include "trace_records.h"

#include "platform/gdi.h"
#include "platform/global_memory.h"
#include "platform/window_handles.h"

#include <QWidget>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace plottest {

using platform::GdiCall;

// One record type for texts and percentages keeps the order in which they arrived relative to each
// other. A text has percent 0 and a percentage has an empty text; the defaulted equality lets
// whole lists be compared.
struct Report {
    bool isText;
    int percent;
    std::string text;
    bool operator==(const Report&) const = default;
};

// One list for the whole program; SetUp empties it before it registers the callbacks that fill it.
inline std::vector<Report>& Reports() {
    static std::vector<Report> r;
    return r;
}
inline int32_t RecordPlotPercent(int16_t p, void*) {
    Reports().push_back({false, p, {}});
    return 0;
}
inline int32_t RecordPlotMessage(const char* t, void*) {
    Reports().push_back({true, 0, t});
    return 0;
}

// Percentages only, in order.
inline std::vector<int> PercentsOf(const std::vector<Report>& reports) {
    std::vector<int> out;
    for (const Report& r : reports)
        if (!r.isText)
            out.push_back(r.percent);
    return out;
}

// Name and arguments of each call.
using CallShape = std::pair<std::string, std::vector<int>>;
// Drops whatever else a call recorded, so that two sequences compare equal by name and arguments.
inline std::vector<CallShape> Shapes(const std::vector<GdiCall>& calls) {
    std::vector<CallShape> out;
    for (const GdiCall& c : calls)
        out.emplace_back(c.name, c.args);
    return out;
}

// Hands each test a window, a recording context and a pen already selected into it, and owns the
// blocks made by Block. The widget is a QWidget, so a QApplication has to exist before the fixture
// is constructed.
class PlotTest : public ::testing::Test {
protected:
    void SetUp() override {
        widget_.resize(500, 400);
        window_ = platform::RegisterWindow(&widget_);
        dc_ = platform::CreateRecordingDC();
        callerPen_ = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
        SelectObject(dc_, callerPen_);
        Reports().clear();
        regionkit::Progress().registerCallbacks(RecordPlotMessage, RecordPlotPercent);
        // Counted last, so the fixture's own context and pen belong to the baseline.
        objectsBefore_ = platform::GdiObjectCount();
    }
    void TearDown() override {
        regionkit::Progress().registerCallbacks(nullptr, nullptr);
        // Compared before the context and pen are deleted, since both were in the count taken by
        // SetUp.
        EXPECT_EQ(platform::GdiObjectCount(), objectsBefore_) << "a GDI object was left behind";
        // The context goes first because the pen may still be selected into it, and GDI does not
        // allow a selected pen to be deleted.
        DeleteDC(dc_);
        DeleteObject(callerPen_);
        platform::UnregisterWindow(window_);
        for (std::uint32_t h : blocks_)
            GlobalFree(h);
    }

    // Copies the values byte for byte, so T must be trivially copyable. An empty list asks for 1
    // byte instead of 0; a record that claims even one point in it is lying.
    template <class T> std::uint32_t Block(const std::vector<T>& values) {
        const std::uint32_t h =
            GlobalAlloc(GHND, values.size() * sizeof(T) + (values.empty() ? 1 : 0));
        if (!values.empty()) {
            std::memcpy(GlobalLock(h), values.data(), values.size() * sizeof(T));
            GlobalUnlock(h);
        }
        blocks_.push_back(h);
        return h;
    }

    // Starts inside out so that the first point sets all four limits. No points leave it inside
    // out, and a NaN coordinate fails the comparisons and changes nothing.
    struct Box {
        double xMin = 1e300, xMax = -1e300, yMin = 1e300, yMax = -1e300;
    };
    static Box BoxOf(const std::vector<regionkit::TracePoint>& points) {
        Box b;
        for (const auto& q : points) {
            b.xMin = std::min(b.xMin, q.x);
            b.xMax = std::max(b.xMax, q.x);
            b.yMin = std::min(b.yMin, q.y);
            b.yMax = std::max(b.yMax, q.y);
        }
        return b;
    }

    // The limits fit the points exactly, so a single point gives a range of width 0.
    ROI_PROFILE Profile(const std::vector<regionkit::TracePoint>& points) {
        ROI_PROFILE p{};
        p.NoPoints = std::uint32_t(points.size());
        p.hProfile = Block(points);
        const Box box = BoxOf(points);
        p.xMin = box.xMin;
        p.xMax = box.xMax;
        p.yMin = box.yMin;
        p.yMax = box.yMax;
        return p;
    }

    // Regions of equal length, one colour each.
    ROI_TRACE Trace(const std::vector<std::vector<regionkit::TracePoint>>& regions,
                    const std::vector<COLORREF>& colours) {
        ROI_TRACE t{};
        t.NoProfiles = std::uint32_t(regions.size());
        // The first region's length stands for all, so the others must match it. colours needs an
        // entry for each region.
        t.NoPoints = regions.empty() ? 0 : std::uint32_t(regions[0].size());
        std::vector<regionkit::TracePoint> all;
        for (std::size_t j = 0; j < regions.size(); ++j) {
            t.TraceColour[j] = colours[j];
            // Regions lie one after the other: with 3 points each, point 1 of region 1 is at index
            // 4.
            all.insert(all.end(), regions[j].begin(), regions[j].end());
        }
        // One box around all regions, since the record has a single set of limits.
        const Box box = BoxOf(all);
        t.xMin = box.xMin;
        t.xMax = box.xMax;
        t.yMin = box.yMin;
        t.yMax = box.yMax;
        t.hProfile = Block(all);
        return t;
    }

    // The unit texts must fit the record's arrays with their terminators.
    static ROI_CALIBRATION Calibration(double z = 1.0, const char* xUnits = "um",
                                       const char* yUnits = "um") {
        ROI_CALIBRATION c{};
        c.XUnitsPerPixel = c.YUnitsPerPixel = 1;
        c.ZUnitsPerPixel = z;
        std::strcpy(c.XName, "Time");
        std::strcpy(c.YName, "Y");
        std::strcpy(c.ZName, "Grey");
        std::strcpy(c.XUnits, xUnits);
        std::strcpy(c.YUnits, yUnits);
        std::strcpy(c.ZUnits, "levels");
        return c;
    }

    // As a member the widget outlives TearDown, so the window is unregistered while the widget
    // still exists.
    QWidget widget_;
    HWND window_ = 0;
    HDC dc_ = 0;
    HPEN callerPen_ = 0;
    std::size_t objectsBefore_ = 0;
    std::vector<std::uint32_t> blocks_;
};

} // namespace plottest
