// The open and save dialogs' filter lists and the tables between a file
// type and its 1-based position in them.
#pragma once

#include <cstdint>
#include <span>

namespace imgio {

struct FilterRow {
    const char* label;
    const char* pattern;
    int32_t type;
};

std::span<const FilterRow> openFilters();
std::span<const FilterRow> saveFilters();

// 0 for a type or position without a row.
int32_t openTypeToPosition(int32_t type);
int32_t openPositionToType(int32_t position);
int32_t saveTypeToPosition(int32_t type);
int32_t savePositionToType(int32_t position);

} // namespace imgio
