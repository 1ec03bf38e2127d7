/*
 * Edits an image's display maps in the image store on behalf of the dialog's rows. The store holds
 * the current state: each edit reads what it needs from there, writes the change and rebuilds the
 * table, and only the maps for Cancel are kept here. saveMaps must therefore run before the edits
 * that restoreSavedMaps is to undo. Grey rows address separate channels through rowPosition, while
 * the three colour rows share one packed map.
 */
#include "map_editor.h"

#include "contrast_maths.h"
#include "map_table.h"
#include "platform/winmsg.h"

#include <algorithm>

namespace tonescale {

MapEditor::MapEditor(MM_IMAGE_HANDLE image, const MM_VECTOR& position, bool colour)
    : image_(image), position_(position), colour_(colour) {
    if (colour_) {
        rowCount_ = 3;
        return;
    }
    channelDim_ = MM_GetChannelDim(image_);
    // The dimension later indexes Position, so only 1 to 9 is accepted. Otherwise it becomes 0 and
    // the image has a single row at the given position.
    if (channelDim_ > 0 && channelDim_ < 10) {
        const std::uint32_t n = MM_GetSize(image_, channelDim_);
        // A size of 0 still gives one row, and 40 channels give 16.
        rowCount_ = static_cast<int>(std::clamp<std::uint32_t>(n, 1, kMaxGreyRows));
    } else {
        channelDim_ = 0;
    }
}

MM_VECTOR MapEditor::rowPosition(int row) const {
    // Changes a copy, so position_ keeps the channel it was made with. Without a channel dimension
    // it is returned as it is.
    MM_VECTOR p = position_;
    if (channelDim_ > 0)
        p.Position[channelDim_] = colour_ ? 0 : static_cast<std::uint32_t>(row);
    return p;
}

int MapEditor::storedType(int row) const {
    // Colour images keep their type on the image, so the row plays no part; grey ones keep a type
    // per channel.
    return colour_ ? MM_GetMapType(image_) : MM_GetChannelMapType(image_, rowPosition(row));
}

void MapEditor::storeType(int row, int type) {
    if (colour_)
        MM_SetMapType(image_, type);
    else
        MM_SetChannelMapType(image_, rowPosition(row), type);
}

void MapEditor::rebuild(int row) {
    // Must follow the stores of range, type or coefficient, so that the table is made from the new
    // values.
    InitialiseChannelMap(image_, rowPosition(row));
}

RowMap MapEditor::read(int row) const {
    RowMap m;
    const MM_VECTOR p = rowPosition(row);
    MM_GetChannelMapMin(image_, p, &m.min);
    MM_GetChannelMapMax(image_, p, &m.max);
    m.type = storedType(row);
    // For colour the coefficient stays at RowMap's 1.0.
    if (!colour_)
        MM_GetChannelMapCoefficient(image_, p, &m.coefficient);
    return m;
}

void MapEditor::saveMaps() {
    // A second call replaces the earlier maps. For colour the three entries are equal copies of
    // the one packed map.
    saved_.clear();
    for (int row = 0; row < rowCount_; ++row)
        saved_.push_back(read(row));
}

double MapEditor::validCoefficient(int row) {
    double c = 1.0;
    if (colour_)
        return c;
    MM_GetChannelMapCoefficient(image_, rowPosition(row), &c);
    if (IsValidCoefficient(c))
        return c;
    // Stored without a rebuild, unlike setCoefficient.
    MM_SetChannelMapCoefficient(image_, rowPosition(row), 1.0);
    return 1.0;
}

void MapEditor::setGreyRange(int row, double min, double max) {
    const MM_VECTOR p = rowPosition(row);
    MM_SetChannelMapMin(image_, p, min);
    MM_SetChannelMapMax(image_, p, max);
    // One rebuild after both ends are stored, so no table is made from a new minimum with an old
    // maximum.
    rebuild(row);
}

void MapEditor::setColourRange(const std::array<double, 3>& mins,
                               const std::array<double, 3>& maxs) {
    const MM_VECTOR p = rowPosition(0);
    MM_SetChannelMapMin(image_, p, PackLevels(mins[0], mins[1], mins[2]));
    MM_SetChannelMapMax(image_, p, PackLevels(maxs[0], maxs[1], maxs[2]));
    rebuild(0);
}

void MapEditor::applyLinkedShift(double shiftMin, double shiftMax, const RowClamp& clamp) {
    for (int row = 0; row < rowCount_; ++row) {
        const RowMap m = read(row);
        // The ends move separately, so a range may change width: 100..200 with shifts 10 and 20
        // becomes 110..220 before clamping. The clamp must not be empty, as calling an empty
        // std::function throws.
        const auto [min, max] = clamp(row, m.min + shiftMin, m.max + shiftMax);
        setGreyRange(row, min, max);
    }
}

std::pair<std::array<double, 3>, std::array<double, 3>>
MapEditor::applyLinkedColourShift(int row, double senderMin, double senderMax) {
    // Read once before anything is stored, so all three colours shift from the same old levels.
    const RowMap stored = read(0);
    const int shiftMin = LinkedColourShift(senderMin, stored.min, row);
    const int shiftMax = LinkedColourShift(senderMax, stored.max, row);
    std::array<double, 3> mins{}, maxs{};
    for (int i = 0; i < 3; ++i) {
        // Each colour stops at its own limit, so the distance between colours can shrink: a shift
        // of 10 takes 20 to 30 but 250 only to 255, and shifting back gives 245.
        mins[i] = std::clamp(PackedLevel(stored.min, i) + shiftMin, 0, 255);
        maxs[i] = std::clamp(PackedLevel(stored.max, i) + shiftMax, 0, 255);
    }
    setColourRange(mins, maxs);
    return {mins, maxs};
}

void MapEditor::setCurve(int row, int curve) {
    storeType(row, TypeWithCurve(storedType(row), curve));
    rebuild(row);
}

void MapEditor::setInvert(int row, bool on) {
    storeType(row, TypeWithInvert(storedType(row), on));
    rebuild(row);
}

void MapEditor::setExclude(int row, bool on) {
    storeType(row, TypeWithExclude(storedType(row), on));
    rebuild(row);
}

void MapEditor::setCoefficient(int row, double coefficient) {
    // Stored as given; the range is checked only in validCoefficient.
    MM_SetChannelMapCoefficient(image_, rowPosition(row), coefficient);
    rebuild(row);
}

void MapEditor::restoreSavedMaps(const std::function<void()>& notify) {
    // One pass restores the shared colour map, and repeating it would only notify more often.
    const int rows = colour_ ? 1 : static_cast<int>(saved_.size());
    // The second bound covers colour when saveMaps has not run; then nothing is restored or
    // notified.
    for (int row = 0; row < rows && row < static_cast<int>(saved_.size()); ++row) {
        const RowMap& m = saved_[row];
        const MM_VECTOR p = rowPosition(row);
        MM_SetChannelMapMin(image_, p, m.min);
        MM_SetChannelMapMax(image_, p, m.max);
        storeType(row, m.type);
        if (!colour_)
            MM_SetChannelMapCoefficient(image_, p, m.coefficient);
        // Rebuilt before notifying, so a listener that redraws at once finds the restored table.
        rebuild(row);
        if (notify)
            notify();
    }
}

void NotifyMapChanged(const MapEditor::Windows& windows, MM_IMAGE_HANDLE image) {
    for (HWND w : windows)
        if (w != 0)
            ::SendMessage(w, WM_COMMAND, kLutNotifyChanged, static_cast<LPARAM>(image));
}

} // namespace tonescale
