// The AL_ exports: each opens its progress box, chooses the operator, runs
// a driver and names the result; nothing thrown leaves them.
#include "pixelmath/pixelmath.h"

#include "maths_drivers.h"

#include "progress/progress.h"

#include <exception>
#include <string>

namespace pixelmath {

namespace {

// One export's road: the box, the driver, then the box closed (unless a
// cancel closed it) and the result named.
template <class Driver>
MM_IMAGE_HANDLE Run(const char* title, const std::string& resultName, Driver&& driver) {
    // The dialog call is handed writable buffers, so the title is copied into a local string. A
    // null title, which AL_ImageMaths passes on when its operation text is null, becomes an empty
    // caption.
    std::string caption = title != nullptr ? title : "";
    char noMessage[] = "";
    OpenProgressDlg(caption.data(), noMessage);
    UpdateProgressPercent(0);
    DriverResult outcome;
    // The two-image driver turns exceptions from its plane loop into a failure itself; this
    // handler also covers what is thrown outside that loop, such as a failed string allocation
    // while the operation text is parsed. The empty outcome then takes the failure path below, so
    // the box is still closed.
    try {
        outcome = driver();
    } catch (const std::exception&) {
        outcome = DriverResult{};
    }
    // Both a failure and a cancel arrive with image 0, and only the flag tells them apart. A null
    // region in the two-image driver, for example, comes back with the flag unset, so the box is
    // closed here; after a cancel it is already gone.
    if (outcome.image == 0) {
        if (!outcome.cancelled)
            EndProgressDlg();
        return 0;
    }
    UpdateProgressPercent(100);
    EndProgressDlg();
    // The name is read only now, after the driver has run. The exports that parse an operation
    // text depend on this, since their driver fills the string in.
    MM_SetName(outcome.image, resultName.c_str());
    return outcome.image;
}

MM_IMAGE_HANDLE ImageConstant(MathsOperators op, const char* title, const char* name,
                              MM_IMAGE_HANDLE hSourceImage, double value,
                              std::int32_t ResultantImageType, const MM_NDROI* BoundingVector,
                              const char* DestinationType) {
    // The operator is stored inside the callback, just before the driver reads it. The result mode
    // is left as it was, so after an "Add.Modulus" text this path also works in Modulus.
    return Run(title, name, [&] {
        State().Operator = op;
        return AL_ProcessImage(hSourceImage, value, ResultantImageType, BoundingVector,
                               DestinationType);
    });
}

MM_IMAGE_HANDLE ImageImage(MathsOperators op, const char* title, const char* name,
                           MM_IMAGE_HANDLE hSourceImage1, const MM_NDROI* BoundingVector1,
                           MM_IMAGE_HANDLE hSourceImage2, const MM_NDROI* BoundingVector2,
                           std::int32_t ResultantImageType, const char* DestinationType) {
    // As with a constant, only the operator is set and the mode in force is kept.
    return Run(title, name, [&] {
        State().Operator = op;
        return AL_ProcessImageImage(hSourceImage1, BoundingVector1, hSourceImage2, BoundingVector2,
                                    ResultantImageType, DestinationType);
    });
}

// The operator and mode of an operation text become the module's.
ParsedOperation SelectOperation(const char* OperationType) {
    // Both fields are overwritten on each call, so a text without a mode puts Clipped back in
    // force, and an unknown operator replaces the previous one with NoOperator.
    ParsedOperation parsed = ExtractOperator(OperationType);
    State().Operator = parsed.Operator;
    State().ResultsType = parsed.ResultsType;
    return parsed;
}

} // namespace

} // namespace pixelmath

extern "C" {

// Shift counts are int32_t and pass through double(value), which holds each 32-bit integer
// exactly. IntegerConstant therefore gets the same count back: 3 stays 3, and -1 ends as the
// unsigned 4294967295.
#define PIXELMATH_CONSTANT_EXPORT(NAME, VALUE_TYPE, OP, TITLE, RESULT)                             \
    PIXELMATH_EXPORT MM_IMAGE_HANDLE NAME(MM_IMAGE_HANDLE hSourceImage, VALUE_TYPE value,          \
                                          int32_t ResultantImageType, MM_NDROI* BoundingVector,    \
                                          const char* DestinationType) {                           \
        return pixelmath::ImageConstant(pixelmath::OP, TITLE, RESULT, hSourceImage, double(value), \
                                        ResultantImageType, BoundingVector, DestinationType);      \
    }

// TITLE is the caption of the progress box and RESULT the name given to the new image. The
// function names must match the declarations in pixelmath.h, or callers of the declared name will
// not link.
PIXELMATH_CONSTANT_EXPORT(AL_AddImageConst, double, Add, "ADD Scalar to Image", "Image+Const")
PIXELMATH_CONSTANT_EXPORT(AL_SubtractImageConst, double, Subtract, "Subtract Scalar to Image",
                          "Image-Const")
PIXELMATH_CONSTANT_EXPORT(AL_MultiplyImageConst, double, Multiply, "Multiply Scalar to Image",
                          "Image*Const")
PIXELMATH_CONSTANT_EXPORT(AL_DivideImageConst, double, Divide, "Divide Scalar to Image",
                          "Image/Const")
PIXELMATH_CONSTANT_EXPORT(AL_lShiftImageConst, int32_t, LShift, "Left Shift Scalar to Image",
                          "Image<<Const")
PIXELMATH_CONSTANT_EXPORT(AL_rShiftImageConst, int32_t, RShift, "Right Shift Scalar to Image",
                          "Image>>Const")

#undef PIXELMATH_CONSTANT_EXPORT

PIXELMATH_EXPORT MM_IMAGE_HANDLE AL_NotImage(MM_IMAGE_HANDLE hSourceImage,
                                             int32_t ResultantImageType, MM_NDROI* BoundingVector,
                                             const char* DestinationType) {
    // The 0.0 only fills the constant's place; ApplyWithConstant calls NOT without it.
    return pixelmath::ImageConstant(pixelmath::NOT, "NOT Image", "NOT", hSourceImage, 0.0,
                                    ResultantImageType, BoundingVector, DestinationType);
}

PIXELMATH_EXPORT MM_IMAGE_HANDLE AL_ImageMaths(MM_IMAGE_HANDLE hSourceImage,
                                               const char* OperationType, double value,
                                               int32_t ResultantImageType, MM_NDROI* BoundingVector,
                                               const char* DestinationType) {
    // Run receives this string by reference while it is still empty, and the callback assigns it
    // before Run names the image. It must therefore stay outside the callback and be captured by
    // reference. "Add.Modulus" gives the caption "Add.Modulus" and the image name "Add".
    std::string name;
    return pixelmath::Run(OperationType, name, [&] {
        name = pixelmath::SelectOperation(OperationType).OperatorPart;
        return pixelmath::AL_ProcessImage(hSourceImage, value, ResultantImageType, BoundingVector,
                                          DestinationType);
    });
}

// There is no constant to convert here, and the operators used below are those that
// ApplyWithImages handles, so shifts and NOT have no export of this form.
#define PIXELMATH_IMAGE_EXPORT(NAME, OP, TITLE, RESULT)                                            \
    PIXELMATH_EXPORT MM_IMAGE_HANDLE NAME(                                                         \
        MM_IMAGE_HANDLE hSourceImage1, MM_NDROI* BoundingVector1, MM_IMAGE_HANDLE hSourceImage2,   \
        MM_NDROI* BoundingVector2, int32_t ResultantImageType, const char* DestinationType) {      \
        return pixelmath::ImageImage(pixelmath::OP, TITLE, RESULT, hSourceImage1, BoundingVector1, \
                                     hSourceImage2, BoundingVector2, ResultantImageType,           \
                                     DestinationType);                                             \
    }

PIXELMATH_IMAGE_EXPORT(AL_AddImageImage, Add, "ADD Image to Image", "Image+Image")
PIXELMATH_IMAGE_EXPORT(AL_SubtractImageImage, Subtract, "Subtract Image from Image", "Image-Image")
PIXELMATH_IMAGE_EXPORT(AL_MultiplyImageImage, Multiply, "Multiply Image by Image", "Image*Image")
PIXELMATH_IMAGE_EXPORT(AL_DivideImageImage, Divide, "Divide Image by Image", "Image/Image")
PIXELMATH_IMAGE_EXPORT(AL_AndImageImage, AND, "Image AND Image", "ImageANDImage")
PIXELMATH_IMAGE_EXPORT(AL_OrImageImage, OR, "Image OR Image", "ImageORImage")
PIXELMATH_IMAGE_EXPORT(AL_XorImageImage, XOR, "Image XOR Image", "ImageXORImage")

#undef PIXELMATH_IMAGE_EXPORT

PIXELMATH_EXPORT MM_IMAGE_HANDLE AL_ImageImageMaths(
    MM_IMAGE_HANDLE hSourceImage1, MM_NDROI* BoundingVector1, MM_IMAGE_HANDLE hSourceImage2,
    MM_NDROI* BoundingVector2, const char* OperationType, int32_t ResultantImageType,
    const char* DestinationType) {
    std::string name;
    return pixelmath::Run(OperationType, name, [&] {
        // The module state changes before the driver runs and is not put back on failure.
        // "NOT.Signed" thus gives 0 here, yet leaves Signed in force for later calls.
        name = pixelmath::SelectOperation(OperationType).OperatorPart;
        return pixelmath::AL_ProcessImageImage(hSourceImage1, BoundingVector1, hSourceImage2,
                                               BoundingVector2, ResultantImageType,
                                               DestinationType);
    });
}

PIXELMATH_EXPORT int32_t
AL_RegisterProgressFunctions(MM_PROGRESS_TEXT_CALLBACK ProgressMessageFunction,
                             MM_PROGRESS_PERCENT_CALLBACK ProgressPercentFunction) {
    // Both pointers are replaced on each call, so a null clears the callback stored before.
    pixelmath::State().ProgressBarMessage = ProgressMessageFunction;
    pixelmath::State().ProgressBarPercent = ProgressPercentFunction;
    return 1;
}

} // extern "C"
