/*
 * palettefile: a channel's colour look-up table and display map range as
 * text, in an ASCII LUT file and as records of the comment section format
 * (see acqmeta.h) in an image's comment, a caller's text or a text file.
 *
 * ASCII LUT file, written and read in the text mode of the acquisition
 * program's platform (each line ends with CR LF on disk):
 *
 *     ASCII LUT File
 *     000\t000\t000\t000        256 lines: entry index, red, green, blue
 *
 * The reader takes any text whose first three words are "ASCII", "LUT" and
 * "File", followed by 256 groups of four whitespace-separated integers; the
 * index is not compared, and each colour keeps the low 8 bits of its number.
 *
 * LUT record: the keyless section "LUT Ch<n>" whose body is 256 lines
 * "RGB <i>=<rrr>\t<ggg>\t<bbb>\r\n"; the older name "LUT <n>" is still read,
 * never deleted. A Set replaces the channel's record with one at the end of
 * the text; a Set that fails leaves the text (and the old record) as it was.
 *
 * Map-range record: the key "Map Ch<n>: Range" of section "Intensity
 * Mapping", value "<min> to <max>" with at least five digits each; the older
 * key "Map <n>: Range" is still read, never deleted.
 *
 * Every function returns 1 on success and 0 on failure and keeps no state.
 * A caller's comment text ends at its NUL and is never read past BufferSize
 * bytes; for a Set, BufferSize is its capacity.
 */
#ifndef PALETTEFILE_PALETTEFILE_H
#define PALETTEFILE_PALETTEFILE_H

#include <stdint.h>

#ifndef PALETTEFILE_EXPORT
#define PALETTEFILE_EXPORT
#endif

/* An image of the image store. */
typedef uint32_t MM_IMAGE_HANDLE;

typedef struct LUT_RGB_ENTRY {
    uint8_t Red;
    uint8_t Green;
    uint8_t Blue;
} LUT_RGB_ENTRY;

/* 256 entries of red, green and blue, in entry order. */
typedef struct LUT_RGB {
    LUT_RGB_ENTRY Entry[256];
} LUT_RGB;

#ifdef __cplusplus
static_assert(sizeof(LUT_RGB) == 768, "LUT_RGB layout");
extern "C" {
#else
_Static_assert(sizeof(LUT_RGB) == 768, "LUT_RGB layout");
#endif

PALETTEFILE_EXPORT int32_t LUT_WriteASCIILUT(const char* lpFileName, const LUT_RGB* Buffer);
/* On a failure part way, the entries before the missing group are filled. */
PALETTEFILE_EXPORT int32_t LUT_ReadASCIILUT(const char* lpFileName, LUT_RGB* Buffer);

PALETTEFILE_EXPORT int32_t LUT_SetCommentLUT(MM_IMAGE_HANDLE hMMHeader, int32_t ChannelNumber,
                                             const LUT_RGB* Buffer);
PALETTEFILE_EXPORT int32_t LUT_GetCommentLUT(MM_IMAGE_HANDLE hMMHeader, int32_t ChannelNumber,
                                             LUT_RGB* Buffer);
PALETTEFILE_EXPORT int32_t LUT_DeleteCommentLUT(MM_IMAGE_HANDLE hMMHeader, int32_t ChannelNumber);
PALETTEFILE_EXPORT int32_t LUT_SetCommentMAP(MM_IMAGE_HANDLE hMMHeader, int32_t ChannelNumber,
                                             uint32_t Min, uint32_t Max);
PALETTEFILE_EXPORT int32_t LUT_GetCommentMAP(MM_IMAGE_HANDLE hMMHeader, int32_t ChannelNumber,
                                             uint32_t* Min, uint32_t* Max);
PALETTEFILE_EXPORT int32_t LUT_DeleteCommentMAP(MM_IMAGE_HANDLE hMMHeader, int32_t ChannelNumber);

PALETTEFILE_EXPORT int32_t LUT_SetCommentBufferLUT(char* CommentBuffer, uint32_t BufferSize,
                                                   int32_t ChannelNumber, const LUT_RGB* Buffer);
PALETTEFILE_EXPORT int32_t LUT_GetCommentBufferLUT(const char* CommentBuffer, uint32_t BufferSize,
                                                   int32_t ChannelNumber, LUT_RGB* Buffer);
PALETTEFILE_EXPORT int32_t LUT_DeleteCommentBufferLUT(char* CommentBuffer, uint32_t BufferSize,
                                                      int32_t ChannelNumber);
PALETTEFILE_EXPORT int32_t LUT_SetCommentBufferMAP(char* CommentBuffer, uint32_t BufferSize,
                                                   int32_t ChannelNumber, uint32_t Min,
                                                   uint32_t Max);
PALETTEFILE_EXPORT int32_t LUT_GetCommentBufferMAP(const char* CommentBuffer, uint32_t BufferSize,
                                                   int32_t ChannelNumber, uint32_t* Min,
                                                   uint32_t* Max);
PALETTEFILE_EXPORT int32_t LUT_DeleteCommentBufferMAP(char* CommentBuffer, uint32_t BufferSize,
                                                      int32_t ChannelNumber);

PALETTEFILE_EXPORT int32_t LUT_SetFileLUT(const char* lpFileName, int32_t ChannelNumber,
                                          const LUT_RGB* Buffer);
PALETTEFILE_EXPORT int32_t LUT_GetFileLUT(const char* lpFileName, int32_t ChannelNumber,
                                          LUT_RGB* Buffer);
PALETTEFILE_EXPORT int32_t LUT_DeleteFileLUT(const char* lpFileName, int32_t ChannelNumber);
PALETTEFILE_EXPORT int32_t LUT_SetFileMAP(const char* lpFileName, int32_t ChannelNumber,
                                          uint32_t Min, uint32_t Max);
PALETTEFILE_EXPORT int32_t LUT_GetFileMAP(const char* lpFileName, int32_t ChannelNumber,
                                          uint32_t* Min, uint32_t* Max);
PALETTEFILE_EXPORT int32_t LUT_DeleteFileMAP(const char* lpFileName, int32_t ChannelNumber);

#ifdef __cplusplus
}
#endif

#endif
