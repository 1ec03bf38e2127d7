// THistogram: a binned histogram over values T with counts C. The integer
// instance (unsigned 32-bit values, 64-bit counts) counts grey levels one
// bin per level; the floating one (doubles throughout) counts float pixels
// into the client's range and bin size.
//
// Bin k holds the values whose (v - minimum) / size truncates to k. The
// bottom-up walks (Mean, Variance, LowerPercentile, CumulativeCount) give
// bin k the value minimum + k * size; the top-down ones (Mode,
// UpperPercentile) give the top bin the maximum and each lower bin one size
// less.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

namespace liveops {

template <class T, class C> class THistogram {
public:
    // More bins than this are refused with std::bad_alloc: the table would
    // take more memory than any display range needs.
    static constexpr double kMaximumBins = double(1u << 24);

    THistogram(T maximum, T minimum, T size) : maximum_(maximum), minimum_(minimum), size_(size) {
        if (minimum < maximum)
            SetRange(maximum, minimum, size);
        Reset();
    }

    void Reset() {
        total_ = under_ = over_ = C(0);
        for (uint32_t k = 0; k < bins_; ++k)
            table_[k] = C(0);
        observedMaximum_ = minimum_;
        observedMinimum_ = maximum_;
    }

    // A new range and bin size; the table is reallocated only when the
    // number of bins changes, and Reset clears it. Throws std::bad_alloc,
    // keeping the histogram as it was, when the table cannot be had.
    void SetRange(T maximum, T minimum, T size) {
        uint32_t bins = 0;
        if (minimum < maximum && Usable(size)) {
            if constexpr (std::is_integral_v<T>) {
                const uint64_t count = uint64_t((maximum - minimum) / size) + 1;
                if (double(count) > kMaximumBins)
                    throw std::bad_alloc();
                bins = uint32_t(count);
            } else {
                const double count = std::trunc((maximum - minimum) / size) + 1.0;
                if (!(count <= kMaximumBins))
                    throw std::bad_alloc();
                bins = uint32_t(count);
            }
        }
        if (bins != bins_) {
            table_.reset(bins ? new C[bins] : nullptr);
            bins_ = bins;
        }
        maximum_ = maximum;
        minimum_ = minimum;
        size_ = size;
    }

    void Add(T v) {
        if (!(v >= minimum_)) {
            ++under_;
            return;
        }
        if (v > maximum_) {
            ++over_;
            return;
        }
        // Without a table the size may be 0: nothing is divided by it then.
        if (bins_ == 0) {
            ++over_;
            return;
        }
        const T index = size_ == T(1) ? Truncate(v - minimum_) : Truncate((v - minimum_) / size_);
        if (!(index < T(bins_))) {
            ++over_;
            return;
        }
        ++table_[std::size_t(index)];
        ++total_;
        if (v > observedMaximum_)
            observedMaximum_ = v;
        if (v < observedMinimum_)
            observedMinimum_ = v;
    }

    C BinCount(T v) const {
        if (!(v >= minimum_))
            return under_;
        if (v > maximum_ || bins_ == 0)
            return over_;
        const T index = Truncate((v - minimum_) / size_);
        return index < T(bins_) ? table_[std::size_t(index)] : over_;
    }

    double Mean() const {
        if (total_ == C(0))
            return 0.0;
        double sum = 0.0;
        for (uint32_t k = 0; k < bins_; ++k)
            sum += double(BinValue(k)) * double(table_[k]);
        return sum / double(total_);
    }

    // Equal counts go to the highest bin; no counts answer the minimum.
    T Mode() const {
        C best = C(0);
        T result = minimum_;
        T value = maximum_;
        for (uint32_t k = bins_; k-- > 0; value -= size_) {
            if (table_[k] > best) {
                best = table_[k];
                result = value;
            }
        }
        return result;
    }

    // The sample variance (N - 1 in the denominator); 0 below two samples.
    double Variance() const {
        if (total_ < C(2))
            return 0.0;
        double s1 = 0.0, s2 = 0.0;
        for (uint32_t k = 0; k < bins_; ++k) {
            const double v = double(BinValue(k));
            const double n = double(table_[k]);
            s1 += v * n;
            s2 += v * (v * n);
        }
        const double n = double(total_);
        return (s2 - s1 * (s1 / n)) / double(total_ - C(1));
    }

    // The value of the bin where the running count from the bottom reaches
    // N * percent / 100 (rounded), never below the observed minimum.
    T LowerPercentile(double percent) const {
        C left = Target(percent);
        T v = minimum_;
        uint32_t k = 0;
        for (; k < bins_; ++k) {
            if (table_[k] >= left)
                break;
            left -= table_[k];
            v += size_;
        }
        if (k == bins_)
            v = BinValue(bins_);
        return v > observedMinimum_ ? v : observedMinimum_;
    }

    // The same walk from the top bin down, never above the observed maximum.
    T UpperPercentile(double percent) const {
        C left = Target(percent);
        T v = maximum_;
        for (uint32_t k = bins_; k-- > 0; v -= size_) {
            if (table_[k] >= left)
                break;
            left -= table_[k];
        }
        return v < observedMaximum_ ? v : observedMaximum_;
    }

    // The counts of the bins from the one holding `lower` to the one
    // holding `upper`, inclusive.
    C CumulativeCount(T upper, T lower) const {
        if (bins_ == 0)
            return C(0);
        T first = T(0);
        if (lower > minimum_) {
            if (lower > maximum_)
                return C(0);
            first = Truncate((lower - minimum_) / size_);
        }
        if (upper < minimum_)
            return C(0);
        T last = upper >= maximum_ ? T(bins_ - 1) : Truncate((upper - minimum_) / size_);
        if (last > T(bins_ - 1))
            last = T(bins_ - 1);
        C sum = C(0);
        for (T k = first; k <= last; k += T(1))
            sum += table_[std::size_t(k)];
        return sum;
    }

    uint32_t bins() const { return bins_; }
    C total() const { return total_; }
    C underRange() const { return under_; }
    C overRange() const { return over_; }
    T observedMaximum() const { return observedMaximum_; }
    T observedMinimum() const { return observedMinimum_; }

private:
    static bool Usable(T size) {
        if constexpr (std::is_integral_v<T>)
            return size != T(0);
        else
            return size > T(0);
    }
    static T Truncate(T v) {
        if constexpr (std::is_integral_v<T>)
            return v;
        else
            return std::trunc(v);
    }
    // Bin k's value from the bottom, in T's own arithmetic.
    T BinValue(uint32_t k) const { return T(minimum_ + T(k) * size_); }
    // The count a percentile walk looks for. The integer instance counts
    // whole samples: a percent below 0 or NaN asks for none, and a target
    // past the 64-bit range for all.
    C Target(double percent) const {
        const double target = double(total_) * percent * 0.01 + 0.5;
        if constexpr (std::is_integral_v<C>) {
            if (!(target >= 0.0))
                return C(0);
            if (target >= 18446744073709551616.0)
                return std::numeric_limits<C>::max();
            return C(target);
        } else {
            return target;
        }
    }

    T maximum_;
    T minimum_;
    T size_;
    std::unique_ptr<C[]> table_;
    uint32_t bins_ = 0;
    C total_ = C(0);
    C under_ = C(0);
    C over_ = C(0);
    T observedMaximum_ = T(0);
    T observedMinimum_ = T(0);
};

} // namespace liveops
