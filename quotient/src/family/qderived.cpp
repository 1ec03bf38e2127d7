/*
 * Implements the pixel arithmetic once, as a template instantiated for six pixel types. Most
 * operations hand a small function on doubles to one of three loops: OnPlane for the plane alone,
 * WithOperand for one image operand, FromPair for two. The loops change the plane the object
 * stands on and set Clean to 0, so SetVector has to choose the plane beforehand. The extremes are
 * found by scanning when first asked for and then kept, in pairs whose inverted order means not
 * yet known.
 */
#include "family/qderived.h"

#include "family/ratio_row.h"

#include "pixelfamily/dimmgr.h"
#include "pixelfamily/family_error.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quotient {

namespace {

// With the minimum at plus infinity and the maximum at minus infinity, a first pixel of 5 lies
// below one and above the other, and so becomes both.
constexpr double kEmptyMin = std::numeric_limits<double>::infinity();
constexpr double kEmptyMax = -std::numeric_limits<double>::infinity();

// A divisor or mask value that is 0 or not a number counts as 0.
inline bool CountsAsZero(double v) {
    return v == 0.0 || std::isnan(v);
}
// A result that is not at least 0 (negative or not a number) gives 0.
inline double AtLeastZero(double r) {
    // The test is written as r >= 0.0 because a NaN fails it and so takes the 0 branch; r < 0.0
    // would let NaN through. 3 - 5 also ends as 0.
    return r >= 0.0 ? r : 0.0;
}
inline double Sum(double a, double b) {
    return a + b;
}
inline double Difference(double a, double b) {
    return AtLeastZero(a - b);
}
inline double Ratio(double a, double b) {
    // The divisor is tested before the division, so 6 / 0 gives 0 and not infinity. 6 / -2 gives 0
    // as well, and 6 / 4 gives 1.5.
    return CountsAsZero(b) ? 0.0 : AtLeastZero(a / b);
}
inline double Masked(double a, double b) {
    return CountsAsZero(b) ? 0.0 : a;
}
// For a constant divisor Ratio would turn the whole plane to 0, so this throws instead. Callers
// run it before their loop, while the pixels are still unchanged.
inline void RefuseZeroDivisor(float c) {
    if (CountsAsZero(double(c)))
        throw pixelfamily::FamilyError(pixelfamily::kDivideByZeroText);
}

} // namespace

// Members are initialised in the order of their declaration, so rowA_ must stay declared before
// the three rows that take its size. A width below 0 counts as 0. This plane's width is enough for
// operand rows too, as the loops never read more than that.
template <class T>
Derived<T>::Derived(MM_IMAGE_HANDLE theImage)
    : T(theImage), Min(kEmptyMin), Max(kEmptyMax), PlaneMin(kEmptyMin), PlaneMax(kEmptyMax),
      rowA_(std::size_t(std::max(this->Width, 0))), rowB_(rowA_.size()), floatRowA_(rowA_.size()),
      floatRowB_(rowA_.size()) {}

// Only the plane's extremes are emptied. GetMax moves through the planes with this method while
// Min and Max are gathering, so resetting those here would lose the planes already scanned.
template <class T> void Derived<T>::SetVector(MM_VECTOR position, int /*Read*/) {
    // The store locks alike for reading and writing; whether the plane was
    // written is told at unlock through Clean.
    this->MMVector = position;
    this->MovePlane();
    PlaneMin = kEmptyMin;
    PlaneMax = kEmptyMax;
}

template <class T> template <class F> int Derived<T>::OnPlane(F f) {
    Pixel* p = this->Pixels();
    const std::size_t count = std::size_t(this->Width) * std::size_t(this->Height);
    for (std::size_t i = 0; i < count; ++i)
        pixelfamily::StoreDouble(p[i], f(pixelfamily::ReadDouble(p[i])));
    this->Clean = 0;
    return 1;
}

// Pixels outside the common rectangle keep their values. Each operand row is copied to the buffer
// before the row is written, so o may be this same object.
template <class T> template <class F> int Derived<T>::WithOperand(TImage& o, F f) {
    const long w = std::min(this->Width, o.Width);
    const long h = std::min(this->Height, o.Height);
    double* a = rowA_.data();
    for (long y = 0; y < h; ++y) {
        o.ReadRow(y, w, a);
        Pixel* row = this->RowPixels(y);
        for (long x = 0; x < w; ++x)
            pixelfamily::StoreDouble(row[x], f(pixelfamily::ReadDouble(row[x]), a[x]));
    }
    this->Clean = 0;
    return 1;
}

// The object's old pixels take no part in the result. V sets only the precision in which the
// operands are read; f still works in double.
template <class T> template <class V, class F> int Derived<T>::FromPair(TImage& a, TImage& b, F f) {
    const long w = std::min({this->Width, a.Width, b.Width});
    const long h = std::min({this->Height, a.Height, b.Height});
    V* ra;
    V* rb;
    // The branch is chosen at compile time, since the pointers of the other one would not fit V.
    if constexpr (std::is_same_v<V, float>) {
        ra = floatRowA_.data();
        rb = floatRowB_.data();
    } else {
        ra = rowA_.data();
        rb = rowB_.data();
    }
    for (long y = 0; y < h; ++y) {
        a.ReadRow(y, w, ra);
        b.ReadRow(y, w, rb);
        Pixel* row = this->RowPixels(y);
        for (long x = 0; x < w; ++x)
            pixelfamily::StoreDouble(row[x], f(double(ra[x]), double(rb[x])));
    }
    this->Clean = 0;
    return 1;
}

template <class T> int Derived<T>::Fill(float c) {
    return OnPlane([c](double) { return double(c); });
}
template <class T> int Derived<T>::CopyFrom(TImage* o) {
    return WithOperand(*o, [](double, double v) { return v; });
}
template <class T> int Derived<T>::Add(TImage* o) {
    return WithOperand(*o, [](double v, double w) { return Sum(v, w); });
}
template <class T> int Derived<T>::Subtract(TImage* o) {
    return WithOperand(*o, [](double v, double w) { return Difference(v, w); });
}
template <class T> int Derived<T>::Divide(TImage* o) {
    return WithOperand(*o, [](double v, double w) { return Ratio(v, w); });
}
template <class T> int Derived<T>::Mask(TImage* o) {
    return WithOperand(*o, [](double v, double w) { return Masked(v, w); });
}
template <class T> int Derived<T>::Add(TImage* a, TImage* b) {
    return FromPair<double>(*a, *b, [](double v, double w) { return Sum(v, w); });
}
template <class T> int Derived<T>::Subtract(TImage* a, TImage* b) {
    return FromPair<float>(*a, *b, [](double v, double w) { return Difference(v, w); });
}
template <class T> int Derived<T>::Divide(TImage* a, TImage* b) {
    // This also has to be a compile-time choice, because RatioRow writes straight into the plane's
    // row as floats. Other pixel types go on to FromPair.
    if constexpr (T::kType == MM_32_BIT_FLOAT) {
        // The ratio engine's pass: float operands into a float plane.
        const long w = std::min({this->Width, a->Width, b->Width});
        const long h = std::min({this->Height, a->Height, b->Height});
        for (long y = 0; y < h; ++y) {
            a->ReadRow(y, w, floatRowA_.data());
            b->ReadRow(y, w, floatRowB_.data());
            RatioRow(floatRowA_.data(), floatRowB_.data(), this->RowPixels(y), std::size_t(w));
        }
        this->Clean = 0;
        return 1;
    }
    return FromPair<float>(*a, *b, [](double v, double w) { return Ratio(v, w); });
}
template <class T> int Derived<T>::Mask(TImage* a, TImage* b) {
    return FromPair<float>(*a, *b, [](double v, double w) { return Masked(v, w); });
}
template <class T> int Derived<T>::Add(float c) {
    return OnPlane([c](double v) { return Sum(v, c); });
}
template <class T> int Derived<T>::Subtract(float c) {
    return OnPlane([c](double v) { return Difference(v, c); });
}
template <class T> int Derived<T>::Divide(float c) {
    RefuseZeroDivisor(c);
    return OnPlane([c](double v) { return Ratio(v, c); });
}
// With c = 10 a pixel of 10 stays and one of 9 becomes 0. A NaN pixel fails the comparison and
// becomes 0; a NaN c clears the plane.
template <class T> int Derived<T>::Mask(float c) {
    return OnPlane([c](double v) { return v >= double(c) ? v : 0.0; });
}
template <class T> int Derived<T>::Add(TImage* o, float c) {
    return WithOperand(*o, [c](double, double v) { return Sum(v, c); });
}
template <class T> int Derived<T>::Subtract(TImage* o, float c) {
    return WithOperand(*o, [c](double, double v) { return Difference(v, c); });
}
// The operand divided by c replaces this plane's pixels; the unnamed first argument is the old
// pixel, which is ignored.
template <class T> int Derived<T>::Divide(TImage* o, float c) {
    RefuseZeroDivisor(c);
    return WithOperand(*o, [c](double, double v) { return Ratio(v, c); });
}
template <class T> int Derived<T>::Mask(TImage* o, float c) {
    return WithOperand(*o, [c](double, double v) { return v >= double(c) ? v : 0.0; });
}

// Widens low and high without resetting them, so that GetMax can gather over several planes. The
// two tests are independent because a first value must set both ends. A NaN passes neither and is
// skipped.
template <class T> void Derived<T>::ScanPlane(double& low, double& high) const {
    const Pixel* p = this->Pixels();
    const std::size_t count = std::size_t(this->Width) * std::size_t(this->Height);
    for (std::size_t i = 0; i < count; ++i) {
        const double v = pixelfamily::ReadDouble(p[i]);
        if (v < low)
            low = v;
        if (v > high)
            high = v;
    }
}

template <class T> double Derived<T>::GetMax() {
    if (Min > Max) {
        // The scan moves the object, so its position is kept and restored afterwards. Width and
        // height are set to 1 in the limit so that the steps count planes and not pixels. If no
        // pixel is a number, the pair stays empty, minus infinity is returned and the next call
        // scans again.
        const MM_VECTOR remembered = this->MMVector;
        MM_VECTOR limit = this->MaxVector;
        limit.Position[0] = 1;
        limit.Position[1] = 1;
        pixelfamily::TDimManager planes(limit);
        while (!planes.Finished()) {
            SetVector(planes.Next(), 1);
            ScanPlane(Min, Max);
        }
        SetVector(remembered, 1);
    }
    return Max;
}
template <class T> double Derived<T>::GetMin() {
    // Called for its scan, which fills both ends; its return value is not needed.
    GetMax();
    return Min;
}
template <class T> double Derived<T>::GetPlaneMax() {
    if (PlaneMin > PlaneMax)
        ScanPlane(PlaneMin, PlaneMax);
    return PlaneMax;
}
template <class T> double Derived<T>::GetPlaneMin() {
    GetPlaneMax();
    return PlaneMin;
}

// The header declares these instantiations extern and the bodies are here, so a new pixel type
// needs a line in both places.
template class Derived<T8BitBinaryImage>;
template class Derived<T8BitGreyImage>;
template class Derived<T12BitImage>;
template class Derived<T16BitImage>;
template class Derived<T24BitColourImage>;
template class Derived<T32BitFloatImage>;

} // namespace quotient
