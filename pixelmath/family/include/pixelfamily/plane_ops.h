// The typed operations of every pixel class: arithmetic with a constant or
// images, NOT, AND, OR, XOR and the shifts. Each writes its result into the
// locked plane of `self` and marks it written.
//
// A result pixel is made of lanes: one in the grey and float classes, the
// blue, green and red bytes in the colour class, each computed on its own
// with the range 0..255 and the logic mask 255. A colour operand gives a
// colour result each of its channels; any other operand gives every channel
// its value. (A colour operand of a grey or float result counts as its
// luminance, as its stream reads it.)
//
// Operands are converted a row at a time (TImage::ReadRow: double for
// arithmetic, float for both operands of the two-image form in Modulus
// mode, unsigned 32-bit for logic) and one templated loop stores the row,
// so there is no call per pixel. Forms with images walk the rectangle
// common to all images; pixels outside it keep their values. The result's
// own pixel enters as its value (a float's logic reading keeps the low 32
// bits of its integer part; NaN reads 0).
//
// Arithmetic: v = left OP right in double (a float constant widened), then
//   Clipped  v clamped to [MinValue, MaxValue]; NaN gives MinValue
//   Modulus  |v|, then clamped
//   Signed   v as it is
// and stored truncated toward zero keeping the low bits of the lane (NaN
// stores 0), or as the nearest float (beyond the float range an infinity;
// a Signed NaN stays NaN). An image divisor of 0 or NaN gives 0 in every
// mode; a constant divisor of 0 (and in the float and colour classes NaN)
// throws before any pixel. An unknown mode returns 0 before any pixel.
//
// Logic: (left r right) AND mask; an operand of a binary class that is not
// 0 counts as all ones of the lane. NOT: (value XOR mask) AND mask. A float
// result keeps all 32 bits and stores the nearest float.
// Shifts shift the unsigned value and store it by the mode: Clipped and
// Modulus saturate at MaxValue, Signed keeps the low bits; shifts by 32 or
// more give 0 (right), or MaxValue for a non-zero value (left, Clipped and
// Modulus) and 0 (left, Signed).
//
// Common cases have fast loops that store what the general path stores:
// images of the result's own class (plus, minus and division of 8- and
// 16-bit lanes, every arithmetic operation of float lanes), constants on 8-
// and 16-bit and float lanes, and logic between lanes of the result's own
// class.
#pragma once

#include "pixelfamily/family_error.h"
#include "pixelfamily/paccess.h"
#include "pixelfamily/row_kernels.h"

#include "pixel/type_sets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <vector>

namespace pixelfamily {

enum class ArithmeticOp { Add, Subtract, Multiply, Divide };
enum class LogicOp { And, Or, Xor };
enum class ShiftOp { Left, Right };

// The lanes a pixel of class T is computed in.
template <ImageType T> struct LaneRow {
    using Lane = StoredPixel<T>;
    static constexpr int kChannels = 1;
    static constexpr double kMinValue = FamilyRow<T>::kMinValue;
    static constexpr double kMaxValue = FamilyRow<T>::kMaxValue;
    static constexpr std::uint32_t kLogicMask = FamilyRow<T>::kLogicMask;
    static constexpr std::uint32_t kAllOnes = FamilyRow<T>::kAllOnes;
};

template <> struct LaneRow<MM_24_BIT_COLOUR> {
    using Lane = std::uint8_t;
    static constexpr int kChannels = 3;
    static constexpr double kMinValue = 0.0;
    static constexpr double kMaxValue = 255.0;
    static constexpr std::uint32_t kLogicMask = 0xFFu;
    static constexpr std::uint32_t kAllOnes = 0xFFu;
};

template <ImageType T> class PlaneOperations {
public:
    using Image = TPixelImage<T>;
    using Lanes = LaneRow<T>;
    using Lane = typename Lanes::Lane;
    static constexpr int kChannels = Lanes::kChannels;
    static constexpr bool kFloatLane = std::is_floating_point_v<Lane>;
    // Lanes whose sums, differences and clamped values fit 32-bit integers.
    static constexpr bool kNarrowLane = std::is_integral_v<Lane> && sizeof(Lane) < 4;

    // self OP Num
    static int Arithmetic(Image& self, ArithmeticOp op, float Num) {
        CheckConstantDivisor(op, Num);
        if (ConstantFast(self, op, self, Num))
            return 1;
        return ArithmeticWalk(self, op, {}, Num, [&](long y, long n, double* left, double*) {
            OwnRow(self, y, n, left);
        });
    }
    // source OP Num
    static int Arithmetic(Image& self, ArithmeticOp op, TImage& source, float Num) {
        CheckConstantDivisor(op, Num);
        if (source.Type == T && ConstantFast(self, op, static_cast<Image&>(source), Num))
            return 1;
        return ArithmeticWalk(self, op, {&source}, Num, [&](long y, long n, double* left, double*) {
            OperandRow(source, y, n, left);
        });
    }
    // self OP second
    static int Arithmetic(Image& self, ArithmeticOp op, TImage& second) {
        if (SameClassFast(self, op, nullptr, second))
            return 1;
        return ArithmeticWalk(self, op, {&second}, std::nullopt,
                              [&](long y, long n, double* left, double* right) {
                                  OwnRow(self, y, n, left);
                                  OperandRow(second, y, n, right);
                              });
    }
    // first OP second; in Modulus mode both are read as float
    static int Arithmetic(Image& self, ArithmeticOp op, TImage& first, TImage& second) {
        if (SameClassFast(self, op, &first, second))
            return 1;
        std::vector<float> narrow;
        return ArithmeticWalk(self, op, {&first, &second}, std::nullopt,
                              [&](long y, long n, double* left, double* right) {
                                  if (self.ResultType == Modulus) {
                                      narrow.resize(std::size_t(n) * kChannels);
                                      OperandRow(first, y, n, narrow.data());
                                      std::copy(narrow.begin(), narrow.end(), left);
                                      OperandRow(second, y, n, narrow.data());
                                      std::copy(narrow.begin(), narrow.end(), right);
                                  } else {
                                      OperandRow(first, y, n, left);
                                      OperandRow(second, y, n, right);
                                  }
                              });
    }

    static int NOT(Image& self) {
        if constexpr (std::is_integral_v<Lane>) {
            ForEachOwnRow(self, self, [](Lane* out, const Lane* in, long n) {
                for (long i = 0; i < n; ++i)
                    out[i] = Lane((std::uint32_t(in[i]) ^ Lanes::kLogicMask) & Lanes::kLogicMask);
            });
            return 1;
        }
        return LogicWalk(self, {}, [&](long y, long n, std::uint32_t* value, std::uint32_t*) {
            OwnRow(self, y, n, value);
            Invert(value, n * kChannels);
        });
    }
    static int NOT(Image& self, TImage& source) {
        return LogicWalk(self, {&source},
                         [&](long y, long n, std::uint32_t* value, std::uint32_t*) {
                             OperandRow(source, y, n, value);
                             Invert(value, n * kChannels);
                         });
    }
    // self r Num
    static int Logic(Image& self, LogicOp op, std::uint32_t Num) {
        if constexpr (std::is_integral_v<Lane>) {
            WithLogic(op, [&](auto r) {
                ForEachOwnRow(self, self, [&](Lane* out, const Lane* in, long n) {
                    for (long i = 0; i < n; ++i)
                        out[i] = Lane(r(std::uint32_t(in[i]), Num) & Lanes::kLogicMask);
                });
            });
            return 1;
        }
        return LogicWalk(self, {}, [&](long y, long n, std::uint32_t* value, std::uint32_t*) {
            OwnRow(self, y, n, value);
            CombineConstant(op, value, Num, n * kChannels);
        });
    }
    // source r Num
    static int Logic(Image& self, LogicOp op, TImage& source, std::uint32_t Num) {
        return LogicWalk(self, {&source},
                         [&](long y, long n, std::uint32_t* value, std::uint32_t*) {
                             OperandRow(source, y, n, value);
                             CombineConstant(op, value, Num, n * kChannels);
                         });
    }
    // self r second
    static int Logic(Image& self, LogicOp op, TImage& second) {
        if (LogicSameClass(self, op, self, second))
            return 1;
        return LogicWalk(self, {&second},
                         [&](long y, long n, std::uint32_t* left, std::uint32_t* right) {
                             OwnRow(self, y, n, left);
                             AsMask(self, left, n * kChannels);
                             OperandRow(second, y, n, right);
                             AsMask(second, right, n * kChannels);
                             Combine(op, left, right, n * kChannels);
                         });
    }
    // first r second
    static int Logic(Image& self, LogicOp op, TImage& first, TImage& second) {
        if (LogicSameClass(self, op, first, second))
            return 1;
        return LogicWalk(self, {&first, &second},
                         [&](long y, long n, std::uint32_t* left, std::uint32_t* right) {
                             OperandRow(first, y, n, left);
                             AsMask(first, left, n * kChannels);
                             OperandRow(second, y, n, right);
                             AsMask(second, right, n * kChannels);
                             Combine(op, left, right, n * kChannels);
                         });
    }

    static int Shift(Image& self, ShiftOp op, unsigned n) {
        return ShiftWalk(self, {}, op, n,
                         [&](long y, long count, std::uint32_t* v) { OwnRow(self, y, count, v); });
    }
    static int Shift(Image& self, ShiftOp op, TImage& source, unsigned n) {
        return ShiftWalk(self, {&source}, op, n, [&](long y, long count, std::uint32_t* v) {
            OperandRow(source, y, count, v);
        });
    }

    // A value brought into a lane by a (known) mode.
    template <ImageResultType M> static Lane Store(double v) {
        if constexpr (M == Modulus) {
            if (v < 0)
                v = -v;
        }
        if constexpr (M != Signed) {
            if (v < Lanes::kMinValue)
                v = Lanes::kMinValue;
            else if (v > Lanes::kMaxValue)
                v = Lanes::kMaxValue;
            else if (std::isnan(v))
                v = Lanes::kMinValue;
        }
        if constexpr (std::is_same_v<Lane, float>)
            return NearestFloat(v);
        else if constexpr (kFloatLane)
            return static_cast<Lane>(v);
        else
            return static_cast<Lane>(std::uint64_t(TruncateToInt64(v)));
    }

private:
    static Lane* LaneStart(const Image& image, long y) {
        return reinterpret_cast<Lane*>(image.RowPixels(y));
    }

    static long CommonWidth(const Image& self, std::initializer_list<const TImage*> operands) {
        long width = self.Width;
        for (const TImage* operand : operands)
            width = std::min<long>(width, operand->Width);
        return std::max(width, 0L);
    }
    static long CommonHeight(const Image& self, std::initializer_list<const TImage*> operands) {
        long height = self.Height;
        for (const TImage* operand : operands)
            height = std::min<long>(height, operand->Height);
        return height;
    }

    // kernel(out, in, lanes) over the rows common to self and source, both
    // of this class; marks self written.
    template <class Kernel>
    static void ForEachOwnRow(Image& self, const Image& source, Kernel&& kernel) {
        long width = CommonWidth(self, {&source}) * kChannels;
        long height = CommonHeight(self, {&source});
        // Planes of one width are one run of lanes: a single call.
        if (self.Width == source.Width) {
            width *= height;
            height = height > 0 ? 1 : 0;
        }
        for (long y = 0; y < height; ++y)
            kernel(LaneStart(self, y), LaneStart(source, y), width);
        self.Clean = 0;
    }

    static void CheckConstantDivisor(ArithmeticOp op, float Num) {
        constexpr bool kNanThrows = !std::is_integral_v<StoredPixel<T>>;
        if (op == ArithmeticOp::Divide && (Num == 0.0f || (kNanThrows && std::isnan(Num))))
            throw FamilyError(kDivideByZeroText);
    }

    static bool KnownMode(ImageResultType mode) {
        return mode == Clipped || mode == Modulus || mode == Signed;
    }

    // Constants on float lanes in every mode (the float row loop), and
    // finite constants on 8- and 16-bit lanes in Clipped and Modulus mode:
    // plus and minus of a constant whose sum with any lane is exact in
    // double are integer sums; the other operations compute in double, each
    // value finite and clamped into the lane's range before truncation.
    static bool ConstantFast(Image& self, ArithmeticOp op, const Image& source, float Num) {
        if constexpr (std::is_same_v<Lane, float>) {
            if (!KnownMode(self.ResultType))
                return false;
            ForEachOwnRow(self, source, [&](Lane* out, const Lane* in, long n) {
                kernels::FloatConstantRow(kernels::RowOp(int(op)), self.ResultType, out, in, n, Num,
                                          Lanes::kMaxValue);
            });
            return true;
        } else if constexpr (!kNarrowLane) {
            return false;
        } else {
            if (!KnownMode(self.ResultType))
                return false;
            const float c = op == ArithmeticOp::Subtract ? -Num : Num;
            const bool sum = op == ArithmeticOp::Add || op == ArithmeticOp::Subtract;
            const bool exactSum = std::fabs(c) >= 0x1p-8f && std::fabs(c) <= 0x1p30f;
            if (sum && exactSum && self.ResultType != Signed) {
                const auto floorC = std::int32_t(std::floor(c));
                const auto ceilC = std::int32_t(std::ceil(c));
                const bool absolute = self.ResultType == Modulus;
                ForEachOwnRow(self, source, [&](Lane* out, const Lane* in, long n) {
                    kernels::AddOffset(out, in, n, floorC, ceilC, kMaxLane, absolute);
                });
                return true;
            }
            if (!std::isfinite(Num) || self.ResultType == Signed)
                return false;
            ForEachOwnRow(self, source, [&](Lane* out, const Lane* in, long n) {
                kernels::ConstantRow(kernels::RowOp(int(op)), self.ResultType == Modulus, out, in,
                                     n, double(Num), Lanes::kMaxValue);
            });
            return true;
        }
    }

    // Images of this same class: plus and minus in Clipped and Modulus mode
    // and division of 8- and 16-bit lanes are exact in integers (the float
    // reading of the two-image Modulus form included); float lanes take the
    // general rule in a loop without calls.
    static bool SameClassFast(Image& self, ArithmeticOp op, TImage* first, TImage& second) {
        if constexpr (!kNarrowLane && !std::is_same_v<Lane, float>) {
            return false;
        } else {
            if (!KnownMode(self.ResultType))
                return false;
            if ((first != nullptr && first->Type != T) || second.Type != T)
                return false;
            const bool sum = op == ArithmeticOp::Add || op == ArithmeticOp::Subtract;
            if (kNarrowLane && sum && self.ResultType == Signed)
                return false;
            if (kNarrowLane && op == ArithmeticOp::Multiply)
                return false;
            const Image& left = first != nullptr ? static_cast<const Image&>(*first) : self;
            const Image& right = static_cast<const Image&>(second);
            long width = CommonWidth(self, {&left, &right}) * kChannels;
            long height = CommonHeight(self, {&left, &right});
            // Planes of one width are one run of lanes: a single loop.
            if (self.Width == left.Width && self.Width == right.Width) {
                width *= height;
                height = height > 0 ? 1 : 0;
            }
            const ImageResultType mode = self.ResultType;
            for (long y = 0; y < height; ++y) {
                Lane* out = LaneStart(self, y);
                const Lane* a = LaneStart(left, y);
                const Lane* b = LaneStart(right, y);
                if constexpr (kNarrowLane) {
                    constexpr Lane kMax = Lane(kMaxLane);
                    if (op == ArithmeticOp::Add)
                        kernels::AddClamped(out, a, b, width, kMax);
                    else if (op == ArithmeticOp::Divide)
                        kernels::DivideTruncated(out, a, b, width, kMax, mode == Signed);
                    else if (mode == Modulus)
                        kernels::AbsoluteDifference(out, a, b, width, kMax);
                    else
                        kernels::SubtractClamped(out, a, b, width, kMax);
                } else {
                    kernels::FloatRow(kernels::RowOp(int(op)), mode, out, a, b, width,
                                      Lanes::kMaxValue);
                }
            }
            self.Clean = 0;
            return true;
        }
    }

    static constexpr std::int32_t kMaxLane = kNarrowLane ? std::int32_t(Lanes::kMaxValue) : 0;

    // Logic between integer lanes of this class (self, or images of this
    // class) in one loop: a binary class's lanes count as all ones where
    // they are not 0.
    static bool LogicSameClass(Image& self, LogicOp op, TImage& first, TImage& second) {
        if constexpr (!std::is_integral_v<Lane>) {
            return false;
        } else {
            if (first.Type != T || second.Type != T)
                return false;
            const Image& left = static_cast<const Image&>(first);
            const Image& right = static_cast<const Image&>(second);
            const long width = CommonWidth(self, {&left, &right}) * kChannels;
            const long height = CommonHeight(self, {&left, &right});
            WithLogic(op, [&](auto r) {
                for (long y = 0; y < height; ++y) {
                    Lane* out = LaneStart(self, y);
                    const Lane* a = LaneStart(left, y);
                    const Lane* b = LaneStart(right, y);
                    for (long x = 0; x < width; ++x)
                        out[x] = Lane(r(MaskOperand(a[x]), MaskOperand(b[x])) & Lanes::kLogicMask);
                }
            });
            self.Clean = 0;
            return true;
        }
    }
    static std::uint32_t MaskOperand(Lane v) {
        if constexpr (IsBinaryClass())
            return v != 0 ? Lanes::kAllOnes : 0u;
        else
            return std::uint32_t(v);
    }
    static constexpr bool IsBinaryClass() { return pixel::kBinaryTypes.contains(T); }

    // This plane's row y as lanes: arithmetic values, or the logic reading.
    template <class V> static void OwnRow(const Image& self, long y, long n, V* out) {
        const Lane* row = LaneStart(self, y);
        for (long i = 0; i < n * kChannels; ++i) {
            if constexpr (std::is_same_v<V, std::uint32_t> && kFloatLane)
                out[i] = std::uint32_t(std::uint64_t(TruncateToInt64(double(row[i]))));
            else
                out[i] = V(row[i]);
        }
    }

    // An operand's row y as lanes of this class: a colour operand of a
    // colour result gives its channels, any other operand its stream value
    // in every channel.
    template <class V> static void OperandRow(TImage& operand, long y, long n, V* out) {
        if constexpr (kChannels == 1) {
            operand.ReadRow(y, n, out);
        } else {
            if (operand.Type == T) {
                const Lane* row = LaneStart(static_cast<const Image&>(operand), y);
                for (long i = 0; i < n * kChannels; ++i)
                    out[i] = V(row[i]);
                return;
            }
            operand.ReadRow(y, n, out);
            for (long x = n - 1; x >= 0; --x) {
                const V v = out[x];
                for (int c = 0; c < kChannels; ++c)
                    out[x * kChannels + c] = v;
            }
        }
    }

    // Rows of the rectangle common to self and the operands; fill(y, n, a,
    // b) gives the row's operand lanes, store(row, a, b, lanes) writes it.
    template <class V, class Fill, class StoreRow>
    static void Walk(Image& self, std::initializer_list<const TImage*> operands, Fill&& fill,
                     StoreRow&& store) {
        const long width = CommonWidth(self, operands);
        const long height = CommonHeight(self, operands);
        std::vector<V> left(std::size_t(width) * kChannels);
        std::vector<V> right(left.size());
        for (long y = 0; y < height; ++y) {
            fill(y, width, left.data(), right.data());
            store(LaneStart(self, y), left.data(), right.data(), width * kChannels);
        }
        self.Clean = 0;
    }

    template <class Fill>
    static int ArithmeticWalk(Image& self, ArithmeticOp op,
                              std::initializer_list<const TImage*> operands,
                              std::optional<float> Num, Fill&& fill) {
        if (!KnownMode(self.ResultType))
            return 0;
        const double constant = Num ? double(*Num) : 0.0;
        const bool hasConstant = Num.has_value();
        auto run = [&](auto mode, auto opTag) {
            constexpr ImageResultType M = decltype(mode)::value;
            constexpr ArithmeticOp O = decltype(opTag)::value;
            Walk<double>(
                self, operands,
                [&](long y, long n, double* a, double* b) {
                    fill(y, n, a, b);
                    if (hasConstant)
                        std::fill(b, b + n * kChannels, constant);
                },
                [](Lane* out, const double* a, const double* b, long n) {
                    for (long x = 0; x < n; ++x) {
                        if constexpr (O == ArithmeticOp::Divide) {
                            if (b[x] == 0.0 || std::isnan(b[x])) {
                                out[x] = 0;
                                continue;
                            }
                        }
                        out[x] = Store<M>(Apply<O>(a[x], b[x]));
                    }
                });
        };
        WithMode(self.ResultType,
                 [&](auto mode) { WithOp(op, [&](auto opTag) { run(mode, opTag); }); });
        return 1;
    }

    // A logic result into a lane: the masked bits, or the nearest float.
    static Lane LogicLane(std::uint32_t value) {
        if constexpr (std::is_same_v<Lane, float>)
            return float(value);
        else
            return static_cast<Lane>(value);
    }

    template <class Fill>
    static int LogicWalk(Image& self, std::initializer_list<const TImage*> operands, Fill&& fill) {
        Walk<std::uint32_t>(
            self, operands, fill,
            [](Lane* out, const std::uint32_t* value, const std::uint32_t*, long n) {
                for (long x = 0; x < n; ++x)
                    out[x] = LogicLane(value[x]);
            });
        return 1;
    }

    template <class Fill>
    static int ShiftWalk(Image& self, std::initializer_list<const TImage*> operands, ShiftOp op,
                         unsigned n, Fill&& fill) {
        if (!KnownMode(self.ResultType))
            return 0;
        const bool saturate = self.ResultType != Signed;
        Walk<std::uint32_t>(
            self, operands,
            [&](long y, long count, std::uint32_t* v, std::uint32_t*) { fill(y, count, v); },
            [&](Lane* out, const std::uint32_t* v, const std::uint32_t*, long count) {
                for (long x = 0; x < count; ++x) {
                    if (op == ShiftOp::Right)
                        out[x] = ShiftedLane(n >= 32 ? 0 : std::uint64_t(v[x] >> n), saturate);
                    else if (n >= 32)
                        out[x] = v[x] != 0 && saturate ? Store<Clipped>(Lanes::kMaxValue) : Lane(0);
                    else
                        out[x] = ShiftedLane(std::uint64_t(v[x]) << n, saturate);
                }
            });
        return 1;
    }
    // A shifted value (below 2^63) into a lane: saturated at MaxValue, or
    // its low bits of the lane's width.
    static Lane ShiftedLane(std::uint64_t shifted, bool saturate) {
        if (saturate)
            return Store<Clipped>(double(shifted));
        if constexpr (kFloatLane)
            return Lane(std::uint32_t(shifted));
        else
            return static_cast<Lane>(shifted);
    }

    template <ArithmeticOp O> struct OpTag { static constexpr ArithmeticOp value = O; };

    template <ArithmeticOp O> static double Apply(double a, double b) {
        if constexpr (O == ArithmeticOp::Add)
            return a + b;
        else if constexpr (O == ArithmeticOp::Subtract)
            return a - b;
        else if constexpr (O == ArithmeticOp::Multiply)
            return a * b;
        else
            return a / b;
    }

    template <class F> static void WithOp(ArithmeticOp op, F&& f) {
        switch (op) {
        case ArithmeticOp::Add:
            return f(OpTag<ArithmeticOp::Add>{});
        case ArithmeticOp::Subtract:
            return f(OpTag<ArithmeticOp::Subtract>{});
        case ArithmeticOp::Multiply:
            return f(OpTag<ArithmeticOp::Multiply>{});
        case ArithmeticOp::Divide:
            return f(OpTag<ArithmeticOp::Divide>{});
        }
    }

    template <class F> static void WithMode(ImageResultType mode, F&& f) {
        switch (mode) {
        case Clipped:
            return f(std::integral_constant<ImageResultType, Clipped>{});
        case Modulus:
            return f(std::integral_constant<ImageResultType, Modulus>{});
        case Signed:
            return f(std::integral_constant<ImageResultType, Signed>{});
        }
    }

    template <class F> static void WithLogic(LogicOp op, F&& f) {
        switch (op) {
        case LogicOp::And:
            return f([](std::uint32_t a, std::uint32_t b) { return a & b; });
        case LogicOp::Or:
            return f([](std::uint32_t a, std::uint32_t b) { return a | b; });
        case LogicOp::Xor:
            return f([](std::uint32_t a, std::uint32_t b) { return a ^ b; });
        }
    }

    // A binary-class operand that is not 0 counts as all ones.
    static void AsMask(const TImage& operand, std::uint32_t* v, long n) {
        if (!pixel::kBinaryTypes.contains(operand.Type))
            return;
        for (long x = 0; x < n; ++x)
            if (v[x] != 0)
                v[x] = Lanes::kAllOnes;
    }

    static void Invert(std::uint32_t* value, long n) {
        for (long x = 0; x < n; ++x)
            value[x] = (value[x] ^ Lanes::kLogicMask) & Lanes::kLogicMask;
    }
    static void Combine(LogicOp op, std::uint32_t* left, const std::uint32_t* right, long n) {
        WithLogic(op, [&](auto r) {
            for (long x = 0; x < n; ++x)
                left[x] = r(left[x], right[x]) & Lanes::kLogicMask;
        });
    }
    static void CombineConstant(LogicOp op, std::uint32_t* value, std::uint32_t Num, long n) {
        WithLogic(op, [&](auto r) {
            for (long x = 0; x < n; ++x)
                value[x] = r(value[x], Num) & Lanes::kLogicMask;
        });
    }
};

} // namespace pixelfamily
