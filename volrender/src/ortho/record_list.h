// The orthogonal viewer's record list, Qt-free: positions recorded at the
// cursor (up to 512, with the channels shown at the time), the names of
// the list's three extra columns, the cells of a record (physical x and y,
// the depth and sequence values from the stamps, times as h:mm:ss:mmm, the
// channel list), the list box's items and the ".xld" file's text.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "ortho/ortho_viewer.h"

namespace volrender {

inline constexpr int kMaxRecords = 512;

// Appends the cursor with its sequence index and, for an image of several
// channels, the channels the display object shows; a full list is left as
// it is. True when a record was added.
bool AddRecord(OrthoViewer& v);
void ClearRecordList(OrthoViewer& v);
// Moves the current position to the record's sequence index: true when
// that changed it (never with fewer than 2 dimension rows, nor to an index
// past the sequence row's size).
bool ApplyRecordSequence(OrthoViewer& v, int index);

// True for an image whose channel dimension (above 1) has 2 or more planes.
bool HasSeveralChannels(MM_IMAGE_HANDLE image);

// Column 1 the depth row's name, column 2 the sequence row's; "channel"
// takes the first empty one of them, or column 3 when neither is empty.
using RecordColumns = std::array<std::string, 3>;
RecordColumns NameRecordColumns(const DimensionTable& table, bool severalChannels);
// "time" or "t", case ignored: the column counts milliseconds.
bool IsTimeColumn(const std::string& name);

// "(0, 2)" of the shown channels below `channels`, "0" for a record of a
// single-channel image.
std::string FormatChannelList(const OrthoViewer::RecordMark& record, int channels);
// Milliseconds, rounded to the nearest, as h:mm:ss:mmm.
std::string FormatRecordTime(double milliseconds);

struct RecordCell {
    enum Kind { kEmpty, kValue, kTime, kText } kind = kEmpty;
    double value = 0;
    std::string text;
};
struct RecordRow {
    double x = 0, y = 0;
    std::array<RecordCell, 3> cells;
};

// The header: a tab, "   x", a tab, "   y", a tab, then the names of
// columns 1 and 2 each with one tab (two for a time column).
std::string RecordHeader(const RecordColumns& columns);
// One record's line: index, x and y with two decimals and the cells, each
// followed by a tab; the list box's cells begin with two spaces.
std::string FormatRecordRow(int index, const RecordRow& row, bool listBox);

// A record's values from the image's origins, resolutions and stamps.
RecordRow RecordValues(const OrthoViewer& v, const RecordColumns& columns,
                       const OrthoViewer::RecordMark& record);

// The list box's items: the header, then one line per record.
std::vector<std::string> RecordListItems(const OrthoViewer& v);
// The ".xld" file: the header and one line per record, each ending in
// CR LF, "." as the decimal point.
std::string RecordFileText(const OrthoViewer& v);
// Writes the text; false when the file cannot be opened or written whole.
bool WriteRecordFile(const std::filesystem::path& path, const std::string& text);

} // namespace volrender
