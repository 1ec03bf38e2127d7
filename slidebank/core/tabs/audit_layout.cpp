/*
 * Works out pixel positions for stacked memos, and breaks a long path in two with a text-measuring
 * function supplied by the caller.
 */
#include "core/tabs/audit_layout.h"

namespace slidebank {

std::vector<MemoGeometry> layoutAuditMemos(int count, int panelWidth, int panelHeight) {
    std::vector<MemoGeometry> memos;
    if (count <= 0)
        return memos;
    // A height of 100 for 3 memos gives shares of 33 and tops 0, 33 and 66; the pixel left over
    // stays unused.
    const int share = panelHeight / count;
    for (int i = 0; i < count; ++i)
        memos.push_back({share * i, share - 5, panelWidth - 10});
    return memos;
}

std::pair<std::string, std::string>
splitHeading(const std::string& path, int usableWidth,
             const std::function<int(const std::string&)>& textWidth) {
    if (textWidth(path) <= usableWidth)
        return {path, {}};
    std::size_t at = path.find_last_of("\\/");
    // Each pass moves the cut one separator left; at > 0 keeps at - 1 from wrapping round.
    while (at != std::string::npos && at > 0 && textWidth(path.substr(0, at + 1)) > usableWidth) {
        const std::size_t before = path.find_last_of("\\/", at - 1);
        if (before == std::string::npos)
            break;
        at = before;
    }
    if (at == std::string::npos)
        return {path, {}};
    return {path.substr(0, at + 1), path.substr(at + 1)};
}

} // namespace slidebank
