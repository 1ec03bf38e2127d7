/* The image store's images: pixel types, the image header block and its
 * fields, index vectors and stamps, leaves, LUTs and channel maps, comments,
 * thumbnails, user fields, the default header and image copies.
 * Included by imagestore.h; every layout here is a file and shared-memory
 * format (little-endian, packed, fixed-width). */
#ifndef IMAGESTORE_IMAGES_H
#define IMAGESTORE_IMAGES_H

#include "imagestore/imagestore.h"

#include <stddef.h>
#include <stdint.h>

#ifndef IMAGESTORE_API
#define IMAGESTORE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef enum ImageType {
    MM_1_BIT_BINARY = 0,
    MM_4_BIT_BINARY = 1,
    MM_8_BIT_BINARY = 2,
    MM_8_BIT_GREY = 3,
    MM_12_BIT_GREY = 4,
    MM_16_BIT_GREY = 5,
    MM_32_BIT_GREY = 6,
    MM_64_BIT_GREY = 7,
    MM_24_BIT_COLOUR = 8,
    MM_32_BIT_FLOAT = 9,
    MM_64_BIT_FLOAT = 10,
    MM_32_BIT_COLOUR = 11,
    MM_24_BIT_REVCOLOUR = 12,
    MM_32_BIT_REVCOLOUR = 13,
    MM_36_BIT_COLOUR = 14,
    MM_36_BIT_REVCOLOUR = 15,
    MM_48_BIT_COLOUR = 16,
    MM_48_BIT_REVCOLOUR = 17,
    MM_64_BIT_COMPLEX = 18
} ImageType;

typedef enum ImageDimension {
    MM_1st_DIM = 0,
    MM_2nd_DIM,
    MM_3rd_DIM,
    MM_4th_DIM,
    MM_5th_DIM,
    MM_6th_DIM,
    MM_7th_DIM,
    MM_8th_DIM,
    MM_9th_DIM,
    MM_10th_DIM
} ImageDimension;

typedef enum MM_MAP_TYPE {
    MM_MAP_GAMMA = 0,
    MM_MAP_SQUARE = 1,
    MM_MAP_SQUARE_ROOT = 2,
    MM_MAP_SINE = 3,
    MM_MAP_COSINE = 4,
    MM_MAP_LOG_E = 5,
    MM_MAP_LOG_10 = 6,
    MM_MAP_EXP_E = 7,
    MM_MAP_EXP_10 = 8,
    MM_MAP_LINEAR = 9,
    MM_MAP_EXCLUDE = 0x40,
    MM_MAP_INVERT = 0x80
} MM_MAP_TYPE;

#define MM_IMAGE_UNLOCKED 0
#define MM_IMAGE_LOCKED 1
#define MM_LEAVES_PER_INDEX_BLOCK 910
#define MM_LEAF_INDEX_BLOCK_SIZE 65536
#define MM_MAX_LEAVES 997951u

#pragma pack(push, 1)

typedef struct MM_VECTOR {
    uint32_t Position[10];
} MM_VECTOR;

typedef struct MM_NDROI {
    MM_VECTOR v_StartIndex;
    MM_VECTOR v_EndIndex;
} MM_NDROI;

/* Physical position of a leaf; entry i belongs to dimension i + 2. */
typedef struct MM_STAMP {
    double SpatialPosition[8];
} MM_STAMP;

/* One colour of a LUT or palette, as device-independent bitmaps keep it.
 * Other headers that need the same type test the same guard. */
#ifndef TARVINE_HAVE_RGBQUAD
#define TARVINE_HAVE_RGBQUAD
typedef struct RGBQUAD {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
} RGBQUAD;
#endif

typedef struct MM_LUT {
    RGBQUAD Entry[256];
} MM_LUT;

typedef struct MM_DIMENSION {
    char Name[16];
    uint32_t Size;
    double Origin;
    double Resolution;
    char Units[64];
} MM_DIMENSION;

typedef struct MM_IMAGE_HEADER {
    int16_t HeaderFlag;
    uint8_t ImageStatus;
    uint8_t PixelType;
    char ImageName[256];
    MM_HANDLE DataRoot;
    int32_t NumberOfColours;
    MM_HANDLE Colours;
    MM_HANDLE AllColours;
    uint32_t CommentSize;
    MM_HANDLE Comment;
    MM_DIMENSION Dim[10];
    uint16_t ChannelDim;
    uint8_t Unused1[2];
    int16_t HeaderMapType;
    uint8_t Unused2[2];
    double HeaderMapMin;
    double HeaderMapMax;
    double MinValue;
    double MaxValue;
    MM_HANDLE MapTable;
    double Gamma;
    double Offset;
    MM_DIMENSION Grey;
    MM_HANDLE ThumbNail;
    uint32_t UserFieldSize;
    MM_HANDLE UserField;
} MM_IMAGE_HEADER;

typedef struct MM_LEAF_RECORD {
    MM_HANDLE Data;
    uint32_t Extra;
    MM_STAMP Stamp;
} MM_LEAF_RECORD;

typedef struct MM_CHANNEL_MAP {
    int16_t MapType;
    uint8_t Unused1[2];
    double MapMin;
    double MapMax;
    double HistoMin;
    double HistoMax;
    double MapCoefficient;
    uint8_t Unused2[8];
    MM_HANDLE Map;
    char Name[32];
} MM_CHANNEL_MAP;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(MM_VECTOR) == 40 && sizeof(MM_NDROI) == 80 && sizeof(MM_STAMP) == 64,
              "vector layouts");
static_assert(sizeof(MM_DIMENSION) == 100 && offsetof(MM_DIMENSION, Origin) == 20 &&
                  offsetof(MM_DIMENSION, Units) == 36,
              "dimension record layout");
static_assert(sizeof(MM_IMAGE_HEADER) == 1456, "image header layout");
static_assert(offsetof(MM_IMAGE_HEADER, DataRoot) == 260 && offsetof(MM_IMAGE_HEADER, Dim) == 284 &&
                  offsetof(MM_IMAGE_HEADER, ChannelDim) == 1284 &&
                  offsetof(MM_IMAGE_HEADER, HeaderMapType) == 1288 &&
                  offsetof(MM_IMAGE_HEADER, MinValue) == 1308 &&
                  offsetof(MM_IMAGE_HEADER, MapTable) == 1324 &&
                  offsetof(MM_IMAGE_HEADER, Grey) == 1344 &&
                  offsetof(MM_IMAGE_HEADER, ThumbNail) == 1444 &&
                  offsetof(MM_IMAGE_HEADER, UserField) == 1452,
              "image header layout");
static_assert(sizeof(MM_LEAF_RECORD) == 72, "leaf record layout");
static_assert(sizeof(MM_CHANNEL_MAP) == 88 && offsetof(MM_CHANNEL_MAP, Map) == 52 &&
                  offsetof(MM_CHANNEL_MAP, Name) == 56,
              "channel map layout");
static_assert(sizeof(MM_LUT) == 1024, "LUT layout");
#endif

/* Pixel types. */
IMAGESTORE_API int32_t GetPixelTypeInfo(int32_t type, char* name);

/* Creation. */
IMAGESTORE_API MM_IMAGE_HANDLE MM_CreateNDIM(MM_VECTOR sizes, int32_t pixelType,
                                             int32_t numberOfColours);
IMAGESTORE_API MM_IMAGE_HANDLE MM_CreateNDIM_ptr(const MM_VECTOR* sizes, int32_t pixelType,
                                                 int32_t numberOfColours);
IMAGESTORE_API MM_IMAGE_HANDLE MM_CreateImage(uint32_t width, uint32_t height, int32_t pixelType,
                                              int32_t numberOfColours);
IMAGESTORE_API MM_IMAGE_HANDLE MM_CreateStack(uint32_t width, uint32_t height, uint32_t depth,
                                              int32_t pixelType, int32_t numberOfColours);
IMAGESTORE_API MM_IMAGE_HANDLE MM_CreateDefoliatedNDIM(MM_VECTOR sizes, int32_t pixelType,
                                                       int32_t numberOfColours);
IMAGESTORE_API MM_IMAGE_HANDLE MM_CreateDefoliatedNDIM_ptr(const MM_VECTOR* sizes,
                                                           int32_t pixelType,
                                                           int32_t numberOfColours);
IMAGESTORE_API int32_t MM_CreateMultiGrabNDIM(int32_t a, int32_t b, int32_t c);

/* Leaf index. */
IMAGESTORE_API MM_HANDLE MM_AllocRoot(MM_VECTOR sizes, MM_IMAGE_HANDLE owner);
IMAGESTORE_API MM_HANDLE MM_AllocDefoliatedRoot(MM_VECTOR sizes, int32_t unused,
                                                MM_IMAGE_HANDLE owner);
IMAGESTORE_API int32_t MM_FreeRoot(MM_HANDLE root, MM_VECTOR sizes);
IMAGESTORE_API int32_t MM_AllocLeaves(MM_HANDLE root, MM_VECTOR sizes, int32_t bytesPerPixel,
                                      MM_IMAGE_HANDLE image);
IMAGESTORE_API int32_t MM_AllocLeaf(MM_HANDLE root, MM_VECTOR position, MM_VECTOR sizes,
                                    int32_t bytesPerPixel, int32_t depth, MM_IMAGE_HANDLE image,
                                    int32_t channelDim, int32_t channelCount);
IMAGESTORE_API int32_t MM_AllocDefoliatedLeaves(MM_HANDLE root, MM_VECTOR sizes,
                                                int32_t bytesPerPixel, MM_IMAGE_HANDLE image);
IMAGESTORE_API int32_t MM_AllocDefoliatedLeaf(MM_HANDLE root, MM_VECTOR position, MM_VECTOR sizes,
                                              int32_t bytesPerPixel, int32_t depth,
                                              MM_IMAGE_HANDLE image);
IMAGESTORE_API int32_t MM_FreeLeaves(MM_HANDLE root, MM_VECTOR sizes);
IMAGESTORE_API int32_t MM_FreeLeaf(MM_HANDLE root, MM_VECTOR position, MM_VECTOR sizes,
                                   int32_t depth);
IMAGESTORE_API int32_t MM_ValidateLeaves(MM_IMAGE_HANDLE image);
IMAGESTORE_API int32_t MM_ValidateLeaf(MM_HANDLE root, MM_VECTOR position, MM_VECTOR sizes,
                                       int32_t depth);
IMAGESTORE_API MM_HANDLE MM_GetDataRoot(MM_IMAGE_HANDLE image);
IMAGESTORE_API int32_t MM_SetDataRoot(MM_IMAGE_HANDLE image, MM_HANDLE root);

/* Vectors. */
IMAGESTORE_API int32_t MM_InitVector(MM_VECTOR* v, uint32_t value);
IMAGESTORE_API int32_t MM_CopyVector(MM_VECTOR* destination, const MM_VECTOR* source);
IMAGESTORE_API int32_t MM_AddVector(MM_VECTOR* result, const MM_VECTOR* a, const MM_VECTOR* b);
IMAGESTORE_API int32_t MM_SubtractVector(MM_VECTOR* result, const MM_VECTOR* a, const MM_VECTOR* b);
IMAGESTORE_API int32_t MM_ValidateVector(const MM_VECTOR* position, const MM_NDROI* range);
IMAGESTORE_API int32_t MM_ClipVector(MM_VECTOR* position, const MM_NDROI* range);
IMAGESTORE_API int32_t MM_IncrementVector(MM_VECTOR* position, const MM_NDROI* range);
IMAGESTORE_API int32_t MM_DecrementVector(MM_VECTOR* position, const MM_NDROI* range);
IMAGESTORE_API int32_t MM_InitBoundaries(MM_IMAGE_HANDLE image, MM_VECTOR* sizes, MM_NDROI* range);
IMAGESTORE_API uint32_t MM_CalculateVectorLength(MM_VECTOR sizes);
IMAGESTORE_API uint32_t VectorSize(MM_VECTOR sizes, int32_t first);
IMAGESTORE_API uint32_t MM_CalculateVectorIndex(MM_VECTOR position, MM_VECTOR sizes);
IMAGESTORE_API uint32_t VectorIndex(MM_VECTOR position, MM_VECTOR sizes, int32_t first);
IMAGESTORE_API int32_t MM_CalculateIndexVector(uint32_t index, MM_VECTOR* position,
                                               const MM_VECTOR* sizes);

/* Leaves. */
IMAGESTORE_API MM_HANDLE MM_GetData(MM_IMAGE_HANDLE image, MM_VECTOR position);
IMAGESTORE_API MM_HANDLE MM_GetData_ptr(MM_IMAGE_HANDLE image, const MM_VECTOR* position);
IMAGESTORE_API uint32_t MM_GetLeafOffset(MM_IMAGE_HANDLE image, MM_VECTOR position);
IMAGESTORE_API uint32_t MM_GetLeafOffset_ptr(MM_IMAGE_HANDLE image, const MM_VECTOR* position);
IMAGESTORE_API uint32_t MM_GetLeafSize(MM_IMAGE_HANDLE image);

/* Whole leaves copied to and from a caller's buffer of at least the leaf's size. */
IMAGESTORE_API int32_t MM_ReadBufferFromLeaf(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                             void* buffer, uint32_t bufferSize);
IMAGESTORE_API int32_t MM_ReadBufferFromLeaf_ptr(MM_IMAGE_HANDLE image, const MM_VECTOR* position,
                                                 void* buffer, uint32_t bufferSize);
IMAGESTORE_API int32_t MM_WriteBufferToLeaf(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                            const void* data, uint32_t dataSize);
IMAGESTORE_API int32_t MM_WriteBufferToLeaf_ptr(MM_IMAGE_HANDLE image, const MM_VECTOR* position,
                                                const void* data, uint32_t dataSize);
/* MM_Lock for a caller that writes every byte of a leaf never made before
   it unlocks it, of an image no one else reads meanwhile: the leaf takes a
   view kept from a freed leaf of its size in this process as it is, its
   pages mapped already and not zeroed. NULL (nothing locked) when the leaf
   was made already or no such view is kept: the caller fills it otherwise.
   A caller that stops early zeroes what it did not write. */
IMAGESTORE_API void* MM_LockNewLeafToOverwrite(MM_HANDLE leaf);
/* Bytes [offset, offset + dataSize) of a leaf written from a caller's
   buffer, as MM_WriteBufferToLeaf writes the whole leaf: a reader hands a
   large leaf over in parts while it decodes the rest. 0 when the range is
   not inside the leaf. */
IMAGESTORE_API int32_t MM_WriteBufferToLeafPart(MM_IMAGE_HANDLE image, const MM_VECTOR* position,
                                                uint32_t offset, const void* data,
                                                uint32_t dataSize);
/* Bytes [offset, offset + dataSize) of a leaf copied into a caller's
   buffer, as MM_ReadBufferFromLeaf copies the whole leaf: a writer reads a
   large leaf in parts while it sends the part before to its file. A leaf
   never made gives zeros. 0 when the range is not inside the leaf. */
IMAGESTORE_API int32_t MM_ReadBufferFromLeafPart(MM_IMAGE_HANDLE image, const MM_VECTOR* position,
                                                 uint32_t offset, void* buffer, uint32_t dataSize);
/* Bytes [offset, offset + dataSize) of a leaf copied from an open file,
   from fileOffset on, by the system without passing through the caller's
   memory: a reader hands uncompressed planes over straight from their file.
   0 when the range is not inside the leaf or the file holds fewer bytes
   (the range may then hold part of them). */
IMAGESTORE_API int32_t MM_WriteFileToLeafPart(MM_IMAGE_HANDLE image, const MM_VECTOR* position,
                                              uint32_t offset, int32_t fd, uint64_t fileOffset,
                                              uint32_t dataSize);
/* Bytes [offset, offset + dataSize) of a leaf copied into an open file at
   fileOffset by the system, without mapping the leaf in the caller: a
   writer sends uncompressed planes straight to their file. A leaf never
   made gives the file zeros. The file's position does not move. 0 when
   the range is not inside the leaf or the file takes fewer bytes (the
   file may then hold part of them). */
IMAGESTORE_API int32_t MM_WriteLeafPartToFile(MM_IMAGE_HANDLE image, const MM_VECTOR* position,
                                              uint32_t offset, int32_t fd, uint64_t fileOffset,
                                              uint32_t dataSize);

/* Stamps. */
IMAGESTORE_API int32_t MM_InitLeafStamp(MM_LEAF_RECORD* record, MM_VECTOR position);
IMAGESTORE_API int32_t MM_SetStamp(MM_IMAGE_HANDLE image, const MM_STAMP* stamp,
                                   MM_VECTOR position);
IMAGESTORE_API int32_t MM_SetStamp_ptr(MM_IMAGE_HANDLE image, const MM_STAMP* stamp,
                                       const MM_VECTOR* position);
IMAGESTORE_API int32_t MM_GetStamp(MM_IMAGE_HANDLE image, MM_STAMP* out, MM_VECTOR position);
IMAGESTORE_API int32_t MM_GetStamp_ptr(MM_IMAGE_HANDLE image, MM_STAMP* out,
                                       const MM_VECTOR* position);
IMAGESTORE_API int32_t MM_CopyStamp(MM_STAMP* destination, const MM_STAMP* source);
IMAGESTORE_API int32_t MM_SetStampPosition(MM_STAMP* stamp, int32_t dimension, double value);
IMAGESTORE_API double MM_GetStampPosition(const MM_STAMP* stamp, int32_t dimension);
IMAGESTORE_API int32_t MM_GetStampPosition_ptr(const MM_STAMP* stamp, int32_t dimension,
                                               double* out);

/* The image list. */
IMAGESTORE_API MM_IMAGE_HANDLE MM_GetImageHandle(uint32_t position);
IMAGESTORE_API int32_t MM_SetImageHandle(uint32_t position, MM_IMAGE_HANDLE image);
IMAGESTORE_API const char* MM_GetImageName(uint32_t position);
IMAGESTORE_API int32_t MM_AddImage(MM_IMAGE_HANDLE image, const char* name);
/* Gives an image whose block files remain but whose descriptors are gone its
 * descriptors back from the files and lists it again. */
IMAGESTORE_API int32_t MM_RebuildImage(MM_IMAGE_HANDLE image, uint32_t leaves, uint32_t bound);

/* Deleting images. A deleted image's views (selectors and constructors on
   it) go with it, after a question. MM_DeleteImages sets every handled array
   entry to 0; an entry left non-zero names an image that stays. */
IMAGESTORE_API int32_t MM_DeleteImage(MM_IMAGE_HANDLE image);
IMAGESTORE_API int32_t MM_DeleteImages(MM_IMAGE_HANDLE* images, int32_t count);
IMAGESTORE_API int32_t MM_DeleteAllImages(void);

/* Kept for older hosts: the acquisition list is always empty (0), and the
   checks always pass (1). */
IMAGESTORE_API int32_t MM_IsValidGrabHandle(uint32_t handle);
IMAGESTORE_API MM_IMAGE_HANDLE MM_GetGrabHandle(uint32_t position);
IMAGESTORE_API int32_t MM_AddGrabImage(uint32_t handle);
IMAGESTORE_API int32_t MM_DeleteGrabImage(uint32_t handle);
IMAGESTORE_API int32_t MM_CheckAllImages(int32_t unused);
IMAGESTORE_API int32_t MM_CheckImage(int32_t unused1, int32_t unused2);

/* Header fields: dimensions. */
IMAGESTORE_API uint32_t MM_GetSize(MM_IMAGE_HANDLE image, int32_t dim);
IMAGESTORE_API int32_t MM_SetSize(MM_IMAGE_HANDLE image, int32_t dim, uint32_t size);
IMAGESTORE_API uint32_t MM_GetWidth(MM_IMAGE_HANDLE image);
IMAGESTORE_API uint32_t MM_GetHeight(MM_IMAGE_HANDLE image);
IMAGESTORE_API uint32_t MM_GetDepth(MM_IMAGE_HANDLE image);
IMAGESTORE_API int32_t MM_SetWidth(MM_IMAGE_HANDLE image, uint32_t size);
IMAGESTORE_API int32_t MM_SetHeight(MM_IMAGE_HANDLE image, uint32_t size);
IMAGESTORE_API int32_t MM_SetDepth(MM_IMAGE_HANDLE image, uint32_t size);
IMAGESTORE_API double MM_GetOrigin(MM_IMAGE_HANDLE image, int32_t dim);
IMAGESTORE_API int32_t MM_GetOrigin_ptr(MM_IMAGE_HANDLE image, int32_t dim, double* out);
IMAGESTORE_API int32_t MM_SetOrigin(MM_IMAGE_HANDLE image, int32_t dim, double value);
IMAGESTORE_API double MM_GetXorg(MM_IMAGE_HANDLE image);
IMAGESTORE_API double MM_GetYorg(MM_IMAGE_HANDLE image);
IMAGESTORE_API double MM_GetZorg(MM_IMAGE_HANDLE image);
IMAGESTORE_API int32_t MM_GetXorg_ptr(MM_IMAGE_HANDLE image, double* out);
IMAGESTORE_API int32_t MM_GetYorg_ptr(MM_IMAGE_HANDLE image, double* out);
IMAGESTORE_API int32_t MM_GetZorg_ptr(MM_IMAGE_HANDLE image, double* out);
IMAGESTORE_API int32_t MM_SetXorg(MM_IMAGE_HANDLE image, double value);
IMAGESTORE_API int32_t MM_SetYorg(MM_IMAGE_HANDLE image, double value);
IMAGESTORE_API int32_t MM_SetZorg(MM_IMAGE_HANDLE image, double value);
IMAGESTORE_API double MM_GetResolution(MM_IMAGE_HANDLE image, int32_t dim);
IMAGESTORE_API int32_t MM_GetResolution_ptr(MM_IMAGE_HANDLE image, int32_t dim, double* out);
IMAGESTORE_API int32_t MM_SetResolution(MM_IMAGE_HANDLE image, int32_t dim, double value);
IMAGESTORE_API double MM_GetXres(MM_IMAGE_HANDLE image);
IMAGESTORE_API double MM_GetYres(MM_IMAGE_HANDLE image);
IMAGESTORE_API double MM_GetZres(MM_IMAGE_HANDLE image);
IMAGESTORE_API int32_t MM_GetXres_ptr(MM_IMAGE_HANDLE image, double* out);
IMAGESTORE_API int32_t MM_GetYres_ptr(MM_IMAGE_HANDLE image, double* out);
IMAGESTORE_API int32_t MM_GetZres_ptr(MM_IMAGE_HANDLE image, double* out);
IMAGESTORE_API int32_t MM_SetXres(MM_IMAGE_HANDLE image, double value);
IMAGESTORE_API int32_t MM_SetYres(MM_IMAGE_HANDLE image, double value);
IMAGESTORE_API int32_t MM_SetZres(MM_IMAGE_HANDLE image, double value);
IMAGESTORE_API char* MM_GetUnits(MM_IMAGE_HANDLE image, int32_t dim, char* out);
IMAGESTORE_API int32_t MM_SetUnits(MM_IMAGE_HANDLE image, int32_t dim, const char* text);
IMAGESTORE_API char* MM_GetXunits(MM_IMAGE_HANDLE image, char* out);
IMAGESTORE_API char* MM_GetYunits(MM_IMAGE_HANDLE image, char* out);
IMAGESTORE_API char* MM_GetZunits(MM_IMAGE_HANDLE image, char* out);
IMAGESTORE_API int32_t MM_SetXunits(MM_IMAGE_HANDLE image, const char* text);
IMAGESTORE_API int32_t MM_SetYunits(MM_IMAGE_HANDLE image, const char* text);
IMAGESTORE_API int32_t MM_SetZunits(MM_IMAGE_HANDLE image, const char* text);
IMAGESTORE_API char* MM_GetDimName(MM_IMAGE_HANDLE image, int32_t dim, char* out);
IMAGESTORE_API int32_t MM_SetDimName(MM_IMAGE_HANDLE image, int32_t dim, const char* text);

/* Header fields: other values. */
IMAGESTORE_API int32_t MM_GetHeaderFlag(MM_IMAGE_HANDLE image);
IMAGESTORE_API int32_t MM_SetHeaderFlag(MM_IMAGE_HANDLE image, int32_t flag);
IMAGESTORE_API int32_t MM_GetStatus(MM_IMAGE_HANDLE image);
IMAGESTORE_API int32_t MM_SetStatus(MM_IMAGE_HANDLE image, int32_t status);
IMAGESTORE_API int32_t MM_LockImage(MM_IMAGE_HANDLE image);
IMAGESTORE_API int32_t MM_UnlockImage(MM_IMAGE_HANDLE image);
IMAGESTORE_API int32_t MM_GetImageType(MM_IMAGE_HANDLE image);
IMAGESTORE_API int32_t MM_SetImageType(MM_IMAGE_HANDLE image, int32_t type);
IMAGESTORE_API double MM_GetMinValue(MM_IMAGE_HANDLE image);
IMAGESTORE_API double MM_GetMaxValue(MM_IMAGE_HANDLE image);
IMAGESTORE_API int32_t MM_GetMinValue_ptr(MM_IMAGE_HANDLE image, double* out);
IMAGESTORE_API int32_t MM_GetMaxValue_ptr(MM_IMAGE_HANDLE image, double* out);
IMAGESTORE_API int32_t MM_SetMinValue(MM_IMAGE_HANDLE image, double value);
IMAGESTORE_API int32_t MM_SetMaxValue(MM_IMAGE_HANDLE image, double value);
IMAGESTORE_API double MM_GetGamma(MM_IMAGE_HANDLE image);
IMAGESTORE_API double MM_GetOffset(MM_IMAGE_HANDLE image);
IMAGESTORE_API int32_t MM_GetGamma_ptr(MM_IMAGE_HANDLE image, double* out);
IMAGESTORE_API int32_t MM_GetOffset_ptr(MM_IMAGE_HANDLE image, double* out);
IMAGESTORE_API int32_t MM_SetGamma(MM_IMAGE_HANDLE image, double value);
IMAGESTORE_API int32_t MM_SetOffset(MM_IMAGE_HANDLE image, double value);
IMAGESTORE_API double MM_GetGorg(MM_IMAGE_HANDLE image);
IMAGESTORE_API double MM_GetGres(MM_IMAGE_HANDLE image);
IMAGESTORE_API int32_t MM_GetGorg_ptr(MM_IMAGE_HANDLE image, double* out);
IMAGESTORE_API int32_t MM_GetGres_ptr(MM_IMAGE_HANDLE image, double* out);
IMAGESTORE_API int32_t MM_SetGorg(MM_IMAGE_HANDLE image, double value);
IMAGESTORE_API int32_t MM_SetGres(MM_IMAGE_HANDLE image, double value);
IMAGESTORE_API char* MM_GetGunits(MM_IMAGE_HANDLE image, char* out);
IMAGESTORE_API int32_t MM_SetGunits(MM_IMAGE_HANDLE image, const char* text);
IMAGESTORE_API char* MM_GetGname(MM_IMAGE_HANDLE image, char* out);
IMAGESTORE_API int32_t MM_SetGname(MM_IMAGE_HANDLE image, const char* text);

/* Header fields: block handles and counts (the values only). */
IMAGESTORE_API int32_t MM_GetNumberOfColours(MM_IMAGE_HANDLE image);
IMAGESTORE_API int32_t MM_SetNumberOfColours(MM_IMAGE_HANDLE image, int32_t count);
IMAGESTORE_API MM_HANDLE MM_GetColours(MM_IMAGE_HANDLE image);
IMAGESTORE_API int32_t MM_SetColours(MM_IMAGE_HANDLE image, MM_HANDLE handle);
IMAGESTORE_API MM_HANDLE MM_GetAllColours(MM_IMAGE_HANDLE image);
IMAGESTORE_API int32_t MM_SetAllColours(MM_IMAGE_HANDLE image, MM_HANDLE handle);
IMAGESTORE_API uint32_t MM_GetCommentSize(MM_IMAGE_HANDLE image);
IMAGESTORE_API int32_t MM_SetCommentSize(MM_IMAGE_HANDLE image, uint32_t size);
IMAGESTORE_API MM_HANDLE MM_GetComment(MM_IMAGE_HANDLE image);
IMAGESTORE_API int32_t MM_SetComment(MM_IMAGE_HANDLE image, MM_HANDLE handle);
IMAGESTORE_API uint32_t MM_GetUserFieldSize(MM_IMAGE_HANDLE image);
IMAGESTORE_API int32_t MM_SetUserFieldSize(MM_IMAGE_HANDLE image, uint32_t size);
IMAGESTORE_API MM_HANDLE MM_GetUserField(MM_IMAGE_HANDLE image);
IMAGESTORE_API int32_t MM_SetUserField(MM_IMAGE_HANDLE image, MM_HANDLE handle);
IMAGESTORE_API MM_HANDLE MM_GetMapTable(MM_IMAGE_HANDLE image);

/* Names. */
IMAGESTORE_API char* MM_GetName(MM_IMAGE_HANDLE image, char* out);
IMAGESTORE_API int32_t MM_SetName(MM_IMAGE_HANDLE image, const char* name);
IMAGESTORE_API MM_IMAGE_HANDLE MM_NameToHandle(const char* name);

/* Channel dimension and channel names. */
IMAGESTORE_API int32_t MM_GetChannelDim(MM_IMAGE_HANDLE image);
IMAGESTORE_API int32_t MM_SetChannelDim(MM_IMAGE_HANDLE image, int32_t dim);
IMAGESTORE_API int32_t MM_GetChannelName(MM_IMAGE_HANDLE image, int32_t channel, char* out);
IMAGESTORE_API int32_t MM_SetChannelName(MM_IMAGE_HANDLE image, int32_t channel, const char* text);

/* LUTs and palettes. */
IMAGESTORE_API RGBQUAD* MM_GetLUT(MM_IMAGE_HANDLE image, RGBQUAD* out);
IMAGESTORE_API int32_t MM_SetLUT(MM_IMAGE_HANDLE image, const RGBQUAD* lut);
IMAGESTORE_API RGBQUAD* MM_GetChannelLUT(MM_IMAGE_HANDLE image, MM_VECTOR position, RGBQUAD* out);
IMAGESTORE_API int32_t MM_SetChannelLUT(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                        const RGBQUAD* lut);
IMAGESTORE_API int32_t MM_CopyLUT(MM_IMAGE_HANDLE destination, MM_IMAGE_HANDLE source);
IMAGESTORE_API int32_t MM_LoadDefLUT(void);
IMAGESTORE_API int32_t MM_SetDefLUT(MM_IMAGE_HANDLE image);
IMAGESTORE_API int32_t MM_CopyDefLUT(MM_IMAGE_HANDLE image);
IMAGESTORE_API RGBQUAD* MM_GetAllLUT(MM_IMAGE_HANDLE image, RGBQUAD* out);
IMAGESTORE_API int32_t MM_SetAllLUT(MM_IMAGE_HANDLE image, const RGBQUAD* entries);
IMAGESTORE_API int32_t MM_CopyAllLUT(MM_IMAGE_HANDLE destination, MM_IMAGE_HANDLE source);

/* Channel maps. */
IMAGESTORE_API int32_t MM_GetChannelMapType(MM_IMAGE_HANDLE image, MM_VECTOR position);
IMAGESTORE_API int32_t MM_SetChannelMapType(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                            int32_t type);
IMAGESTORE_API int32_t MM_GetChannelMapMin(MM_IMAGE_HANDLE image, MM_VECTOR position, double* out);
IMAGESTORE_API int32_t MM_GetChannelMapMax(MM_IMAGE_HANDLE image, MM_VECTOR position, double* out);
IMAGESTORE_API int32_t MM_SetChannelMapMin(MM_IMAGE_HANDLE image, MM_VECTOR position, double value);
IMAGESTORE_API int32_t MM_SetChannelMapMax(MM_IMAGE_HANDLE image, MM_VECTOR position, double value);
IMAGESTORE_API int32_t MM_GetChannelMapMinMax(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                              double* min, double* max);
IMAGESTORE_API int32_t MM_GetChannelHistoMin(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                             double* out);
IMAGESTORE_API int32_t MM_GetChannelHistoMax(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                             double* out);
IMAGESTORE_API int32_t MM_SetChannelHistoMin(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                             double value);
IMAGESTORE_API int32_t MM_SetChannelHistoMax(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                             double value);
IMAGESTORE_API int32_t MM_GetChannelHistoMinMax(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                                double* min, double* max);
IMAGESTORE_API int32_t MM_SetChannelHistoMinMax(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                                double min, double max);
IMAGESTORE_API int32_t MM_GetChannelMapCoefficient(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                                   double* out);
IMAGESTORE_API int32_t MM_SetChannelMapCoefficient(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                                   double value);
IMAGESTORE_API MM_HANDLE MM_GetChannelMap(MM_IMAGE_HANDLE image, MM_VECTOR position);
IMAGESTORE_API int32_t MM_SetChannelMap(MM_IMAGE_HANDLE image, MM_VECTOR position, uint32_t size);
IMAGESTORE_API int32_t MM_GetMapType(MM_IMAGE_HANDLE image);
IMAGESTORE_API int32_t MM_SetMapType(MM_IMAGE_HANDLE image, int32_t type);
IMAGESTORE_API double MM_GetMapMin(MM_IMAGE_HANDLE image);
IMAGESTORE_API double MM_GetMapMax(MM_IMAGE_HANDLE image);
IMAGESTORE_API int32_t MM_GetMapMin_ptr(MM_IMAGE_HANDLE image, double* out);
IMAGESTORE_API int32_t MM_GetMapMax_ptr(MM_IMAGE_HANDLE image, double* out);
IMAGESTORE_API int32_t MM_SetMapMin(MM_IMAGE_HANDLE image, double value);
IMAGESTORE_API int32_t MM_SetMapMax(MM_IMAGE_HANDLE image, double value);
IMAGESTORE_API int32_t MM_GetMapMinMax_ptr(MM_IMAGE_HANDLE image, double* min, double* max);
IMAGESTORE_API MM_HANDLE MM_GetMap(MM_IMAGE_HANDLE image);
IMAGESTORE_API int32_t MM_SetMap(MM_IMAGE_HANDLE image, uint32_t size);
IMAGESTORE_API int32_t MM_SetMapTable(MM_IMAGE_HANDLE image, uint32_t count);
IMAGESTORE_API int32_t MM_Copy_Map(MM_IMAGE_HANDLE destination, MM_IMAGE_HANDLE source);

/* Comments, thumbnails, user fields. MM_ReadComment, MM_ReadThumbNail and
 * MM_ReadUserField write as many bytes as the store holds: size the buffer
 * from MM_GetCommentSize / MM_GetUserFieldSize (or 12288 for a thumbnail)
 * and prefer MM_ReadCommentExt, which is bounded. */
IMAGESTORE_API char* MM_ReadComment(MM_IMAGE_HANDLE image, char* buffer);
IMAGESTORE_API char* MM_ReadCommentExt(MM_IMAGE_HANDLE image, char* buffer, uint32_t bufferSize);
IMAGESTORE_API int32_t MM_WriteComment(MM_IMAGE_HANDLE image, const char* text, uint32_t size);
IMAGESTORE_API void* MM_ReadThumbNail(MM_IMAGE_HANDLE image, void* buffer);
IMAGESTORE_API int32_t MM_WriteThumbNail(MM_IMAGE_HANDLE image, const void* data);
IMAGESTORE_API void* MM_ReadUserField(MM_IMAGE_HANDLE image, void* buffer);
IMAGESTORE_API int32_t MM_WriteUserField(MM_IMAGE_HANDLE image, const void* data, uint32_t size);

/* Default header and copies. */
IMAGESTORE_API int32_t MM_LoadDefHeader(void);
IMAGESTORE_API int32_t MM_SetDefHeader(MM_IMAGE_HANDLE image);
IMAGESTORE_API int32_t MM_CopyDefHeader(MM_IMAGE_HANDLE image);
IMAGESTORE_API int32_t MM_CopyHeader(MM_IMAGE_HANDLE destination, MM_IMAGE_HANDLE source);
IMAGESTORE_API MM_IMAGE_HANDLE MM_CopyImage(MM_IMAGE_HANDLE image);
IMAGESTORE_API MM_IMAGE_HANDLE MM_CopyROI(MM_IMAGE_HANDLE image, MM_VECTOR start, MM_VECTOR end);
IMAGESTORE_API MM_IMAGE_HANDLE MM_CopyROI_ptr(MM_IMAGE_HANDLE image, const MM_VECTOR* start,
                                              const MM_VECTOR* end);

/* Resizing, expanding and cropping. The planes keep their width and height
 * in a resize or expansion (entries 0 and 1 of the new sizes must match);
 * a failure leaves the image as it was. */
IMAGESTORE_API int32_t MM_ResizeImage(MM_IMAGE_HANDLE image, MM_VECTOR start, MM_VECTOR newSizes);
IMAGESTORE_API int32_t MM_ResizeImage_ptr(MM_IMAGE_HANDLE image, const MM_VECTOR* start,
                                          const MM_VECTOR* newSizes);
IMAGESTORE_API int32_t MM_ExpandImage(MM_IMAGE_HANDLE image, MM_VECTOR start, MM_VECTOR newSizes);
IMAGESTORE_API int32_t MM_ExpandImage_ptr(MM_IMAGE_HANDLE image, const MM_VECTOR* start,
                                          const MM_VECTOR* newSizes);
IMAGESTORE_API int32_t MM_ExpandDefoliatedImage(MM_IMAGE_HANDLE image, MM_VECTOR start,
                                                MM_VECTOR newSizes);
IMAGESTORE_API int32_t MM_ExpandDefoliatedImage_ptr(MM_IMAGE_HANDLE image, const MM_VECTOR* start,
                                                    const MM_VECTOR* newSizes);
IMAGESTORE_API int32_t MM_AddLeaves(MM_IMAGE_HANDLE image, MM_HANDLE oldRoot, MM_HANDLE newRoot,
                                    MM_VECTOR oldSizes, MM_VECTOR start, MM_VECTOR newSizes);
IMAGESTORE_API int32_t MM_AddLeaf(MM_IMAGE_HANDLE image, int32_t bytesPerPixel, MM_HANDLE oldRoot,
                                  MM_HANDLE newRoot, MM_VECTOR oldPosition, MM_VECTOR oldSizes,
                                  MM_VECTOR start, MM_VECTOR newPosition, MM_VECTOR newSizes,
                                  int32_t depth);
IMAGESTORE_API int32_t MM_AddDefoliatedLeaves(MM_IMAGE_HANDLE image, MM_HANDLE oldRoot,
                                              MM_HANDLE newRoot, MM_VECTOR oldSizes,
                                              MM_VECTOR start, MM_VECTOR newSizes);
IMAGESTORE_API int32_t MM_AddDefoliatedLeaf(MM_IMAGE_HANDLE image, int32_t bytesPerPixel,
                                            MM_HANDLE oldRoot, MM_HANDLE newRoot,
                                            MM_VECTOR oldPosition, MM_VECTOR oldSizes,
                                            MM_VECTOR start, MM_VECTOR newPosition,
                                            MM_VECTOR newSizes, int32_t depth);
/* Crops every plane to (x0, y0)..(x1, y1), corners inclusive; the leaves
 * take the cropped size. */
IMAGESTORE_API int32_t MM_ResizeLeaves(MM_IMAGE_HANDLE image, uint32_t x0, uint32_t y0, uint32_t x1,
                                       uint32_t y1);

/* Selector and constructor images: views of other images' leaves. */
IMAGESTORE_API MM_IMAGE_HANDLE MM_CreateNDSelector(MM_IMAGE_HANDLE source, const MM_NDROI* ranges,
                                                   uint32_t rangeCount);
IMAGESTORE_API MM_IMAGE_HANDLE MM_CreateNDIntervalSelector(MM_IMAGE_HANDLE source,
                                                           const MM_NDROI* range,
                                                           const MM_VECTOR* interval);
IMAGESTORE_API MM_IMAGE_HANDLE MM_CreateConstructor(const MM_IMAGE_HANDLE* images, int32_t count,
                                                    int32_t matchMode3, int32_t matchMode4);
IMAGESTORE_API MM_IMAGE_HANDLE MM_AddImageToConstructor(MM_IMAGE_HANDLE constructor,
                                                        MM_IMAGE_HANDLE image,
                                                        const MM_VECTOR* offset);

#ifdef __cplusplus
}
#endif

#endif
