// The Histogram object: its settings, the count of a plane's region into
// the integer or the floating histogram, and the statistic queries.
#include "histogram.h"

#include <cmath>
#include <type_traits>

#include "liveops_trace.h"
#include "member_guard.h"
#include "pixel/pixel_types.h"
#include "pixel/plane_view.h"
#include "pixel_access.h"
#include "plane_leaf.h"

namespace liveops {

namespace {

constexpr char kHistogramProgId[] = "liveops.Histogram";

// A count as the interface's signed 32-bit long: the low 32 bits of its
// whole part.
LONG CountToLong(uint64_t count) {
    // Counts above 2147483647 come out negative: 3000000000 is answered as -1294967296.
    return LONG(uint32_t(count));
}

LONG CountToLong(double count) {
    // The negated test also catches NaN, for which the comparison is false. The limit lies just
    // below 2^63, about 9.22e18, so the cast to int64_t stays defined.
    if (!(std::fabs(count) < 9.2e18))
        return 0;
    return LONG(uint32_t(uint64_t(int64_t(count))));
}

// A bound of the integer histogram's cumulative count: truncated toward
// zero and taken as unsigned 32-bit, so that -1 becomes the largest value.
uint32_t UnsignedBound(double value) {
    // Out of int64_t range, a large positive value or +infinity becomes the largest bound, while a
    // large negative value or NaN becomes 0. Within range, 20.9 gives 20, -0.5 gives 0 and -1
    // gives 4294967295.
    if (!(std::fabs(value) < 9.2e18))
        return value > 0 ? UINT32_MAX : 0;
    return uint32_t(uint64_t(int64_t(value)));
}

} // namespace

THistogramImpl::THistogramImpl(IUnknown* outer) : ObjectRoot(outer) {}

THistogramImpl::~THistogramImpl() = default;

void* THistogramImpl::FindInterface(const IID& iid) {
    // Both interfaces share the IHistogram pointer. The cast matters because the result travels as
    // void*, so no later conversion can adjust it to the right base.
    if (iid == IID_IHistogram || iid == IID_IDispatch)
        return static_cast<IHistogram*>(this);
    return nullptr;
}

// The methods run their bodies through here so that RunMember has the interface id, the ProgID and
// the member name at hand. Exceptions from a body, such as the ClassLibraryError thrown in Count,
// also leave through this call.
HRESULT THistogramImpl::Member(const char* name, const std::function<HRESULT()>& body) {
    return RunMember(IID_IHistogram, kHistogramProgId, name, body);
}

// This answers the setting, which only float images use. Integer images are counted from 0 to
// their type's maximum whatever MinBin holds.
HRESULT THistogramImpl::get_MinBin(double* pdMin) {
    return Member("THistogramImpl::get_MinBin()", [&]() -> HRESULT {
        LIVEOPS_ASSERT_OR_POINTER(pdMin);
        *pdMin = m_dMinBin;
        return S_OK;
    });
}

// Set the bins after the image: put_Image overwrites all three bin settings when it gets a float
// image. The value is stored as given and reaches floating_ at the next CalcHistogram.
HRESULT THistogramImpl::put_MinBin(double value) {
    return Member("THistogramImpl::set_MinBin()", [&]() -> HRESULT {
        m_dMinBin = value;
        return Changed();
    });
}

HRESULT THistogramImpl::get_MaxBin(double* pdMax) {
    return Member("THistogramImpl::get_MaxBin()", [&]() -> HRESULT {
        LIVEOPS_ASSERT_OR_POINTER(pdMax);
        *pdMax = m_dMaxBin;
        return S_OK;
    });
}

HRESULT THistogramImpl::put_MaxBin(double value) {
    return Member("THistogramImpl::set_MaxBin()", [&]() -> HRESULT {
        m_dMaxBin = value;
        return Changed();
    });
}

HRESULT THistogramImpl::get_BinSize(double* pdBucket) {
    return Member("THistogramImpl::get_BinSize()", [&]() -> HRESULT {
        LIVEOPS_ASSERT_OR_POINTER(pdBucket);
        *pdBucket = m_dBinSize;
        return S_OK;
    });
}

HRESULT THistogramImpl::put_BinSize(double value) {
    return Member("THistogramImpl::set_BinSize()", [&]() -> HRESULT {
        m_dBinSize = value;
        return Changed();
    });
}

HRESULT THistogramImpl::get_Image(ZQ_ImageHandle* phImage) {
    return Member("THistogramImpl::get_Image()", [&]() -> HRESULT {
        LIVEOPS_ASSERT_OR_POINTER(phImage);
        *phImage = m_hImage;
        return S_OK;
    });
}

// Both refusals return before any member is written, so a rejected handle leaves the earlier
// image, region and bins in place. The handle is stored as it is, with no copy made here, so the
// image has to stay valid for as long as statistics are asked of it.
HRESULT THistogramImpl::put_Image(ZQ_ImageHandle image) {
    return Member("THistogramImpl::set_Image()", [&]() -> HRESULT {
        if (image != 0) {
            if (MM_IsValidImageHandle(image) == 0) {
                LIVEOPS_TRACE_ERROR("THistogramImpl::set_Image() Invalid image\n");
                return E_INVALIDARG;
            }
            const int32_t type = MM_GetImageType(image);
            // Float pixels have no natural bin per value, so they start with bins from -1 to 1 in
            // steps of 0.01, which is 200 steps. Integer types leave the bin settings untouched.
            if (type == MM_32_BIT_FLOAT) {
                m_dMinBin = -1.0;
                m_dMaxBin = 1.0;
                m_dBinSize = 0.01;
            } else if (type < MM_8_BIT_BINARY || type > MM_16_BIT_GREY) {
                LIVEOPS_TRACE_ERROR("THistogramImpl::set_Image() Unimplemented image type %u\n",
                                    unsigned(type));
                return E_INVALIDARG;
            }
        }
        // A new image drops the old region and selects the whole plane, so SetRoi has to follow
        // put_Image. The image index is kept.
        m_rect =
            image == 0 ? Rect{} : Rect{0, 0, LONG(MM_GetWidth(image)), LONG(MM_GetHeight(image))};
        m_hImage = image;
        return Changed();
    });
}

HRESULT THistogramImpl::get_ImageIndex(LONG* plIndex) {
    return Member("THistogramImpl::get_ImageIndex()", [&]() -> HRESULT {
        LIVEOPS_ASSERT_OR_POINTER(plIndex);
        *plIndex = m_lIndex;
        return S_OK;
    });
}

// The index is not looked up here, so it may be set before the image. CalcHistogram resolves it
// with FindPlane and answers E_INVALIDARG when there is no such plane.
HRESULT THistogramImpl::put_ImageIndex(LONG index) {
    return Member("THistogramImpl::set_ImageIndex()", [&]() -> HRESULT {
        m_lIndex = index;
        return Changed();
    });
}

// Right and bottom are exclusive: an image 640 wide accepts right = 640 and refuses 641. The order
// of left and right, or of top and bottom, is not tested, and Count takes the whole plane for an
// empty or reversed region.
HRESULT THistogramImpl::SetRoi(LONG left, LONG top, LONG right, LONG bottom) {
    return Member("THistogramImpl::SetRoi()", [&]() -> HRESULT {
        if (left < 0 || top < 0) {
            LIVEOPS_TRACE_ERROR("THistogramImpl::SetRoi() Invalid roi\n");
            return E_INVALIDARG;
        }
        if (m_hImage == 0 || MM_IsValidImageHandle(m_hImage) == 0) {
            LIVEOPS_TRACE_ERROR("THistogramImpl::SetRoi() Invalid image\n");
            return E_FAIL;
        }
        // Both sides are widened to 64 bits so that a negative right or bottom compares as
        // negative and not as a huge unsigned number.
        if (int64_t(right) > int64_t(MM_GetWidth(m_hImage)) ||
            int64_t(bottom) > int64_t(MM_GetHeight(m_hImage))) {
            LIVEOPS_TRACE_ERROR("THistogramImpl::SetRoi() Invalid roi\n");
            return E_INVALIDARG;
        }
        m_rect = Rect{left, top, right, bottom};
        return Changed();
    });
}

// This gives the region as stored. When Count falls back to the whole plane it does not write that
// back, so the two can differ.
HRESULT THistogramImpl::GetRoi(LONG* pLeft, LONG* pTop, LONG* pRight, LONG* pBottom) {
    return Member("THistogramImpl::GetRoi()", [&]() -> HRESULT {
        LIVEOPS_ASSERT_OR_POINTER(pLeft && pTop && pRight && pBottom);
        *pLeft = m_rect.left;
        *pTop = m_rect.top;
        *pRight = m_rect.right;
        *pBottom = m_rect.bottom;
        return S_OK;
    });
}

// Adds the region's pixels to the histogram, integer pixels widened to uint32_t and floating ones
// to double. The caller must have set the range and reset the histogram first, since this only
// adds.
template <ImageType T, class H>
void THistogramImpl::Count(H& histogram, MM_IMAGE_HANDLE image, const MM_VECTOR& position) {
    using Value = std::conditional_t<std::is_floating_point_v<pixel::PixelOf<T>>, double, uint32_t>;
    // The optional lets the view be built inside the try yet live on through the loops below; only
    // a failure to open the plane is translated.
    std::optional<pixel::PlaneView<T>> plane;
    try {
        plane.emplace(image, position);
    } catch (const pixel::PlaneError&) {
        throw ClassLibraryError(kFailedToLock);
    }
    const uint32_t width = plane->width();
    const uint32_t height = plane->height();
    int64_t left = m_rect.left, top = m_rect.top;
    int64_t w = int64_t(m_rect.right) - left, h = int64_t(m_rect.bottom) - top;
    // A region that does not fit the plane is replaced by the whole plane: left 100 and right 50
    // give w = -50. Negative left or top is not tested here, so this relies on SetRoi refusing
    // them.
    if (w < 1 || w > width || h < 1 || h > height || left + w > width || top + h > height) {
        left = top = 0;
        w = width;
        h = height;
    }
    for (int64_t y = top; y < top + h; ++y) {
        // The row pointer already starts at the left edge, so x runs from 0 to w and not from
        // left.
        const auto* row = plane->row(uint32_t(y)) + left;
        for (int64_t x = 0; x < w; ++x)
            histogram.Add(Value(row[x]));
    }
}

// Query calls this when nothing has been counted yet. It has no Member of its own; on that path,
// exceptions pass out through the Member of the statistic being asked.
HRESULT THistogramImpl::CalcHistogram() {
    LIVEOPS_TRACE_ENTRY("THistogramImpl::CalcHistogram()");
    LIVEOPS_ASSERT_CALL(MM_IsValidImageHandle(m_hImage), "MM_IsValidImageHandle( m_hImage)");
    const std::optional<MM_VECTOR> position = FindPlane(m_hImage, m_lIndex);
    if (!position) {
        LIVEOPS_TRACE_ERROR("THistogramImpl::CalcHistogram() Invalid image index %ld\n",
                            long(m_lIndex));
        return E_INVALIDARG;
    }
    // The 8-bit types count into 256 bins, 12-bit grey into 4096, 16-bit
    // grey into 65536 (one bin per value up to the type's maximum); float
    // into the bins MinBin, MaxBin and BinSize set.
    HRESULT hr = E_INVALIDARG;
    pixel::VisitPixelType(MM_GetImageType(m_hImage), [&](auto tag) {
        using Tag = decltype(tag);
        using P = typename Tag::Pixel;
        if constexpr (Tag::kType == MM_8_BIT_BINARY || Tag::kType == MM_8_BIT_GREY ||
                      std::is_same_v<P, uint16_t>) {
            // SetRange takes the maximum first, then the minimum and the bin size; the float
            // branch keeps the same order.
            integer_.SetRange(uint32_t(Tag::kMaximum), 0, 1);
            integer_.Reset();
            Count<Tag::kType>(integer_, m_hImage, *position);
            // The state is set only after Count returns. If Count throws on a first count, the
            // state stays None and the next query tries again.
            state_ = CountState::Integer;
            hr = S_OK;
        } else if constexpr (std::is_same_v<P, float>) {
            floating_.SetRange(m_dMaxBin, m_dMinBin, m_dBinSize);
            floating_.Reset();
            Count<Tag::kType>(floating_, m_hImage, *position);
            state_ = CountState::Floating;
            hr = S_OK;
        }
    });
    // hr still holds its initial E_INVALIDARG when neither branch ran for the image's type.
    if (FAILED(hr))
        LIVEOPS_ASSERT_CALL(false, "!\"Unsupported type\"");
    return hr;
}

// Serves the statistics: counts on first use, then hands the histogram that was filled to the
// matching callback. On failure neither callback runs, so the caller's output is left unwritten.
HRESULT THistogramImpl::Query(const char* name,
                              const std::function<void(const IntegerHistogram&)>& integer,
                              const std::function<void(const FloatingHistogram&)>& floating) {
    // The handle is tested on each query, even when a finished count exists, so statistics stop
    // being answered once the image is gone.
    if (MM_IsValidImageHandle(m_hImage) == 0) {
        LIVEOPS_TRACE_ERROR("%s Invalid image\n", name);
        return E_INVALIDARG;
    }
    if (state_ == CountState::None) {
        const HRESULT hr = CalcHistogram();
        if (FAILED(hr))
            return hr;
    }
    // None cannot reach this point, because a successful CalcHistogram sets one of the other two
    // states.
    if (state_ == CountState::Floating)
        floating(floating_);
    else
        integer(integer_);
    return S_OK;
}

HRESULT THistogramImpl::Mean(double* pdMean) {
    constexpr char kName[] = "THistogramImpl::Mean()";
    return Member(kName, [&]() -> HRESULT {
        LIVEOPS_ASSERT_OR_POINTER(pdMean);
        return Query(
            kName, [&](const IntegerHistogram& h) { *pdMean = h.Mean(); },
            [&](const FloatingHistogram& h) { *pdMean = h.Mean(); });
    });
}

HRESULT THistogramImpl::Mode(double* pdMode) {
    constexpr char kName[] = "THistogramImpl::Mode()";
    return Member(kName, [&]() -> HRESULT {
        LIVEOPS_ASSERT_OR_POINTER(pdMode);
        return Query(
            kName, [&](const IntegerHistogram& h) { *pdMode = double(h.Mode()); },
            [&](const FloatingHistogram& h) { *pdMode = h.Mode(); });
    });
}

// Answers the minimum the histogram observed, not the MinBin setting.
HRESULT THistogramImpl::Min(double* pdMin) {
    constexpr char kName[] = "THistogramImpl::Min()";
    return Member(kName, [&]() -> HRESULT {
        LIVEOPS_ASSERT_OR_POINTER(pdMin);
        return Query(
            kName, [&](const IntegerHistogram& h) { *pdMin = double(h.observedMinimum()); },
            [&](const FloatingHistogram& h) { *pdMin = h.observedMinimum(); });
    });
}

HRESULT THistogramImpl::Max(double* pdMax) {
    constexpr char kName[] = "THistogramImpl::Max()";
    return Member(kName, [&]() -> HRESULT {
        LIVEOPS_ASSERT_OR_POINTER(pdMax);
        return Query(
            kName, [&](const IntegerHistogram& h) { *pdMax = double(h.observedMaximum()); },
            [&](const FloatingHistogram& h) { *pdMax = h.observedMaximum(); });
    });
}

HRESULT THistogramImpl::Variance(double* pdVar) {
    constexpr char kName[] = "THistogramImpl::Variance()";
    return Member(kName, [&]() -> HRESULT {
        LIVEOPS_ASSERT_OR_POINTER(pdVar);
        return Query(
            kName, [&](const IntegerHistogram& h) { *pdVar = h.Variance(); },
            [&](const FloatingHistogram& h) { *pdVar = h.Variance(); });
    });
}

// The type of each total picks the CountToLong overload, and both keep just the low 32 bits.
HRESULT THistogramImpl::get_Samples(LONG* pulSamples) {
    constexpr char kName[] = "THistogramImpl::get_Samples()";
    return Member(kName, [&]() -> HRESULT {
        LIVEOPS_ASSERT_OR_POINTER(pulSamples);
        return Query(
            kName, [&](const IntegerHistogram& h) { *pulSamples = CountToLong(h.total()); },
            [&](const FloatingHistogram& h) { *pulSamples = CountToLong(h.total()); });
    });
}

// The percentile is passed on unchanged; its scale and limits are those of LowerPercentile.
HRESULT THistogramImpl::Percentile(double percentile, double* pdBin) {
    constexpr char kName[] = "THistogramImpl::Percentile()";
    return Member(kName, [&]() -> HRESULT {
        LIVEOPS_ASSERT_OR_POINTER(pdBin);
        return Query(
            kName,
            [&](const IntegerHistogram& h) { *pdBin = double(h.LowerPercentile(percentile)); },
            [&](const FloatingHistogram& h) { *pdBin = h.LowerPercentile(percentile); });
    });
}

// The bounds swap places, as CumulativeCount takes the maximum first. For integer images 10.7 to
// 20.9 becomes 10 to 20, and a max of -1 becomes 4294967295, leaving the upper end open. Float
// bounds go through untruncated.
HRESULT THistogramImpl::CumulativeSamples(double min, double max, LONG* plSamples) {
    constexpr char kName[] = "THistogramImpl::CumulativeSamples()";
    return Member(kName, [&]() -> HRESULT {
        LIVEOPS_ASSERT_OR_POINTER(plSamples);
        return Query(
            kName,
            [&](const IntegerHistogram& h) {
                *plSamples = CountToLong(h.CumulativeCount(UnsignedBound(max), UnsignedBound(min)));
            },
            [&](const FloatingHistogram& h) {
                *plSamples = CountToLong(h.CumulativeCount(max, min));
            });
    });
}

} // namespace liveops
