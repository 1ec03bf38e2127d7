// What the "Image Contrast" dialog does to an image's display maps, without
// the widgets: the rows' maps as the dialog took them (for Cancel), each
// edit stored at once with its table rebuilt, linked shifts over all rows,
// and the windows told in order. Grey images have one row per channel (at
// most 16); colour images keep one packed map (channel 0) shown as three
// rows. Map values stay doubles throughout: packed colour levels lie in
// 2^24..2^25, where a float loses odd levels.
#pragma once

#include "imagestore/imagestore.h"
#include "platform/wintypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace tonescale {

inline constexpr int kMaxGreyRows = 16;
inline constexpr WORD kLutNotifyChanged = 1043;

struct RowMap {
    double min = 0.0;
    double max = 0.0;
    double coefficient = 1.0;
    int type = 0;
};

class MapEditor {
public:
    // The windows told of a change, in order: owner, parent, host (0: none).
    using Windows = std::array<HWND, 3>;

    MapEditor(MM_IMAGE_HANDLE image, const MM_VECTOR& position, bool colour);

    MM_IMAGE_HANDLE image() const { return image_; }
    bool colour() const { return colour_; }
    int rowCount() const { return rowCount_; }
    int channelDim() const { return channelDim_; }
    // The position with the row's channel entry (colour: channel 0).
    MM_VECTOR rowPosition(int row) const;

    // The row's map as stored now.
    RowMap read(int row) const;
    // Remembers every row's map for restoreSavedMaps.
    void saveMaps();
    const std::vector<RowMap>& savedMaps() const { return saved_; }

    // The stored coefficient when it lies in 0.1 .. 8.0; otherwise 1.0 is
    // stored and answered.
    double validCoefficient(int row);

    // Stores a grey row's range and rebuilds its table.
    void setGreyRange(int row, double min, double max);
    // Stores the packed colour range built from three levels each.
    void setColourRange(const std::array<double, 3>& mins, const std::array<double, 3>& maxs);
    // Linked grey rows: every row's stored range moves by the same shifts;
    // `clamp` brings a row's new range into its levels (as its histogram
    // does) and answers what is stored.
    using RowClamp = std::function<std::pair<double, double>(int row, double min, double max)>;
    void applyLinkedShift(double shiftMin, double shiftMax, const RowClamp& clamp);
    // Linked colour rows: the sender row's new levels against the stored
    // ones give whole-level shifts applied to all three colours (each kept
    // in 0..255); the new levels are stored and answered (min, then max).
    std::pair<std::array<double, 3>, std::array<double, 3>>
    applyLinkedColourShift(int row, double senderMin, double senderMax);

    // Curve, Invert and Exclude keep the other flags of the stored type.
    void setCurve(int row, int curve);
    void setInvert(int row, bool on);
    void setExclude(int row, bool on);
    void setCoefficient(int row, double coefficient);

    // Puts the saved maps back, rebuilds each table and calls `notify`
    // once per row.
    void restoreSavedMaps(const std::function<void()>& notify);

private:
    int storedType(int row) const;
    void storeType(int row, int type);
    void rebuild(int row);

    MM_IMAGE_HANDLE image_;
    MM_VECTOR position_;
    bool colour_;
    int channelDim_ = 0;
    int rowCount_ = 1;
    std::vector<RowMap> saved_;
};

// Sends WM_COMMAND 1043 with the image to each window in order, skipping 0.
void NotifyMapChanged(const MapEditor::Windows& windows, MM_IMAGE_HANDLE image);

} // namespace tonescale
