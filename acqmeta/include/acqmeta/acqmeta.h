/*
 * acqmeta: single values in the section format of image comments, and the
 * acquisition parameters kept in it.
 *
 * A comment text is 8-bit text ended by a NUL, made of sections:
 *
 *     [Section]\r\n
 *     Key=Value\r\n          (key lines, or one free-text body)
 *     [Section End]\r\n
 *
 * Names and keys are matched by exact bytes. An empty key means the same as
 * a null key: the section is keyless and its body is the value. The text may
 * lie in an image's comment (kept by the image store), in a buffer the
 * caller holds, or in a text file of its own; each place has Get, Set,
 * Delete and List. The library keeps no state and shows no message.
 *
 * Results: Get gives the number of characters copied into the buffer (at
 * most bufferSize - 1, then a NUL); Set, Delete and List give 1 or 0.
 *
 * Image: an image handle of the image store (a listed image or an
 * acquisition image). An invalid handle leaves a Get buffer untouched; every
 * other failed Get empties it. Set and Delete store the whole new comment
 * through the image store and give 0 when it does not take it.
 *
 * Caller's text: the text ends at its NUL, and at textSize bytes when
 * textSize is not 0. Set edits the text in place and only when the result
 * and its NUL fit `capacity` bytes; otherwise it gives 0 and the text is
 * unchanged.
 *
 * Text file: read and written whole as a text-mode file of the acquisition
 * program's platform: CR LF becomes LF on reading, LF becomes CR LF on
 * writing, so the lines this library writes lie on disk as CR CR LF. Set
 * creates a missing file. Set and Delete give 0 when the file cannot be
 * written.
 *
 * Acquisition parameters: key lines of section "Acquisition Parameters", or
 * keyless sections "Title", "Description" and "Version". Integers are
 * written as "%d", doubles as "%f" (six decimals), both independent of the
 * locale; a number Get gives 1 and stores the number when the value starts
 * with one, else 0 with `out` untouched. A text Get gives 1 when at least
 * one character was copied. Per-channel keys end with the channel number as
 * "%d" (any int, 0 and negative ones included). The Buffer and File forms
 * of the neutral density filter are spelled "NtlDensityFilter".
 */
#ifndef ACQMETA_ACQMETA_H
#define ACQMETA_ACQMETA_H

#include <stdint.h>

#ifndef ACQMETA_EXPORT
#define ACQMETA_EXPORT
#endif

/* An image of the image store. */
typedef uint32_t MM_IMAGE_HANDLE;

#ifdef __cplusplus
extern "C" {
#endif

/* Section primitives on an image's comment. */
ACQMETA_EXPORT int32_t SP_GetInfoString(MM_IMAGE_HANDLE image, const char* section, const char* key,
                                        char* buffer, uint32_t bufferSize);
ACQMETA_EXPORT int32_t SP_SetInfoString(MM_IMAGE_HANDLE image, const char* section, const char* key,
                                        const char* value);
ACQMETA_EXPORT int32_t SP_DeleteInfoString(MM_IMAGE_HANDLE image, const char* section,
                                           const char* key);
/* The names of the complete sections, each followed by LF. */
ACQMETA_EXPORT int32_t SP_ListInfoString(MM_IMAGE_HANDLE image, char* buffer, uint32_t bufferSize);

/* Section primitives on a caller's text. */
ACQMETA_EXPORT int32_t SP_GetCommentBufferInfoString(const char* text, uint32_t textSize,
                                                     const char* section, const char* key,
                                                     char* buffer, uint32_t bufferSize);
ACQMETA_EXPORT int32_t SP_SetCommentBufferInfoString(char* text, uint32_t capacity,
                                                     const char* section, const char* key,
                                                     const char* value);
ACQMETA_EXPORT int32_t SP_DeleteCommentBufferInfoString(char* text, uint32_t textSize,
                                                        const char* section, const char* key);
ACQMETA_EXPORT int32_t SP_ListCommentBufferInfoString(const char* text, uint32_t textSize,
                                                      char* buffer, uint32_t bufferSize);

/* Section primitives on a text file. */
ACQMETA_EXPORT int32_t SP_GetFileInfoString(const char* path, const char* section, const char* key,
                                            char* buffer, uint32_t bufferSize);
ACQMETA_EXPORT int32_t SP_SetFileInfoString(const char* path, const char* section, const char* key,
                                            const char* value);
ACQMETA_EXPORT int32_t SP_DeleteFileInfoString(const char* path, const char* section,
                                               const char* key);
ACQMETA_EXPORT int32_t SP_ListFileInfoString(const char* path, char* buffer, uint32_t bufferSize);

/* Acquisition parameters. */

/* PMT voltage of a channel: key "PMT Voltage Ch<n>". */
ACQMETA_EXPORT int32_t SP_SetHighVoltage(MM_IMAGE_HANDLE image, int32_t channel, int32_t value);
ACQMETA_EXPORT int32_t SP_GetHighVoltage(MM_IMAGE_HANDLE image, int32_t channel, int32_t* out);
ACQMETA_EXPORT int32_t SP_SetBufferHighVoltage(char* text, uint32_t capacity, int32_t channel,
                                               int32_t value);
ACQMETA_EXPORT int32_t SP_GetBufferHighVoltage(const char* text, uint32_t textSize, int32_t channel,
                                               int32_t* out);
ACQMETA_EXPORT int32_t SP_SetFileHighVoltage(const char* path, int32_t channel, int32_t value);
ACQMETA_EXPORT int32_t SP_GetFileHighVoltage(const char* path, int32_t channel, int32_t* out);

/* Detector offset of a channel: key "Offset Ch<n>". */
ACQMETA_EXPORT int32_t SP_SetOffset(MM_IMAGE_HANDLE image, int32_t channel, int32_t value);
ACQMETA_EXPORT int32_t SP_GetOffset(MM_IMAGE_HANDLE image, int32_t channel, int32_t* out);
ACQMETA_EXPORT int32_t SP_SetBufferOffset(char* text, uint32_t capacity, int32_t channel,
                                          int32_t value);
ACQMETA_EXPORT int32_t SP_GetBufferOffset(const char* text, uint32_t textSize, int32_t channel,
                                          int32_t* out);
ACQMETA_EXPORT int32_t SP_SetFileOffset(const char* path, int32_t channel, int32_t value);
ACQMETA_EXPORT int32_t SP_GetFileOffset(const char* path, int32_t channel, int32_t* out);

/* Detector gain of a channel: key "Gain Ch<n>". */
ACQMETA_EXPORT int32_t SP_SetGain(MM_IMAGE_HANDLE image, int32_t channel, double value);
ACQMETA_EXPORT int32_t SP_GetGain(MM_IMAGE_HANDLE image, int32_t channel, double* out);
ACQMETA_EXPORT int32_t SP_SetBufferGain(char* text, uint32_t capacity, int32_t channel,
                                        double value);
ACQMETA_EXPORT int32_t SP_GetBufferGain(const char* text, uint32_t textSize, int32_t channel,
                                        double* out);
ACQMETA_EXPORT int32_t SP_SetFileGain(const char* path, int32_t channel, double value);
ACQMETA_EXPORT int32_t SP_GetFileGain(const char* path, int32_t channel, double* out);

/* Grey level resolution of a channel: key "Grey Level Resolution Ch<n>". */
ACQMETA_EXPORT int32_t SP_SetGRes(MM_IMAGE_HANDLE image, int32_t channel, double value);
ACQMETA_EXPORT int32_t SP_GetGRes(MM_IMAGE_HANDLE image, int32_t channel, double* out);
ACQMETA_EXPORT int32_t SP_SetBufferGRes(char* text, uint32_t capacity, int32_t channel,
                                        double value);
ACQMETA_EXPORT int32_t SP_GetBufferGRes(const char* text, uint32_t textSize, int32_t channel,
                                        double* out);
ACQMETA_EXPORT int32_t SP_SetFileGRes(const char* path, int32_t channel, double value);
ACQMETA_EXPORT int32_t SP_GetFileGRes(const char* path, int32_t channel, double* out);

/* Scan speed: key "Scan Speed". */
ACQMETA_EXPORT int32_t SP_SetScanSpeed(MM_IMAGE_HANDLE image, int32_t value);
ACQMETA_EXPORT int32_t SP_GetScanSpeed(MM_IMAGE_HANDLE image, int32_t* out);
ACQMETA_EXPORT int32_t SP_SetBufferScanSpeed(char* text, uint32_t capacity, int32_t value);
ACQMETA_EXPORT int32_t SP_GetBufferScanSpeed(const char* text, uint32_t textSize, int32_t* out);
ACQMETA_EXPORT int32_t SP_SetFileScanSpeed(const char* path, int32_t value);
ACQMETA_EXPORT int32_t SP_GetFileScanSpeed(const char* path, int32_t* out);

/* Zoom: key "Zoom Size". */
ACQMETA_EXPORT int32_t SP_SetZoomSize(MM_IMAGE_HANDLE image, double value);
ACQMETA_EXPORT int32_t SP_GetZoomSize(MM_IMAGE_HANDLE image, double* out);
ACQMETA_EXPORT int32_t SP_SetBufferZoomSize(char* text, uint32_t capacity, double value);
ACQMETA_EXPORT int32_t SP_GetBufferZoomSize(const char* text, uint32_t textSize, double* out);
ACQMETA_EXPORT int32_t SP_SetFileZoomSize(const char* path, double value);
ACQMETA_EXPORT int32_t SP_GetFileZoomSize(const char* path, double* out);

/* Integration: key "Integration". */
ACQMETA_EXPORT int32_t SP_SetIntegration(MM_IMAGE_HANDLE image, const char* value);
ACQMETA_EXPORT int32_t SP_GetIntegration(MM_IMAGE_HANDLE image, char* buffer, uint32_t bufferSize);
ACQMETA_EXPORT int32_t SP_SetBufferIntegration(char* text, uint32_t capacity, const char* value);
ACQMETA_EXPORT int32_t SP_GetBufferIntegration(const char* text, uint32_t textSize, char* buffer,
                                               uint32_t bufferSize);
ACQMETA_EXPORT int32_t SP_SetFileIntegration(const char* path, const char* value);
ACQMETA_EXPORT int32_t SP_GetFileIntegration(const char* path, char* buffer, uint32_t bufferSize);

/* Objective magnification: key "Magnification". */
ACQMETA_EXPORT int32_t SP_SetMagnification(MM_IMAGE_HANDLE image, const char* value);
ACQMETA_EXPORT int32_t SP_GetMagnification(MM_IMAGE_HANDLE image, char* buffer,
                                           uint32_t bufferSize);
ACQMETA_EXPORT int32_t SP_SetBufferMagnification(char* text, uint32_t capacity, const char* value);
ACQMETA_EXPORT int32_t SP_GetBufferMagnification(const char* text, uint32_t textSize, char* buffer,
                                                 uint32_t bufferSize);
ACQMETA_EXPORT int32_t SP_SetFileMagnification(const char* path, const char* value);
ACQMETA_EXPORT int32_t SP_GetFileMagnification(const char* path, char* buffer, uint32_t bufferSize);

/* Excitation wavelength: key "Excitation Wavelength". */
ACQMETA_EXPORT int32_t SP_SetExcitationWavelength(MM_IMAGE_HANDLE image, const char* value);
ACQMETA_EXPORT int32_t SP_GetExcitationWavelength(MM_IMAGE_HANDLE image, char* buffer,
                                                  uint32_t bufferSize);
ACQMETA_EXPORT int32_t SP_SetBufferExcitationWavelength(char* text, uint32_t capacity,
                                                        const char* value);
ACQMETA_EXPORT int32_t SP_GetBufferExcitationWavelength(const char* text, uint32_t textSize,
                                                        char* buffer, uint32_t bufferSize);
ACQMETA_EXPORT int32_t SP_SetFileExcitationWavelength(const char* path, const char* value);
ACQMETA_EXPORT int32_t SP_GetFileExcitationWavelength(const char* path, char* buffer,
                                                      uint32_t bufferSize);

/* Barrier filter of a channel: key "Barrier Filter Ch<n>". */
ACQMETA_EXPORT int32_t SP_SetChannelFilter(MM_IMAGE_HANDLE image, int32_t channel,
                                           const char* value);
ACQMETA_EXPORT int32_t SP_GetChannelFilter(MM_IMAGE_HANDLE image, int32_t channel, char* buffer,
                                           uint32_t bufferSize);
ACQMETA_EXPORT int32_t SP_SetBufferChannelFilter(char* text, uint32_t capacity, int32_t channel,
                                                 const char* value);
ACQMETA_EXPORT int32_t SP_GetBufferChannelFilter(const char* text, uint32_t textSize,
                                                 int32_t channel, char* buffer,
                                                 uint32_t bufferSize);
ACQMETA_EXPORT int32_t SP_SetFileChannelFilter(const char* path, int32_t channel,
                                               const char* value);
ACQMETA_EXPORT int32_t SP_GetFileChannelFilter(const char* path, int32_t channel, char* buffer,
                                               uint32_t bufferSize);

/* Neutral density filter: key "Neutral Density Filter". */
ACQMETA_EXPORT int32_t SP_SetNeutralDensityFilter(MM_IMAGE_HANDLE image, const char* value);
ACQMETA_EXPORT int32_t SP_GetNeutralDensityFilter(MM_IMAGE_HANDLE image, char* buffer,
                                                  uint32_t bufferSize);
ACQMETA_EXPORT int32_t SP_SetBufferNtlDensityFilter(char* text, uint32_t capacity,
                                                    const char* value);
ACQMETA_EXPORT int32_t SP_GetBufferNtlDensityFilter(const char* text, uint32_t textSize,
                                                    char* buffer, uint32_t bufferSize);
ACQMETA_EXPORT int32_t SP_SetFileNtlDensityFilter(const char* path, const char* value);
ACQMETA_EXPORT int32_t SP_GetFileNtlDensityFilter(const char* path, char* buffer,
                                                  uint32_t bufferSize);

/* Acquisition date: key "Date". */
ACQMETA_EXPORT int32_t SP_SetAcquisitionDate(MM_IMAGE_HANDLE image, const char* value);
ACQMETA_EXPORT int32_t SP_GetAcquisitionDate(MM_IMAGE_HANDLE image, char* buffer,
                                             uint32_t bufferSize);
ACQMETA_EXPORT int32_t SP_SetBufferAcquisitionDate(char* text, uint32_t capacity,
                                                   const char* value);
ACQMETA_EXPORT int32_t SP_GetBufferAcquisitionDate(const char* text, uint32_t textSize,
                                                   char* buffer, uint32_t bufferSize);
ACQMETA_EXPORT int32_t SP_SetFileAcquisitionDate(const char* path, const char* value);
ACQMETA_EXPORT int32_t SP_GetFileAcquisitionDate(const char* path, char* buffer,
                                                 uint32_t bufferSize);

/* Acquisition time: key "Time". */
ACQMETA_EXPORT int32_t SP_SetAcquisitionTime(MM_IMAGE_HANDLE image, const char* value);
ACQMETA_EXPORT int32_t SP_GetAcquisitionTime(MM_IMAGE_HANDLE image, char* buffer,
                                             uint32_t bufferSize);
ACQMETA_EXPORT int32_t SP_SetBufferAcquisitionTime(char* text, uint32_t capacity,
                                                   const char* value);
ACQMETA_EXPORT int32_t SP_GetBufferAcquisitionTime(const char* text, uint32_t textSize,
                                                   char* buffer, uint32_t bufferSize);
ACQMETA_EXPORT int32_t SP_SetFileAcquisitionTime(const char* path, const char* value);
ACQMETA_EXPORT int32_t SP_GetFileAcquisitionTime(const char* path, char* buffer,
                                                 uint32_t bufferSize);

/* Title: the body of its own section "Title". */
ACQMETA_EXPORT int32_t SP_SetTitle(MM_IMAGE_HANDLE image, const char* value);
ACQMETA_EXPORT int32_t SP_GetTitle(MM_IMAGE_HANDLE image, char* buffer, uint32_t bufferSize);
ACQMETA_EXPORT int32_t SP_SetBufferTitle(char* text, uint32_t capacity, const char* value);
ACQMETA_EXPORT int32_t SP_GetBufferTitle(const char* text, uint32_t textSize, char* buffer,
                                         uint32_t bufferSize);
ACQMETA_EXPORT int32_t SP_SetFileTitle(const char* path, const char* value);
ACQMETA_EXPORT int32_t SP_GetFileTitle(const char* path, char* buffer, uint32_t bufferSize);

/* Description: the body of its own section "Description". */
ACQMETA_EXPORT int32_t SP_SetDescription(MM_IMAGE_HANDLE image, const char* value);
ACQMETA_EXPORT int32_t SP_GetDescription(MM_IMAGE_HANDLE image, char* buffer, uint32_t bufferSize);
ACQMETA_EXPORT int32_t SP_SetBufferDescription(char* text, uint32_t capacity, const char* value);
ACQMETA_EXPORT int32_t SP_GetBufferDescription(const char* text, uint32_t textSize, char* buffer,
                                               uint32_t bufferSize);
ACQMETA_EXPORT int32_t SP_SetFileDescription(const char* path, const char* value);
ACQMETA_EXPORT int32_t SP_GetFileDescription(const char* path, char* buffer, uint32_t bufferSize);

/* Version: the body of its own section "Version". */
ACQMETA_EXPORT int32_t SP_SetVersion(MM_IMAGE_HANDLE image, const char* value);
ACQMETA_EXPORT int32_t SP_GetVersion(MM_IMAGE_HANDLE image, char* buffer, uint32_t bufferSize);
ACQMETA_EXPORT int32_t SP_SetBufferVersion(char* text, uint32_t capacity, const char* value);
ACQMETA_EXPORT int32_t SP_GetBufferVersion(const char* text, uint32_t textSize, char* buffer,
                                           uint32_t bufferSize);
ACQMETA_EXPORT int32_t SP_SetFileVersion(const char* path, const char* value);
ACQMETA_EXPORT int32_t SP_GetFileVersion(const char* path, char* buffer, uint32_t bufferSize);

#ifdef __cplusplus
}
#endif

#endif /* ACQMETA_ACQMETA_H */
