// The plots and text files over hostile records: the first byte picks a
// profile, a trace or an isometric record, the next bytes fill the record,
// the rest become its block (and the second record's). Every plot and file
// must refuse a record its block cannot serve, and leave no GDI object
// behind.
#include "plots.h"

#include "platform/gdi.h"
#include "platform/global_memory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

std::uint32_t PlotFuzzBlock(const std::uint8_t* data, std::size_t size) {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size == 0 ? 1 : size);
    if (block != 0 && size != 0) {
        std::memcpy(GlobalLock(block), data, size);
        GlobalUnlock(block);
    }
    return block;
}

template <class Record>
bool PlotFuzzRecord(const std::uint8_t*& data, std::size_t& size, Record& record) {
    if (size < sizeof(Record))
        return false;
    std::memcpy(&record, data, sizeof(Record));
    data += sizeof(Record);
    size -= sizeof(Record);
    return true;
}

char kPlotFuzzNull[] = "/dev/null";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const int kind = data[0] % 3;
    ++data;
    --size;
    const std::size_t objects = platform::GdiObjectCount();
    const HDC dc = platform::CreateRecordingDC();
    ROI_CALIBRATION calibration{};
    PlotFuzzRecord(data, size, calibration);
    ROI_PROFILE profile{};
    ROI_TRACE trace{};
    ROI_ISOPLOT plot{};
    if (kind == 0)
        PlotFuzzRecord(data, size, profile);
    else if (kind == 1)
        PlotFuzzRecord(data, size, trace);
    else
        PlotFuzzRecord(data, size, plot);
    const std::uint32_t block = PlotFuzzBlock(data, size);
    const std::uint32_t other = PlotFuzzBlock(data, size / 2);
    if (kind == 0) {
        ROI_PROFILE second = profile;
        profile.hProfile = block;
        second.hProfile = profile.PlotNumber % 2 ? other : 0;
        regionkit::ROI_PlotProfile(0, dc, &profile, &second, &calibration);
        regionkit::ROI_PlotLargeProfile(0, dc, &profile, &second, &calibration);
        regionkit::ROI_SaveProfile(kPlotFuzzNull, &profile, &second, &calibration);
    } else if (kind == 1) {
        ROI_TRACE second = trace;
        trace.hProfile = block;
        second.hProfile = trace.PlotNumber % 2 ? other : 0;
        regionkit::ROI_PlotAverageIntensity(0, dc, &trace, &second, &calibration);
        regionkit::ROI_PlotLargeIntegratedIntensity(0, dc, &trace, &second, &calibration);
        regionkit::ROI_SaveAverageIntensity(kPlotFuzzNull, &trace, &second, &calibration);
        regionkit::ROI_SaveIntegratedIntensity(kPlotFuzzNull, &trace, &second, &calibration);
    } else {
        plot.Small.hData = block;
        plot.Large.hData = other;
        // Grids of the extraction are at most 64 x 64; larger claims only
        // cost time.
        if (plot.Small.x <= 64 && plot.Small.y <= 64 && plot.Large.x <= 64 && plot.Large.y <= 64) {
            const int angle = plot.Small.PlotNumber, tilt = plot.Large.PlotNumber;
            regionkit::IsometricPlot(0, dc, plot, calibration, angle, tilt, false);
            regionkit::IsometricPlot(0, dc, plot, calibration, angle, tilt, true);
            regionkit::SaveIsometricFile(kPlotFuzzNull, plot, calibration);
        }
    }
    DeleteDC(dc);
    GlobalFree(block);
    GlobalFree(other);
    if (platform::GdiObjectCount() != objects)
        std::abort();
    return 0;
}
