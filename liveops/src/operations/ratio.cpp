// ratio: a numerator plane divided by a denominator plane. 8-bit output
// goes through the object's ratio table of display levels (8-bit pixels, or
// 12- and 16-bit display levels); float output is |n' / d'| of the pixels
// less their backgrounds, 0 under either threshold or for d' = 0.
#include <cmath>

#include "image_op.h"
#include "liveops_trace.h"
#include "merge_source.h"
#include "op_arguments.h"
#include "plane_leaf.h"
#include "ratio_table.h"

namespace liveops {

namespace {

constexpr char kRatioPrefix[] = "TImageOpImpl::ApplyRatio()";

// The handle is tested first, so the getters run on `image` only when it is valid; `with` must
// have been checked by the caller.
bool Compatible(MM_IMAGE_HANDLE image, MM_IMAGE_HANDLE with) {
    return MM_IsValidImageHandle(image) != 0 && MM_GetImageType(image) == MM_GetImageType(with) &&
           MM_GetWidth(image) == MM_GetWidth(with) && MM_GetHeight(image) == MM_GetHeight(with);
}

// A threshold or background value in the sources' own pixel type.
template <class P> bool ToPixel(const Variant& v, P& out) {
    // The type asked for here decides which member of the VARIANT is read below, so the two
    // choices must stay in step.
    constexpr VARTYPE kAs = std::is_floating_point_v<P> ? VT_R4 : sizeof(P) == 1 ? VT_UI1 : VT_UI2;
    VARIANT c;
    if (!ConvertParameter(v.get(), kAs, c))
        return false;
    if constexpr (kAs == VT_R4)
        out = c.fltVal;
    else if constexpr (kAs == VT_UI1)
        out = c.bVal;
    else
        out = c.uiVal;
    return true;
}

// The index counts the call's parameters from 0. The error code is returned so that a caller can
// trace and leave in one statement.
HRESULT InvalidParameter(std::size_t index) {
    LIVEOPS_TRACE_ERROR("%s Invalid parameter %zu\n", kRatioPrefix, index);
    return E_INVALIDARG;
}

// The float rule over the frame: backgrounds are planes (when given) or
// values.
template <ImageType T> struct FloatRule {
    using Pixel = pixel::PixelOf<T>;
    // Thresholds and background values of numerator and denominator. Backgrounds keep their zero,
    // which subtracts nothing, unless the five-parameter form supplies them.
    Pixel tn{}, td{}, bn{}, bd{};

    // Stops at 0, since a negative difference would wrap in an unsigned pixel: 10 less 20 would
    // become 246 in 8 bits.
    static Pixel Less(Pixel v, Pixel b) { return v < b ? Pixel(0) : Pixel(v - b); }
    float operator()(Pixel n, Pixel d, Pixel bnHere, Pixel bdHere) const {
        const Pixel n1 = Less(n, bnHere), d1 = Less(d, bdHere);
        // Thresholds apply after the backgrounds are taken off, and a value equal to its threshold
        // passes. The test for 0 is still needed because td may itself be 0. With n = 110, d = 60
        // and both backgrounds 10, the result is 100 / 50 = 2.
        if (n1 < tn || d1 < td || d1 == Pixel(0))
            return 0.0f;
        return float(std::fabs(double(n1) / double(d1)));
    }
};

} // namespace

// The planes of one ratio pass: numerator, denominator, their optional
// background planes and the target.
struct RatioPlanes {
    MM_VECTOR numerator{}, denominator{};
    // Empty when that side has no background image; the float pass then uses the rule's value
    // instead.
    std::optional<MM_VECTOR> numeratorBackground, denominatorBackground;
    MM_VECTOR target{};
    // The target is a work image the call has just made.
    bool fresh = false;
};

// Runs after PrepareFrame, because the target lookup at the end reads the m_hImage and m_lIndex
// that it leaves.
HRESULT TImageOpImpl::RatioPlanesOf(const OperationCall& call, RatioPlanes& planes) {
    const std::optional<MM_VECTOR> n = FindPlane(call.images[0], call.indices[0]);
    if (!n) {
        LIVEOPS_TRACE_ERROR("%s Invalid numerator image index %ld\n", kRatioPrefix,
                            long(call.indices[0]));
        return E_INVALIDARG;
    }
    const std::optional<MM_VECTOR> d = FindPlane(call.images[1], call.indices[1]);
    if (!d) {
        LIVEOPS_TRACE_ERROR("%s Invalid denominator image index %ld\n", kRatioPrefix,
                            long(call.indices[1]));
        return E_INVALIDARG;
    }
    planes.numerator = *n;
    planes.denominator = *d;
    if (call.form == OperationForm::RatioWithBackgroundImages) {
        const char* names[2] = {"numerator", "denominator"};
        std::optional<MM_VECTOR>* backgrounds[2] = {&planes.numeratorBackground,
                                                    &planes.denominatorBackground};
        for (std::size_t k = 0; k < 2; ++k) {
            // A zero handle means no background for this side, so its index is not looked at and
            // the position stays empty.
            if (call.images[2 + k] == 0)
                continue;
            *backgrounds[k] = FindPlane(call.images[2 + k], call.indices[2 + k]);
            if (!*backgrounds[k]) {
                LIVEOPS_TRACE_ERROR("%s Invalid %s image index %ld\n", kRatioPrefix, names[k],
                                    long(call.indices[2 + k]));
                return E_INVALIDARG;
            }
        }
    }
    return TargetPlane(kRatioPrefix, planes.target);
}

// Picks table or float output, and for the table resolves both thresholds to levels, before
// PrepareFrame can create a work image. Then come the ratio table, if used, the planes and the
// pass for the pixel type. The entry needs at least two images, with an index for each.
HRESULT TImageOpImpl::ApplyRatio(const OperationCall& call) {
    const MM_IMAGE_HANDLE numerator = call.images[0], denominator = call.images[1];
    if (MM_IsValidImageHandle(numerator) == 0 || MM_IsValidImageHandle(denominator) == 0) {
        LIVEOPS_TRACE_ERROR("%s invalid source images\n", kRatioPrefix);
        return E_INVALIDARG;
    }
    const int32_t type = MM_GetImageType(numerator);
    if (!IsArithmeticSourceType(type)) {
        LIVEOPS_TRACE_ERROR("%s unsupported source image\n", kRatioPrefix);
        return E_INVALIDARG;
    }
    const bool deep = type == MM_12_BIT_GREY || type == MM_16_BIT_GREY;
    bool table = false;
    uint8_t tn = 0, td = 0;
    // Only the four-parameter form has an output flag, in parameter 3; false selects the table.
    // The other forms, and float sources, keep `table` false and give float output.
    if (call.form == OperationForm::Ratio && type != MM_32_BIT_FLOAT) {
        VARIANT floatOutput;
        if (!ConvertParameter(call.parameters[3].get(), VT_BOOL, floatOutput))
            return InvalidParameter(3);
        table = floatOutput.boolVal == VARIANT_FALSE;
    }
    if (table && deep) {
        // Each threshold names an entry of its source's display map.
        uint16_t thresholds[2] = {};
        for (std::size_t k = 0; k < 2; ++k)
            if (!ToPixel(call.parameters[1 + k], thresholds[k]))
                return InvalidParameter(1 + k);
        const MM_HANDLE maps[2] = {MM_GetMap(numerator), MM_GetMap(denominator)};
        if (maps[1] == 0) {
            LIVEOPS_TRACE_ERROR("%s MM_GetMap denominator failed\n", kRatioPrefix);
            return E_INVALIDARG;
        }
        if (maps[0] == 0) {
            LIVEOPS_TRACE_ERROR("%s MM_GetMap numerator failed\n", kRatioPrefix);
            return E_INVALIDARG;
        }
        uint8_t* levels[2] = {&tn, &td};
        const char* names[2] = {"numerator", "denominator"};
        for (std::size_t k = 0; k < 2; ++k) {
            // Each map is locked just for its own lookup and released at the end of the round.
            const pixel::StoreLock map(maps[k]);
            if (!map)
                throw ClassLibraryError(kFailedToLock);
            // A threshold must be an existing entry: a map of 1024 entries takes 0 to 1023, and
            // 1024 is refused rather than read past the end.
            if (thresholds[k] >= map.size()) {
                LIVEOPS_TRACE_ERROR("%s %s threshold %u past the display map\n", kRatioPrefix,
                                    names[k], unsigned(thresholds[k]));
                return E_INVALIDARG;
            }
            *levels[k] = map.as<const uint8_t>()[thresholds[k]];
        }
    } else if (table) {
        // 8-bit pixels index the table directly, so their thresholds are levels already and need
        // no map.
        if (!ToPixel(call.parameters[1], tn))
            return InvalidParameter(1);
        if (!ToPixel(call.parameters[2], td))
            return InvalidParameter(2);
    }
    // One frame, with one start and one row step, walks all the sources, so type, width and height
    // must agree.
    if (!Compatible(denominator, numerator)) {
        LIVEOPS_TRACE_ERROR("%s incompatible source images\n", kRatioPrefix);
        return E_INVALIDARG;
    }
    if (call.form == OperationForm::RatioWithBackgroundImages)
        for (std::size_t k = 2; k < 4; ++k)
            if (call.images[k] != 0 && !Compatible(call.images[k], numerator)) {
                LIVEOPS_TRACE_ERROR("%s incompatible background source images\n", kRatioPrefix);
                return E_INVALIDARG;
            }

    // Colour counts are not compared here, so a caller's target may have any; a new work image is
    // created with 0.
    const FrameSpec spec{kRatioPrefix, table ? MM_8_BIT_GREY : MM_32_BIT_FLOAT, false, 0,
                         "tempRatio"};
    // Taken before PrepareFrame, which sets m_hImage and would hide that the image is new.
    const bool fresh = m_hImage == 0;
    Frame frame;
    HRESULT hr = PrepareFrame(numerator, call.region, spec, frame);
    if (FAILED(hr))
        return hr;
    bool build = false;
    if (table && !m_pRatioTable) {
        // The non-throwing form returns null when memory runs out, which the test below turns into
        // an error code.
        m_pRatioTable.reset(new (std::nothrow) uint8_t[kRatioLevels * kRatioLevels]);
        if (!m_pRatioTable) {
            LIVEOPS_TRACE_ERROR("%s Out of memory for table\n", kRatioPrefix);
            return E_OUTOFMEMORY;
        }
        build = true;
    }
    // Converted for float output too, where the value is not used, so an unreadable scale fails
    // either kind of call.
    VARIANT scale;
    if (!ConvertParameter(call.parameters[0].get(), VT_R8, scale))
        return InvalidParameter(0);
    if (table && (build || scale.dblVal != m_dRatioScale || tn != m_ucNumThreshold ||
                  td != m_ucDenThreshold)) {
        // These three values are the key to the table's contents: a later call with the same scale
        // and threshold levels can reuse it without a build.
        m_dRatioScale = scale.dblVal;
        m_ucNumThreshold = tn;
        m_ucDenThreshold = td;
        BuildRatioTable(m_pRatioTable.get(), m_dRatioScale, tn, td);
        ++ratioTableBuilds_;
    }
    RatioPlanes planes;
    hr = RatioPlanesOf(call, planes);
    if (FAILED(hr))
        return hr;
    planes.fresh = fresh;

    pixel::VisitPixelType(type, [&](auto tag) {
        constexpr ImageType T = decltype(tag)::kType;
        using Pixel = typename decltype(tag)::Pixel;
        // Keeps the passes from being instantiated for pixel types they cannot compute with. The
        // result comes back through the captured hr.
        if constexpr (kIsArithmeticPixel<Pixel>) {
            if (table)
                hr = RatioTablePass<T>(call, planes, frame);
            else
                hr = RatioFloatPass<T>(call, planes, frame);
        }
    });
    return hr;
}

// Divides nothing per pixel: each pair of levels is looked up in the table, which must be built
// for this call's scale and thresholds beforehand.
template <ImageType T>
HRESULT TImageOpImpl::RatioTablePass(const OperationCall& call, const RatioPlanes& planes,
                                     const Frame& frame) {
    // One-byte pixels serve as levels themselves; deeper ones are read as display levels.
    constexpr bool kRaw = sizeof(pixel::PixelOf<T>) == 1;
    LevelSource<T> n(call.images[0], planes.numerator, frame.sourceStart, kRaw);
    LevelSource<T> d(call.images[1], planes.denominator, frame.sourceStart, kRaw);
    TargetIter<MM_8_BIT_GREY> out(m_hImage, planes.target, frame.targetStart, planes.fresh);
    const uint8_t* t = m_pRatioTable.get();
    for (uint32_t y = 0; y < frame.rows; ++y) {
        uint8_t* row = out.here();
        for (uint32_t x = 0; x < frame.cols; ++x) {
            // The numerator picks the table row and the denominator the column: levels 3 and 5
            // read entry 3 * kRatioLevels + 5.
            row[x] = t[std::size_t(*n) * kRatioLevels + *d];
            n.skip(1);
            d.skip(1);
        }
        // Leaves before the last step, which could carry the positions past the end of the planes.
        if (y + 1 == frame.rows)
            break;
        // The sources have already moved by cols, so only the rest of the row is skipped: 540 for
        // 100 columns of a plane 640 wide. The target was written through `row` and has not moved,
        // so it takes a full width.
        n.skip(frame.sourceWidth - frame.cols);
        d.skip(frame.sourceWidth - frame.cols);
        out.skip(frame.targetWidth);
    }
    // A new work image gets its pixels only here, when the scratch plane is stored.
    out.finish();
    return S_OK;
}

// Computes each pixel with FloatRule. Parameters are converted before any plane is locked, so a
// bad one returns with the target's pixels untouched.
template <ImageType T>
HRESULT TImageOpImpl::RatioFloatPass(const OperationCall& call, const RatioPlanes& planes,
                                     const Frame& frame) {
    using Pixel = pixel::PixelOf<T>;
    FloatRule<T> rule;
    if (!ToPixel(call.parameters[1], rule.tn))
        return InvalidParameter(1);
    if (!ToPixel(call.parameters[2], rule.td))
        return InvalidParameter(2);
    // Parameters 3 and 4 are backgrounds in this form only; in the four-parameter form, parameter
    // 3 is the output flag.
    if (call.form == OperationForm::RatioWithFiveParameters) {
        if (!ToPixel(call.parameters[3], rule.bn))
            return InvalidParameter(3);
        if (!ToPixel(call.parameters[4], rule.bd))
            return InvalidParameter(4);
    }
    // Image k is read only when its position is set, since the two-image forms have no entries 2
    // and 3. The range is left at zero because this pass does not use it.
    auto open = [&](std::size_t k, const std::optional<MM_VECTOR>& at) {
        std::optional<TImageIter<T>> it;
        if (at)
            it.emplace(call.images[k], *at, frame.sourceStart, Pixel{}, Pixel{});
        return it;
    };
    TImageIter<T> n(call.images[0], planes.numerator, frame.sourceStart, Pixel{}, Pixel{});
    TImageIter<T> d(call.images[1], planes.denominator, frame.sourceStart, Pixel{}, Pixel{});
    const std::optional<TImageIter<T>> bn = open(2, planes.numeratorBackground);
    const std::optional<TImageIter<T>> bd = open(3, planes.denominatorBackground);
    TargetIter<MM_32_BIT_FLOAT> out(m_hImage, planes.target, frame.targetStart, planes.fresh);
    // The source iterators stay on their first pixel and this one offset moves all of them, which
    // works because their widths are equal.
    std::size_t offset = 0; // from the first source pixel
    for (uint32_t y = 0; y < frame.rows; ++y) {
        const Pixel* np = n.here() + offset;
        const Pixel* dp = d.here() + offset;
        const Pixel* bnp = bn ? bn->here() + offset : nullptr;
        const Pixel* bdp = bd ? bd->here() + offset : nullptr;
        float* row = out.here();
        for (uint32_t x = 0; x < frame.cols; ++x)
            row[x] = rule(np[x], dp[x], bnp ? bnp[x] : rule.bn, bdp ? bdp[x] : rule.bd);
        if (y + 1 == frame.rows)
            break;
        offset += frame.sourceWidth;
        out.skip(frame.targetWidth);
    }
    out.finish();
    return S_OK;
}

} // namespace liveops
