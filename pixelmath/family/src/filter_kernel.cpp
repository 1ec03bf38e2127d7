/*
 * Computes one filter value from a 3x3 window stored row by row, K[4] being the centre. The linear
 * filters sum in long double and round to double at the end; the order filters only compare and
 * copy window values. Nothing is clamped here, so a result may be negative or exceed the source
 * range.
 */
#include "pixelfamily/filter_kernel.h"

#include <cmath>

namespace pixelfamily {

namespace {

// Each gradient is rounded to double before the comparison, and the sign is lost.
double LargerMagnitude(long double g1, long double g2) {
    const double a = std::fabs(double(g1));
    const double b = std::fabs(double(g2));
    return a < b ? b : a;
}

// The fifth smallest of the nine: bubble passes (a pair exchanged when the
// later value is smaller) until the last five places hold the five largest.
double FifthSmallest(const double (&K)[9]) {
    double LocalBuffer[9];
    for (int i = 0; i < 9; ++i)
        LocalBuffer[i] = K[i];
    // Five passes suffice: the last one settles index 4, and the four places below it may stay
    // unsorted.
    for (int last = 8; last >= 4; --last)
        for (int i = 0; i < last; ++i)
            if (LocalBuffer[i + 1] < LocalBuffer[i]) {
                const double t = LocalBuffer[i];
                LocalBuffer[i] = LocalBuffer[i + 1];
                LocalBuffer[i + 1] = t;
            }
    return LocalBuffer[4];
}

} // namespace

double KernelValue(int filterType, const double (&K)[9]) {
    using X = long double;
    switch (filterType) {
    case Average:
        return double((X(K[0]) + K[1] + K[2] + K[3] + K[4] + K[5] + K[6] + K[7] + K[8]) *
                      X(kNinth));
    case Lowpass:
        return double((X(K[0]) + 2 * X(K[1]) + K[2] + 2 * X(K[3]) + 4 * X(K[4]) + 2 * X(K[5]) +
                       K[6] + 2 * X(K[7]) + K[8]) *
                      X(kSixteenth));
    // Top row minus bottom row, with the sign kept; the next case does the same with the left and
    // right columns.
    case Highpass_X:
        return double(X(K[0]) + K[1] + K[2] - K[6] - K[7] - K[8]);
    case Highpass_Y:
        return double(X(K[0]) - K[2] + K[3] - K[5] + K[6] - K[8]);
    case _2D_Laplacian:
        return double(8 * X(K[4]) - K[0] - K[1] - K[2] - K[3] - K[5] - K[6] - K[7] - K[8]);
    case Sobel:
        // A bottom row of 10 under two rows of 0 gives 40 for the first gradient and 0 for the
        // second, so 40; Prewitt gives 60 for the same window.
        return LargerMagnitude((X(K[6]) + 2 * X(K[7]) + K[8]) - (X(K[0]) + 2 * X(K[1]) + K[2]),
                               (X(K[2]) + 2 * X(K[5]) + K[8]) - (X(K[0]) + 2 * X(K[3]) + K[6]));
    case Prewitt:
        return LargerMagnitude(2 * ((X(K[6]) + K[7] + K[8]) - (X(K[0]) + K[1] + K[2])),
                               2 * ((X(K[2]) + K[5] + K[8]) - (X(K[0]) + K[3] + K[6])));
    case Sharpen:
        // The weights sum to 1, so a flat window of 10 stays 10 (50 - 40).
        return double(5 * X(K[4]) - (X(K[1]) + K[3] + K[5] + K[7]));
    case Median:
        return FifthSmallest(K);
    case Dialate: {
        double m = K[0];
        for (int i = 1; i < 9; ++i)
            if (K[i] > m)
                m = K[i];
        return m;
    }
    case Erode: {
        double m = K[0];
        for (int i = 1; i < 9; ++i)
            if (K[i] < m)
                m = K[i];
        return m;
    }
    default:
        return 0.0;
    }
}

} // namespace pixelfamily
