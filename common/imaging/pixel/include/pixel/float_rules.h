// How a float sample indexes a 65536-entry display map between the map's
// minimum and maximum. Four rules are in use, and each display path keeps
// its own, so that what every view shows stays as it always was:
//
//   rule                    maximum at  scaled              edges
//   kTopLevelFloatRule      65280       per value           below min -> 0, above max -> 65535
//   kSpanFloatRule          65535       factor, once        none (the index cut to 0..65535)
//   kRangeFloatRule         65535       factor, once        at/below min -> 0, at/above -> 65535
//   kDividedRangeFloatRule  65535       quotient per value  as kRangeFloatRule
//
// Every rule gives index 0 for NaN and cuts the index to 0..65535; the
// rules differ in where the map's range is too narrow to scale by (see
// FloatRule::guard).
#pragma once

#include <cstdint>

namespace pixel {

// What a value on one side of the map range gives before any arithmetic.
enum class FloatEdge : std::uint8_t {
    None,      // the index is worked out as for any value and cut to 0..65535
    Beyond,    // a value beyond the bound (or NaN, at the low edge) takes the end index
    AtOrBeyond // the same for a value at the bound
};

// How the scaled distance from the minimum is worked out.
enum class FloatScaling : std::uint8_t {
    PerValue,       // (v - min) x span / range, for each value
    OneFactor,      // (v - min) x f, with f = span / range found once for the map
    DividedPerValue // (v - min) / range x span, for each value
};

// Which ranges are too narrow to scale by and are replaced.
enum class FloatRangeGuard : std::uint8_t {
    EqualBounds,  // only a range of 0 (minimum equal to maximum)
    NotAboveLimit // any range not above `narrowLimit`, NaN among them
};

struct FloatRule {
    double span = 65535.0; // the index the map's maximum scales to
    FloatEdge low = FloatEdge::None;
    FloatEdge top = FloatEdge::None;
    FloatScaling scaling = FloatScaling::OneFactor;
    FloatRangeGuard guard = FloatRangeGuard::NotAboveLimit;
    double narrowLimit = 0.0;
    double narrowRange = 1.0; // the range a narrow one is taken as
    friend constexpr bool operator==(const FloatRule&, const FloatRule&) = default;
};

// The display's own conversion of float planes (and the orthogonal volume
// views): the maximum at 65280, the first index of the top 8-bit level, so
// that only values above the maximum reach the top entries.
inline constexpr FloatRule kTopLevelFloatRule{65280.0,
                                              FloatEdge::Beyond,
                                              FloatEdge::Beyond,
                                              FloatScaling::PerValue,
                                              FloatRangeGuard::EqualBounds,
                                              0.0,
                                              1.0};
// Composed channels (display objects and the ray-cast volume view): the
// maximum at 65535 by one factor, a span of 1e-5 or less left unscaled
// (factor 1: the taken range is the span itself).
inline constexpr FloatRule kSpanFloatRule{65535.0,
                                          FloatEdge::None,
                                          FloatEdge::None,
                                          FloatScaling::OneFactor,
                                          FloatRangeGuard::NotAboveLimit,
                                          1e-5,
                                          65535.0};
// Live planes on a client's surface: the minimum and everything below at
// index 0, the maximum and everything above at 65535, a range that is not
// above 0 taken as 1.
inline constexpr FloatRule kRangeFloatRule{65535.0,
                                           FloatEdge::AtOrBeyond,
                                           FloatEdge::AtOrBeyond,
                                           FloatScaling::OneFactor,
                                           FloatRangeGuard::NotAboveLimit,
                                           0.0,
                                           1.0};
// Mapped sources of the on-line operations: the range rule with the
// quotient taken before the scaling, which rounds differently at some
// values, so that their display levels stay as they were.
inline constexpr FloatRule kDividedRangeFloatRule{65535.0,
                                                  FloatEdge::AtOrBeyond,
                                                  FloatEdge::AtOrBeyond,
                                                  FloatScaling::DividedPerValue,
                                                  FloatRangeGuard::NotAboveLimit,
                                                  0.0,
                                                  1.0};

// A rule bound to one map range: the guarded range and the factor are found
// once, the index of each value by Index.
class FloatScale {
public:
    constexpr FloatScale() = default;
    constexpr FloatScale(const FloatRule& rule, double min, double max)
        : rule_(rule), min_(min), max_(max), range_(GuardedRange(rule, min, max)),
          factor_(rule.span / range_) {}

    constexpr std::uint32_t Index(double v) const {
        if (rule_.low == FloatEdge::Beyond       ? !(v >= min_)
            : rule_.low == FloatEdge::AtOrBeyond ? !(v > min_)
                                                 : false)
            return 0;
        if (rule_.top == FloatEdge::Beyond       ? v > max_
            : rule_.top == FloatEdge::AtOrBeyond ? v >= max_
                                                 : false)
            return 65535;
        const double t = rule_.scaling == FloatScaling::PerValue ? (v - min_) * rule_.span / range_
                         : rule_.scaling == FloatScaling::OneFactor
                             ? (v - min_) * factor_
                             : (v - min_) / range_ * rule_.span;
        if (!(t > 0.0))
            return 0;
        return t >= 65535.0 ? 65535u : std::uint32_t(t);
    }

    const FloatRule& rule() const { return rule_; }
    double min() const { return min_; }
    double max() const { return max_; }

private:
    static constexpr double GuardedRange(const FloatRule& rule, double min, double max) {
        const double range = max - min;
        if (rule.guard == FloatRangeGuard::EqualBounds)
            return max == min ? rule.narrowRange : range;
        return range > rule.narrowLimit ? range : rule.narrowRange;
    }

    FloatRule rule_{};
    double min_ = 0;
    double max_ = 0;
    double range_ = 1.0;
    double factor_ = 65535.0;
};

// The map index of v for the map range min .. max by the rule.
constexpr std::uint32_t FloatIndex(const FloatRule& rule, double v, double min, double max) {
    return FloatScale(rule, min, max).Index(v);
}

} // namespace pixel
