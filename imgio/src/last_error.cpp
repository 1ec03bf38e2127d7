// The last error and its catalogue: every code and text the library can
// report, one row each.
#include "last_error.h"

#include <array>
#include <cstdio>

namespace imgio {
namespace {

using A = ErrorRow::Args;

// A row's position is its Err value, so a new error needs its enumerator and its row at the same
// place. The args kind must agree with the conversions in the text, in number, type and order,
// because format passes exactly those arguments. Several ids may share one code: the code gives
// callers the class of failure, and the id picks the wording, as with 0x101 for both reading and
// writing a DIB. AlreadyInMemory has code 0, so it leaves a text without counting as an error.
constexpr ErrorRow kCatalogue[] = {
    {Err::NoErrors, 0, A::None, "No Errors"},
    {Err::AlreadyInMemory, 0, A::Path, "ReadImage\nFile '%s' already exists in memory"},
    {Err::CantOpenFile, 1, A::Name, "Can't open file '%s'"},
    {Err::OpenDialogError, 1, A::Text, "GetOpenFileName returned Error #%s"},
    {Err::SaveDialogError, 1, A::Text, "GetSaveFileName returned Error #%s"},
    {Err::Unsupported, 4, A::None, "Unsupported or unrecognised file type"},
    {Err::TifUnsupportedType, 4, A::Name,
     "ReadTIF\nFile '%s' unsupported or unrecognised data type"},
    {Err::TifCancelledOpenNamed, 4, A::Name, "ReadTIF\nCancelled open file '%s'"},
    {Err::InvalidRoi, 8, A::None, "Invalid reion of interest (ROI) specified"},
    {Err::DibReadCantOpen, 0x101, A::Name, "ReadDIB\nCan't open file '%s'"},
    {Err::DibWriteCantOpen, 0x101, A::Name, "WriteDIB\nCan't open file '%s'"},
    {Err::DibErrorReadingFile, 0x102, A::Name, "ReadDIB\nError reading File '%s'"},
    {Err::DibErrorReadingfile, 0x102, A::Name, "ReadDIB\nError reading file '%s'"},
    {Err::DibCorrupt, 0x102, A::Name, "ReadDIB\nCorrupt DIB file '%s'?"},
    {Err::DibUnsupported, 0x102, A::Name, "ReadDIB\nUnsupported file type '%s'?"},
    {Err::DibWriteError, 0x103, A::Name, "WriteDIB\nError writing to file '%s'"},
    {Err::DibNotBitmap, 0x104, A::Name, "ReadDIB\nFile '%s' is not a bitmap"},
    {Err::DibRle, 0x104, A::Name, "ReadDIB\nCould not load RLE File '%s'"},
    {Err::DibReadCreate, 0x105, A::Name,
     "ReadDIB\nCannot create MM image for File '%s'.\n Memory Low?"},
    {Err::DibWriteCreateLow, 0x105, A::None, "WriteDIB\nError Creating DIB for file. Memory Low?"},
    {Err::DibWriteCreate, 0x105, A::None, "WriteDIB\nError Creating DIB for file"},
    {Err::DibLock, 0x106, A::Name,
     "ReadDIB\nError reading DIB file '%s'\nCould not lock memory block. Memory Low?"},
    {Err::DibWriteProtected, 0x109, A::Name,
     "WriteDIB\nCan't open file '%s'. Is disk write protected?"},
    {Err::FenReadCantOpen, 0x201, A::Name, "ReadFEN\nCan't open file '%s'"},
    {Err::FenWriteCantOpen, 0x201, A::Name, "WriteFEN\nCan't open file '%s'"},
    {Err::FenReadError, 0x202, A::Name, "ReadFEN\nError reading File '%s'."},
    {Err::FenWriteError, 0x203, A::Name, "WriteFEN\nError writing to file '%s'"},
    {Err::FenNotFenestra, 0x204, A::Name, "ReadFEN\nFile '%s' is not a Fenestra image."},
    {Err::FenCreate, 0x205, A::Name,
     "ReadFEN\nCannot create MM image for File '%s'.\n Memory Low?"},
    {Err::FenReadLock, 0x206, A::Name,
     "ReadFEN\nError reading Fenestra file '%s'\nCould not lock memory block. Memory Low?"},
    {Err::FenWriteLock, 0x206, A::Name,
     "WriteFEN\nError writing Fenestra file '%s'\nCould not lock memory block. Memory Low?"},
    {Err::FenInvalidSource, 0x207, A::None, "WriteFEN\nError saving file.\n Invalid Source image."},
    {Err::Gb200CantOpen, 0x301, A::Name, "ReadGB200\nCan't open file '%s'"},
    {Err::Gb200ReadError, 0x302, A::Name, "ReadGB200\nError reading File '%s'"},
    {Err::Gb200NotGb200, 0x304, A::Name, "ReadGB200\nFile '%s' is not a GB200 file"},
    {Err::Gb200Create, 0x305, A::Name,
     "ReadGB200\nCannot create MM image for File '%s'.\n Memory Low?"},
    {Err::Gb200Lock, 0x306, A::Name,
     "ReadGB200\nError reading DIB file '%s'\nCould not lock memory block. Memory Low?"},
    {Err::KtnReadCantOpen, 0x401, A::Name, "ReadKTN\nCan't open file '%s'"},
    {Err::KtnWriteCantOpen, 0x401, A::Name, "WriteKTN\nCan't open file '%s'"},
    {Err::KtnReadError, 0x402, A::Name, "ReadKTN\nError reading File '%s'."},
    {Err::KtnWriteError, 0x403, A::Name, "WriteKTN\nError writing to file '%s'"},
    {Err::KtnNotKontron, 0x404, A::Name, "ReadKTN\nFile '%s' is not a Kontron image."},
    {Err::KtnCreate, 0x405, A::Name,
     "ReadKTN\nCannot create MM image for File '%s'.\n Memory Low?"},
    {Err::KtnReadLock, 0x406, A::Name,
     "ReadKTN\nError reading Kontron file '%s'\nCould not lock memory block. Memory Low?"},
    {Err::KtnWriteLock, 0x406, A::Name,
     "WriteKTN\nError writing Kontron file '%s'\nCould not lock memory block. Memory Low?"},
    {Err::KtnInvalidSource, 0x407, A::Name,
     "WriteKTN\nError saving file '%s'.\n Invalid Source image."},
    {Err::KtnWriteProtected, 0x409, A::Name,
     "WriteKTN\nCan't open file '%s'. Is disk write protected?"},
    {Err::MvxReadCantOpen, 0x501, A::Name, "ReadMVX\nCan't open file '%s'"},
    {Err::MvxWriteCantOpen, 0x501, A::Name, "WriteMVX\nCan't open file '%s'"},
    {Err::MvxReadError, 0x502, A::Name, "ReadMVX\nError reading File '%s'."},
    {Err::MvxBitsUnsupported, 0x502, A::BitsThenName,
     "ReadMVX\n%d bits per pixel is not supported.\n File '%s' is possibly a corrupt image?"},
    {Err::MvxWriteError, 0x503, A::Name, "WriteMVX\nError writing to file '%s'"},
    {Err::MvxNotMvx, 0x504, A::Name, "ReadMVX\nFile '%s' is not an MVX image."},
    {Err::MvxCreate, 0x505, A::Name,
     "ReadMVX\nCannot create MM image for File '%s'.\n Memory Low?"},
    {Err::MvxReadLock, 0x506, A::Name,
     "ReadMVX\nError reading MVX file '%s'\nCould not lock memory block. Memory Low?"},
    {Err::MvxWriteLock, 0x506, A::Name,
     "WriteMVX\nError writing MVX file '%s'\nCould not lock memory block. Memory Low?"},
    {Err::MvxInvalidSource, 0x507, A::Name,
     "WriteMVX\nError saving file '%s'.\n Invalid Source image."},
    {Err::MvxWriteProtected, 0x509, A::Name,
     "WriteMVX\nCan't open file '%s'. Is disk write protected?"},
    {Err::TifSaveCancelled, 0x600, A::Name, "WriteTIF\nFile '%s' save cancelled."},
    {Err::TifSngSaveCancelled, 0x600, A::Name, "WriteTIFSNG\nFile '%s' save cancelled."},
    {Err::TifReadCantOpen, 0x601, A::Name, "ReadTIF\nCan't open file '%s'"},
    {Err::TifReadCantOpenCapital, 0x601, A::Name, "ReadTIF\nCan't Open file '%s'"},
    {Err::TifReadCantOpenBare, 0x601, A::None, "ReadTIF\nCan't open file"},
    {Err::TifReadCancelledBare, 0x601, A::None, "ReadTIF\nCancelled open file"},
    {Err::TifWriteCantOpen, 0x601, A::Name, "WriteTIF\nCan't open file '%s'"},
    {Err::TifWriteNoDiskSpace, 0x601, A::Name,
     "WriteTIF\nCan't open file '%s'. Not enough disk space?"},
    {Err::TifReadError, 0x602, A::Name, "ReadTIF\nError reading from file '%s'"},
    {Err::TifReadDirectoryError, 0x602, A::Name, "ReadTIF\nError reading directory from file '%s'"},
    {Err::TifReadNoPlane, 0x602, A::Name,
     "ReadTIF\nFile '%s' holds no plane at the position asked for"},
    {Err::TifWriteError, 0x603, A::Name, "WriteTIF\nError writing to file '%s'"},
    {Err::TifWriteCheckDiskSpace, 0x603, A::Name,
     "WriteTIF\nError writing to file '%s'. Check disk space?"},
    {Err::TifWriteSaveCancelled, 0x603, A::Name, "WriteTIF\nFile '%s' save cancelled."},
    {Err::TifWriteAborted, 0x603, A::Name, "WriteTIF\nSaving file '%s' aborted."},
    {Err::TifWriteUnsupportedType, 0x603, A::TextThenName,
     "WriteTIF\nA %s image has no TIFF layout: file '%s' not written"},
    {Err::TifNotTiff, 0x604, A::Name, "ReadTIF\nFile '%s' is not a TIFF file"},
    {Err::TifReadCreate, 0x605, A::Name,
     "ReadTIF\nCannot create MM image for File '%s'.\n Memory Low?"},
    {Err::TifReadAlloc, 0x605, A::Name,
     "ReadTIF\nCannot allocate memory for File '%s'.\n Memory Low?"},
    {Err::TifWriteAlloc, 0x605, A::Name,
     "WriteTIF\nCannot allocate memory for File '%s'.\n Memory Low?"},
    {Err::TifSngWriteAlloc, 0x605, A::Name,
     "WriteTIFSNG\nCannot allocate memory for File '%s'.\n Memory Low?"},
    {Err::TifReadLock, 0x606, A::Name,
     "ReadTIF\nError reading TIF file '%s'\nCould not lock memory block. Memory Low?"},
    {Err::TifReadLockTiff, 0x606, A::Name,
     "ReadTIF\nError reading TIFF file '%s'\nCould not lock memory block. Memory Low?"},
    {Err::TifReadCancelled, 0x606, A::Name, "ReadTIF\nCancelled open file '%s'"},
    {Err::TifWriteLock, 0x606, A::Name,
     "WriteTIF\nError writing TIF file '%s'\nCould not lock memory block. Memory Low?"},
    {Err::TifSngWriteLock, 0x606, A::Name,
     "WriteTIFSNG\nError writing single TIF file '%s'\nCould not lock memory block. Memory Low?"},
    {Err::TifWriteProtected, 0x609, A::Name,
     "WriteTIF\nCan't open file '%s'. Is disk write protected?"},
    {Err::SpeCantOpen, 0x701, A::Name, "ReadPI\nCan't open file '%s'"},
    {Err::SpeReadError, 0x702, A::Name, "ReadPI\nError reading File '%s'"},
    {Err::SpeNotSpe, 0x704, A::Name, "ReadPI\nFile '%s' is not a PI file"},
    {Err::SpeCreate, 0x705, A::Name, "ReadPI\nCannot create MM image for File '%s'.\n Memory Low?"},
    {Err::SpeLock, 0x706, A::Name,
     "ReadPI\nError reading DIB file '%s'\nCould not lock memory block. Memory Low?"},
    {Err::AviReadCancelledBare, 0x900, A::None, "ReadAVI\nOpen file cancelled"},
    {Err::AviReadCancelledNoSpace, 0x900, A::Name, "ReadAVI\nOpen file '%s'cancelled"},
    {Err::AviReadCancelled, 0x900, A::Name, "ReadAVI\nOpen file '%s' cancelled"},
    {Err::AviWriteCancelled, 0x900, A::Name, "WriteAVI\nSave file '%s'cancelled"},
    {Err::AviWriteUnsupported, 0x900, A::None,
     "WriteAVI\nUnable to save file: unsupported file type"},
    {Err::AviReadError, 0x901, A::TextThenName, "ReadAVI\nError %s reported for file '%s'"},
    {Err::AviWriteError, 0x901, A::TextThenName, "WriteAVI\nError %s reported for file '%s'"},
    {Err::AviWriteError3, 0x903, A::TextThenName, "WriteAVI\nError %s reported for file '%s'"},
    {Err::AviCreate, 0x905, A::Name,
     "ReadAVI\nCannot create MM image for File '%s'.\n Memory Low?"},
    {Err::AviReadLock, 0x906, A::Name,
     "ReadAVI\nError reading AVI file '%s'\nCould not lock memory block. Memory Low?"},
    {Err::AviWriteLock, 0x906, A::Name,
     "WriteAVI\nError writing AVI file '%s'\nCould not lock memory block. Memory Low?"},
    {Err::IcsLoad, 0xA02, A::Path900, "Error loading %.900s"},
    {Err::IcsSave, 0xA03, A::Path900, "Error saving %.900s"},
    {Err::LsmLoad, 0xB02, A::Path900, "Error loading %.900s"},
    {Err::JpegRead, 0xC02, A::Text, "%.200s"},
    {Err::JpegWrite, 0xC03, A::Text, "%.200s"},
};

// Runs at compile time and compares each row's id with its index; two swapped rows, or one
// inserted out of place, stop the build instead of giving wrong messages at run time.
constexpr bool catalogueInOrder() {
    for (size_t i = 0; i < std::size(kCatalogue); ++i)
        if (static_cast<size_t>(kCatalogue[i].id) != i)
            return false;
    return true;
}
// errorRow indexes the table directly and relies on this check.
static_assert(catalogueInOrder(), "catalogue rows must follow the Err order");

// The size includes the terminator, so a stored text has at most 1023 characters, whether it was
// formatted from a row or set directly.
constexpr size_t kTextCapacity = 1024;

// The initial values equal those resetLastError sets, so a reader that asks before any call sees
// the same as after a reset.
struct LastError {
    int32_t code = 0;
    std::string text = "No Errors";
};

// There is one record for the process, not one per thread. It is built on first use, so it exists
// even when an error is recorded during the static initialisation of another source file.
LastError& state() {
    static LastError e;
    return e;
}

// Builds the message of a row from whichever of the three values its args kind asks for; the
// others are ignored. With the path /data/cell.tif, the CantOpenFile row becomes: Can't open file
// 'cell.tif'.
std::string format(const ErrorRow& row, std::string_view path, int number, std::string_view text) {
    char buf[kTextCapacity];
    // The views need not end in a null, which %s requires, so each is copied into a string first.
    const std::string p(path);
    const std::string name(fileNamePart(path));
    const std::string t(text);
    int n = 0;
    // The format strings are the catalogue's own constants.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    switch (row.args) {
    // The text goes through %s as data, so a percent sign in such a row would be printed and not
    // read as a conversion.
    case A::None:
        n = std::snprintf(buf, sizeof buf, "%s", row.text);
        break;
    case A::Name:
        n = std::snprintf(buf, sizeof buf, row.text, name.c_str());
        break;
    case A::Path:
    // Both kinds pass the full path; the limit of Path900 lies in the row's own %.900s. With the
    // 14 characters of "Error loading " the longest such message has 914 characters and fits the
    // buffer, while a plain Path text is cut only by the buffer.
    case A::Path900:
        n = std::snprintf(buf, sizeof buf, row.text, p.c_str());
        break;
    // The number comes before the name because the row has %d before %s. Swapping them would hand
    // a pointer to %d, which is undefined behaviour. A number of 24 gives: 24 bits per pixel is
    // not supported.
    case A::BitsThenName:
        n = std::snprintf(buf, sizeof buf, row.text, number, name.c_str());
        break;
    // The caller's text fills the first %s and the file name the second, so for the text "complex"
    // and the file a.tif the unsupported TIFF row reads: A complex image has no TIFF layout: file
    // 'a.tif' not written.
    case A::TextThenName:
        n = std::snprintf(buf, sizeof buf, row.text, t.c_str(), name.c_str());
        break;
    // The path plays no part here. The JPEG rows limit the text to 200 characters through their
    // %.200s.
    case A::Text:
        n = std::snprintf(buf, sizeof buf, row.text, t.c_str());
        break;
    }
#pragma GCC diagnostic pop
    // A negative result means that formatting failed and the buffer holds nothing dependable. The
    // text is then empty, but recordError still sets the row's code.
    if (n < 0)
        return {};
    // snprintf returns the length the whole message would have had, not what it stored. For a
    // message of 1500 characters n is 1500 while the buffer holds 1023, so the smaller value keeps
    // the copy inside the buffer and leaves out the terminator.
    return std::string(buf, std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1));
}

} // namespace

const ErrorRow& errorRow(Err id) {
    // There is no search and no range check, so the id must be an enumerator that has a row.
    // CantOpenFile, for example, has the value 2 and is the third row.
    return kCatalogue[static_cast<size_t>(id)];
}

std::string_view fileNamePart(std::string_view path) {
    // The colon counts as a separator too, so C:scan.tif gives scan.tif. A path without separators
    // comes back whole, and one that ends in a separator gives an empty name. The result is a view
    // into the caller's path and lasts no longer than it.
    const size_t cut = path.find_last_of("/\\:");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// Once a nonzero code is recorded, recordError ignores later errors until this runs, so an
// operation that wants its own error reported needs a reset before it starts.
void resetLastError() {
    state().code = 0;
    state().text = "No Errors";
}

void recordError(Err id, std::string_view path, int number, std::string_view text) {
    LastError& e = state();
    // The first error wins, because it is nearest the cause. When identification cannot open a
    // file it records code 1, and the code 4 that refuseUnsupportedType then reports is dropped. A
    // row with code 0 does not close the record, so a later error replaces its text.
    if (e.code != 0)
        return;
    const ErrorRow& row = errorRow(id);
    // The text is built before the code is set. If building it throws for lack of memory, the code
    // stays 0 and the record remains open for the next error.
    e.text = format(row, path, number, text);
    e.code = row.code;
}

void setLastErrorText(std::string_view text) {
    // Replaces the text even when an error is already recorded, and leaves the code as it was. A
    // text of 2000 characters keeps its first 1023, and a shorter one is stored whole.
    state().text.assign(text.substr(0, kTextCapacity - 1));
}

int32_t lastErrorCode() {
    // A 0 does not prove that the text is "No Errors": a row with code 0 or setLastErrorText may
    // have changed it.
    return state().code;
}
const std::string& lastErrorText() {
    // The reference is to the live record, so its content changes with the next recorded error,
    // reset or direct text; a caller that needs the message later must copy it.
    return state().text;
}

} // namespace imgio
