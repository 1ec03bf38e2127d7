// The FLT_ exports; nothing thrown leaves them.
#include "smoothing/smoothing.h"

#include "filter_driver.h"
#include "filter_names.h"

#include "progress/progress.h"

#include <exception>
#include <string>

extern "C" {

SMOOTHING_EXPORT MM_IMAGE_HANDLE FLT_FilterImage(MM_IMAGE_HANDLE hSourceImage,
                                                 const char* FilterType, int32_t ResultantImageType,
                                                 MM_NDROI* BoundingVector,
                                                 const char* DestinationType) {
    // A null name becomes an empty caption. The copy also provides the writable buffer passed to
    // the progress box and, at the end, the new image's name in the caller's spelling: "sobel"
    // stays "sobel".
    std::string caption = FilterType != nullptr ? FilterType : "";
    char noMessage[] = "";
    OpenProgressDlg(caption.data(), noMessage);
    UpdateProgressPercent(0);
    pixelmath::DriverResult outcome;
    try {
        // Must precede FLT_ProcessImage, which takes the filter from the state and not as an
        // argument. An unknown name stores 11, which the driver refuses.
        smoothing::State().Operator = smoothing::FilterNumber(FilterType);
        outcome = smoothing::FLT_ProcessImage(hSourceImage, ResultantImageType, BoundingVector,
                                              DestinationType);
    } catch (const std::exception&) {
        outcome = pixelmath::DriverResult{};
    }
    // Failures and exceptions meet here. After a cancel the box is not closed from this function;
    // otherwise it is closed before returning 0.
    if (outcome.image == 0) {
        if (!outcome.cancelled)
            EndProgressDlg();
        return 0;
    }
    UpdateProgressPercent(100);
    EndProgressDlg();
    MM_SetName(outcome.image, caption.c_str());
    return outcome.image;
}

SMOOTHING_EXPORT int32_t
FLT_RegisterProgressFunctions(MM_PROGRESS_TEXT_CALLBACK ProgressMessageFunction,
                              MM_PROGRESS_PERCENT_CALLBACK ProgressPercentFunction) {
    smoothing::State().ProgressBarMessage = ProgressMessageFunction;
    smoothing::State().ProgressBarPercent = ProgressPercentFunction;
    return 1;
}

} // extern "C"
