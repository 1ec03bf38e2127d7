// The twelve section primitives: Get, Set, Delete and List on an image's
// comment, on a caller's text and on a text file.

#include "acqmeta/acqmeta.h"

#include "acqmeta_core/caller_text.h"
#include "acqmeta_core/comment_access.h"
#include "acqmeta_core/image_comment.h"
#include "comment_file.h"
#include "export_guard.h"

using acqmeta::guarded;

extern "C" {

// Returns what imageGet returns, whereas the typed getters for text reduce the same result to 1 or
// 0.
int32_t SP_GetInfoString(MM_IMAGE_HANDLE image, const char* section, const char* key, char* buffer,
                         uint32_t bufferSize) {
    return guarded([&] {
        return acqmeta::imageGet(acqmeta::storeComments(), image, section, key, buffer, bufferSize);
    });
}

// Makes the same imageSet call as the typed image setters, so section "Acquisition Parameters"
// with key "Gain Ch2" addresses the value that SP_SetGain stores for channel 2. The key must
// include the channel number here, and the value is passed on unformatted.
int32_t SP_SetInfoString(MM_IMAGE_HANDLE image, const char* section, const char* key,
                         const char* value) {
    return guarded(
        [&] { return acqmeta::imageSet(acqmeta::storeComments(), image, section, key, value); });
}

// An empty key has a wider meaning than a named one: planDelete takes it as the whole section,
// header and end line included.
int32_t SP_DeleteInfoString(MM_IMAGE_HANDLE image, const char* section, const char* key) {
    return guarded(
        [&] { return acqmeta::imageDelete(acqmeta::storeComments(), image, section, key); });
}

int32_t SP_ListInfoString(MM_IMAGE_HANDLE image, char* buffer, uint32_t bufferSize) {
    return guarded(
        [&] { return acqmeta::imageList(acqmeta::storeComments(), image, buffer, bufferSize); });
}

// textSize bounds the text that is read and bufferSize the result. Both have the same type, so the
// compiler does not notice when they are swapped.
int32_t SP_GetCommentBufferInfoString(const char* text, uint32_t textSize, const char* section,
                                      const char* key, char* buffer, uint32_t bufferSize) {
    return guarded(
        [&] { return acqmeta::textGet(text, textSize, section, key, buffer, bufferSize); });
}

// Takes the capacity of the buffer, not the length of the text, because storing a value can make
// the text longer.
int32_t SP_SetCommentBufferInfoString(char* text, uint32_t capacity, const char* section,
                                      const char* key, const char* value) {
    return guarded([&] { return acqmeta::textSet(text, capacity, section, key, value); });
}

// The text size is enough here, since a planned deletion inserts nothing and the text cannot grow.
int32_t SP_DeleteCommentBufferInfoString(char* text, uint32_t textSize, const char* section,
                                         const char* key) {
    return guarded([&] { return acqmeta::textDelete(text, textSize, section, key); });
}

int32_t SP_ListCommentBufferInfoString(const char* text, uint32_t textSize, char* buffer,
                                       uint32_t bufferSize) {
    return guarded([&] { return acqmeta::textList(text, textSize, buffer, bufferSize); });
}

// The path replaces the text and its size; section, key and result buffer keep the order used by
// the other two places.
int32_t SP_GetFileInfoString(const char* path, const char* section, const char* key, char* buffer,
                             uint32_t bufferSize) {
    return guarded([&] { return acqmeta::fileGet(path, section, key, buffer, bufferSize); });
}

int32_t SP_SetFileInfoString(const char* path, const char* section, const char* key,
                             const char* value) {
    return guarded([&] { return acqmeta::fileSet(path, section, key, value); });
}

int32_t SP_DeleteFileInfoString(const char* path, const char* section, const char* key) {
    return guarded([&] { return acqmeta::fileDelete(path, section, key); });
}

int32_t SP_ListFileInfoString(const char* path, char* buffer, uint32_t bufferSize) {
    return guarded([&] { return acqmeta::fileList(path, buffer, bufferSize); });
}

} // extern "C"
