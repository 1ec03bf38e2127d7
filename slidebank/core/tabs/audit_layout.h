// Layout arithmetic of the audit trail: the memos stacked in their panel and
// the printed heading of a long database path.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace slidebank {

struct MemoGeometry {
    int top = 0;
    int height = 0;
    int width = 0;
};

// n memos share the panel's height equally (integer division); each is 5
// pixels shorter than its share and 10 narrower than the panel.
std::vector<MemoGeometry> layoutAuditMemos(int count, int panelWidth, int panelHeight);

// A path wider than `usableWidth` is split after a backslash or slash: the
// last one, or an earlier one while the text before it is still too wide.
// Returns the two heading lines (the second empty when the path fits or has
// no separator).
std::pair<std::string, std::string>
splitHeading(const std::string& path, int usableWidth,
             const std::function<int(const std::string&)>& textWidth);

} // namespace slidebank
