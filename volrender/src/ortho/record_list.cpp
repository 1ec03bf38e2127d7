/*
 * Keeps recorded voxel indices in the viewer and turns them into text only when asked. The list
 * box items and the file text take the same path: name the columns, evaluate each mark against the
 * image now loaded, then format the row, so stored marks can read differently after another load.
 * Saving and restoring a sequence index both go through the sequence row of the viewer's dimension
 * table. Formatting works on plain values and leaves the viewer unchanged.
 */
#include "ortho/record_list.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <limits>

#include "volume/dimension_names.h"

namespace volrender {
namespace {

// Two decimals with "." whatever the locale.
std::string TwoDecimals(double value) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    // to_chars writes no terminating null, so the string's length has to come from the end
    // pointer.
    return std::string(text, end.ptr);
}

// The reference points into the table and must not outlive it.
const DimensionEntry& DepthRow(const DimensionTable& table) {
    return table.rows[std::size_t(table.depthRow)];
}

const DimensionEntry& SequenceRow(const DimensionTable& table) {
    return table.rows[std::size_t(table.seqRow)];
}

// Goes through the plane's stamp rather than its index, so uneven spacing shows in the result: a
// stamp position of 3 with resolution 0.5 and origin 10 gives 11.5.
double StampValue(MM_IMAGE_HANDLE image, const MM_VECTOR& position, int dimension) {
    MM_STAMP stamp{};
    MM_GetStamp(image, &stamp, position);
    return MM_GetStampPosition(&stamp, dimension) * MM_GetResolution(image, dimension) +
           MM_GetOrigin(image, dimension);
}

} // namespace

bool HasSeveralChannels(MM_IMAGE_HANDLE image) {
    const int dimension = MM_GetChannelDim(image);
    return dimension > 1 && MM_GetSize(image, dimension) > 1;
}

bool AddRecord(OrthoViewer& v) {
    if (v.records.size() >= std::size_t(kMaxRecords))
        return false;
    OrthoViewer::RecordMark record;
    record.x = v.cursor.x;
    record.y = v.cursor.y;
    record.z = v.cursor.z;
    const DimensionTable& table = v.context.table;
    // With fewer than two rows there is no sequence row to look up, and the index stays 0.
    if (table.count >= 2)
        record.sequence = int(v.context.position.Position[SequenceRow(table).dimension]);
    if (HasSeveralChannels(v.vs.image)) {
        record.multiChannel = true;
        // Without a display object each channel counts as shown; the test for it must come first
        // so that DMM_Hide is not called with 0. Entries past the image's channels stay 0.
        for (int c = 0; c < std::min(v.vs.channels, kMaxChannels); ++c)
            record.shown[std::size_t(c)] =
                v.vs.display == 0 || DMM_Hide(v.vs.display, c) == 0 ? 1 : 0;
    }
    v.records.push_back(record);
    return true;
}

void ClearRecordList(OrthoViewer& v) {
    v.records.clear();
}

bool ApplyRecordSequence(OrthoViewer& v, int index) {
    const DimensionTable& table = v.context.table;
    if (table.count < 2 || index < 0 || std::size_t(index) >= v.records.size())
        return false;
    // A reference into the viewer's context, so the assignment below moves the current position
    // itself.
    std::uint32_t& entry = v.context.position.Position[SequenceRow(table).dimension];
    const auto sequence = std::uint32_t(v.records[std::size_t(index)].sequence);
    // Records outlive a load: one past the new image's frames is not taken.
    if (entry == sequence || sequence >= std::uint32_t(SequenceRow(table).size))
        return false;
    entry = sequence;
    return true;
}

// A table with the single row "z" and several channels gives "z", "channel" and an empty third
// name; with "z" and "time" both present, "channel" lands in the third.
RecordColumns NameRecordColumns(const DimensionTable& table, bool severalChannels) {
    RecordColumns columns;
    if (table.count >= 1)
        columns[0] = DepthRow(table).name;
    if (table.count >= 2)
        columns[1] = SequenceRow(table).name;
    if (severalChannels) {
        if (columns[0].empty())
            columns[0] = "channel";
        else if (columns[1].empty())
            columns[1] = "channel";
        else
            columns[2] = "channel";
    }
    return columns;
}

bool IsTimeColumn(const std::string& name) {
    return SameNameNoCase(name, "time") || SameNameNoCase(name, "t");
}

// The channel count is the caller's, not the record's: marks 1, 0, 1 give "(0, 2)" for three
// channels but "(0)" for two. With all of them hidden the text is "()".
std::string FormatChannelList(const OrthoViewer::RecordMark& record, int channels) {
    if (!record.multiChannel)
        return "0";
    std::string text = "(";
    bool first = true;
    for (int c = 0; c < std::min(channels, kMaxChannels); ++c) {
        if (record.shown[std::size_t(c)] != 1)
            continue;
        text += (first ? "" : ", ") + std::to_string(c);
        first = false;
    }
    return text + ")";
}

std::string FormatRecordTime(double milliseconds) {
    const double rounded = milliseconds + 0.5;
    constexpr double top = double(std::numeric_limits<int>::max());
    // Limits the value before the cast, because converting a double outside int's range is
    // undefined. For example, 3725250.4 becomes 3725250 and prints as 1:02:05:250, while anything
    // too large prints as 596:31:23:647.
    const int ms = rounded >= top    ? std::numeric_limits<int>::max()
                   : rounded <= -top ? -std::numeric_limits<int>::max()
                                     : int(rounded);
    char text[64];
    std::snprintf(text, sizeof text, "%d:%02d:%02d:%03d", ms / 3600000, (ms / 60000) % 60,
                  (ms / 1000) % 60, ms % 1000);
    return text;
}

std::string RecordHeader(const RecordColumns& columns) {
    std::string header = "\t   x\t   y\t";
    // Stops at two columns, so a "channel" in the third has no heading and appears in the rows
    // only.
    for (int c = 0; c < 2; ++c)
        if (!columns[std::size_t(c)].empty())
            header +=
                columns[std::size_t(c)] + (IsTimeColumn(columns[std::size_t(c)]) ? "\t\t" : "\t");
    return header;
}

std::string FormatRecordRow(int index, const RecordRow& row, bool listBox) {
    const std::string lead = listBox ? "  " : "";
    std::string line = std::to_string(index) + "\t" + lead + TwoDecimals(row.x) + "\t" + lead +
                       TwoDecimals(row.y) + "\t";
    for (const RecordCell& cell : row.cells) {
        switch (cell.kind) {
        case RecordCell::kValue:
            line += lead + TwoDecimals(cell.value) + "\t";
            break;
        case RecordCell::kTime:
            line += lead + FormatRecordTime(cell.value) + "\t";
            break;
        case RecordCell::kText:
            // Text gets neither the lead nor a closing tab, unlike the numeric cells.
            line += cell.text;
            break;
        case RecordCell::kEmpty:
            break;
        }
    }
    return line;
}

RecordRow RecordValues(const OrthoViewer& v, const RecordColumns& columns,
                       const OrthoViewer::RecordMark& record) {
    const MM_IMAGE_HANDLE image = v.vs.image;
    const DimensionTable& table = v.context.table;
    RecordRow row;
    // Voxel index times resolution plus origin: x = 10 at 0.5 per voxel from origin 2 gives 7.
    row.x = record.x * MM_GetXres(image) + MM_GetXorg(image);
    row.y = record.y * MM_GetYres(image) + MM_GetYorg(image);
    const int d1 = DepthRow(table).dimension, d2 = SequenceRow(table).dimension;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        RecordCell& cell = row.cells[c];
        const std::string& name = columns[c];
        // Tested before the column number, since the channel list may stand in any of the three
        // columns, depending on which names were empty.
        if (name == "channel") {
            cell.kind = RecordCell::kText;
            cell.text = FormatChannelList(record, v.vs.channels);
            continue;
        }
        if (name.empty() || c == 2)
            continue;
        MM_VECTOR at{};
        // Only the depth index is set at first, so the depth value is read from the stamps at
        // sequence index 0, whatever frame the record was taken in.
        at.Position[d1] = std::uint32_t(record.z);
        const bool time = IsTimeColumn(name);
        if (c == 0) {
            cell.value = StampValue(image, at, d1);
        } else {
            at.Position[d2] = std::uint32_t(record.sequence);
            // Times are read at the first depth plane, so records from different slices of one
            // frame show the same time. Other sequence values keep the record's depth.
            if (time)
                at.Position[d1] = 0;
            cell.value = StampValue(image, at, d2);
        }
        cell.kind = time ? RecordCell::kTime : RecordCell::kValue;
    }
    return row;
}

std::vector<std::string> RecordListItems(const OrthoViewer& v) {
    // One set of names serves the header and the rows, which keeps their columns matched. Record i
    // becomes item i + 1, after the header.
    const RecordColumns columns =
        NameRecordColumns(v.context.table, HasSeveralChannels(v.vs.image));
    std::vector<std::string> items{RecordHeader(columns)};
    for (std::size_t i = 0; i < v.records.size(); ++i)
        items.push_back(FormatRecordRow(int(i), RecordValues(v, columns, v.records[i]), true));
    return items;
}

std::string RecordFileText(const OrthoViewer& v) {
    const RecordColumns columns =
        NameRecordColumns(v.context.table, HasSeveralChannels(v.vs.image));
    std::string text = RecordHeader(columns) + "\r\n";
    for (std::size_t i = 0; i < v.records.size(); ++i)
        text += FormatRecordRow(int(i), RecordValues(v, columns, v.records[i]), false) + "\r\n";
    return text;
}

bool WriteRecordFile(const std::filesystem::path& path, const std::string& text) {
    // Binary mode keeps the text's CR LF pairs as they are; text mode on Windows would write a
    // second CR. An existing file is replaced.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    file.write(text.data(), std::streamsize(text.size()));
    // Pushes buffered bytes out before the stream state is tested, so that a failed write is
    // reported here and not lost in the destructor.
    file.flush();
    return bool(file);
}

} // namespace volrender
