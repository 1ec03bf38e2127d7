// The line profile file and the average and integrated intensity trace
// files: tab-separated text, block 1 from the first record and block 2
// from the second when it has a block.
#include "plot_blocks.h"
#include "plot_frame.h"
#include "plot_text_file.h"
#include "plots.h"

namespace regionkit {
namespace {

// With unequal unit texts the position is given in pixels. This agrees with PixelSizeOf, which
// then uses a step size of 1 by 1.
std::string FilePositionUnit(const ROI_CALIBRATION& c) {
    const std::string x = FieldText(c.XUnits);
    return x != FieldText(c.YUnits) ? std::string("pixels") : x;
}

// Writes one block in fixed order: title, value range, position range, column header, then a row
// per point. The caller must have checked that points holds NoPoints entries.
bool WriteProfileBlock(PlotTextFile& file, const ROI_PROFILE& p, const TracePoint* points,
                       const ROI_CALIBRATION& c, bool second) {
    const std::string zName = FieldText(c.ZName);
    const std::string unit = FilePositionUnit(c);
    // The chained tests stop at the first write that fails. ZUnitsPerPixel scales the value range
    // here, while the rows below take y as stored. The blank after the last line break becomes the
    // first character of the header line.
    if (!file.write(second ? "\n\nLine Intensity Profile 2.\n" : "Line Intensity Profile.\n") ||
        !file.write("%s %4f to %4f\n", zName.c_str(), p.yMin * c.ZUnitsPerPixel,
                    p.yMax * c.ZUnitsPerPixel) ||
        !file.write("%s %s %4f to %4f\n ", "Position", unit.c_str(), p.xMin, p.xMax))
        return false;
    // The two headers differ only in blanks: block 2 has one before its second tab and one before
    // the line end.
    const bool header = second ? file.write("%s\t%s \t%s \n", "No", "Position", zName.c_str())
                               : file.write("%s\t%s\t%s\n", "No", "Position", zName.c_str());
    if (!header)
        return false;
    for (std::uint32_t i = 0; i < p.NoPoints; ++i)
        if (!file.write("%d\t%4f\t%4f\n", int(i), points[i].x, points[i].y))
            return false;
    return true;
}

enum class TraceFileKind { Average, Integrated };

// Writes one block with a title and ranges, then a header and rows for each region. Average and
// integrated files share this code and differ in title, unit and the blanks and repeats of the
// header.
bool WriteTraceBlock(PlotTextFile& file, const ROI_TRACE& t, const TracePoint* points,
                     const ROI_CALIBRATION& c, bool second, TraceFileKind kind) {
    const bool average = kind == TraceFileKind::Average;
    const std::string zName = FieldText(c.ZName);
    const std::string xName = FieldText(c.XName);
    // An integrated trace keeps the x unit text even where the y unit differs; an average trace
    // falls back to pixels.
    const std::string unit = average ? FilePositionUnit(c) : FieldText(c.XUnits);
    const char* title =
        average
            ? (second ? "\n\nAverage Intensity Trace 2.\n" : "Average Intensity Trace.\n")
            : (second ? "\n\nIntegrated Intensity Trace 2.\n" : "Integrated Intensity Trace.\n");
    if (!file.write("%s", title) ||
        !file.write("%s %4f to %4f\n", zName.c_str(), t.yMin * c.ZUnitsPerPixel,
                    t.yMax * c.ZUnitsPerPixel) ||
        !file.write("%s %s %4f to %4f\n ", xName.c_str(), unit.c_str(), t.xMin, t.xMax))
        return false;
    // The second integrated block has one header more than its regions: this one stands before the
    // first region, and the loop writes another for each.
    if (!average && second && !file.write("%s\t%s \t%s \n", "No", xName.c_str(), zName.c_str()))
        return false;
    // Only the first block of an average file goes without the blank at the end of its header.
    const bool blankAfterName = second || !average;
    for (std::uint32_t j = 0; j < t.NoProfiles; ++j) {
        if (!file.write("Region %d\n", int(j)))
            return false;
        const bool header = blankAfterName
                                ? file.write("%s\t%s \t%s \n", "No", xName.c_str(), zName.c_str())
                                : file.write("%s\t%s \t%s\n", "No", xName.c_str(), zName.c_str());
        if (!header)
            return false;
        // Regions lie one after another, NoPoints entries each: with 100 points, region 2 starts
        // at entry 200. The cast comes before the multiplication, so the product is not cut to 32
        // bits where size_t is wider.
        const TracePoint* region = points + std::size_t(j) * t.NoPoints;
        for (std::uint32_t i = 0; i < t.NoPoints; ++i)
            if (!file.write("%d\t%4f\t%4f\n", int(i), region[i].x, region[i].y))
                return false;
    }
    return true;
}

std::uint64_t ProfileBytes(const ROI_PROFILE& p) {
    return CheckedBytes(p.NoPoints, sizeof(TracePoint), 1);
}

std::uint64_t TraceBytes(const ROI_TRACE& t) {
    // Too many regions give the largest 64-bit value, a size no real block can have, in place of
    // the product.
    if (t.NoProfiles > kMaxTraceRegions)
        return std::numeric_limits<std::uint64_t>::max();
    return CheckedBytes(t.NoProfiles, t.NoPoints, sizeof(TracePoint));
}

// Both records' blocks are checked and locked before the file is made, so
// a refused record leaves no file behind.
template <class Record, class Bytes, class Block>
int SaveTwoBlocks(const char* fileName, const Record* first, const Record* second,
                  const ROI_CALIBRATION* calibration, Bytes&& bytes, Block&& writeBlock) {
    // The second record must exist even when there is nothing to write for it; its zero hProfile
    // is what says so.
    if (fileName == nullptr || first == nullptr || second == nullptr || calibration == nullptr ||
        first->hProfile == 0)
        return 0;
    LockedPlotBlock a(first->hProfile, bytes(*first));
    if (!a)
        return 0;
    const bool two = second->hProfile != 0;
    // Without a second block this is built from zeros, and its state is tested only when two is
    // set. Both locks last until the function returns, so the points stay valid while they are
    // written.
    LockedPlotBlock b(two ? second->hProfile : 0, two ? bytes(*second) : 0);
    if (two && !b)
        return 0;
    PlotTextFile file(fileName);
    if (!file.ok())
        return 0;
    if (!writeBlock(file, *first, a.as<TracePoint>(), *calibration, false))
        return 0;
    if (two && !writeBlock(file, *second, b.as<TracePoint>(), *calibration, true))
        return 0;
    // A close that fails also gives 0, so 1 means that each write and the close succeeded.
    return file.close() ? 1 : 0;
}

int SaveTraces(const char* fileName, const ROI_TRACE* first, const ROI_TRACE* second,
               const ROI_CALIBRATION* calibration, TraceFileKind kind) {
    // The lambda carries kind along, because SaveTwoBlocks calls its writer with five arguments
    // and knows nothing of the trace kinds.
    return SaveTwoBlocks(
        fileName, first, second, calibration, TraceBytes,
        [kind](PlotTextFile& f, const ROI_TRACE& t, const TracePoint* p, const ROI_CALIBRATION& c,
               bool secondBlock) { return WriteTraceBlock(f, t, p, c, secondBlock, kind); });
}

} // namespace

int ROI_SaveProfile(char* FileName, ROI_PROFILE* lpProfile, ROI_PROFILE* lpProfile2,
                    ROI_CALIBRATION* Calibration) {
    return SaveTwoBlocks(FileName, lpProfile, lpProfile2, Calibration, ProfileBytes,
                         WriteProfileBlock);
}

int ROI_SaveAverageIntensity(char* FileName, ROI_TRACE* lpTrace, ROI_TRACE* lpTrace2,
                             ROI_CALIBRATION* Calibration) {
    return SaveTraces(FileName, lpTrace, lpTrace2, Calibration, TraceFileKind::Average);
}

int ROI_SaveIntegratedIntensity(char* FileName, ROI_TRACE* lpTrace, ROI_TRACE* lpTrace2,
                                ROI_CALIBRATION* Calibration) {
    return SaveTraces(FileName, lpTrace, lpTrace2, Calibration, TraceFileKind::Integrated);
}

} // namespace regionkit
