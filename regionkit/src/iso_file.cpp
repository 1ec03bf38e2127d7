// The isometric data file: the Large grid, calibrated, one line of
// tab-separated values per grid row under a title and the three ranges.
#include "iso_grid.h"
#include "plot_frame.h"
#include "plot_text_file.h"
#include "plots.h"

namespace regionkit {

int SaveIsometricFile(const char* fileName, const ROI_ISOPLOT& plot,
                      const ROI_CALIBRATION& calibration) {
    const ROI_ISODATA& g = plot.Large;
    // A grid without its values is refused before the file is made.
    IsoGridView grid(g);
    if (!grid)
        return 0;
    PlotTextFile file(fileName);
    if (!file.ok())
        return 0;
    const ROI_CALIBRATION& c = calibration;
    if (!file.write("Isometric data\n") ||
        !file.write("%s %s %3f to %3f\n", FieldText(c.XName).c_str(), FieldText(c.XUnits).c_str(),
                    g.xMin * c.XUnitsPerPixel, g.xMax * c.XUnitsPerPixel) ||
        !file.write("%s %s %3f to %3f\n", FieldText(c.YName).c_str(), FieldText(c.YUnits).c_str(),
                    g.yMin * c.YUnitsPerPixel, g.yMax * c.YUnitsPerPixel) ||
        !file.write("%s %s %3f to %3f\n\n", FieldText(c.ZName).c_str(), FieldText(c.ZUnits).c_str(),
                    g.zMin * c.ZUnitsPerPixel, g.zMax * c.ZUnitsPerPixel))
        return 0;
    for (int r = 0; r < grid.ny(); ++r) {
        if (!file.write("%d", r))
            return 0;
        for (int col = 0; col < grid.nx(); ++col)
            if (!file.write("\t%f", grid.value(r, col) * c.ZUnitsPerPixel))
                return 0;
        if (!file.write("\n"))
            return 0;
    }
    return file.close() ? 1 : 0;
}

} // namespace regionkit
