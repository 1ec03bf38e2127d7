#include "process_image.h"

#include "operation_frame.h"
#include "stack_factory.h"

#include <strings.h>

#include <cstring>

namespace stackxform {

namespace {

using Operation = MM_IMAGE_HANDLE (TImage::*)();

// The operations by name, as the options dialog numbers them.
struct NamedOperation {
    const char* name;
    Operation lumped;
    Operation running;
};

constexpr NamedOperation kOperations[] = {
    {"Sum", &TImage::LumpedSum, &TImage::RunningSum},
    {"Average", &TImage::LumpedAverage, &TImage::RunningAverage},
    {"Differentiate", &TImage::LumpedDifference, &TImage::RunningDifference},
    {"Brightest", &TImage::LumpedBrightest, &TImage::RunningBrightest},
    {"Darkest", &TImage::LumpedDarkest, &TImage::RunningDarkest},
    {"BrightestEncoding", &TImage::LumpedBrightestEncoding, &TImage::RunningBrightestEncoding},
    {"DarkestEncoding", &TImage::LumpedDarkestEncoding, &TImage::RunningDarkestEncoding},
    {"DeInterlace", &TImage::DeInterlace, &TImage::DeInterlace},
};

const NamedOperation* FindOperation(const char* name) {
    for (const NamedOperation& operation : kOperations)
        if (strcasecmp(name, operation.name) == 0)
            return &operation;
    return nullptr;
}

// The result of the operation on a fresh pixel object of the source, 0
// when none was made or the user cancelled.
MM_IMAGE_HANDLE RunOperation(MM_IMAGE_HANDLE image, std::int32_t dimension, std::int32_t range,
                             const char* suffix, Operation operation) {
    const auto object = CreatePolymorphicImage(image);
    if (!object)
        return 0;
    object->DimensionOfInterest = dimension;
    object->Range = range;
    if (!object->ParseResultMode(suffix != nullptr ? suffix : "Modulus"))
        return 0;
    const MM_IMAGE_HANDLE result = (object.get()->*operation)();
    if (object->Status == 1) {
        if (result != 0)
            DeleteImage(result);
        return 0;
    }
    return result;
}

} // namespace

MM_IMAGE_HANDLE ProcessImage(MM_IMAGE_HANDLE image, std::int32_t dimension, char* operation,
                             std::int32_t range, const char* mode) {
    if (operation == nullptr || mode == nullptr)
        return 0;
    const char* suffix = nullptr;
    if (char* dot = std::strchr(operation, '.'); dot != nullptr) {
        *dot = '\0';
        suffix = dot + 1;
    }
    const NamedOperation* named = FindOperation(operation);
    if (named == nullptr)
        return 0;
    const bool lumped = strcasecmp(mode, "Lumped") == 0;
    if (!lumped && strcasecmp(mode, "Running") != 0)
        return 0;
    // The operations index the ten sizes by the dimension and divide by the
    // range.
    if (dimension < 2 || dimension > 9 || range == 0)
        return 0;
    try {
        return RunOperation(image, dimension, range, suffix,
                            lumped ? named->lumped : named->running);
    } catch (...) {
        // The operation's frame and the pixel objects have released
        // everything on the way out.
        return 0;
    }
}

} // namespace stackxform
