// The process-wide last error of the library: one code and one text. An
// entry resets it; the first failure recorded after that wins, so the
// cause a host reads is the first thing that went wrong in a call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace imgio {

// Every message the library reports, one row of the catalogue each.
enum class Err {
    NoErrors,
    AlreadyInMemory,
    CantOpenFile,
    OpenDialogError,
    SaveDialogError,
    Unsupported,
    TifUnsupportedType,
    TifCancelledOpenNamed,
    InvalidRoi,
    DibReadCantOpen,
    DibWriteCantOpen,
    DibErrorReadingFile,
    DibErrorReadingfile,
    DibCorrupt,
    DibUnsupported,
    DibWriteError,
    DibNotBitmap,
    DibRle,
    DibReadCreate,
    DibWriteCreateLow,
    DibWriteCreate,
    DibLock,
    DibWriteProtected,
    FenReadCantOpen,
    FenWriteCantOpen,
    FenReadError,
    FenWriteError,
    FenNotFenestra,
    FenCreate,
    FenReadLock,
    FenWriteLock,
    FenInvalidSource,
    Gb200CantOpen,
    Gb200ReadError,
    Gb200NotGb200,
    Gb200Create,
    Gb200Lock,
    KtnReadCantOpen,
    KtnWriteCantOpen,
    KtnReadError,
    KtnWriteError,
    KtnNotKontron,
    KtnCreate,
    KtnReadLock,
    KtnWriteLock,
    KtnInvalidSource,
    KtnWriteProtected,
    MvxReadCantOpen,
    MvxWriteCantOpen,
    MvxReadError,
    MvxBitsUnsupported,
    MvxWriteError,
    MvxNotMvx,
    MvxCreate,
    MvxReadLock,
    MvxWriteLock,
    MvxInvalidSource,
    MvxWriteProtected,
    TifSaveCancelled,
    TifSngSaveCancelled,
    TifReadCantOpen,
    TifReadCantOpenCapital,
    TifReadCantOpenBare,
    TifReadCancelledBare,
    TifWriteCantOpen,
    TifWriteNoDiskSpace,
    TifReadError,
    TifReadDirectoryError,
    TifReadNoPlane,
    TifWriteError,
    TifWriteCheckDiskSpace,
    TifWriteSaveCancelled,
    TifWriteAborted,
    TifWriteUnsupportedType,
    TifNotTiff,
    TifReadCreate,
    TifReadAlloc,
    TifWriteAlloc,
    TifSngWriteAlloc,
    TifReadLock,
    TifReadLockTiff,
    TifReadCancelled,
    TifWriteLock,
    TifSngWriteLock,
    TifWriteProtected,
    SpeCantOpen,
    SpeReadError,
    SpeNotSpe,
    SpeCreate,
    SpeLock,
    AviReadCancelledBare,
    AviReadCancelledNoSpace,
    AviReadCancelled,
    AviWriteCancelled,
    AviWriteUnsupported,
    AviReadError,
    AviWriteError,
    AviWriteError3,
    AviCreate,
    AviReadLock,
    AviWriteLock,
    IcsLoad,
    IcsSave,
    LsmLoad,
    JpegRead,
    JpegWrite,
};

struct ErrorRow {
    Err id;
    int32_t code;
    // How the text's conversions are filled: see ErrorArgs.
    enum class Args { None, Name, Path, Path900, BitsThenName, TextThenName, Text } args;
    const char* text;
};

// The whole catalogue, in Err order.
const ErrorRow& errorRow(Err id);

// The file-name part of a path: what follows its last "/", "\" or ":".
std::string_view fileNamePart(std::string_view path);

// Sets code 0 and "No Errors".
void resetLastError();
// Records the row's code and text unless a code is already recorded.
// `path` fills Name, Path and Path900 conversions; `number` and `text` the
// bits and outside-text conversions.
void recordError(Err id, std::string_view path = {}, int number = 0, std::string_view text = {});
// Puts a text in place without touching the code (pretests and the
// already-in-memory refusal).
void setLastErrorText(std::string_view text);

int32_t lastErrorCode();
const std::string& lastErrorText();

} // namespace imgio
