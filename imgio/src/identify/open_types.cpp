#include "open_types.h"

#include "avi_state.h"
#include "biorad_pic_file.h"
#include "imgio/imgio.h"
#include "lsm_reader.h"
#include "spe_file.h"
#include "stk_reader.h"
#include "tiff_slices.h"
#include "vqf_reader.h"

#include <array>

namespace imgio {
namespace {

// Indexed by FM_OPEN_TYPE; one row per type, each format's row its own.
const std::array<OpenTypeRow, 23> kOpenTypes = {{
    /* 0 no type */ {},

    /* 1 FM_OPEN_PIC */ {.whole = ReadPICFile, .slice = ReadPICSlice},

    /* 2 FM_OPEN_DIB */ {.whole = ReadDIB, .sliceReadsWhole = true},

    /* 3 FM_OPEN_FEN */ {.whole = ReadFEN, .sliceReadsWhole = true},

    /* 4 FM_OPEN_KTN */ {.whole = ReadKTN, .sliceReadsWhole = true},

    /* 5 FM_OPEN_MVX */ {.whole = ReadMVX, .slice = ReadMVXSlice},

    /* 6 FM_OPEN_MIF */ {.whole = ReadMIF, .sliceReadsWhole = true},

    /* 7 FM_OPEN_PMI */ {.whole = ReadPMI, .sliceReadsWhole = true},

    /* 8 FM_OPEN_TGA */ {.whole = ReadTGA, .sliceReadsWhole = true},

    /* 9 FM_OPEN_TIF */ {.whole = ReadTIF, .slice = ReadTIFSlice},

    /* 10 FM_OPEN_USR */ {.whole = ReadUSR, .sliceReadsWhole = true},

    /* 11 FM_OPEN_VLG */ {.whole = ReadVLG, .sliceReadsWhole = true},

    /* 12 FM_OPEN_ALL, a dialog filter only */ {},

    /* 13 FM_OPEN_GB200 */ {.whole = ReadGB200, .slice = ReadGB200Slice},

    /* 14 FM_OPEN_PI */ {.whole = ReadPI, .sliceReadsWhole = true},

    /* 15 not used */ {},

    /* 16 FM_OPEN_AVI */ {.whole = ReadAVI, .sliceReadsWhole = true},

    /* 17 FM_OPEN_ICS */ {.whole = ReadICS},

    /* 18 FM_OPEN_LSM */ {.whole = ReadLSM},

    /* 19 FM_OPEN_JPEG */ {.whole = ReadJPEG},

    /* 20 FM_OPEN_MULTILOAD, taken before the dispatcher */ {},

    /* 21 FM_OPEN_VQF */ {.whole = ReadVQF},

    /* 22 FM_OPEN_STK */ {.whole = ReadSTK},
}};

const OpenTypeRow kNoOpenType{};

} // namespace

const OpenTypeRow& openTypeRow(int32_t type) {
    return type >= 0 && static_cast<size_t>(type) < kOpenTypes.size() ? kOpenTypes[type]
                                                                      : kNoOpenType;
}

} // namespace imgio
