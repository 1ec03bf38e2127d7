// The eleven 3x3 filters: their numbers and the formula of each applied to
// one window of nine values, row-major from the top left:
//   K0 K1 K2
//   K3 K4 K5
//   K6 K7 K8
// Sums are formed in the order written, in extended precision, and the
// result is returned as double. Sobel and Prewitt take the larger magnitude
// of their two gradients (Prewitt's doubled); Sharpen is 5 K4 minus the four
// edge neighbours.
#pragma once

namespace pixelfamily {

enum OperationType : int {
    Average = 0,
    Lowpass = 1,
    Highpass_X = 2,
    Highpass_Y = 3,
    _2D_Laplacian = 4,
    Sobel = 5,
    Prewitt = 6,
    Sharpen = 7,
    Median = 8,
    Dialate = 9,
    Erode = 10,
};

inline constexpr int kFilterCount = 11;

// The double nearest to 1/9: the mean is a product, not a division by 9.
inline constexpr double kNinth = 0.1111111111111111;
inline constexpr double kSixteenth = 0.0625;

// The formula of filterType on the window; 0.0 for a number that names no
// filter. Median is the fifth smallest value (bubble passes, as NaN orders
// them), Dialate and Erode the largest and smallest, compared from K0 on.
double KernelValue(int filterType, const double (&K)[9]);

} // namespace pixelfamily
