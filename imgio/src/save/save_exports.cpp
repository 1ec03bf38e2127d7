// The save road's exports on the caller's file record: the write calls,
// their pretests, the description file, and the save calls that put the
// save dialog in front of a write.
#include "save_road.h"

#include "last_error.h"

#include "imgio/imgio_open.h"
#include "imgio/imgio_save.h"

extern "C" {

// FileName is handed over as a writable buffer: for the save types with dated folders writeImage
// changes it in place, and the caller finds the new path in the record. A null record still clears
// the last error, as writeImage would have done.
IMGIO_API int32_t FM_WriteImage(FM_FILE_RECORD* record, MM_IMAGE_HANDLE image) {
    if (!record) {
        imgio::resetLastError();
        return 0;
    }
    return imgio::writeImage(record->FileName, record->SaveExt, image);
}

// The save type comes from the argument, not from the record's SaveExt. A null record gives 0 and
// leaves the last error as it was.
IMGIO_API int32_t FM_SaveImageHeader(FM_FILE_RECORD* record, MM_IMAGE_HANDLE image,
                                     int32_t saveType) {
    return record ? imgio::saveImageHeader(record->FileName, image, saveType) : 0;
}

IMGIO_API int32_t FM_WriteNDImageSlices(FM_FILE_RECORD* record, MM_IMAGE_HANDLE image,
                                        MM_NDROI* region, int32_t lutDim) {
    return record
               ? imgio::writeNDImageSlices(record->FileName, record->SaveExt, image, region, lutDim)
               : 0;
}

IMGIO_API int32_t FM_WriteNDImage(FM_FILE_RECORD* record, MM_IMAGE_HANDLE image, MM_NDROI* region,
                                  int32_t lutDim) {
    return record ? imgio::writeNDImage(record->FileName, record->SaveExt, image, region, lutDim)
                  : 0;
}

// Takes the same arguments as FM_WriteNDImageSlices and goes through the same region check, but
// runs the pretest of the save type instead of its writer.
IMGIO_API int32_t FM_PretestWriteNDImageSlices(FM_FILE_RECORD* record, MM_IMAGE_HANDLE image,
                                               MM_NDROI* region, int32_t lutDim) {
    return record ? imgio::pretestWriteNDImageSlices(record->FileName, record->SaveExt, image,
                                                     region, lutDim)
                  : 0;
}

IMGIO_API int32_t FM_PretestWriteNDImage(FM_FILE_RECORD* record, MM_IMAGE_HANDLE image,
                                         MM_NDROI* region, int32_t lutDim) {
    return record ? imgio::pretestWriteNDImage(record->FileName, record->SaveExt, image, region,
                                               lutDim)
                  : 0;
}

// The error is cleared before the dialog so that a 0 from FileSave is not read together with the
// code of an earlier call. The write then takes path and save type from the same record, so the
// dialog has to come first.
IMGIO_API int32_t FM_SaveImage(uint32_t owner, FM_FILE_RECORD* record, MM_IMAGE_HANDLE image) {
    imgio::resetLastError();
    if (!FileSave(owner, record))
        return 0;
    return FM_WriteImage(record, image);
}

IMGIO_API int32_t FM_SaveNDImageSlices(uint32_t owner, FM_FILE_RECORD* record,
                                       MM_IMAGE_HANDLE image, MM_NDROI* region, int32_t lutDim) {
    imgio::resetLastError();
    if (!FileSave(owner, record))
        return 0;
    // The region is checked only inside this call, after the dialog has been answered.
    return FM_WriteNDImageSlices(record, image, region, lutDim);
}

// Differs from FM_SaveNDImageSlices only in the write it ends with, which uses the stack writer of
// the save type.
IMGIO_API int32_t FM_SaveNDImage(uint32_t owner, FM_FILE_RECORD* record, MM_IMAGE_HANDLE image,
                                 MM_NDROI* region, int32_t lutDim) {
    imgio::resetLastError();
    if (!FileSave(owner, record))
        return 0;
    return FM_WriteNDImage(record, image, region, lutDim);
}

} // extern "C"
