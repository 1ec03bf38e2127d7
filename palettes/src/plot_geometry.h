// Where the LUT editor draws its plot and what a window point stands for.
// All in window pixels; `n` is the image's number of colours (256 when it
// has none), so an image of 4096 colours draws its 256 entries over the
// first sixteenth of the plot.
#pragma once

namespace palettes {

struct PlotGeometry {
    int left = 0;
    int top = 0;
    int width = 1;
    int height = 1;
    double scaleX = 1.0;
    double scaleY = 1.0;

    int right() const { return left + width; }
    int bottom() const { return top + height; }

    int xOfEntry(int k) const;
    int yOfLevel(int v) const;
    // Grey level and level of a window point, each limited to 0..255.
    int greyOfX(int px) const;
    int levelOfY(int py) const;
};

// clientLeft and clientRight of the client rectangle (the right being the
// larger of its value at opening and now), the bottom of the area above
// the button panel, and the height of a line of text.
PlotGeometry plotGeometry(int clientLeft, int clientRight, int areaBottom, int textHeight,
                          int numberOfColours);

} // namespace palettes
