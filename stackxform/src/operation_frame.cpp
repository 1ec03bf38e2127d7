/*
 * Carries one ND operation from creating its result image to handing it over. The constructor sets
 * up the result, its pixel objects, the position walk, the progress box and the work buffer; the
 * operation then loops on NextPosition, computing, writing and reporting. The source's Status is
 * the shared stop signal: a cancel or a quiet setup failure sets it to 1, and NextPosition then
 * returns false. Finish gives up the images, so the destructor's Abandon deletes only what was not
 * handed over.
 */
#include "operation_frame.h"

#include "result_naming.h"
#include "stack_factory.h"

#include "pixel/pixel_types.h"
#include "pixelfamily/family_error.h"
#include "progress/progress.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>
#include <thread>

namespace stackxform {

namespace {

constexpr const char* kNoOutputText = "Unable to create output image!";
constexpr const char* kNoBufferText = "Unable to create buffer!";

} // namespace

// Sleeps a millisecond after each refused delete and gives up after 2000 attempts, two seconds or
// more, without telling the caller; a handle no longer valid ends the loop at once.
void DeleteImage(MM_IMAGE_HANDLE image) {
    // The store's allocation thread holds a new image for moments.
    for (int attempt = 0; attempt < 2000 && MM_IsValidImageHandle(image) != 0; ++attempt) {
        if (MM_DeleteImage(image) != 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

OperationFrame::OperationFrame(TImage& source, const MM_VECTOR& sizes, std::int32_t resultType,
                               const OperationTexts& texts, std::size_t bufferCells,
                               int resultObjects, bool keepDimension,
                               const std::function<bool(OperationFrame&)>& prepare)
    : source_(source), sizes_(sizes), resultType_(resultType) {
    // A constructor that throws gets no destructor call, and the image handles are plain values
    // that no member releases, so the cleanup is called here.
    try {
        Prepare(texts, bufferCells, resultObjects, keepDimension, prepare);
    } catch (...) {
        Abandon();
        throw;
    }
}

MM_IMAGE_HANDLE OperationFrame::MakeResultImage(const char* suffix) {
    const MM_IMAGE_HANDLE image =
        MM_CreateNDIM(sizes_, resultType_, MM_GetNumberOfColours(source_.ImageHandle));
    if (image == 0)
        throw pixelfamily::FamilyError(kNoOutputText);
    MM_CopyHeader(image, source_.ImageHandle);
    MM_CopyLUT(image, source_.ImageHandle);
    SetResultName(image, source_.ImageHandle, suffix);
    CopyImageComment(image, source_.ImageHandle);
    MM_VECTOR first{};
    if (const MM_HANDLE leaf = MM_GetData(image, first); leaf != 0)
        if (MM_Lock(leaf, 0) != nullptr)
            MM_Unlock(leaf, MM_UNLOCK_WRITTEN_NOW);
    return image;
}

bool OperationFrame::AddCompanion(const char* suffix) {
    // The handle is listed before its pixel object is tried, so that after a failure
    // DeleteCompanions still finds the image.
    companions_.push_back(MakeResultImage(suffix));
    auto object = CreatePolymorphicImage(companions_.back());
    if (!object)
        return false;
    results_.push_back(std::move(object));
    return true;
}

void OperationFrame::DeleteCompanions() {
    for (const MM_IMAGE_HANDLE companion : companions_)
        DeleteImage(companion);
    companions_.clear();
}

void OperationFrame::Prepare(const OperationTexts& texts, std::size_t bufferCells,
                             int resultObjects, bool keepDimension,
                             const std::function<bool(OperationFrame&)>& prepare) {
    TImage& source = source_;
    result_ = MakeResultImage(texts.suffix);
    bool made = true;
    for (int i = 0; i < resultObjects && made; ++i) {
        auto object = CreatePolymorphicImage(result_);
        made = object != nullptr;
        if (made)
            results_.push_back(std::move(object));
    }
    if (made && prepare)
        made = prepare(*this);
    if (!made) {
        // Quietly: the pixel objects released first, then every result.
        results_.clear();
        DeleteCompanions();
        DeleteImage(result_);
        // With the handle 0 and Status 1, Abandon has no image to delete twice and NextPosition
        // stops before it touches positions_, which is still empty.
        result_ = 0;
        source_.Status = 1;
        return;
    }
    // A limit of 1 holds its entry at 0, so the walk steps by whole planes: a 512 x 512 x 1 x 3
    // result, its other sizes 1, with dimension of interest 2 has three positions.
    limits_ = keepDimension ? source.MaxVector : sizes_;
    limits_.Position[0] = 1;
    limits_.Position[1] = 1;
    if (!keepDimension)
        limits_.Position[source.DimensionOfInterest] = 1;
    positions_.emplace(limits_);
    char caption[64];
    char message[64];
    std::snprintf(caption, sizeof caption, "%s", texts.caption);
    std::snprintf(message, sizeof message, "%s", texts.message);
    OpenProgressDlg(caption, message, source.Name);
    // Set before the buffer is made, so that after a failed allocation Abandon still closes the
    // box.
    boxOpen_ = true;
    if (bufferCells > 0) {
        try {
            buffer_ = leaffill::KeptBlock(bufferCells * sizeof(float));
        } catch (const std::bad_alloc&) {
            throw pixelfamily::FamilyError(kNoBufferText);
        }
        bufferCells_ = bufferCells;
    }
}

std::uint8_t* OperationFrame::Plane(int which) {
    if (planes_.size() <= std::size_t(which))
        planes_.resize(std::size_t(which) + 1);
    leaffill::KeptBlock& plane = planes_[std::size_t(which)];
    if (plane.empty()) {
        // 100 x 50 pixels of 2 bytes need 10000 bytes; with a leaf of 12288 the block takes 12288,
        // since WritePlane sends the whole block.
        const std::size_t bytes = std::max(std::size_t(sizes_.Position[0]) * sizes_.Position[1] *
                                               pixel::PixelBytes(resultType_),
                                           std::size_t(MM_GetLeafSize(result_)));
        try {
            plane = leaffill::KeptBlock(bytes);
        } catch (const std::bad_alloc&) {
            throw pixelfamily::FamilyError(kNoBufferText);
        }
    }
    return plane.data();
}

bool OperationFrame::WritePlane(const MM_VECTOR& at, int which) {
    // While this process holds a lock on the leaf the store copies through
    // its mapping, whose first touch of every page costs far more than the
    // copy; the result's pixel objects are not used to write.
    for (const auto& result : results_)
        result->StorePlane();
    // Plane may resize planes_, so it has to run before the reference into that vector is taken.
    const std::uint8_t* bytes = Plane(which);
    const leaffill::KeptBlock& plane = planes_[std::size_t(which)];
    return MM_WriteBufferToLeaf(results_[std::size_t(which)]->ImageHandle, at, bytes,
                                std::uint32_t(plane.size())) == 1;
}

OperationFrame::~OperationFrame() {
    Abandon();
}

void OperationFrame::Abandon() {
    // Holds a result only when an exception leaves the operation: nothing
    // of the call stays behind.
    results_.clear();
    DeleteCompanions();
    if (result_ != 0)
        DeleteImage(result_);
    result_ = 0;
    if (boxOpen_)
        EndProgressDlg();
    boxOpen_ = false;
}

bool OperationFrame::NextPosition() {
    if (Cancelled() || positions_->Finished())
        return false;
    position_ = positions_->Next();
    return true;
}

MM_VECTOR OperationFrame::At(std::uint32_t index) const {
    MM_VECTOR at = position_;
    at.Position[source_.DimensionOfInterest] = index;
    return at;
}

void OperationFrame::Report(std::int64_t done, std::int64_t total) {
    // The division truncates, so 2 of 3 gives 66; total must not be 0.
    UpdateProgressPercent(std::int32_t(100 * done / total));
    if (::Cancelled() != 0) {
        source_.Status = 1;
        boxOpen_ = false; // the box closed itself
    }
}

void OperationFrame::Preview(const MM_VECTOR& at) {
    UpdateProgressImage(result_, at);
}

void OperationFrame::CopyStamp(const MM_VECTOR& from, const MM_VECTOR& to, double shift) {
    MM_STAMP stamp{};
    MM_GetStamp(source_.ImageHandle, &stamp, from);
    // SpatialPosition starts at dimension 2, so a dimension of interest of 4 shifts entry 2.
    if (shift != 0.0)
        stamp.SpatialPosition[source_.DimensionOfInterest - 2] += shift;
    MM_SetStamp(result_, &stamp, to);
}

MM_IMAGE_HANDLE OperationFrame::Finish() {
    buffer_.reset();
    bufferCells_ = 0;
    planes_.clear();
    if (boxOpen_ && !Cancelled())
        EndProgressDlg();
    boxOpen_ = false;
    results_.clear();
    // A cancelled run still returns the first result, which RunOperation deletes on seeing Status
    // 1; the companions are not returned, so they go here. Otherwise only their handles are
    // forgotten.
    if (Cancelled())
        DeleteCompanions();
    companions_.clear();
    const MM_IMAGE_HANDLE result = result_;
    result_ = 0;
    return result;
}

} // namespace stackxform
