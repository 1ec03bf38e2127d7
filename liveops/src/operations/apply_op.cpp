// ApplyOp: the arrays read, the operation chosen by its exact name and then
// by the counts of images and parameters, and run.
#include <algorithm>
#include <string>

#include "image_op.h"
#include "liveops_trace.h"
#include "op_arguments.h"

namespace liveops {

namespace {

constexpr char kApplyOp[] = "TImageOpImpl::ApplyOp()";

// The client's name as UTF-8.
std::string OpName(BSTR op) {
    // The first call, without a buffer, gives the length; the second fills the string. It is told
    // one byte more than the length for the terminating zero, which falls on the string's own
    // terminator.
    std::string name(SysStringToUtf8(op, nullptr, 0), '\0');
    SysStringToUtf8(op, name.data(), UINT(name.size() + 1));
    return name;
}

struct Counts {
    std::size_t images, parameters;
};

// Each image needs its plane index, so both lists must have the same count.
bool Fits(const OpArguments& a, std::size_t images, std::size_t parameters) {
    return a.images.size() == images && a.indices.size() == images &&
           a.parameters.size() == parameters;
}

// A weighted merge's weight or background value, converted by the variant
// rules.
bool ToDouble(const Variant& v, double& out) {
    // On failure `out` keeps its value. A VT_R8 result owns nothing, so it is not cleared.
    VARIANT converted;
    if (!ConvertParameter(v.get(), VT_R8, converted))
        return false;
    out = converted.dblVal;
    return true;
}

} // namespace

HRESULT TImageOpImpl::ApplyOp(BSTR op, VARIANT parameters, VARIANT images, VARIANT indices,
                              LONG left, LONG top, LONG right, LONG bottom) {
    return Member(kApplyOp, [&]() -> HRESULT {
        const Rect r{left, top, right, bottom};
        OpArguments args;
        HRESULT hr = ReadOpArguments(parameters, images, indices, args);
        if (FAILED(hr))
            return hr;
        return DispatchOp(OpName(op), args, r);
    });
}

// Each branch checks the counts before it indexes a list; that check is what keeps a.images[0] and
// the like in range. Subtract and offset call their members directly, while the merges and ratio
// go through the operations_ table.
HRESULT TImageOpImpl::DispatchOp(const std::string& op, const OpArguments& a, const Rect& r) {
    const std::size_t n = a.images.size();
    const std::size_t p = a.parameters.size();
    // Copies the leading images, indices and parameters into a call. The counts must have passed
    // Fits first, since the iterators are advanced without a check. Mode, weights and background
    // keep their defaults.
    auto call = [&](OperationForm form, std::size_t images, std::size_t parameters) {
        OperationCall c;
        c.form = form;
        c.images.assign(a.images.begin(), a.images.begin() + std::ptrdiff_t(images));
        c.indices.assign(a.indices.begin(), a.indices.begin() + std::ptrdiff_t(images));
        c.parameters.assign(a.parameters.begin(),
                            a.parameters.begin() + std::ptrdiff_t(parameters));
        c.region = r;
        return c;
    };

    if (op == "mergeRGB") {
        if (!Fits(a, 3, 0)) {
            LIVEOPS_TRACE_ERROR("%s mergeRGB requires 3 source images & 0 params\n", kApplyOp);
            return E_INVALIDARG;
        }
        return operations_->mergeRgb(*this, call(OperationForm::MergeRgb, 3, 0));
    }
    if (op == "weightedMergeRGB") {
        // Each call takes one image (or an image and its background image),
        // the mode and three weights (and a background value).
        struct Shape {
            OperationForm form;
            std::size_t imagesPerCall, parametersPerCall;
        };
        // At most one shape can fit, so their order does not matter: for two images the parameter
        // counts are 7 (3 x 2 + 1), 4 (3 x 1 + 1) and 9 (4 x 2 + 1).
        const Shape shapes[] = {{OperationForm::WeightedMerge, 1, 3},
                                {OperationForm::WeightedMergeWithBackgroundImage, 2, 3},
                                {OperationForm::WeightedMergeWithBackgroundValue, 1, 4}};
        for (const Shape& s : shapes) {
            // The first test refuses an empty image list, which with one parameter would otherwise
            // fit and succeed without doing anything. The remainder test stops an odd image from
            // being dropped by the division.
            if (n < s.imagesPerCall || n % s.imagesPerCall != 0 || a.indices.size() != n ||
                p != s.parametersPerCall * (n / s.imagesPerCall) + 1)
                continue;
            VARIANT modeValue;
            // Parameter 0 is the mode, shared by all the calls of the batch.
            if (!ConvertParameter(a.parameters[0].get(), VT_UI4, modeValue)) {
                LIVEOPS_TRACE_ERROR("%s Invalid parameter 0\n", kApplyOp);
                return E_INVALIDARG;
            }
            // Calls run in order, and each one's parameters are converted just before it. A bad
            // parameter or a failed merge therefore ends the batch with the earlier merges already
            // done.
            for (std::size_t j = 0; j < n / s.imagesPerCall; ++j) {
                OperationCall c;
                c.form = s.form;
                c.mode = modeValue.ulVal;
                c.region = r;
                for (std::size_t k = 0; k < s.imagesPerCall; ++k) {
                    c.images.push_back(a.images[j * s.imagesPerCall + k]);
                    c.indices.push_back(a.indices[j * s.imagesPerCall + k]);
                }
                // Skips the mode and the groups before this one. With three parameters per call,
                // call 1 starts at 4 and reads 4, 5 and 6; with four it starts at 5 and reads 5 to
                // 8, where 8 is the background value.
                const std::size_t first = j * s.parametersPerCall + 1;
                for (std::size_t k = 0; k < s.parametersPerCall; ++k) {
                    double value = 0;
                    if (!ToDouble(a.parameters[first + k], value)) {
                        LIVEOPS_TRACE_ERROR("%s Invalid parameter %zu\n", kApplyOp, first + k);
                        return E_INVALIDARG;
                    }
                    (k < 3 ? c.weights[k] : c.background) = value;
                }
                const HRESULT hr = operations_->weightedMergeRgb(*this, c);
                if (FAILED(hr))
                    return hr;
            }
            return S_OK;
        }
        LIVEOPS_TRACE_ERROR("%s weightedMergeRGB requires 1 or more source images & 3n+1 params\n",
                            kApplyOp);
        return E_INVALIDARG;
    }
    if (op == "subtract") {
        if (!Fits(a, 2, 0)) {
            LIVEOPS_TRACE_ERROR("%s subtract requires 2 source images & 0 params\n", kApplyOp);
            return E_INVALIDARG;
        }
        return ApplySubtract(a.images[0], a.indices[0], a.images[1], a.indices[1], r);
    }
    if (op == "offset") {
        if (!Fits(a, 1, 1)) {
            LIVEOPS_TRACE_ERROR("%s offset requires 1 source image & 1 param\n", kApplyOp);
            return E_INVALIDARG;
        }
        return ApplyOffset(a.images[0], a.indices[0], a.parameters[0].get(), r);
    }
    if (op == "ratio") {
        // Runs parallel to names[]: the entry at the same position gives the form, so both must be
        // changed together. The three pairs differ, so at most one fits.
        const Counts forms[] = {{2, 4}, {4, 3}, {2, 5}};
        const OperationForm names[] = {OperationForm::Ratio,
                                       OperationForm::RatioWithBackgroundImages,
                                       OperationForm::RatioWithFiveParameters};
        for (std::size_t f = 0; f < 3; ++f)
            if (Fits(a, forms[f].images, forms[f].parameters))
                return operations_->ratio(*this,
                                          call(names[f], forms[f].images, forms[f].parameters));
        LIVEOPS_TRACE_ERROR("%s ratio requires 2 source images & 4 params\n", kApplyOp);
        return E_INVALIDARG;
    }
    // The trace line shows at most 200 bytes of the name, cut between
    // characters.
    std::size_t shown = std::min<std::size_t>(op.size(), 200);
    // A byte of the form 10xxxxxx continues a UTF-8 character, so the cut moves back to that
    // character's first byte. If a two-byte character occupies bytes 199 and 200, the cut goes
    // from 200 to 199 and leaves it out whole. A name shown in full is not touched.
    while (shown > 0 && shown < op.size() && (static_cast<unsigned char>(op[shown]) & 0xC0) == 0x80)
        --shown;
    // At 200 bytes of name the line has 23 + 19 + 200 + 2 = 244 characters, within the trace's
    // limit of 255, so the closing quote and newline survive.
    LIVEOPS_TRACE_ERROR("%s Unimplemented op '%.*s'\n", kApplyOp, int(shown), op.c_str());
    return E_INVALIDARG;
}

} // namespace liveops
