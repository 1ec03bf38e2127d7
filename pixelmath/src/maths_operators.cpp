/*
 * Turns an operation text into an operator and a result mode, and passes one plane's work to the
 * matching method of the pixel objects. The parsed values reach the drivers through the module
 * state. For each plane a driver then calls one of the two Apply functions, and the constant one
 * first converts its value to the type the operator takes.
 */
#include "maths_operators.h"

#include "pixelfamily/family_traits.h"

#include <strings.h>

#include <cmath>
#include <cstring>

namespace pixelmath {

namespace {

constexpr struct {
    const char* name;
    MathsOperators op;
} kOperatorNames[] = {{"Add", Add},       {"Subtract", Subtract}, {"Multiply", Multiply},
                      {"Divide", Divide}, {"LShift", LShift},     {"RShift", RShift},
                      {"NOT", NOT},       {"AND", AND},           {"OR", OR},
                      {"XOR", XOR}};

} // namespace

ParsedOperation ExtractOperator(const char* OperationType) {
    ParsedOperation parsed;
    const std::string text = OperationType != nullptr ? OperationType : "";
    // Only the first dot splits the text. "add.modulus" gives Add and Modulus with the operator
    // part "add", while "Add.Signed.x" has the mode "Signed.x", which matches nothing and leaves
    // Clipped.
    const std::size_t dot = text.find('.');
    parsed.OperatorPart = text.substr(0, dot);
    for (const auto& entry : kOperatorNames)
        if (strcasecmp(parsed.OperatorPart.c_str(), entry.name) == 0)
            parsed.Operator = entry.op;
    if (dot != std::string::npos) {
        const std::string mode = text.substr(dot + 1);
        if (strcasecmp(mode.c_str(), "Modulus") == 0)
            parsed.ResultsType = pixelfamily::Modulus;
        else if (strcasecmp(mode.c_str(), "Signed") == 0)
            parsed.ResultsType = pixelfamily::Signed;
    }
    return parsed;
}

std::int32_t IntegerConstant(double value) {
    // NaN and the limits are dealt with before the cast, because converting a double outside the
    // integer's range is undefined in C++. So 3e9 gives 2147483647, and -2.7 gives -2.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return std::int32_t(value);
}

int ApplyWithConstant(MathsOperators op, pixelfamily::TImage& D, pixelfamily::TImage& S,
                      double value) {
    const float v = pixelfamily::NearestFloat(value);
    // A negative constant keeps its two's complement bits: -1 becomes 4294967295, a mask of all
    // ones for AND but a huge count for a shift.
    const auto n = std::uint32_t(IntegerConstant(value));
    switch (op) {
    case Add:
        return D.Add(&S, v);
    case Subtract:
        return D.Subtract(&S, v);
    case Multiply:
        return D.Multiply(&S, v);
    case Divide:
        return D.Divide(&S, v);
    case RShift:
        return D.RShift(&S, n);
    case LShift:
        return D.LShift(&S, n);
    case NOT:
        return D.NOT(&S);
    case AND:
        return D.AND(&S, n);
    case OR:
        return D.OR(&S, n);
    case XOR:
        return D.XOR(&S, n);
    default:
        return 0;
    }
}

int ApplyWithImages(MathsOperators op, pixelfamily::TImage& D, pixelfamily::TImage& S1,
                    pixelfamily::TImage& S2) {
    switch (op) {
    case Add:
        return D.Add(&S1, &S2);
    case Subtract:
        return D.Subtract(&S1, &S2);
    case Multiply:
        return D.Multiply(&S1, &S2);
    case Divide:
        return D.Divide(&S1, &S2);
    case AND:
        return D.AND(&S1, &S2);
    case OR:
        return D.OR(&S1, &S2);
    case XOR:
        return D.XOR(&S1, &S2);
    // Shifts and NOT land here, and the 0 makes AL_ProcessImageImage delete its result and report
    // failure.
    default:
        return 0;
    }
}

} // namespace pixelmath
