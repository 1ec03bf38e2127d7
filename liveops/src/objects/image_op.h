// TImageOpImpl: the object of the class ImageOp. It holds a target image
// with a plane index and a target region; ApplyOp runs an operation on
// source planes and writes the result into the target plane, or into a new
// work image that then becomes the target. The object never deletes an
// image.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comlite/dispatch_shell.h"
#include "comlite/object.h"
#include "imagestore/imagestore.h"
#include "liveops/liveops.h"
#include "operation_table.h"
#include "platform/global_memory.h"

namespace liveops {

// What an operation's frame settles before its pass: the source region
// (rows x cols from pixel `sourceStart` of planes `sourceWidth` wide) and
// the target plane's first pixel and width.
struct Frame {
    uint32_t rows = 0;
    uint32_t cols = 0;
    uint32_t sourceWidth = 0;
    std::size_t sourceStart = 0;
    uint32_t targetWidth = 0;
    std::size_t targetStart = 0;
};

// The frame's facts of one operation.
struct FrameSpec {
    const char* prefix;   // "TImageOpImpl::ApplyOffset()"
    int32_t outputType;   // the target's pixel type
    bool compareColours;  // the target must report the source's colours
    int32_t colours;      // the source's number of colours
    const char* workName; // the work image's name
};

// One call of the weighted merge: an image and its plane, optionally a
// background image and its plane (or a background value), the mode (0:
// accumulate) and the red, green and blue weights.
struct WeightedMerge {
    MM_IMAGE_HANDLE image = 0;
    LONG index = 0;
    std::optional<MM_IMAGE_HANDLE> backgroundImage;
    LONG backgroundIndex = 0;
    double background = 0;
    ULONG mode = 0;
    double weights[3] = {};
};

struct RatioPlanes;

class TImageOpImpl : public comlite::DispatchShell<IImageOp>, public comlite::ObjectRoot {
public:
    static constexpr bool kAggregatable = true;
    explicit TImageOpImpl(IUnknown* outer);
    ~TImageOpImpl() override;

    COMLITE_IUNKNOWN_METHODS(IImageOp)

    HRESULT get_DataFile(BSTR* path) override;
    HRESULT put_DataFile(BSTR path) override;
    HRESULT get_Image(ZQ_ImageHandle* image) override;
    HRESULT put_Image(ZQ_ImageHandle image) override;
    HRESULT get_ImageIndex(LONG* index) override;
    HRESULT put_ImageIndex(LONG index) override;
    HRESULT SetRoi(LONG left, LONG top, LONG right, LONG bottom) override;
    HRESULT GetRoi(LONG* left, LONG* top, LONG* right, LONG* bottom) override;
    HRESULT ApplyOp(BSTR op, VARIANT parameters, VARIANT images, VARIANT indices, LONG left,
                    LONG top, LONG right, LONG bottom) override;
    HRESULT Blt(IUnknown* pIunkDDS, LONG left, LONG top, LONG right, LONG bottom,
                VARIANT_BOOL bUpdate) override;

    // Drops the DIB Blt keeps, so that the next Blt builds it again.
    void ImageChanged();
    // The DIB Blt keeps (0 when none).
    HGLOBAL keptDib() const { return m_hDib; }

    // The operations ApplyOp runs.
    HRESULT ApplyOffset(MM_IMAGE_HANDLE image, LONG index, const VARIANT& offset, const Rect& r);
    HRESULT ApplySubtract(MM_IMAGE_HANDLE left, LONG leftIndex, MM_IMAGE_HANDLE right,
                          LONG rightIndex, const Rect& r);
    HRESULT ApplyMergeRgb(MM_IMAGE_HANDLE red, LONG redIndex, MM_IMAGE_HANDLE green,
                          LONG greenIndex, MM_IMAGE_HANDLE blue, LONG blueIndex, const Rect& r);
    HRESULT ApplyWeightedMergeRgb(const WeightedMerge& merge, const Rect& r);
    // The three forms of ratio, told apart by the call's form.
    HRESULT ApplyRatio(const OperationCall& call);
    // How many times the ratio table was built.
    std::size_t ratioTableBuilds() const { return ratioTableBuilds_; }
    const uint8_t* ratioTable() const { return m_pRatioTable.get(); }

    // Ratio and the merges are reached through this table; tests put their
    // own in.
    void setOperationTable(const OperationTable& table) { operations_ = &table; }
    // Keeps a call an entry of the table was given; the last 64 are kept.
    void record(const OperationCall& call);
    // The calls recorded, oldest first.
    std::vector<OperationCall>& recordedCalls() { return recorded_; }

    // The frame's source region, target checks or work image, and target
    // start; failures traced with the frame description's prefix.
    HRESULT PrepareFrame(MM_IMAGE_HANDLE source, const Rect& r, const FrameSpec& spec, Frame& out);
    // The target plane's position; E_FAIL with the output index line.
    HRESULT TargetPlane(const char* prefix, MM_VECTOR& position) const;

protected:
    void* FindInterface(const IID& iid) override;
    std::vector<comlite::DispatchMember> DispatchMembers() override;

private:
    // Runs a member's body after its entry trace; an exception becomes
    // error information (DISP_E_EXCEPTION), or E_OUTOFMEMORY.
    HRESULT Member(const char* name, const std::function<HRESULT()>& body);
    HRESULT DispatchOp(const std::string& op, const struct OpArguments& args, const Rect& r);

    HRESULT RatioPlanesOf(const OperationCall& call, RatioPlanes& planes);
    template <ImageType T>
    HRESULT RatioTablePass(const OperationCall& call, const RatioPlanes& planes,
                           const Frame& frame);
    template <ImageType T>
    HRESULT RatioFloatPass(const OperationCall& call, const RatioPlanes& planes,
                           const Frame& frame);

    ZQ_ImageHandle m_hImage = 0;
    Rect m_rect;
    // The target plane's DIB as Blt last built it.
    HGLOBAL m_hDib = 0;
    LONG m_lIndex = 0;
    const OperationTable* operations_;
    std::vector<OperationCall> recorded_;
    // The ratio table and the scale and levels it was built for.
    std::unique_ptr<uint8_t[]> m_pRatioTable;
    double m_dRatioScale = 0;
    uint8_t m_ucNumThreshold = 0;
    uint8_t m_ucDenThreshold = 0;
    std::size_t ratioTableBuilds_ = 0;
};

} // namespace liveops
