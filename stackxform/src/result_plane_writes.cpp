#include "result_plane_writes.h"

namespace stackxform {

namespace {

// Planes handed over before the oldest is waited for: the writers' own
// bound on scratch in flight holds them back sooner for large planes.
constexpr std::size_t kPlanesAhead = 8;

} // namespace

ResultPlaneWrites::ResultPlaneWrites(OperationFrame& frame) : frame_(frame) {
    const TImage& result = frame.Result();
    planeBytes_ =
        std::size_t(result.Width) * std::size_t(result.Height) * std::size_t(result.BytesPerPixel);
}

std::uint8_t* ResultPlaneWrites::Begin(const MM_VECTOR& at) {
    // A result plane locked by its pixel object would be written through
    // the store's mapping: the objects give theirs up.
    if (!planesReleased_) {
        for (int i = 0; i < frame_.ResultObjects(); ++i)
            frame_.Result(i).StorePlane();
        planesReleased_ = true;
    }
    current_ = std::make_unique<Written>();
    current_->at = at;
    if (!onCaller_) {
        pending_ = current_->writes.begin(frame_.Result().ImageHandle, at, planeBytes_);
        if (pending_)
            return leaffill::LeafWrites::data(*pending_);
        onCaller_ = true;
    }
    return frame_.Plane();
}

bool ResultPlaneWrites::Commit(const MM_VECTOR& from) {
    std::unique_ptr<Written> plane = std::move(current_);
    if (!pending_) {
        if (!frame_.WritePlane(plane->at))
            return false;
        frame_.CopyStamp(from, plane->at);
        frame_.Preview(plane->at);
        return true;
    }
    // Looking the leaf up here makes it with its default stamp, which the
    // source's stamp then replaces; the write leaves stamps alone.
    if (!leaffill::LeafWrites::found(*pending_)) {
        pending_.reset();
        return false;
    }
    frame_.CopyStamp(from, plane->at);
    plane->writes.commit(std::move(pending_));
    handed_.push_back(std::move(plane));
    return handed_.size() <= kPlanesAhead || Settle();
}

bool ResultPlaneWrites::Settle() {
    const std::unique_ptr<Written> oldest = std::move(handed_.front());
    handed_.pop_front();
    if (!oldest->writes.finish())
        return false;
    frame_.Preview(oldest->at);
    return true;
}

bool ResultPlaneWrites::Finish() {
    while (!handed_.empty())
        if (!Settle())
            return false;
    return true;
}

} // namespace stackxform
