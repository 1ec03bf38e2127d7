/*
 * Translates measure types to names and back through one table indexed by type, and wraps the
 * caller's unit texts in brackets according to the kind of measure.
 */
#include "measure_names.h"

#include "cellmetrics/cellmetrics.h"

#include <strings.h>

namespace cellmetrics {

namespace {

// The index is the measure type, so the order must follow the type numbers; the reverse search
// reads the same table.
const char* const kNames[PSA_MEASURE_TYPES] = {"None",
                                               "Area",
                                               "Perimeter",
                                               "Feret Diameter 1",
                                               "Feret Diameter 2",
                                               "Max Chord Length",
                                               "Shape Factor",
                                               "Aspect Ratio",
                                               "Min Grey Level",
                                               "Max Grey Level",
                                               "Mean Grey Level",
                                               "Integ Grey Level"};

} // namespace

const char* MeasureName(int32_t type) {
    return type >= 0 && type < PSA_MEASURE_TYPES ? kNames[type] : kNames[0];
}

// Both unit texts must be non-null, as they are appended to strings. With xUnits "um" the area
// gives "(um^2)" and the perimeter "(um)".
std::string MeasureUnits(int32_t type, const char* xUnits, const char* greyUnits) {
    switch (type) {
    case PSA_AREA:
        return std::string("(") + xUnits + "^2)";
    case PSA_PERIMETER:
    case PSA_FERET_1:
    case PSA_FERET_2:
    case PSA_MAX_CHORD:
        return std::string("(") + xUnits + ")";
    case PSA_MIN_GREY:
    case PSA_MAX_GREY:
    case PSA_MEAN_GREY:
    case PSA_INTEG_GREY:
        return std::string("(") + greyUnits + ")";
    default:
        return {};
    }
}

int32_t MeasureTypeOfName(const char* name) {
    if (name == nullptr)
        return 0;
    // Type 0 is not compared, so "None" and an unknown name both give 0.
    for (int32_t type = PSA_INTEG_GREY; type >= PSA_AREA; --type) {
        if (strcasecmp(name, kNames[type]) == 0)
            return type;
    }
    return 0;
}

} // namespace cellmetrics
