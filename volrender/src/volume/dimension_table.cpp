/*
 * Reads dimension names and lists the dimensions a viewer can use as depth or sequence. Dimensions
 * 2 to 9 are taken in ascending order until the table is full.
 */
#include <cctype>
#include <cstring>

#include "volume/dimension_names.h"
#include "volume/volume_source.h"

namespace volrender {

std::string DimensionName(MM_IMAGE_HANDLE image, int dimension) {
    char name[64] = {};
    if (MM_GetDimName(image, dimension, name) == nullptr)
        return {};
    name[sizeof name - 1] = 0;
    return name;
}

bool SameNameNoCase(const std::string& a, const char* b) {
    // Both strings must end together: "wave" against "wavelength" stops at i = 4 with a letter
    // left in b, so they differ.
    std::size_t i = 0;
    for (; i < a.size() && b[i] != 0; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && b[i] == 0;
}

void BuildDimensionTable(DimensionTable& table, MM_IMAGE_HANDLE image) {
    // Zeroing the rows also terminates the names, since at most 15 characters are copied into 32.
    table.rows = {};
    table.count = 0;
    for (int d = 2; d <= 9 && table.count < kDimensionRows; ++d) {
        const std::uint32_t size = MM_GetSize(image, d);
        const std::string name = DimensionName(image, d);
        if (size <= 1 || SameNameNoCase(name, "wavelength") || SameNameNoCase(name, "xy"))
            continue;
        DimensionEntry& row = table.rows[std::size_t(table.count++)];
        row.dimension = d;
        row.size = std::int32_t(size > INT32_MAX ? INT32_MAX : size);
        std::strncpy(row.name, name.c_str(), 15);
    }
    // The first two rows start as depth and sequence, so they differ.
    if (table.count >= 1)
        table.depthRow = 0;
    if (table.count >= 2)
        table.seqRow = 1;
}

} // namespace volrender
