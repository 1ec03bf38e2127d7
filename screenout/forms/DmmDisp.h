// A display object: one image and position bound to the bitmaps a view
// draws, the per-channel state its display form shows, and the parent
// window told of every change.
#pragma once

#include <QPointer>

#include "composition.h"
#include "screenout/screenout.h"

class TDisplayForm;

struct DmmDisp {
    MM_IMAGE_HANDLE image = 0;
    std::uint32_t sizes[10] = {};
    std::int32_t pixelType = 0;
    std::int32_t channelDim = 0;
    MM_VECTOR position{};
    std::int32_t shown[screenout::kMaxChannels] = {};
    std::int32_t selected[screenout::kMaxChannels] = {};
    std::int32_t channelCount = 0;
    std::int32_t multi = 0;
    HWND parent = 0;
    DMM_CHANNEL_CALLBACK callback = nullptr;
    std::int32_t user = 0;
    std::int32_t refreshDepth = 0;
    bool lutOption = true;

    DmmDisp() = default;
    ~DmmDisp();
    DmmDisp(const DmmDisp&) = delete;
    DmmDisp& operator=(const DmmDisp&) = delete;

    // The form, made when first needed; null without an application object.
    TDisplayForm* form();
    // The form if it exists and is shown.
    TDisplayForm* shownForm() const;
    bool hasForm() const { return !form_.isNull(); }

    void bind(MM_IMAGE_HANDLE newImage);
    // 0 after a refresh, 1 when the form is hidden or a refresh is under way.
    int refresh();
    // The channel entry of the position (0 without a channel dimension).
    std::uint32_t currentChannel() const;
    void setCurrentChannel(std::uint32_t channel);
    bool isColourType() const;
    screenout::CompositionSource source() const;

private:
    QPointer<TDisplayForm> form_;
};
