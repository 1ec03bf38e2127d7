/*
 * Keeps the state of one displayed image and the lazily made form that shows its channels. Binding
 * resets everything, reads the image's layout and has the form build its buttons, which ends in a
 * refresh. A refresh lets the form update the shown flags before the parent is told to redraw.
 */
#include "DmmDisp.h"

#include <QApplication>

#include "TDisplayForm.h"
#include "imagestore/imagestore.h"
#include "pixel/pixel_types.h"

DmmDisp::~DmmDisp() {
    if (form_) {
        form_->detach();
        // A busy form has a handler on the stack, so deleting it now would pull it away
        // underneath; it is hidden and deleted later from the event loop.
        if (form_->busy()) {
            form_->hide();
            form_->deleteLater();
        } else {
            delete form_.data();
        }
    }
}

TDisplayForm* DmmDisp::form() {
    if (!form_ && qobject_cast<QApplication*>(QCoreApplication::instance()))
        form_ = new TDisplayForm(this);
    return form_.data();
}

TDisplayForm* DmmDisp::shownForm() const {
    return form_ && !form_->isHidden() ? form_.data() : nullptr;
}

std::uint32_t DmmDisp::currentChannel() const {
    return channelDim >= 2 && channelDim < 10 ? position.Position[channelDim] : 0;
}

void DmmDisp::setCurrentChannel(std::uint32_t channel) {
    if (channelDim >= 2 && channelDim < 10)
        position.Position[channelDim] = channel;
}

bool DmmDisp::isColourType() const {
    return pixel::IsColourType(pixelType);
}

void DmmDisp::bind(MM_IMAGE_HANDLE newImage) {
    if (form_)
        form_->DestroyChannelControls();
    image = 0;
    std::fill(std::begin(sizes), std::end(sizes), 0u);
    pixelType = 0;
    channelDim = 0;
    position = MM_VECTOR{};
    std::fill(std::begin(shown), std::end(shown), 0);
    std::fill(std::begin(selected), std::end(selected), 0);
    channelCount = 0;
    // The reset above has already run, so binding 0 leaves an empty object and a hidden form.
    if (newImage == 0) {
        if (form_)
            form_->hide();
        return;
    }
    image = newImage;
    for (int d = 0; d < 10; ++d)
        sizes[d] = MM_GetSize(newImage, d);
    pixelType = MM_GetImageType(newImage);
    channelDim = MM_GetChannelDim(newImage);
    channelCount = 1;
    // Dimensions 0 and 1 are width and height. The cap keeps channel indexes inside shown and
    // selected.
    if (channelDim >= 2 && channelDim < 10)
        channelCount =
            std::int32_t(std::min<std::uint32_t>(sizes[channelDim], screenout::kMaxChannels));
    std::fill(std::begin(selected), std::end(selected), 1);
    if (TDisplayForm* f = form())
        f->BuildChannelButtons();
}

int DmmDisp::refresh() {
    if (!shownForm() || refreshDepth != 0)
        return 1;
    // SendMessage returns only after the parent has handled it; a refresh made from there finds
    // the depth nonzero and returns 1.
    ++refreshDepth;
    form_->UpdateChannels();
    SendMessage(parent, DMM_NOTIFY_REDRAW, 0, 0);
    --refreshDepth;
    return 0;
}

screenout::CompositionSource DmmDisp::source() const {
    screenout::CompositionSource s;
    s.image = image;
    s.type = pixelType;
    s.width = sizes[0];
    s.height = sizes[1];
    s.channelDim = channelDim;
    s.channelCount = channelCount;
    s.multi = multi != 0;
    s.position = position;
    s.shown = shown;
    return s;
}
