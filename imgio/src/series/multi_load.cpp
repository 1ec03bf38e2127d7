// Multi-Load: the chosen name's class, the series list and the two
// builders, the stack of a numbered series and the indexed series.
#include "multi_load.h"

#include "file_progress.h"
#include "progress.h"
#include "series_copy.h"
#include "series_names.h"

#include "imgio/imgio.h"
#include "platform/msgbox.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace imgio {
namespace {

// Loads a chosen file together with the rest of its numbered or indexed series as one image.
// MultiLoad classifies the name: class 0 is refused with a box, class 1 is read as a single TIFF,
// class 2 goes to StackSeries and the remaining classes to BuildIndexedSeries. ListSeriesFiles
// gives both builders the files to use. Each builder shapes the new image from the first file,
// then copies the files in one after another, releasing each before the next. An abort leaves a
// shorter stack, but no indexed image.
constexpr size_t kMlMaxPath = 255;

bool mlEqualNoCase(const std::string& a, std::string_view b) {
    return seriesLower(a) == seriesLower(b);
}

std::string mlImageName(const std::string& pattern) {
    return pattern + "Multiload";
}

// The index of the first dimension 2..9 named (ignoring case) after the
// field, else the lowest unnamed one of size 1, which then takes the name.
int32_t FindDimForName(MM_IMAGE_HANDLE first, std::array<std::string, 10>& names,
                       std::string_view wanted) {
    for (int32_t d = 2; d < 10; ++d)
        if (mlEqualNoCase(names[static_cast<size_t>(d)], wanted))
            return d;
    for (int32_t d = 2; d < 10; ++d)
        if (names[static_cast<size_t>(d)].empty() && MM_GetSize(first, d) == 1) {
            // Writing the name claims the dimension, so a later field with another name passes it
            // over. BuildIndexedSeries puts these names on the new image afterwards.
            names[static_cast<size_t>(d)] = std::string(wanted);
            return d;
        }
    return -1;
}

// The series' first file, read, and `sizes` set to one of its planes (every
// other dimension 1): the stack is shaped from it.
MM_IMAGE_HANDLE mlReadFirstFile(const SeriesList& list, const std::string& folder,
                                MM_VECTOR& sizes) {
    // The list must not be empty; both builders check that before calling.
    const MM_IMAGE_HANDLE first = ReadFileByName(seriesJoinPath(folder, list[0].onDisk));
    if (!first)
        return 0;
    for (auto& s : sizes.Position)
        s = 1;
    sizes.Position[0] = MM_GetSize(first, 0);
    sizes.Position[1] = MM_GetSize(first, 1);
    return first;
}

} // namespace

std::string seriesFolderOf(const std::string& path) {
    return path.substr(0, seriesNameStart(path));
}

std::unique_ptr<SeriesList> ListSeriesFiles(const std::string& path, std::string& pattern) {
    const std::string lower = seriesLower(path);
    const std::string base = SeriesBaseName(lower).value_or(std::string());
    // The cut keeps the pattern within 255 characters, with the "*" included.
    pattern = base.substr(0, 254) + "*";
    // The position is found in the lowered copy but also cuts the original path below, so lowering
    // must not change the length.
    const size_t nameStart = seriesNameStart(lower);
    const std::string ownName = lower.substr(nameStart);
    // The prefix is the part of the base inside the chosen file's folder.
    const std::string prefix = base.size() > nameStart ? base.substr(nameStart) : std::string();
    auto list = std::make_unique<SeriesList>();
    listFolderInto(*list, path.substr(0, nameStart), prefix);
    // Walking backwards means that a removal does not shift the entries still to be tested. The
    // prefix only narrows the folder listing; SameSeries decides what belongs.
    for (size_t i = list->size(); i-- > 0;)
        if (!SameSeries(ownName, (*list)[i].folded))
            list->removeAt(i);
    return list;
}

MM_IMAGE_HANDLE StackSeries(const SeriesList& list, const std::string& folder,
                            const std::string& pattern) {
    BeginFileProgress(static_cast<int32_t>(list.size()));
    const FileProgressEnd progressEnd;
    if (list.empty())
        return 0;
    MM_VECTOR sizes{};
    OwnedImage first(mlReadFirstFile(list, folder, sizes));
    if (!first)
        return 0;
    int32_t stackDim = -1;
    // The stack takes the lowest dimension the first file does not use, and the used ones keep
    // their size. If each of 8 files has 5 planes along dimension 2, the result is 5 along
    // dimension 2 and 8 along dimension 3.
    for (int32_t d = 2; d < 10; ++d) {
        const uint32_t size = MM_GetSize(first.get(), d);
        if (size > 1) {
            sizes.Position[d] = size;
        } else if (stackDim < 0) {
            stackDim = d;
        }
    }
    // A first file with every dimension in use leaves nowhere to stack.
    if (stackDim < 0)
        return 0;
    std::string stackName = seriesDimName(first.get(), stackDim);
    if (stackName.empty())
        stackName = "Time";
    sizes.Position[stackDim] = static_cast<uint32_t>(list.size());
    OwnedImage image(MM_CreateNDIM(sizes, MM_GetImageType(first.get()), 256));
    if (!image)
        return 0;
    copySeriesSettings(image.get(), first.get(), false);
    copySeriesChannelUnits(image.get(), first.get());
    const int32_t channelDim = MM_GetChannelDim(first.get());
    if (channelDim >= 3 && channelDim != stackDim)
        copySeriesAllChannels(image.get(), first.get(), 3);
    MM_SetName(image.get(), mlImageName(pattern).c_str());
    MM_SetDimName(image.get(), stackDim, stackName.c_str());
    for (int32_t d = 2; d < 10; ++d)
        if (d != stackDim && sizes.Position[d] > 1)
            MM_SetDimName(image.get(), d, seriesDimName(first.get(), d).c_str());
    // Asked of the new image, after its dimensions have been named. The answer decides whether
    // each file brings its own channel settings and whether the direct read is allowed.
    const bool stackIsChannel = MM_GetChannelDim(image.get()) == stackDim;

    // Counts the filled positions and is also the next one to fill, so a file that fails leaves no
    // gap: if the third of four fails, the fourth goes to position 2.
    uint32_t copied = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        // A later file of one plane goes straight into its leaf, unless
        // the stack runs along the channels, whose names and LUTs come from
        // each file's own image.
        const std::string path = seriesJoinPath(folder, list[i].onDisk);
        // Stored means the plane is already in place, and Declined falls back to reading the whole
        // file. With any other result the file is passed over.
        TiffLeafRead direct = TiffLeafRead::Declined;
        if (i > 0 && !stackIsChannel) {
            MM_VECTOR to{};
            to.Position[stackDim] = copied;
            direct = ReadFilePlaneInto(image.get(), to, path);
            if (direct == TiffLeafRead::Stored)
                ++copied;
        }
        OwnedImage file;
        // The first file is already in memory and is not read again. After the release, first is
        // empty and must not be used any more.
        if (i == 0)
            file.reset(first.release());
        else if (direct == TiffLeafRead::Declined)
            file.reset(ReadFileByName(path));
        if (file) {
            // The channel settings go in before the planes. If the copy then fails, copied stays
            // the same and the next file writes its settings over them.
            if (stackIsChannel)
                copySeriesChannel(image.get(), copied, file.get(), 0);
            if (CopyImageAlongDim(image.get(), stackDim, copied, file.get()) == 0)
                ++copied;
        }
        // Frees this file before the next one is read, so the loop does not hold two files at
        // once.
        file.reset();
        if (IsAbortRequested())
            break;
    }
    // Positions left over after failed files or an abort are cut off: 10 files with 7 copied give
    // a stack of 7. With nothing copied there is no image to return.
    if (copied < sizes.Position[stackDim]) {
        MM_VECTOR start{};
        MM_VECTOR trimmed = seriesSizesOf(image.get());
        trimmed.Position[stackDim] = copied;
        if (copied == 0 || MM_ResizeImage(image.get(), start, trimmed) == 0)
            return 0;
    }
    MM_VECTOR firstLeaf{};
    MM_VECTOR lastLeaf{};
    // copied is at least 1 here, because a stack with nothing copied has already returned above.
    lastLeaf.Position[stackDim] = copied - 1;
    MM_STAMP a{};
    MM_STAMP b{};
    MM_GetStamp(image.get(), &a, firstLeaf);
    MM_GetStamp(image.get(), &b, lastLeaf);
    // SpatialPosition starts at dimension 2, hence the offset. Equal positions at both ends mean
    // the files brought no usable spacing, so the leaves are numbered instead. A stack of one leaf
    // compares with itself and is numbered too.
    if (std::fabs(a.SpatialPosition[stackDim - 2] - b.SpatialPosition[stackDim - 2]) < 1e-7)
        NumberStampsAlongDim(image.get(), stackDim);
    return image.release();
}

MM_IMAGE_HANDLE BuildIndexedSeries(const SeriesList& list, const std::string& folder,
                                   const std::string& pattern) {
    // Each count is the highest index in the names plus 1, as indices start at 0. Wells 0 and 2
    // alone give a count of 3, and nothing is copied to index 1. A negative value means the name
    // lacks the field and is skipped.
    std::array<int32_t, kSeriesFieldCount> counts{};
    counts.fill(1);
    for (const SeriesListEntry& e : list.entries()) {
        const SERIES_FIELDS f = ParseIndexFields(e.folded);
        for (size_t k = 0; k < counts.size(); ++k)
            if (f.Value[k] >= 0 && f.Value[k] + 1 > counts[k])
                counts[k] = f.Value[k] + 1;
    }
    BeginFileProgress(static_cast<int32_t>(list.size()));
    const FileProgressEnd progressEnd;
    if (list.empty())
        return 0;
    MM_VECTOR sizes{};
    OwnedImage first(mlReadFirstFile(list, folder, sizes));
    if (!first)
        return 0;
    std::array<std::string, 10> names;
    for (int32_t d = 2; d < 10; ++d)
        names[static_cast<size_t>(d)] = seriesDimName(first.get(), d);

    SeriesRoles roles{};
    std::array<int32_t, kSeriesFieldCount> fieldDim{};
    fieldDim.fill(-1);
    for (int k = 0; k < kSeriesFieldCount; ++k) {
        // A field that does not vary gets no dimension, and its value is ignored when the files
        // are placed.
        if (counts[static_cast<size_t>(k)] <= 1)
            continue;
        const int32_t d = FindDimForName(first.get(), names, seriesFieldDimName(k));
        fieldDim[static_cast<size_t>(k)] = d;
        if (d >= 0)
            roles[static_cast<size_t>(d)] = 1;
    }
    // Runs after the fields have their dimensions, so role 2 replaces role 1 wherever the first
    // file itself has more than one plane.
    for (int32_t d = 2; d < 10; ++d) {
        const uint32_t size = MM_GetSize(first.get(), d);
        if (size > 1) {
            roles[static_cast<size_t>(d)] = 2;
            sizes.Position[d] = size;
        }
    }
    // For these fields the count replaces any size the first file set above. The time fields are
    // left to the next loop, because one file can hold several time points.
    for (const int k : {SeriesFieldXY, SeriesFieldWavelength, SeriesFieldZ, SeriesFieldWell,
                        SeriesFieldPlate, SeriesFieldMontage}) {
        const int32_t d = fieldDim[static_cast<size_t>(k)];
        if (d >= 0)
            sizes.Position[d] = static_cast<uint32_t>(counts[static_cast<size_t>(k)]);
    }
    std::array<int32_t, kSeriesFieldCount> perFile{};
    perFile.fill(1);
    for (const int k : {SeriesFieldTime, SeriesFieldTime1}) {
        const int32_t d = fieldDim[static_cast<size_t>(k)];
        if (d < 0)
            continue;
        const uint32_t count = static_cast<uint32_t>(counts[static_cast<size_t>(k)]);
        const uint32_t own = MM_GetSize(first.get(), d);
        if (own <= 1) {
            sizes.Position[d] = count;
            continue;
        }
        fileProgress().ProgressSuppressed = 1;
        // The last file may hold fewer time points, so its own size is read. With 4 files of 10
        // points and a last one of 6, the axis gets 3 * 10 + 6 = 36. If it cannot be read, it is
        // counted as full length.
        OwnedImage last(ReadFileByName(seriesJoinPath(folder, list[list.size() - 1].onDisk)));
        fileProgress().ProgressSuppressed = 0;
        const uint32_t lastSize = last ? MM_GetSize(last.get(), d) : own;
        perFile[static_cast<size_t>(k)] = static_cast<int32_t>(own);
        sizes.Position[d] = (count - 1) * own + lastSize;
    }
    OwnedImage image(MM_CreateNDIM(sizes, MM_GetImageType(first.get()), 256));
    if (!image)
        return 0;
    copySeriesSettings(image.get(), first.get(), true);
    copySeriesChannelUnits(image.get(), first.get());
    // Without a dimension for the wavelength field, the channels come from the first file in one
    // go. Otherwise the loop below takes them from the files, one wavelength at a time.
    if (fieldDim[SeriesFieldWavelength] < 0)
        copySeriesAllChannels(image.get(), first.get(), 2);
    MM_SetName(image.get(), mlImageName(pattern).c_str());
    for (int32_t d = 2; d < 10; ++d)
        MM_SetDimName(image.get(), d, names[static_cast<size_t>(d)].c_str());

    // Remembers the previous file's wavelength, so a run of files with the same one copies its
    // channel settings once: 0, 0, 1, 1 copies twice.
    int32_t lastWavelength = -1;
    for (size_t i = 0; i < list.size(); ++i) {
        OwnedImage file(i == 0 ? first.release()
                               : ReadFileByName(seriesJoinPath(folder, list[i].onDisk)));
        if (file) {
            const SERIES_FIELDS f = ParseIndexFields(list[i].folded);
            MM_VECTOR position{};
            // A fresh copy for each file, because the time dimensions are changed to role 2 below.
            SeriesRoles fileRoles = roles;
            for (int k = 0; k < kSeriesFieldCount; ++k) {
                const int32_t d = fieldDim[static_cast<size_t>(k)];
                if (d < 0)
                    continue;
                const int32_t v = f.Value[static_cast<size_t>(k)];
                // A name without the field lands outside the image.
                const uint32_t at = v < 0 ? sizes.Position[d] : static_cast<uint32_t>(v);
                if (k == SeriesFieldTime || k == SeriesFieldTime1) {
                    // The time index counts files, so it is scaled by the points per file: index 2
                    // with 10 points each starts at 20.
                    position.Position[d] =
                        at * static_cast<uint32_t>(perFile[static_cast<size_t>(k)]);
                    fileRoles[static_cast<size_t>(d)] = 2;
                } else {
                    position.Position[d] = at;
                }
            }
            const int32_t w = f.Value[SeriesFieldWavelength];
            if (fieldDim[SeriesFieldWavelength] >= 0 && w >= 0 && w != lastWavelength) {
                lastWavelength = w;
                copySeriesChannel(image.get(), static_cast<uint32_t>(w), file.get(), 0);
            }
            // The result is not checked, so a file that cannot be placed does not stop the series.
            // Nor does one that cannot be read.
            CopyImageAtPosition(image.get(), position, file.get(), fileRoles);
        }
        file.reset();
        // Unlike StackSeries, an abort drops everything copied so far; the image is released on
        // return.
        if (IsAbortRequested())
            return 0;
    }
    return image.release();
}

MM_IMAGE_HANDLE MultiLoad(const std::string& path) {
    // A longer path is refused, never cut into another file's name.
    if (path.size() > kMlMaxPath)
        return 0;
    const std::string& chosen = path;
    const int cls = ClassifySeriesName(chosen);
    if (cls == 0) {
        // The path is at most 255 characters here, so the message fits in 512.
        char text[512];
        std::snprintf(text, sizeof text,
                      "%s is not a proper image file name! File name must have an extension "
                      "such as .tif, .lsm etc.",
                      chosen.c_str());
        platform::ShowMessageBox(text, "Error", MB_TASKMODAL | MB_ICONWARNING);
        return 0;
    }
    if (cls == 1) {
        // Clears the counts an earlier series may have left, as this is a single file.
        fileProgress().FileCount = 0;
        fileProgress().FileIndex = 0;
        return ReadTIF(chosen.c_str());
    }
    std::string pattern;
    const std::unique_ptr<SeriesList> list = ListSeriesFiles(chosen, pattern);
    if (!list)
        return 0;
    const std::string folder = seriesFolderOf(chosen);
    // The list may still be empty here; both builders answer that with 0.
    return cls == 2 ? StackSeries(*list, folder, pattern)
                    : BuildIndexedSeries(*list, folder, pattern);
}

} // namespace imgio
