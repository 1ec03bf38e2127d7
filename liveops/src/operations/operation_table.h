// The operations of ApplyOp that are reached through a table: ratio and the
// two colour merges. Each entry receives the form ApplyOp chose with its
// images, plane indices and parameters.
#pragma once

#include <vector>

#include "comlite/comlite.h"
#include "imagestore/imagestore.h"

namespace liveops {

class TImageOpImpl;

struct Rect {
    LONG left = 0, top = 0, right = 0, bottom = 0;
    LONG width() const { return right - left; }
    LONG height() const { return bottom - top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// An owned copy of a VARIANT.
class Variant {
public:
    Variant() { VariantInit(&value_); }
    explicit Variant(const VARIANT& from) : Variant() { Check(VariantCopy(&value_, &from)); }
    Variant(const Variant& other) : Variant(other.value_) {}
    Variant& operator=(const Variant& other) {
        if (this != &other)
            Check(VariantCopy(&value_, &other.value_));
        return *this;
    }
    ~Variant() { VariantClear(&value_); }
    const VARIANT& get() const { return value_; }

private:
    static void Check(HRESULT hr);
    VARIANT value_;
};

enum class OperationForm {
    Ratio,                            // 2 images, 4 parameters
    RatioWithBackgroundImages,        // 4 images, 3 parameters
    RatioWithFiveParameters,          // 2 images, 5 parameters
    MergeRgb,                         // red, green, blue
    WeightedMerge,                    // one image
    WeightedMergeWithBackgroundImage, // an image and its background image
    WeightedMergeWithBackgroundValue, // one image and a background value
};

struct OperationCall {
    OperationForm form = OperationForm::Ratio;
    std::vector<MM_IMAGE_HANDLE> images;
    std::vector<LONG> indices;
    std::vector<Variant> parameters; // ratio: as the client gave them
    ULONG mode = 0;                  // weighted merges
    double weights[3] = {};          // weighted merges: red, green, blue
    double background = 0;           // WeightedMergeWithBackgroundValue
    Rect region;
};

using OperationEntry = HRESULT (*)(TImageOpImpl& object, const OperationCall& call);

struct OperationTable {
    OperationEntry ratio;
    OperationEntry mergeRgb;
    OperationEntry weightedMergeRgb;
};

// The library's table.
const OperationTable& LibraryOperations();

} // namespace liveops
