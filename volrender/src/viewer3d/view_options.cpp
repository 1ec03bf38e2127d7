/*
 * Converts between what the dialogs show and the numbers a viewer keeps, and repairs or refuses
 * what does not fit. The functions share no state: each works on the values or the table passed to
 * it. The pairs for rows and section bounds let the value just set win and move its partner.
 */
#include "viewer3d/view_options.h"

#include "host/position_text.h"
#include "viewer3d/viewer3d.h"

namespace volrender {

// The cast truncates, so a round trip can lower a value: with rangeTop 4095, 100 gives 6.2 and
// position 6, which reads back as about 96.4. rangeTop must not be 0.
int IntensitySliderPosition(double value, double rangeTop) {
    return int(value * 255.0 / rangeTop);
}

double IntensitySliderValue(int position, double rangeTop) {
    return position * rangeTop / 255.0;
}

IntensityWindow NormaliseWindow(const std::string& lowText, const std::string& highText,
                                double pendingHigh, double rangeTop) {
    IntensityWindow w;
    w.low = ReadDecimalPrefix(lowText);
    // The low is tested against the pending high, not the one typed beside it. With pending 200
    // and top 255, typing 150 and 100 keeps low 150, and the high then becomes 255.
    if (w.low < 0 || w.low > pendingHigh)
        w.low = 0;
    w.high = ReadDecimalPrefix(highText);
    if (w.high < w.low || w.high > rangeTop)
        w.high = rangeTop;
    return w;
}

bool ReadOutputSize(const std::string& widthText, const std::string& heightText, OutputSize& size) {
    // Work on a copy, so that one bad side leaves both sides of the caller's size unchanged.
    OutputSize read = size;
    const auto side = [](const std::string& text, std::int32_t& value) {
        if (const auto v = ReadInteger(text))
            value = *v;
        else if (!text.empty() && ReadDecimal(text))
            value = 0; // a number beyond int32 is as far outside as 0
        return value >= 1 && value <= kMaxOutputSide;
    };
    const bool widthOk = side(widthText, read.width);
    const bool heightOk = side(heightText, read.height);
    if (!widthOk || !heightOk)
        return false;
    size = read;
    return true;
}

namespace {

int FirstOtherRow(const DimensionTable& table, int row) {
    for (int r = 0; r < table.count; ++r)
        if (r != row)
            return r;
    return row;
}

} // namespace

void ChooseDepthRow(DimensionTable& table, int row) {
    table.depthRow = row;
    if (table.count >= 2 && table.seqRow == row)
        table.seqRow = FirstOtherRow(table, row);
}

void ChooseSeqRow(DimensionTable& table, int row) {
    table.seqRow = row;
    if (table.count >= 2 && table.depthRow == row)
        table.depthRow = FirstOtherRow(table, row);
}

void SetSectionLow(std::int32_t& low, std::int32_t& high, std::int32_t value) {
    low = value;
    if (high < low)
        high = low;
}

void SetSectionHigh(std::int32_t& low, std::int32_t& high, std::int32_t value) {
    high = value;
    if (low > high)
        low = high;
}

bool SectionIsPartial(const VolumeSource& vs) {
    return vs.sectionX0 > 0 || vs.sectionX1 < vs.width - 1 || vs.sectionY0 > 0 ||
           vs.sectionY1 < vs.height - 1 || vs.sectionZ0 > 0 || vs.sectionZ1 < vs.depth - 1;
}

} // namespace volrender
