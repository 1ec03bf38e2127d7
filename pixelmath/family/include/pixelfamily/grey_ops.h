// The typed operations on the grey integer classes (8-bit binary, 8-bit
// grey, 12-bit, 16-bit): arithmetic with a constant or images, NOT, AND,
// OR, XOR and the shifts. Each writes its result into the locked plane of
// `self` and marks it written.
//
// Operands are converted a row at a time (TImage::ReadRow: double for
// arithmetic, float for both operands of the two-image form in Modulus
// mode, unsigned 32-bit for logic) and one templated loop stores the row,
// so there is no call per pixel. Forms with images walk the rectangle
// common to all images; pixels outside it keep their values.
//
// Arithmetic: v = left OP right in double (a float constant widened), then
//   Clipped  v clamped to [MinValue, MaxValue]
//   Modulus  |v|, then clamped
//   Signed   v as it is
// and stored truncated toward zero, keeping the low bits of the pixel
// (NaN stores 0). An image divisor of 0 or NaN gives 0 in every mode; a
// constant divisor of 0 throws before any pixel. An unknown mode returns 0
// before any pixel. Plus and minus of operands of the result's own class
// in Clipped or Modulus mode take an integer path with the same results.
//
// Logic: (left r right) AND mask; an operand of a binary class that is not
// 0 counts as all ones of the pixel width. NOT: (value XOR mask) AND mask.
// Shifts shift the unsigned value and store it by the mode: Clipped and
// Modulus saturate at MaxValue, Signed keeps the low bits; shifts by 32 or
// more give 0 (right), or MaxValue for a non-zero value (left, Clipped and
// Modulus) and 0 (left, Signed).
#pragma once

#include "pixelfamily/family_error.h"
#include "pixelfamily/paccess.h"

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

template <ImageType T> class GreyOperations {
public:
    using Image = TPixelImage<T>;
    using Pixel = StoredPixel<T>;
    using Row = FamilyRow<T>;
    static_assert(std::is_integral_v<Pixel>, "for the grey integer classes");

    // self OP Num
    static int Arithmetic(Image& self, ArithmeticOp op, float Num) {
        return ArithmeticWalk(self, op, {}, Num, [&](long y, long n, double* left, double*) {
            OwnRow(self, y, n, left);
        });
    }
    // source OP Num
    static int Arithmetic(Image& self, ArithmeticOp op, TImage& source, float Num) {
        return ArithmeticWalk(self, op, {&source}, Num, [&](long y, long n, double* left, double*) {
            source.ReadRow(y, n, left);
        });
    }
    // self OP second
    static int Arithmetic(Image& self, ArithmeticOp op, TImage& second) {
        if (SaturatingSameClass(self, op, nullptr, second))
            return 1;
        return ArithmeticWalk(self, op, {&second}, std::nullopt,
                              [&](long y, long n, double* left, double* right) {
                                  OwnRow(self, y, n, left);
                                  second.ReadRow(y, n, right);
                              });
    }
    // first OP second; in Modulus mode both are read as float
    static int Arithmetic(Image& self, ArithmeticOp op, TImage& first, TImage& second) {
        if (SaturatingSameClass(self, op, &first, second))
            return 1;
        std::vector<float> narrow;
        return ArithmeticWalk(self, op, {&first, &second}, std::nullopt,
                              [&](long y, long n, double* left, double* right) {
                                  if (self.ResultType == Modulus) {
                                      narrow.resize(std::size_t(n));
                                      first.ReadRow(y, n, narrow.data());
                                      std::copy(narrow.begin(), narrow.end(), left);
                                      second.ReadRow(y, n, narrow.data());
                                      std::copy(narrow.begin(), narrow.end(), right);
                                  } else {
                                      first.ReadRow(y, n, left);
                                      second.ReadRow(y, n, right);
                                  }
                              });
    }

    static int NOT(Image& self) {
        return LogicWalk(self, {}, [&](long y, long n, std::uint32_t* value, std::uint32_t*) {
            OwnRow(self, y, n, value);
            for (long x = 0; x < n; ++x)
                value[x] = (value[x] ^ Row::kLogicMask) & Row::kLogicMask;
        });
    }
    static int NOT(Image& self, TImage& source) {
        return LogicWalk(self, {&source},
                         [&](long y, long n, std::uint32_t* value, std::uint32_t*) {
                             source.ReadRow(y, n, value);
                             for (long x = 0; x < n; ++x)
                                 value[x] = (value[x] ^ Row::kLogicMask) & Row::kLogicMask;
                         });
    }
    // self r Num
    static int Logic(Image& self, LogicOp op, std::uint32_t Num) {
        return LogicWalk(self, {}, [&](long y, long n, std::uint32_t* value, std::uint32_t*) {
            OwnRow(self, y, n, value);
            CombineConstant(op, value, Num, n);
        });
    }
    // source r Num
    static int Logic(Image& self, LogicOp op, TImage& source, std::uint32_t Num) {
        return LogicWalk(self, {&source},
                         [&](long y, long n, std::uint32_t* value, std::uint32_t*) {
                             source.ReadRow(y, n, value);
                             CombineConstant(op, value, Num, n);
                         });
    }
    // self r second
    static int Logic(Image& self, LogicOp op, TImage& second) {
        return LogicWalk(self, {&second},
                         [&](long y, long n, std::uint32_t* left, std::uint32_t* right) {
                             OwnRow(self, y, n, left);
                             AsMask(self, left, n);
                             second.ReadRow(y, n, right);
                             AsMask(second, right, n);
                             Combine(op, left, right, n);
                         });
    }
    // first r second
    static int Logic(Image& self, LogicOp op, TImage& first, TImage& second) {
        return LogicWalk(self, {&first, &second},
                         [&](long y, long n, std::uint32_t* left, std::uint32_t* right) {
                             first.ReadRow(y, n, left);
                             AsMask(first, left, n);
                             second.ReadRow(y, n, right);
                             AsMask(second, right, n);
                             Combine(op, left, right, n);
                         });
    }

    static int Shift(Image& self, ShiftOp op, unsigned n) {
        return ShiftWalk(self, {}, op, n,
                         [&](long y, long count, std::uint32_t* v) { OwnRow(self, y, count, v); });
    }
    static int Shift(Image& self, ShiftOp op, TImage& source, unsigned n) {
        return ShiftWalk(self, {&source}, op, n, [&](long y, long count, std::uint32_t* v) {
            source.ReadRow(y, count, v);
        });
    }

    // A value brought into the pixel by a (known) mode.
    template <ImageResultType M> static Pixel Store(double v) {
        if constexpr (M == Modulus) {
            if (v < 0)
                v = -v;
        }
        if constexpr (M != Signed) {
            if (v < Row::kMinValue)
                v = Row::kMinValue;
            else if (v > Row::kMaxValue)
                v = Row::kMaxValue;
        }
        return static_cast<Pixel>(std::uint64_t(TruncateToInt64(v)));
    }

private:
    // Operands of this same class added or subtracted in Clipped or Modulus
    // mode are exact in 32-bit integers (float reading included): a
    // saturating loop the compiler vectorises, equal to the double path.
    static bool SaturatingSameClass(Image& self, ArithmeticOp op, TImage* first, TImage& second) {
        if (op != ArithmeticOp::Add && op != ArithmeticOp::Subtract)
            return false;
        if (self.ResultType != Clipped && self.ResultType != Modulus)
            return false;
        if ((first != nullptr && first->Type != T) || second.Type != T)
            return false;
        const Image& left = first != nullptr ? static_cast<const Image&>(*first) : self;
        const Image& right = static_cast<const Image&>(second);
        const long width = std::min<long>({self.Width, left.Width, right.Width});
        const long height = std::min<long>({self.Height, left.Height, right.Height});
        const bool absolute = self.ResultType == Modulus;
        for (long y = 0; y < height; ++y) {
            Pixel* out = self.RowPixels(y);
            const Pixel* a = left.RowPixels(y);
            const Pixel* b = right.RowPixels(y);
            if (op == ArithmeticOp::Add)
                AddRow(out, a, b, width);
            else if (absolute)
                AbsoluteDifferenceRow(out, a, b, width);
            else
                SubtractRow(out, a, b, width);
        }
        self.Clean = 0;
        return true;
    }

    static constexpr std::int32_t kMaxPixel = std::int32_t(Row::kMaxValue);

    static void AddRow(Pixel* out, const Pixel* a, const Pixel* b, long n) {
        for (long x = 0; x < n; ++x) {
            const std::int32_t v = std::int32_t(a[x]) + std::int32_t(b[x]);
            out[x] = Pixel(v > kMaxPixel ? kMaxPixel : v);
        }
    }
    static void SubtractRow(Pixel* out, const Pixel* a, const Pixel* b, long n) {
        for (long x = 0; x < n; ++x) {
            const std::int32_t v = std::int32_t(a[x]) - std::int32_t(b[x]);
            out[x] = Pixel(v < 0 ? 0 : (v > kMaxPixel ? kMaxPixel : v));
        }
    }
    static void AbsoluteDifferenceRow(Pixel* out, const Pixel* a, const Pixel* b, long n) {
        for (long x = 0; x < n; ++x) {
            std::int32_t v = std::int32_t(a[x]) - std::int32_t(b[x]);
            v = v < 0 ? -v : v;
            out[x] = Pixel(v > kMaxPixel ? kMaxPixel : v);
        }
    }

    static bool KnownMode(ImageResultType mode) {
        return mode == Clipped || mode == Modulus || mode == Signed;
    }

    template <class V> static void OwnRow(const Image& self, long y, long n, V* out) {
        const Pixel* row = self.RowPixels(y);
        for (long x = 0; x < n; ++x)
            out[x] = V(row[x]);
    }

    // Rows of the rectangle common to self and the operands; fill(y, n, a,
    // b) gives the row's operands, store(row, a, b, n) writes it.
    template <class V, class Fill, class StoreRow>
    static void Walk(Image& self, std::initializer_list<TImage*> operands, Fill&& fill,
                     StoreRow&& store) {
        long width = self.Width;
        long height = self.Height;
        for (TImage* operand : operands) {
            width = std::min<long>(width, operand->Width);
            height = std::min<long>(height, operand->Height);
        }
        std::vector<V> left(std::size_t(std::max(width, 0L)));
        std::vector<V> right(left.size());
        for (long y = 0; y < height; ++y) {
            fill(y, width, left.data(), right.data());
            store(self.RowPixels(y), left.data(), right.data(), width);
        }
        self.Clean = 0;
    }

    template <class Fill>
    static int ArithmeticWalk(Image& self, ArithmeticOp op, std::initializer_list<TImage*> operands,
                              std::optional<float> Num, Fill&& fill) {
        if (Num && op == ArithmeticOp::Divide && *Num == 0.0f)
            throw FamilyError(kDivideByZeroText);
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
                        std::fill(b, b + n, constant);
                },
                [](Pixel* out, const double* a, const double* b, long n) {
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
        auto withOp = [&](auto mode) {
            switch (op) {
            case ArithmeticOp::Add:
                return run(mode, OpTag<ArithmeticOp::Add>{});
            case ArithmeticOp::Subtract:
                return run(mode, OpTag<ArithmeticOp::Subtract>{});
            case ArithmeticOp::Multiply:
                return run(mode, OpTag<ArithmeticOp::Multiply>{});
            case ArithmeticOp::Divide:
                return run(mode, OpTag<ArithmeticOp::Divide>{});
            }
        };
        WithMode(self.ResultType, withOp);
        return 1;
    }

    template <class Fill>
    static int LogicWalk(Image& self, std::initializer_list<TImage*> operands, Fill&& fill) {
        Walk<std::uint32_t>(
            self, operands, fill,
            [](Pixel* out, const std::uint32_t* value, const std::uint32_t*, long n) {
                for (long x = 0; x < n; ++x)
                    out[x] = static_cast<Pixel>(value[x]);
            });
        return 1;
    }

    template <class Fill>
    static int ShiftWalk(Image& self, std::initializer_list<TImage*> operands, ShiftOp op,
                         unsigned n, Fill&& fill) {
        if (!KnownMode(self.ResultType))
            return 0;
        const bool saturate = self.ResultType != Signed;
        constexpr std::uint64_t kMax = std::uint64_t(Row::kMaxValue);
        Walk<std::uint32_t>(
            self, operands,
            [&](long y, long count, std::uint32_t* v, std::uint32_t*) { fill(y, count, v); },
            [&](Pixel* out, const std::uint32_t* v, const std::uint32_t*, long count) {
                for (long x = 0; x < count; ++x) {
                    std::uint64_t shifted;
                    if (op == ShiftOp::Right)
                        shifted = n >= 32 ? 0 : std::uint64_t(v[x] >> n);
                    else if (n >= 32)
                        shifted = v[x] == 0 ? 0 : (saturate ? kMax : 0);
                    else
                        shifted = std::uint64_t(v[x]) << n;
                    out[x] = static_cast<Pixel>(saturate ? std::min(shifted, kMax) : shifted);
                }
            });
        return 1;
    }

    template <ArithmeticOp O> struct OpTagBase { static constexpr ArithmeticOp value = O; };
    template <ArithmeticOp O> using OpTag = OpTagBase<O>;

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

    // A binary-class operand that is not 0 counts as all ones.
    static void AsMask(const TImage& operand, std::uint32_t* v, long n) {
        if (operand.Type != MM_1_BIT_BINARY && operand.Type != MM_4_BIT_BINARY &&
            operand.Type != MM_8_BIT_BINARY)
            return;
        for (long x = 0; x < n; ++x)
            if (v[x] != 0)
                v[x] = Row::kAllOnes;
    }

    static void Combine(LogicOp op, std::uint32_t* left, const std::uint32_t* right, long n) {
        for (long x = 0; x < n; ++x)
            left[x] = LogicOf(op, left[x], right[x]) & Row::kLogicMask;
    }
    static void CombineConstant(LogicOp op, std::uint32_t* value, std::uint32_t Num, long n) {
        for (long x = 0; x < n; ++x)
            value[x] = LogicOf(op, value[x], Num) & Row::kLogicMask;
    }
    static std::uint32_t LogicOf(LogicOp op, std::uint32_t a, std::uint32_t b) {
        switch (op) {
        case LogicOp::And:
            return a & b;
        case LogicOp::Or:
            return a | b;
        case LogicOp::Xor:
            return a ^ b;
        }
        return 0;
    }
};

} // namespace pixelfamily
