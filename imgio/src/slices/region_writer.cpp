// The ND slice family's region writer and pretest.
#include "region_writer.h"

#include "progress.h"
#include "save_services.h"

#include "imgio/imgio.h"
#include "palettefile/palettefile.h"
#include "tonecompat/tonecompat.h"

#include <array>
#include <cstdio>
#include <optional>
#include <vector>

namespace imgio {
namespace {

constexpr uint32_t kMostEntryTables = 16;

// What one entry of the LUT dimension is written with; the loop in writeRegionSlices applies it
// before each file.
struct EntryTable {
    std::array<RGBQUAD, 256> lut{};
    double min = 0, max = 0;
};

// The image's LUT and display range, put back whatever way the region
// writer ends.
class SavedLook {
public:
    // Must be constructed before the first change to the image, because it saves what it finds at
    // that moment.
    explicit SavedLook(MM_IMAGE_HANDLE image) : image_(image) {
        MM_GetLUT(image, lut_.data());
        min_ = MM_GetMapMin(image);
        max_ = MM_GetMapMax(image);
    }
    // Sets the LUT and range first and calls MAP_InitialiseMap last, the same order in which the
    // writing loop applies an entry.
    ~SavedLook() {
        MM_SetLUT(image_, lut_.data());
        MM_SetMapMin(image_, min_);
        MM_SetMapMax(image_, max_);
        MAP_InitialiseMap(image_);
    }
    // A copy would restore the image a second time, possibly after later changes to it.
    SavedLook(const SavedLook&) = delete;
    SavedLook& operator=(const SavedLook&) = delete;
    const std::array<RGBQUAD, 256>& lut() const { return lut_; }
    double min() const { return min_; }
    double max() const { return max_; }

private:
    MM_IMAGE_HANDLE image_;
    std::array<RGBQUAD, 256> lut_{};
    double min_ = 0, max_ = 0;
};

// A channel's comment LUT and range; the image's own where the comment has
// none.
EntryTable entryTableOf(MM_IMAGE_HANDLE image, int32_t channel, const SavedLook& saved) {
    EntryTable t;
    t.lut = saved.lut();
    t.min = saved.min();
    t.max = saved.max();
    // The LUT and the range are looked up separately, so a channel with only one of them in the
    // comment takes the other from the saved look.
    LUT_RGB rgb;
    if (LUT_GetCommentLUT(image, channel, &rgb))
        for (int i = 0; i < 256; ++i)
            t.lut[i] = {rgb.Entry[i].Blue, rgb.Entry[i].Green, rgb.Entry[i].Red, 0};
    uint32_t min = 0, max = 0;
    if (LUT_GetCommentMAP(image, channel, &min, &max)) {
        t.min = min;
        t.max = max;
    }
    return t;
}

} // namespace

int32_t writeRegionSlices(const SliceMember& member, const std::string& path, MM_IMAGE_HANDLE image,
                          const MM_NDROI& region, int32_t lutDim) {
    const bool asksAbort = member.cancelled != Err::NoErrors;
    if (asksAbort) {
        ShowProgressPercent(0);
        PumpMessages();
        if (IsAbortRequested()) {
            recordError(member.cancelled, path);
            return 0;
        }
    }
    if (member.title) {
        ShowProgressPercent(0);
        ShowProgressText(member.title);
    }
    const SliceNumbering numbering = numberRegion(path, region);
    // Only the name with the highest index is measured, which relies on no earlier name being
    // longer. The region must hold at least one plane, or count - 1 would wrap around.
    if (numbering.nameAt(numbering.count - 1).size() > kMaxSliceName) {
        recordError(member.cantOpen, numbering.nameAt(0));
        return 0;
    }
    // Dimensions outside 2..9 (split saves pass 10 for "none") have no
    // entries; more than 16 entries keep the image's own LUT.
    if (lutDim < 2 || lutDim > 9 || numbering.sizes.Position[lutDim] > kMostEntryTables)
        lutDim = 0;
    // Filled only when LUTs are to be changed. Every return below then restores the image through
    // its destructor; without a LUT dimension there is nothing to restore.
    std::optional<SavedLook> saved;
    std::vector<EntryTable> tables;
    if (lutDim) {
        saved.emplace(image);
        // Tables count from 0 while channels count from the region's start: a start of 3 and a
        // size of 2 read channels 3 and 4 into tables 0 and 1. All are read before the loop
        // changes the image.
        for (uint32_t k = 0; k < numbering.sizes.Position[lutDim]; ++k)
            tables.push_back(entryTableOf(
                image, static_cast<int32_t>(region.v_StartIndex.Position[lutDim] + k), *saved));
    }
    if (member.title && member.reportsTwenty)
        ShowProgressPercent(20);
    if (asksAbort) {
        PumpMessages();
        if (IsAbortRequested())
            return 0;
    }
    MM_VECTOR position = region.v_StartIndex;
    for (uint32_t done = 0; done < numbering.count; ++done) {
        // The file number comes from the position and not from the loop counter, which only bounds
        // the loop.
        const uint32_t index = numbering.indexOf(position, region);
        const std::string name = numbering.nameAt(index);
        // The files share the span from 20 % up: with four files, indexes 0 to 3 show 20, 40, 60
        // and 80. The product is made in 64 bits so that a large index cannot overflow it.
        if (numbering.count > 1 && member.title)
            ShowProgressPercent(static_cast<int>(20 + uint64_t{index} * 80 / numbering.count));
        if (numbering.count > 1 && asksAbort) {
            char text[64];
            std::snprintf(text, sizeof text, "saving image %u of %u", index + 1, numbering.count);
            ShowProgressText(text);
            PumpMessages();
            if (IsAbortRequested())
                return 0;
        }
        if (lutDim) {
            // Subtracting the start turns the position back into the table's zero-based index.
            const EntryTable& t =
                tables[position.Position[lutDim] - region.v_StartIndex.Position[lutDim]];
            MM_SetLUT(image, t.lut.data());
            MM_SetMapMin(image, t.min);
            MM_SetMapMax(image, t.max);
            MAP_InitialiseMap(image);
        }
        // A failed write ends the save at once; the files written before it stay on disk. The
        // writer gets the loop's own position by pointer, so a change it made there would alter
        // which plane comes next.
        if (!member.write(name.c_str(), image, &position))
            return 0;
        // Steps to the next plane of the region, and ends the loop when there is none.
        if (!MM_IncrementVector(&position, &region))
            break;
    }
    // Restores the image's look now, before 100 % is reported, instead of at the return.
    saved.reset();
    if (member.title)
        ShowProgressPercent(100);
    return 1;
}

int32_t pretestRegionSlices(const SliceMember& member, const std::string& path,
                            const MM_NDROI& region) {
    const SliceNumbering n = numberRegion(path, region);
    char text[1024];
    if (n.count == 1) {
        const std::string name = n.nameAt(0);
        if (!FileExists(name.c_str()))
            return 1;
        // The texts differ only in their ending: A asks about overwriting, B ends in a line break
        // and C in neither.
        const char* format = member.texts == PretestTexts::A
                                 ? "File \"%s\"\nalready exists\nOk to overwrite"
                             : member.texts == PretestTexts::B ? "File \"%s\"\nalready exists\n"
                                                               : "File \"%s\"\nalready exists";
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        // A text longer than the buffer is cut at 1023 characters.
        std::snprintf(text, sizeof text, format, name.c_str());
#pragma GCC diagnostic pop
        setLastErrorText(text);
        return 0;
    }
    // Looks at every name instead of stopping at the first hit, because the message gives the
    // number of existing files.
    uint32_t existing = 0;
    for (uint32_t i = 0; i < n.count; ++i)
        existing += FileExists(n.nameAt(i).c_str()) ? 1 : 0;
    if (existing == 0)
        return 1;
    const char* tail = member.texts == PretestTexts::A   ? "\nOk to overwrite"
                       : member.texts == PretestTexts::B ? "\n"
                                                         : "";
    // The range named is the whole save, not just the files that exist. With base "a", extension
    // ".tif", five planes and two files present, it reads "a0.tif" to "a4.tif" and 2 files.
    std::snprintf(text, sizeof text,
                  "Files \"%s0%s\" to \"%s%u%s\"\n %u File(s) already exist(s)%s", n.base.c_str(),
                  n.extension.c_str(), n.base.c_str(), n.count - 1, n.extension.c_str(), existing,
                  tail);
    setLastErrorText(text);
    return 0;
}

} // namespace imgio
