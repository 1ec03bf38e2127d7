// pixelmath's operators: their names, the parsing of an operation text and
// the call of the pixel objects' operation for one plane.
#pragma once

#include "imagestore/imagestore.h"
#include "pixelfamily/timage.h"

#include <cstdint>
#include <string>

namespace pixelmath {

enum MathsOperators : std::int32_t {
    Add = 0,
    Subtract = 1,
    Multiply = 2,
    Divide = 3,
    RShift = 4,
    LShift = 5,
    NOT = 6,
    AND = 7,
    OR = 8,
    XOR = 9,
    NoOperator = 10,
};

// The operator and the result mode of an operation text "Operator" or
// "Operator.Mode": names matched without regard to case; an unknown or
// empty operator part gives NoOperator, a missing or unknown mode Clipped.
// The caller's text is not changed: the operator part comes back as
// written, for the result's name.
struct ParsedOperation {
    MathsOperators Operator = NoOperator;
    pixelfamily::ImageResultType ResultsType = pixelfamily::Clipped;
    std::string OperatorPart;
};
ParsedOperation ExtractOperator(const char* OperationType);

// The constant's integer reading for shifts and logic: truncated toward
// zero, clamped to the 32-bit range (NaN reads 0).
std::int32_t IntegerConstant(double value);

// D op S with the constant (rounded to single precision for arithmetic,
// its integer reading for shifts and logic); 0 for no operator.
int ApplyWithConstant(MathsOperators op, pixelfamily::TImage& D, pixelfamily::TImage& S,
                      double value);
// D = S1 op S2; 0 for shifts, NOT and no operator.
int ApplyWithImages(MathsOperators op, pixelfamily::TImage& D, pixelfamily::TImage& S1,
                    pixelfamily::TImage& S2);

} // namespace pixelmath
