// Derived<T>: the object made over each pixel class. It moves between
// planes, runs the operations of its class (plane_ops.h) and its filter pass
// (filter_pass.h) and caches the extremes of the locked plane and of the
// whole image (a colour pixel counts as its luminance).
//
// A cache is computed once its minimum no longer exceeds its maximum; it
// starts at minimum +infinity, maximum -infinity, so a plane of zeros
// reports 0 for both. The plane cache is reset by SetVector; the image cache
// is never reset.
#pragma once

#include "pixelfamily/dimmgr.h"
#include "pixelfamily/filter_pass.h"
#include "pixelfamily/paccess.h"
#include "pixelfamily/plane_ops.h"

#include <cstddef>
#include <limits>

namespace pixelfamily {

// Infinities rather than finite limits, so that the first pixel scanned replaces both, whatever
// its magnitude.
inline constexpr double kUncomputedMin = std::numeric_limits<double>::infinity();
inline constexpr double kUncomputedMax = -std::numeric_limits<double>::infinity();

// T brings the locked plane, the pixel access and kType; the overrides here forward to the
// operations and filter pass selected by kType. One source text thus serves the eight pixel
// classes instantiated at the end.
template <class T> class Derived final : public T {
public:
    explicit Derived(MM_IMAGE_HANDLE theImage) : T(theImage) {}
    explicit Derived(const char* theImageName) : T(theImageName) {}

    // MovePlane takes no argument, so the new position has to be in MMVector before it is called.
    // The second parameter is ignored.
    void SetVector(MM_VECTOR NewValue, int /*Read*/) override {
        // The store locks alike for reading and writing; whether the plane
        // was written is told at unlock through Clean.
        this->MMVector = NewValue;
        this->MovePlane();
        // The reset happens even when the position is unchanged. A caller that has altered pixels
        // and wants fresh plane extremes can therefore call SetVector again with the same
        // position.
        PlaneMin = kUncomputedMin;
        PlaneMax = kUncomputedMax;
    }

    // In the forms with one image this object is both an operand and the target. The pointer is
    // dereferenced without a test, here and in the other image forms, so it must not be null.
    int Add(TImage* SecondImage) override { return Ops::Arithmetic(*this, kAdd, *SecondImage); }
    int Subtract(TImage* SecondImage) override {
        return Ops::Arithmetic(*this, kSubtract, *SecondImage);
    }
    int Multiply(TImage* SecondImage) override {
        return Ops::Arithmetic(*this, kMultiply, *SecondImage);
    }
    int Divide(TImage* SecondImage) override {
        return Ops::Arithmetic(*this, kDivide, *SecondImage);
    }
    int AND(TImage* SecondImage) override { return Ops::Logic(*this, LogicOp::And, *SecondImage); }
    int OR(TImage* SecondImage) override { return Ops::Logic(*this, LogicOp::Or, *SecondImage); }
    int XOR(TImage* SecondImage) override { return Ops::Logic(*this, LogicOp::Xor, *SecondImage); }

    // In the forms with two images this object receives the result and the operands are passed on
    // in the order given, which matters for Subtract and Divide.
    int Add(TImage* FirstImage, TImage* SecondImage) override {
        return Ops::Arithmetic(*this, kAdd, *FirstImage, *SecondImage);
    }
    int Subtract(TImage* FirstImage, TImage* SecondImage) override {
        return Ops::Arithmetic(*this, kSubtract, *FirstImage, *SecondImage);
    }
    int Multiply(TImage* FirstImage, TImage* SecondImage) override {
        return Ops::Arithmetic(*this, kMultiply, *FirstImage, *SecondImage);
    }
    int Divide(TImage* FirstImage, TImage* SecondImage) override {
        return Ops::Arithmetic(*this, kDivide, *FirstImage, *SecondImage);
    }
    int AND(TImage* FirstImage, TImage* SecondImage) override {
        return Ops::Logic(*this, LogicOp::And, *FirstImage, *SecondImage);
    }
    int OR(TImage* FirstImage, TImage* SecondImage) override {
        return Ops::Logic(*this, LogicOp::Or, *FirstImage, *SecondImage);
    }
    int XOR(TImage* FirstImage, TImage* SecondImage) override {
        return Ops::Logic(*this, LogicOp::Xor, *FirstImage, *SecondImage);
    }

    // Arithmetic takes a float constant, shifts and logic an unsigned one. A bare literal 0
    // converts equally well to the pointer overload and is ambiguous, so write 0.0f or 0u.
    int Add(float Num) override { return Ops::Arithmetic(*this, kAdd, Num); }
    int Subtract(float Num) override { return Ops::Arithmetic(*this, kSubtract, Num); }
    int Multiply(float Num) override { return Ops::Arithmetic(*this, kMultiply, Num); }
    int Divide(float Num) override { return Ops::Arithmetic(*this, kDivide, Num); }
    // The direction is carried by the operation, not by the sign of the amount, which is unsigned.
    int LShift(unsigned Num) override { return Ops::Shift(*this, ShiftOp::Left, Num); }
    int RShift(unsigned Num) override { return Ops::Shift(*this, ShiftOp::Right, Num); }
    int NOT() override { return Ops::NOT(*this); }
    int AND(unsigned Num) override { return Ops::Logic(*this, LogicOp::And, Num); }
    int OR(unsigned Num) override { return Ops::Logic(*this, LogicOp::Or, Num); }
    int XOR(unsigned Num) override { return Ops::Logic(*this, LogicOp::Xor, Num); }

    // Source and constant in, this object out. CopyPlaneUnchanged uses this form with 0.0f to
    // convert a plane between pixel types.
    int Add(TImage* SourceImage, float Num) override {
        return Ops::Arithmetic(*this, kAdd, *SourceImage, Num);
    }
    int Subtract(TImage* SourceImage, float Num) override {
        return Ops::Arithmetic(*this, kSubtract, *SourceImage, Num);
    }
    int Multiply(TImage* SourceImage, float Num) override {
        return Ops::Arithmetic(*this, kMultiply, *SourceImage, Num);
    }
    int Divide(TImage* SourceImage, float Num) override {
        return Ops::Arithmetic(*this, kDivide, *SourceImage, Num);
    }
    int LShift(TImage* SourceImage, unsigned Num) override {
        return Ops::Shift(*this, ShiftOp::Left, *SourceImage, Num);
    }
    int RShift(TImage* SourceImage, unsigned Num) override {
        return Ops::Shift(*this, ShiftOp::Right, *SourceImage, Num);
    }
    int NOT(TImage* SourceImage) override { return Ops::NOT(*this, *SourceImage); }
    int AND(TImage* SourceImage, unsigned Num) override {
        return Ops::Logic(*this, LogicOp::And, *SourceImage, Num);
    }
    int OR(TImage* SourceImage, unsigned Num) override {
        return Ops::Logic(*this, LogicOp::Or, *SourceImage, Num);
    }
    int XOR(TImage* SourceImage, unsigned Num) override {
        return Ops::Logic(*this, LogicOp::Xor, *SourceImage, Num);
    }

    // The pass is chosen by the type of this object, the one written to, and not by the type of
    // the source.
    int Filter(TImage* SourceImage) override {
        return FilterPass<T::kType>::Run(*this, *SourceImage);
    }
    // Without a separate source plane nothing is filtered; 0 is the value that the image driver
    // takes as a failed step.
    int Filter() override { return 0; }

    // One scan fills both plane extremes, so asking for the minimum afterwards costs no second
    // pass. The test is strict: a plane of constant 7 has minimum and maximum equal and counts as
    // computed.
    double GetPlaneMax() override {
        if (PlaneMin > PlaneMax)
            ScanPlane(PlaneMin, PlaneMax);
        return PlaneMax;
    }
    double GetPlaneMin() override {
        if (PlaneMin > PlaneMax)
            ScanPlane(PlaneMin, PlaneMax);
        return PlaneMin;
    }
    // The first call to this or GetMin visits the planes of the whole image and can be slow; later
    // calls reuse the pair. The visit moves the locked plane, so pixel pointers taken before it
    // must be fetched again.
    double GetMax() override {
        if (Min > Max)
            ScanImage();
        return Max;
    }
    double GetMin() override {
        if (Min > Max)
            ScanImage();
        return Min;
    }

    // The two members of a pair must be set or reset together, since their order alone tells
    // whether they have been computed.
    double Min = kUncomputedMin;
    double Max = kUncomputedMax;
    double PlaneMin = kUncomputedMin;
    double PlaneMax = kUncomputedMax;

private:
    using Ops = PlaneOperations<T::kType>;
    static constexpr ArithmeticOp kAdd = ArithmeticOp::Add;
    static constexpr ArithmeticOp kSubtract = ArithmeticOp::Subtract;
    static constexpr ArithmeticOp kMultiply = ArithmeticOp::Multiply;
    static constexpr ArithmeticOp kDivide = ArithmeticOp::Divide;

    // Widens the range passed in instead of starting afresh, which lets ScanImage gather several
    // planes into one pair. From the uncomputed state, pixels 5, 2, 9 give 5 and 5, then low 2,
    // then high 9.
    void ScanPlane(double& low, double& high) const {
        const auto* p = this->Pixels();
        // Both factors are widened before the multiplication. The pixels are read as one unbroken
        // run, with no padding between rows.
        const std::size_t count = std::size_t(this->Width) * std::size_t(this->Height);
        for (std::size_t i = 0; i < count; ++i) {
            const double v = ReadDouble(p[i]);
            if (!(high > v))
                high = v;
            if (low >= v)
                low = v;
        }
    }

    // Works by moving this object through the image, so the current position is kept and restored
    // at the end.
    void ScanImage() {
        const MM_VECTOR saved = this->MMVector;
        MM_VECTOR limits = this->MaxVector;
        // An index in dimensions 0 and 1 lies within a plane; limiting both to 1 visits each plane
        // once. Limits of 512, 512, 3, 2 and ones after that become 1, 1, 3, 2 and give 6
        // positions.
        limits.Position[0] = 1;
        limits.Position[1] = 1;
        // TDimManager keeps a reference to limits, which must therefore outlive it and stay
        // unchanged during the walk.
        TDimManager positions(limits);
        while (!positions.Finished()) {
            SetVector(positions.Next(), 1);
            // The image pair is passed, not the plane pair, so the range grows from plane to
            // plane.
            ScanPlane(Min, Max);
        }
        // Returning to the saved plane also leaves the plane cache uncomputed, so the next plane
        // query scans again.
        SetVector(saved, 1);
    }
};

// The operations of every class are compiled once, optimised, in the
// family's library.
extern template class Derived<T8BitBinaryImage>;
extern template class Derived<T8BitGreyImage>;
extern template class Derived<T12BitImage>;
extern template class Derived<T16BitImage>;
// This class and the 64-bit float one are compiled too, although CreatePolymorphicImage does not
// list them among the types it makes.
extern template class Derived<T32BitGreyImage>;
extern template class Derived<T24BitColourImage>;
extern template class Derived<T32BitFloatImage>;
// These declarations keep including files from instantiating the classes themselves, so a new
// pixel class needs a line here and a matching instantiation in the library.
extern template class Derived<T64BitFloatImage>;

} // namespace pixelfamily
