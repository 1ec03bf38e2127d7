// Ratio and the colour merges are not part of this library yet: their
// entries record the call for whoever inspects the object and answer
// E_NOTIMPL with a trace line.
#include "image_op.h"
#include "liveops_trace.h"

namespace liveops {

void TImageOpImpl::record(const OperationCall& call) {
    constexpr std::size_t kKept = 64;
    if (recorded_.size() >= kKept)
        recorded_.erase(recorded_.begin());
    recorded_.push_back(call);
}

namespace {

template <const char* Prefix> HRESULT Pending(TImageOpImpl& object, const OperationCall& call) {
    object.record(call);
    LIVEOPS_TRACE_ERROR("%s not available\n", Prefix);
    return E_NOTIMPL;
}

constexpr char kRatio[] = "TImageOpImpl::ApplyRatio()";
constexpr char kMergeRgb[] = "TImageOpImpl::ApplyMergeRgb()";
constexpr char kWeightedMergeRgb[] = "TImageOpImpl::ApplyWeightedMergeRgb()";

} // namespace

const OperationTable& PendingOperations() {
    static const OperationTable table{Pending<kRatio>, Pending<kMergeRgb>,
                                      Pending<kWeightedMergeRgb>};
    return table;
}

} // namespace liveops
