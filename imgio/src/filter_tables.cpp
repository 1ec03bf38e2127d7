// The dialogs' filter rows; the type and position tables are read from them.
#include "filter_tables.h"

namespace imgio {
namespace {

// Holds the rows of the open and save dialogs and converts between a file type and its 1-based row
// position. Both directions search or index these same arrays, so the row order is the position
// table: moving a row changes the positions after it, and no second table needs editing.
constexpr FilterRow kOpen[] = {
    {"AVI", "*.avi", 16},
    {"BioradMRC", "*.pic", 1},
    {"Bitmaps", "*.bmp; *.dib; *.rle", 2},
    {"Fenestra", "*.img", 3},
    {"Olympus GB200", "*.*", 13},
    {"Image Cytometry Standard (*.ics)", "*.ics", 17},
    {"JPEG (*.jpg;*.jpeg)", "*.jpg;*.jpeg;", 19},
    {"Kontron", "*.img", 4},
    {"Micro Voxel", "*.img; *.ani; *.mvx", 5},
    {"MIF", "*.mif", 6},
    {"Multi-Load (*.*)", "*.*", 20},
    {"Photometrics", "*.pmi", 7},
    {"Princeton Instruments", "*.spe", 14},
    {"Targa", "*.tga", 8},
    {"TIFF", "*.tif", 9},
    {"UserDef", "*.*", 10},
    {"Visilog", "*.", 11},
    {"Zeiss LSM (*.lsm)", "*.lsm", 18},
    {"Velto VQF (*.vqf)", "*.vqf", 21},
    {"MetaMorph Stack (*.stk)", "*.stk", 22},
    {"All Files", "*.*", 12},
};

// Save types are numbered apart from open types: 9 is AVI here but TIFF in the open list. Several
// rows share "*.tif", so only the type tells them apart.
constexpr FilterRow kSave[] = {
    {"AVI", "*.avi", 9},
    {"BioradMRC", "*.pic", 1},
    {"Bitmaps", "*.bmp; *.dib;", 2},
    {"Fenestra", "*.img", 3},
    {"Image Cytometry Standard (*.ics)", "*.ics", 10},
    {"JPEG (*.jpg)", "*.jpg", 11},
    {"Kontron", "*.img", 4},
    {"Micro Voxel", "*.ani; *.img;", 5},
    {"Photometrics", "*.pmi", 6},
    {"TIFF ( multi-image file )", "*.tif", 7},
    {"TIFF ( 8/24 bit multi-image file )", "*.tif", 14},
    {"TIFF ( single image files )", "*.tif", 12},
    {"TIFF ( single image files - no metadata )", "*.tif", 16},
    {"TIFF ( 8/24 bit single image files )", "*.tif", 13},
    {"TIFF(LZW)", "*.tif", 8},
};

int32_t typeToPosition(std::span<const FilterRow> rows, int32_t type) {
    // No type occurs twice within a table, so the first match is the only one. Open type 9 is
    // found at index 14 and gives position 15.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].type == type)
            return static_cast<int32_t>(i + 1);
    return 0;
}

int32_t positionToType(std::span<const FilterRow> rows, int32_t position) {
    // Position 0 would index before the first row. With 15 save rows, 15 is accepted and 16 gives
    // 0.
    if (position < 1 || static_cast<size_t>(position) > rows.size())
        return 0;
    return rows[static_cast<size_t>(position) - 1].type;
}

} // namespace

std::span<const FilterRow> openFilters() {
    return kOpen;
}
std::span<const FilterRow> saveFilters() {
    return kSave;
}

int32_t openTypeToPosition(int32_t type) {
    return typeToPosition(kOpen, type);
}
int32_t openPositionToType(int32_t position) {
    return positionToType(kOpen, position);
}
int32_t saveTypeToPosition(int32_t type) {
    return typeToPosition(kSave, type);
}
int32_t savePositionToType(int32_t position) {
    return positionToType(kSave, position);
}

} // namespace imgio
