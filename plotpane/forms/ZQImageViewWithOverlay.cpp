/*
 * Adds region overlays to an image view by owning the overlay handler, the frame area and an
 * options form made on demand. The constructor wires the handler and the view together with
 * callbacks, so a change of the current area publishes the frame area, and an overlay update
 * redraws the regions. The getters lend pointers that this view still owns.
 */
#include "plotpane/ZQImageViewWithOverlay.h"

#include "frame_area.h"
#include "overlay_text.h"
#include "platform/msgbox.h"
#include "plotpane/ImageOverlayOptions.h"

TZQImageViewWithOverlay::TZQImageViewWithOverlay(QWidget* owner)
    : TZQImageView(owner), Details(std::make_unique<plotpane::ImageDetails>()),
      OverlayHandler(std::make_unique<TTarvineOverlayHandler>()),
      FrameArea_(std::make_unique<plotpane::FrameArea>()) {
    OverlayHandler->OnCurrentAreaChange = [this] { PublishFrameArea(); };
    DerivedFlag = true;
    SetMouseSelectionToPointer();
    setMouseTracking(true);
    OnUpdateOverlay = [this](TZQImageView* sender) { UpdateOverlays(sender); };
    SetOverlayVisible(true);
}

TZQImageViewWithOverlay::~TZQImageViewWithOverlay() {
    // The form saves through the handler, so it goes first.
    OverlayOptions.reset();
}

TTarvineOverlayHandler* TZQImageViewWithOverlay::GetOverlayHandler() const {
    return OverlayHandler.get();
}

Tfrm_ImageOverlayOptions* TZQImageViewWithOverlay::ImageOverlayOptions() const {
    return OverlayOptions.get();
}

Tfrm_ImageOverlayOptions*
TZQImageViewWithOverlay::ShowImageOverlayOptions(const std::string& settingsFolder,
                                                 const std::string& secondSettingsFolder,
                                                 bool saveToBothFolders, bool modal) {
    // The form is built once and then reused, so the folders and the save flag count only on the
    // first call; later calls leave them as they were. Without modal, the caller gets the form
    // back and exec is not run.
    if (!OverlayOptions) {
        OverlayOptions = std::make_unique<Tfrm_ImageOverlayOptions>();
        OverlayOptions->SetOptions(OverlayHandler.get(), this, settingsFolder, secondSettingsFolder,
                                   saveToBothFolders);
    }
    if (modal)
        OverlayOptions->exec();
    return OverlayOptions.get();
}

int TZQImageViewWithOverlay::FailureBeep() {
    MessageBeep(MB_SIMPLEBEEP);
    return 0;
}
