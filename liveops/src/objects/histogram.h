// THistogramImpl: the object of the class Histogram. It holds an image, a
// plane index and a region, counts the region of the plane into one of its
// two histograms at the first query after a change, and answers the
// statistics from those counts. The object never changes or deletes the
// image.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "comlite/dispatch_shell.h"
#include "comlite/object.h"
#include "histogram_bins.h"
#include "liveops/liveops.h"
#include "operation_table.h"

namespace liveops {

// What the counts were made for: none yet, the integer histogram, the
// floating one.
enum class CountState : uint8_t { None = 0, Integer = 1, Floating = 2 };

class THistogramImpl : public comlite::DispatchShell<IHistogram>, public comlite::ObjectRoot {
public:
    static constexpr bool kAggregatable = true;
    explicit THistogramImpl(IUnknown* outer);
    ~THistogramImpl() override;

    COMLITE_IUNKNOWN_METHODS(IHistogram)

    HRESULT get_MinBin(double* pdMin) override;
    HRESULT put_MinBin(double value) override;
    HRESULT get_MaxBin(double* pdMax) override;
    HRESULT put_MaxBin(double value) override;
    HRESULT get_BinSize(double* pdBucket) override;
    HRESULT put_BinSize(double value) override;
    HRESULT get_Image(ZQ_ImageHandle* phImage) override;
    HRESULT put_Image(ZQ_ImageHandle image) override;
    HRESULT get_ImageIndex(LONG* plIndex) override;
    HRESULT put_ImageIndex(LONG index) override;
    HRESULT SetRoi(LONG left, LONG top, LONG right, LONG bottom) override;
    HRESULT GetRoi(LONG* pLeft, LONG* pTop, LONG* pRight, LONG* pBottom) override;
    HRESULT Mean(double* pdMean) override;
    HRESULT Mode(double* pdMode) override;
    HRESULT Min(double* pdMin) override;
    HRESULT Max(double* pdMax) override;
    HRESULT Variance(double* pdVar) override;
    HRESULT get_Samples(LONG* pulSamples) override;
    HRESULT Percentile(double percentile, double* pdBin) override;
    HRESULT CumulativeSamples(double min, double max, LONG* plSamples) override;

    CountState state() const { return state_; }

protected:
    void* FindInterface(const IID& iid) override;
    std::vector<comlite::DispatchMember> DispatchMembers() override;

private:
    using IntegerHistogram = THistogram<uint32_t, uint64_t>;
    using FloatingHistogram = THistogram<double, double>;

    HRESULT Member(const char* name, const std::function<HRESULT()>& body);
    // A statistic query after its out-pointer check: the image's check, the
    // count when the settings changed since the last one, then the answer
    // from the histogram in use.
    HRESULT Query(const char* name, const std::function<void(const IntegerHistogram&)>& integer,
                  const std::function<void(const FloatingHistogram&)>& floating);
    // Counts the region of the plane. E_INVALIDARG when the index names no
    // plane or the type is not counted; a plane that cannot be locked
    // raises ClassLibraryError and a table that cannot be had
    // std::bad_alloc. The state is set only after a complete count.
    HRESULT CalcHistogram();
    template <ImageType T, class H>
    void Count(H& histogram, MM_IMAGE_HANDLE image, const MM_VECTOR& position);
    // A successful put: the counts no longer answer for the settings.
    HRESULT Changed() {
        state_ = CountState::None;
        return S_OK;
    }

    double m_dMinBin = -1.0;
    double m_dMaxBin = 1.0;
    double m_dBinSize = 1.0;
    ZQ_ImageHandle m_hImage = 0;
    LONG m_lIndex = 0;
    Rect m_rect;
    CountState state_ = CountState::None;
    IntegerHistogram integer_{0, 0, 1};
    FloatingHistogram floating_{0.0, 0.0, 1.0};
};

} // namespace liveops
