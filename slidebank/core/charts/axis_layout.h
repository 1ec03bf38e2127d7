// How a chart keeps its axis texts readable at any size: category labels
// thinned to every k-th one when they would run into each other, and count
// axes ticked at whole numbers.
#pragma once

#include <vector>

namespace slidebank {

// The smallest step k >= 1 at which every k-th label of a row of equal
// slots keeps at least `gap` apart from the next one shown. `extents` are
// the labels' sizes along the axis (their widths when horizontal, their line
// height when turned); a label stands centred in its slot.
int LabelStep(double slotSize, const std::vector<double>& extents, double gap);

// Which labels to show: every k-th one (k from LabelStep) and the last one
// too, which takes the place of the shown label before it when the two
// would run into each other.
std::vector<bool> ShownLabels(double slotSize, const std::vector<double>& extents, double gap);

// The distance of ticks on a count axis from 0 to `maximum`: a whole number
// 1, 2 or 5 times a power of ten, the smallest that gives at most
// `maxTicks` intervals.
double WholeTickInterval(double maximum, int maxTicks);

} // namespace slidebank
