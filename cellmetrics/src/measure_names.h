// The measure name table and the unit texts of the measures. The names are
// the measures' identity in files, messages and the selection file.
#pragma once

#include <cstdint>
#include <string>

namespace cellmetrics {

// The name of measure type 0..11; "None" for any other type.
const char* MeasureName(int32_t type);
// The unit text of a measure type: "(x^2)" for the area, "(x)" for the
// lengths, "(g)" for the grey levels, empty for the ratios.
std::string MeasureUnits(int32_t type, const char* xUnits, const char* greyUnits);
// The type 1..11 whose name equals `name` without regard to case, tried
// from type 11 down; 0 when none does.
int32_t MeasureTypeOfName(const char* name);

} // namespace cellmetrics
