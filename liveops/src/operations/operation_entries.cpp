// The library's table of the operations ApplyOp reaches by form: ratio and
// the colour merges; and the record of calls that tests' own tables keep.
#include "image_op.h"

namespace liveops {

void TImageOpImpl::record(const OperationCall& call) {
    constexpr std::size_t kKept = 64;
    if (recorded_.size() >= kKept)
        recorded_.erase(recorded_.begin());
    recorded_.push_back(call);
}

namespace {

HRESULT RatioEntry(TImageOpImpl& object, const OperationCall& call) {
    return object.ApplyRatio(call);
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
    static const OperationTable table{RatioEntry, MergeRgbEntry, WeightedMergeEntry};
    return table;
}

} // namespace liveops
