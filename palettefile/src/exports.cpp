// The exported functions: names and values of the records, the section
// primitives of acqmeta for reading and single keys, and record_places for
// replacing a LUT record. Nothing thrown inside crosses an export.
#include <cstring>
#include <string>

#include "acqmeta/acqmeta.h"
#include "acqmeta_core/comment_access.h"
#include "ascii_lut.h"
#include "palettefile/palettefile.h"
#include "record_places.h"
#include "records.h"

namespace {

using namespace palettefile;

// Runs the body and turns anything it throws, such as std::bad_alloc from building a string, into
// 0, the failure value of the exports. Section names, keys and bodies are therefore built inside
// the body and not before the call.
template <class Body> int32_t guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return 0;
    }
}

// Reads a LUT record through `get(section, block, blockSize)`, which gives
// the number of characters it copied: the channel's record, else the one of
// the older name.
template <class Get> int32_t readLut(Get&& get, int32_t channel, LUT_RGB* lut) {
    if (lut == nullptr)
        return 0;
    // Filled with NULs, so that whatever part the getter leaves unwritten ends the text for the
    // strlen below.
    std::string block(kRecordBlockSize, '\0');
    int32_t n = get(lutSection(channel).c_str(), block.data(), kRecordBlockSize);
    // The older name is tried only when the first lookup gives no characters. A record that is
    // found under the current name but does not parse makes the read fail, even if an older record
    // exists.
    if (n <= 0)
        n = get(oldLutSection(channel).c_str(), block.data(), kRecordBlockSize);
    if (n <= 0)
        return 0;
    // The view stops at the first NUL, so the parser sees the copied text and not the padding of
    // the block.
    return parseLutBody(std::string_view(block.data(), std::strlen(block.data())), *lut) ? 1 : 0;
}

// Reads a map range through `get(key, block, blockSize)`: the channel's key,
// else the older one. Nothing is stored unless both numbers were read.
template <class Get> int32_t readMap(Get&& get, int32_t channel, uint32_t* min, uint32_t* max) {
    if (min == nullptr || max == nullptr)
        return 0;
    char block[kRangeBlockSize] = {};
    int32_t n = get(mapKey(channel).c_str(), block, kRangeBlockSize);
    // As with the LUT, a range found under the current key that cannot be parsed is a failure and
    // does not lead to the older key.
    if (n <= 0)
        n = get(oldMapKey(channel).c_str(), block, kRangeBlockSize);
    if (n <= 0)
        return 0;
    const auto range = parseMapRange(block);
    if (!range)
        return 0;
    *min = range->min;
    *max = range->max;
    return 1;
}

// Dereferences without a test, so each Set checks its Buffer for null before calling this.
std::string lutBody(const LUT_RGB* lut) {
    return formatLutBody(*lut);
}

} // namespace

extern "C" {

int32_t LUT_WriteASCIILUT(const char* lpFileName, const LUT_RGB* Buffer) {
    // Buffer is tested before it is dereferenced; a null or empty file name is refused further
    // down, in writeAsciiLutFile.
    return guarded([&] { return Buffer && writeAsciiLutFile(lpFileName, *Buffer) ? 1 : 0; });
}

int32_t LUT_ReadASCIILUT(const char* lpFileName, LUT_RGB* Buffer) {
    // A failed read can still have changed Buffer, because the entries are stored while the text
    // is being parsed.
    return guarded([&] { return Buffer && readAsciiLutFile(lpFileName, *Buffer) ? 1 : 0; });
}

int32_t LUT_SetCommentLUT(MM_IMAGE_HANDLE hMMHeader, int32_t ChannelNumber, const LUT_RGB* Buffer) {
    return guarded([&] {
        if (Buffer == nullptr)
            return 0;
        // A LUT record is replaced as a whole section through the store's comment access, unlike
        // the map range, which is set as a single key.
        return replaceImageSection(acqmeta::storeComments(), hMMHeader,
                                   lutSection(ChannelNumber).c_str(), lutBody(Buffer).c_str());
    });
}

int32_t LUT_GetCommentLUT(MM_IMAGE_HANDLE hMMHeader, int32_t ChannelNumber, LUT_RGB* Buffer) {
    return guarded([&] {
        return readLut(
            [&](const char* section, char* block, uint32_t size) {
                // The null key asks for the body of the whole section, since a LUT record has no
                // keys. The count returned here only tells readLut whether something was found;
                // the caller gets 1 or 0.
                return SP_GetInfoString(hMMHeader, section, nullptr, block, size);
            },
            ChannelNumber, Buffer);
    });
}

// Removes only the record of the current name. If the image also has one under the older name,
// LUT_GetCommentLUT finds that one afterwards and still succeeds.
int32_t LUT_DeleteCommentLUT(MM_IMAGE_HANDLE hMMHeader, int32_t ChannelNumber) {
    return guarded(
        [&] { return SP_DeleteInfoString(hMMHeader, lutSection(ChannelNumber).c_str(), nullptr); });
}

int32_t LUT_SetCommentMAP(MM_IMAGE_HANDLE hMMHeader, int32_t ChannelNumber, uint32_t Min,
                          uint32_t Max) {
    return guarded([&] {
        // The ranges of all channels share one section and differ by key, so only this channel's
        // entry is written. A range of 100 to 4095 is stored as "00100 to 04095"; Min and Max are
        // not compared here.
        return SP_SetInfoString(hMMHeader, kMapSection, mapKey(ChannelNumber).c_str(),
                                formatMapRange({Min, Max}).c_str());
    });
}

int32_t LUT_GetCommentMAP(MM_IMAGE_HANDLE hMMHeader, int32_t ChannelNumber, uint32_t* Min,
                          uint32_t* Max) {
    return guarded([&] {
        return readMap(
            [&](const char* key, char* block, uint32_t size) {
                // The section is fixed and the key varies, the reverse of the LUT getters, because
                // readMap tries two keys within the same section.
                return SP_GetInfoString(hMMHeader, kMapSection, key, block, size);
            },
            ChannelNumber, Min, Max);
    });
}

int32_t LUT_DeleteCommentMAP(MM_IMAGE_HANDLE hMMHeader, int32_t ChannelNumber) {
    // Naming the key keeps the other channels' ranges; a null key, as in the LUT deletes, would
    // address the whole section. A range under the older key stays and is what the next Get
    // returns.
    return guarded(
        [&] { return SP_DeleteInfoString(hMMHeader, kMapSection, mapKey(ChannelNumber).c_str()); });
}

// A caller's text of size 0 has nothing to read; the primitives would take
// it as a text bounded by its NUL alone.
int32_t LUT_SetCommentBufferLUT(char* CommentBuffer, uint32_t BufferSize, int32_t ChannelNumber,
                                const LUT_RGB* Buffer) {
    return guarded([&] {
        if (Buffer == nullptr)
            return 0;
        // BufferSize is the room the text may grow into, not its present length: a table takes 256
        // lines, so a buffer that just fits its text has no space for a new record.
        return replaceTextSection(CommentBuffer, BufferSize, lutSection(ChannelNumber).c_str(),
                                  lutBody(Buffer).c_str());
    });
}

int32_t LUT_GetCommentBufferLUT(const char* CommentBuffer, uint32_t BufferSize,
                                int32_t ChannelNumber, LUT_RGB* Buffer) {
    return guarded([&] {
        // Refused before readLut runs, so Buffer keeps its contents.
        if (CommentBuffer == nullptr || BufferSize == 0)
            return 0;
        return readLut(
            [&](const char* section, char* block, uint32_t size) {
                // Two sizes are in play: BufferSize bounds the caller's text, and size bounds the
                // block the record is copied into.
                return SP_GetCommentBufferInfoString(CommentBuffer, BufferSize, section, nullptr,
                                                     block, size);
            },
            ChannelNumber, Buffer);
    });
}

int32_t LUT_DeleteCommentBufferLUT(char* CommentBuffer, uint32_t BufferSize,
                                   int32_t ChannelNumber) {
    return guarded([&] {
        if (CommentBuffer == nullptr || BufferSize == 0)
            return 0;
        // The text is edited in place in the caller's buffer.
        return SP_DeleteCommentBufferInfoString(CommentBuffer, BufferSize,
                                                lutSection(ChannelNumber).c_str(), nullptr);
    });
}

int32_t LUT_SetCommentBufferMAP(char* CommentBuffer, uint32_t BufferSize, int32_t ChannelNumber,
                                uint32_t Min, uint32_t Max) {
    return guarded([&] {
        // The capacity goes along with the text, since a new key can make it longer.
        return SP_SetCommentBufferInfoString(CommentBuffer, BufferSize, kMapSection,
                                             mapKey(ChannelNumber).c_str(),
                                             formatMapRange({Min, Max}).c_str());
    });
}

int32_t LUT_GetCommentBufferMAP(const char* CommentBuffer, uint32_t BufferSize,
                                int32_t ChannelNumber, uint32_t* Min, uint32_t* Max) {
    return guarded([&] {
        // Min and Max stay as they were when the text is refused here.
        if (CommentBuffer == nullptr || BufferSize == 0)
            return 0;
        return readMap(
            [&](const char* key, char* block, uint32_t size) {
                return SP_GetCommentBufferInfoString(CommentBuffer, BufferSize, kMapSection, key,
                                                     block, size);
            },
            ChannelNumber, Min, Max);
    });
}

int32_t LUT_DeleteCommentBufferMAP(char* CommentBuffer, uint32_t BufferSize,
                                   int32_t ChannelNumber) {
    return guarded([&] {
        if (CommentBuffer == nullptr || BufferSize == 0)
            return 0;
        return SP_DeleteCommentBufferInfoString(CommentBuffer, BufferSize, kMapSection,
                                                mapKey(ChannelNumber).c_str());
    });
}

int32_t LUT_SetFileLUT(const char* lpFileName, int32_t ChannelNumber, const LUT_RGB* Buffer) {
    return guarded([&] {
        if (Buffer == nullptr)
            return 0;
        // The body is formatted completely before the file is handled, so a failure to build it
        // leaves the file alone.
        return replaceFileSection(lpFileName, lutSection(ChannelNumber).c_str(),
                                  lutBody(Buffer).c_str());
    });
}

int32_t LUT_GetFileLUT(const char* lpFileName, int32_t ChannelNumber, LUT_RGB* Buffer) {
    return guarded([&] {
        return readLut(
            [&](const char* section, char* block, uint32_t size) {
                // Each lookup names the file again, so a file that has only the older record is
                // searched twice.
                return SP_GetFileInfoString(lpFileName, section, nullptr, block, size);
            },
            ChannelNumber, Buffer);
    });
}

int32_t LUT_DeleteFileLUT(const char* lpFileName, int32_t ChannelNumber) {
    return guarded([&] {
        // A null key stands for the whole section, as in the other LUT deletes.
        return SP_DeleteFileInfoString(lpFileName, lutSection(ChannelNumber).c_str(), nullptr);
    });
}

int32_t LUT_SetFileMAP(const char* lpFileName, int32_t ChannelNumber, uint32_t Min, uint32_t Max) {
    return guarded([&] {
        // Sets one key of the shared section, so the ranges of other channels in the file are
        // kept.
        return SP_SetFileInfoString(lpFileName, kMapSection, mapKey(ChannelNumber).c_str(),
                                    formatMapRange({Min, Max}).c_str());
    });
}

int32_t LUT_GetFileMAP(const char* lpFileName, int32_t ChannelNumber, uint32_t* Min,
                       uint32_t* Max) {
    return guarded([&] {
        return readMap(
            [&](const char* key, char* block, uint32_t size) {
                // Called once for the current key and, if that gives nothing, again for the older
                // one; Min and Max are written only after a range has been parsed.
                return SP_GetFileInfoString(lpFileName, kMapSection, key, block, size);
            },
            ChannelNumber, Min, Max);
    });
}

int32_t LUT_DeleteFileMAP(const char* lpFileName, int32_t ChannelNumber) {
    return guarded([&] {
        // Only the current key goes; a range under the older key can still be read from the file.
        return SP_DeleteFileInfoString(lpFileName, kMapSection, mapKey(ChannelNumber).c_str());
    });
}

} // extern "C"
