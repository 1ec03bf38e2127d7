/*
 * Forms the C interface of the library: ND_ProcessImage passes its arguments straight on, while
 * the two calcium exports first refuse equal ratio bounds and then hand CalciumTransformImage a
 * caption and a callable that builds their lookup table. A result of 0 means that no image was
 * made.
 */
#include "stackxform/stackxform.h"

#include "calcium_transform.h"
#include "process_image.h"

// The last argument is accepted and ignored, so callers may pass any value.
extern "C" STACKXFORM_EXPORT MM_IMAGE_HANDLE ND_ProcessImage(MM_IMAGE_HANDLE image,
                                                             int32_t dimension, char* operation,
                                                             int32_t range, const char* mode,
                                                             int32_t /*unused*/) {
    return stackxform::ProcessImage(image, dimension, operation, range, mode);
}

extern "C" STACKXFORM_EXPORT MM_IMAGE_HANDLE ND_ANTransformImage(MM_IMAGE_HANDLE image, double R0,
                                                                 double R1, double KStar,
                                                                 char* Name, char* Units,
                                                                 MM_NDROI* range) {
    // Equal bounds leave the equation no range to divide.
    if (!(R0 != R1))
        return 0;
    // The table is described by a lambda rather than built here, which leaves it to the transform
    // when to build it; the lambda refers to this call's parameters and must not outlive it.
    return stackxform::CalciumTransformImage(
        image, "AN Transform", [&] { return stackxform::CalciumTable::AlmersNeher(R0, R1, KStar); },
        Name, Units, range);
}

extern "C" STACKXFORM_EXPORT MM_IMAGE_HANDLE ND_GPTTransformImage(MM_IMAGE_HANDLE image,
                                                                  double RMin, double RMax,
                                                                  double Sf2, double Sb2, double Kd,
                                                                  char* Name, char* Units,
                                                                  MM_NDROI* range) {
    // Bounds of 3 and 3, for example, answer 0 before the image is touched.
    if (!(RMin != RMax))
        return 0;
    return stackxform::CalciumTransformImage(
        image, "GPT Transform",
        [&] { return stackxform::CalciumTable::Grynkiewicz(RMin, RMax, Sf2, Sb2, Kd); }, Name,
        Units, range);
}
