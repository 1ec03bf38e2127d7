#include "plotpane/ZQImageViewWithOverlay.h"

#include "overlay_text.h"
#include "platform/msgbox.h"

TZQImageViewWithOverlay::TZQImageViewWithOverlay(QWidget* owner)
    : TZQImageView(owner), Details(std::make_unique<plotpane::ImageDetails>()),
      OverlayHandler(std::make_unique<TTarvineOverlayHandler>()) {
    DerivedFlag = true;
}

TZQImageViewWithOverlay::~TZQImageViewWithOverlay() = default;

int TZQImageViewWithOverlay::FailureBeep() {
    MessageBeep(MB_SIMPLEBEEP);
    return 0;
}
