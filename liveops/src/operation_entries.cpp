// The library's table of the operations ApplyOp reaches by form: the colour
// merges, and ratio, which is not part of the library yet: its entry
// records the call for whoever inspects the object and answers E_NOTIMPL
// with a trace line.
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

HRESULT PendingRatio(TImageOpImpl& object, const OperationCall& call) {
    object.record(call);
    LIVEOPS_TRACE_ERROR("TImageOpImpl::ApplyRatio() not available\n");
    return E_NOTIMPL;
}

HRESULT MergeRgbEntry(TImageOpImpl& object, const OperationCall& call) {
    const auto& i = call.images;
    const auto& x = call.indices;
    return object.ApplyMergeRgb(i[0], x[0], i[1], x[1], i[2], x[2], call.region);
}

HRESULT WeightedMergeEntry(TImageOpImpl& object, const OperationCall& call) {
    WeightedMerge m;
    m.image = call.images[0];
    m.index = call.indices[0];
    if (call.form == OperationForm::WeightedMergeWithBackgroundImage) {
        m.backgroundImage = call.images[1];
        m.backgroundIndex = call.indices[1];
    }
    if (call.form == OperationForm::WeightedMergeWithBackgroundValue)
        m.background = call.background;
    m.mode = call.mode;
    std::copy(call.weights, call.weights + 3, m.weights);
    return object.ApplyWeightedMergeRgb(m, call.region);
}

} // namespace

const OperationTable& LibraryOperations() {
    static const OperationTable table{PendingRatio, MergeRgbEntry, WeightedMergeEntry};
    return table;
}

} // namespace liveops
