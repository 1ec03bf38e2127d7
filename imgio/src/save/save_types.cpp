/*
 * Maps a save type number to the functions that write it, in one constant table that the save road
 * reads through saveTypeRow. The whole-image writers take a writable path, while the region
 * writers and their pretests take a constant one. Two small templates fit writers of other
 * signatures to the whole-image pointer type, so the rows hold plain function pointers. An entry
 * left out of a row stays null, which callers must test before calling. The position in the table
 * is the type number, so unused numbers keep an empty row to hold the later ones in place.
 */
#include "save_types.h"

#include "avi_state.h"
#include "biorad_pic_file.h"
#include "imgio/imgio.h"
#include "size_limited_save.h"
#include "tiff_slices.h"

#include <array>

namespace imgio {
namespace {

// A function taking const char* cannot be stored as an ImageWriter, whose path is char*. Each
// instance is a real function of the right type that passes the path on unchanged.
template <int32_t (*Writer)(const char*, MM_IMAGE_HANDLE)>
int32_t writeAtConstPath(char* path, MM_IMAGE_HANDLE image) {
    return Writer(path, image);
}

// ImageWriter has no room for a save type, so it is fixed at compile time; types 7 and 14 share
// one writer this way.
template <int32_t SaveType> int32_t writeTifUnderSizeLimitAs(char* path, MM_IMAGE_HANDLE image) {
    return WriteTIFUnderSizeLimit(path, SaveType, image);
}

// Indexed by FM_SAVE_TYPE.
const std::array<SaveTypeRow, 17> kSaveTypes = {{
    /* 0 no type */ {},

    /* 1 FM_SAVE_PIC */
    {.whole = writeAtConstPath<WritePIC>,
     .slices = FM_WriteNDPICSlices,
     .slicesPretest = FM_PretestWriteNDPICSlices},

    /* 2 FM_SAVE_DIB */
    {.whole = writeAtConstPath<WriteDIB>,
     .slices = FM_WriteNDDIBSlices,
     .slicesPretest = FM_PretestWriteNDDIBSlices},

    /* 3 FM_SAVE_FEN */
    {.whole = writeAtConstPath<WriteFEN>,
     .slices = FM_WriteNDFENSlices,
     .slicesPretest = FM_PretestWriteNDFENSlices},

    /* 4 FM_SAVE_KTN */ {.whole = writeAtConstPath<WriteKTN>, .slices = FM_WriteNDKTNSlices},

    /* 5 FM_SAVE_MVX */
    {.whole = writeAtConstPath<WriteMVX>,
     .slices = FM_WriteNDMVXSlices,
     .slicesPretest = FM_PretestWriteNDMVXSlices,
     .stack = WriteNDMVXStacks,
     .stackPretest = PretestWriteNDMVXStacks},

    /* 6 FM_SAVE_PMI */
    {.whole = writeAtConstPath<WritePMI>,
     .slices = FM_WriteNDPMISlices,
     .slicesPretest = FM_PretestWriteNDPMISlices},

    /* 7 FM_SAVE_TIF */
    {.whole = writeTifUnderSizeLimitAs<FM_SAVE_TIF>,
     .slices = FM_WriteNDTIFSlices,
     .slicesPretest = FM_PretestWriteNDTIFSlices,
     .stack = WriteNDTIF,
     .stackPretest = PretestWriteNDTIF},

    /* 8 FM_SAVE_TIF_LZW */
    {.whole = writeAtConstPath<WriteTIFLZW>,
     .slices = FM_WriteNDTIFLZWSlices,
     .slicesPretest = FM_PretestWriteNDTIFLZWSlices,
     .stack = WriteNDTIFLZW,
     .stackPretest = PretestWriteNDTIFLZW},

    /* 9 FM_SAVE_AVI */
    {.whole = writeAtConstPath<WriteAVI>,
     .slices = FM_WriteNDAVISlices,
     .slicesPretest = FM_PretestWriteNDAVISlices,
     .stack = WriteNDAVI,
     .stackPretest = PretestWriteNDAVI},

    /* 10 FM_SAVE_ICS */ {.whole = writeAtConstPath<WriteICS>},

    /* 11 FM_SAVE_JPEG */ {.whole = writeAtConstPath<WriteJPEG>},

    /* 12 FM_SAVE_TIF_SINGLES */ {.whole = writeAtConstPath<WriteTIFSNG>},

    /* 13 FM_SAVE_TIF824_SINGLES */ {.whole = WriteTIF_824bit_singles},

    /* 14 FM_SAVE_TIF824 */ {.whole = writeTifUnderSizeLimitAs<FM_SAVE_TIF824>},

    /* 15 not used */ {},

    /* 16 FM_SAVE_TIF_SINGLES_NOMETA */ {.whole = writeAtConstPath<WriteTIFSNGNoMeta>},
}};

const SaveTypeRow kNoSaveType{};

} // namespace

// Callers need no range check of their own: -1 and 17 give the same null writers as the empty rows
// 0 and 15. Both sources are static, so the reference stays valid.
const SaveTypeRow& saveTypeRow(int32_t type) {
    return type >= 0 && static_cast<size_t>(type) < kSaveTypes.size() ? kSaveTypes[type]
                                                                      : kNoSaveType;
}

} // namespace imgio
