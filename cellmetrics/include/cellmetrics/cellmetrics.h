/* cellmetrics: particle measurement. Finds the particles (cells) in the
 * planes of an image-store image, measures each one and hands the results
 * to the host as linked lists of plain records that the host owns and
 * releases through the two free functions. Every list hangs off a head
 * record of the caller's of which only the link field is used.
 *
 * The records are native structures of this platform (natural alignment,
 * native pointers); a file that stores them writes its own fixed layout,
 * never these structures as they lie in memory. */
#ifndef CELLMETRICS_CELLMETRICS_H
#define CELLMETRICS_CELLMETRICS_H

#include "imagestore/imagestore.h"

#include <stdint.h>

#ifndef CELLMETRICS_API
#define CELLMETRICS_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Return codes (0 = success). */
#define PSA_ERR_AGGREGATE (-30)
#define PSA_ERR_MAGIC (-31)
#define PSA_ERR_WRITE (-32)
#define PSA_ERR_READ (-33)
#define PSA_ERR_OPEN_WRITE (-34)
#define PSA_ERR_FREE_AGGREGATES (-37)
#define PSA_ERR_FREE_CELLS (-38)
/* The measuring engine failed on a plane (its text went to the message
   callback), or no measuring context could be made. */
#define PSA_ERR_MEASURE (-39)
#define PSA_ERR_BAD_IMAGE (-40)

#define PSA_VERSION 1000000
/* Largest number of measures per cell a cell measures file may declare. */
#define PSA_FILE_MAX_MEASURES 1024
/* Histogram bins allowed in a selection. */
#define PSA_MIN_BINS 1
#define PSA_MAX_BINS 10000

/* Measure types; PSA_MEASURE_NONE is a placeholder in files. */
enum {
    PSA_MEASURE_NONE = 0,
    PSA_AREA = 1,
    PSA_PERIMETER = 2,
    PSA_FERET_1 = 3,
    PSA_FERET_2 = 4,
    PSA_MAX_CHORD = 5,
    PSA_SHAPE_FACTOR = 6,
    PSA_ASPECT_RATIO = 7,
    PSA_MIN_GREY = 8,
    PSA_MAX_GREY = 9,
    PSA_MEAN_GREY = 10,
    PSA_INTEG_GREY = 11
};
#define PSA_MEASURE_TYPES 12

typedef struct PSA_MEASURE {
    const char* MeasureName; /* from the measure name table: never freed */
    int32_t MeasureType;
    double MeasureValue;
    struct PSA_MEASURE* MeasureNext;
} PSA_MEASURE;

typedef struct PSA_CELL {
    char* CellImageName;
    char* CellXUnits;
    char* CellGreyUnits;
    MM_IMAGE_HANDLE CellImage;
    MM_VECTOR CellTopLeft;     /* leftmost column, top row, the plane */
    MM_VECTOR CellBottomRight; /* rightmost column, bottom row, the plane */
    MM_VECTOR CellFirstPixel;  /* leftmost pixel of the top row, the plane */
    int32_t CellNumber;
    PSA_MEASURE* CellMeasures;
    struct PSA_CELL* CellNext;
} PSA_CELL;

typedef struct PSA_AGGREGATE {
    const char* AggName; /* from the measure name table: never freed */
    int32_t AggType;
    char* AggUnits;
    double AggMax;
    double AggMin;
    double AggMean;
    double AggSD;
    int32_t AggCount;
    double AggMedian;
    int32_t AggInRange;
    int32_t AggBins;
    double* AggBinCounts; /* AggBins + 2 counts, or null */
    double* AggBinEdges;  /* AggBins + 3 edges, or null */
    struct PSA_AGGREGATE* AggNext;
} PSA_AGGREGATE;

typedef struct PSA_SELECTION {
    const char* SelName; /* from the measure name table: never freed */
    int32_t SelType;
    int32_t SelEnable;
    int32_t SelHistogram;
    int32_t SelNumberOfBins;
    double SelMax;
    double SelMin;
    int32_t SelFrequencyLog10;
    int32_t SelParameterLog10;
    struct PSA_SELECTION* SelNext;
} PSA_SELECTION;

/* The measuring rectangle, inclusive bounds given as the host passes them. */
typedef struct PSA_RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} PSA_RECT;

typedef int32_t (*PSA_PROGRESS_TEXT_CALLBACK)(const char* text);
typedef int32_t (*PSA_PROGRESS_PERCENT_CALLBACK)(int32_t percent);

CELLMETRICS_API int32_t PSA_MeasureImage(MM_IMAGE_HANDLE image, PSA_CELL* cells,
                                         PSA_AGGREGATE* aggregates, double Background1,
                                         double Background2, PSA_RECT MeasureRect,
                                         char UseBackground1);
CELLMETRICS_API int32_t PSA_MeasureImagePlane(MM_IMAGE_HANDLE image, MM_VECTOR plane,
                                              PSA_CELL* cells, PSA_AGGREGATE* aggregates,
                                              double Background1, double Background2,
                                              PSA_RECT MeasureRect, char UseBackground1);
CELLMETRICS_API int32_t PSA_FreeCellMeasures(PSA_CELL* cells);
CELLMETRICS_API int32_t PSA_FreeAggregates(PSA_AGGREGATE* aggregates);
CELLMETRICS_API int32_t PSA_GetVersion(void);

/* The cell measures file (binary, little-endian, the 32-bit record layouts
 * of the interface) and the tab-separated cell table. Cells read back carry
 * empty unit texts, since the file holds none, and their CellImage is only
 * the number the file holds: it may name no image, or another one, in a
 * later run (check it with MM_IsValidImageHandle before any use). */
CELLMETRICS_API int32_t PSA_WriteCellMeasures(PSA_CELL* cells, const char* FileName);
CELLMETRICS_API int32_t PSA_ReadCellMeasures(const char* FileName, PSA_CELL* cells);
CELLMETRICS_API int32_t PSA_WriteOutputFile(PSA_CELL* cells, const char* FileName);

/* Summarises the measures the selection enables over the cell list. */
CELLMETRICS_API int32_t PSA_CalculateAggregates(PSA_CELL* cells, PSA_AGGREGATE* aggregates,
                                                PSA_SELECTION* selection);

/* The measurement selection ("Area" and "Perimeter") in the profile file
 * "PSA.ini" of the profile folder. */
CELLMETRICS_API int32_t PSA_LoadSelection(PSA_SELECTION* selection);
CELLMETRICS_API int32_t PSA_SaveSelection(PSA_SELECTION* selection);
/* Loads the selection and edits it in the modal "PSA Selection" dialog:
 * 1 (OK), 2 (Cancel), 0 for a null selection or without a Qt application.
 * `parent` is the QWidget* the dialog belongs to, or null; it stands where
 * the window object of the original dialog library was passed. */
CELLMETRICS_API int32_t PSA_SelectMeasurement(PSA_SELECTION* selection, void* parent);
CELLMETRICS_API void PSA_ProgressMessageFn(PSA_PROGRESS_TEXT_CALLBACK callback);
CELLMETRICS_API void PSA_ProgressPercentFn(PSA_PROGRESS_PERCENT_CALLBACK callback);

#ifdef __cplusplus
}

static_assert(sizeof(PSA_CELL) == 168, "PSA_CELL layout");
static_assert(sizeof(PSA_MEASURE) == 32, "PSA_MEASURE layout");
static_assert(sizeof(PSA_AGGREGATE) == 104, "PSA_AGGREGATE layout");
static_assert(sizeof(PSA_SELECTION) == 56, "PSA_SELECTION layout");
static_assert(sizeof(PSA_RECT) == 16, "PSA_RECT layout");
#endif

#endif
