// TZQImageViewWithOverlay: the image view with editable overlay objects,
// kept by the view's own overlay handler and drawn over every composed
// frame: outlines and point markers, selection frames, labels, texts,
// stamps with the shown image's details, scale bars and scale lines with
// their lengths, and the rubber band of the tool in use.
#pragma once

#include <memory>
#include <string>

#include "plotpane/TarvineOverlayHandler.h"
#include "plotpane/ZQImageView.h"

#ifndef PLOTPANE_EXPORT
#define PLOTPANE_EXPORT
#endif

namespace plotpane {
struct ImageDetails;
}

class Tfrm_ImageOverlayOptions;

// A text's extent in pixels.
struct TextSize {
    int cx = 0;
    int cy = 0;
};

// One drawing primitive in image pixels. Shapes: 0 a line, 1 a rectangle,
// 2 the ellipse in that rectangle, 3 a corner from (x1, y1) down to
// (x1, y2) and across to (x2, y2). Width 0 is the thinnest pen; invert
// draws by inverting the pixels under the pen.
struct ImagePrim {
    int x1 = 0, y1 = 0;
    int x2 = 0, y2 = 0;
    int width = 0;
    COLORREF colour = 0;
    int invert = 0;
    int shape = 0;
};

class PLOTPANE_EXPORT TZQImageViewWithOverlay : public TZQImageView {
    Q_OBJECT

public:
    explicit TZQImageViewWithOverlay(QWidget* owner = nullptr);
    ~TZQImageViewWithOverlay() override;

    TTarvineOverlayHandler* GetOverlayHandler() const;

    int RenderOverlay(HDC dc) override;
    int RenderCreate(HDC dc) override;
    int RenderObject(HDC dc, TTarvineOverlayObject* object);
    int RenderSelectBox(HDC dc, TTarvineOverlayObject* object);
    int RenderLabel(HDC dc, TTarvineOverlayObject* object);
    int RenderPrim(HDC dc, const ImagePrim* prim);
    void ToScreen(POINT* p) const;
    int GetImageDetails();
    // The stamp text of a title (the title itself when it names nothing).
    std::string GetStamp(const std::string& title, bool showValue, bool showName,
                         bool showUnits) const;
    static std::string Convert_ms_to_hmsms(int milliseconds);
    static std::string ConvertFloatToString(double value, int unused = 0);
    int CheckCalibratedValues(TTarvineOverlayObject* object);
    int CalculateTextWidthAndHeight(TTarvineOverlayObject* object, TextSize* out);
    int AdjustStampSize(HDC dc, const std::string& text, TTarvineOverlayObject* object);
    int FailureBeep();

    // The overlay options form, made and bound with the folders of the
    // first call; later calls only show it (modal when asked). Freed, and
    // so saved, with the view.
    Tfrm_ImageOverlayOptions* ShowImageOverlayOptions(const std::string& settingsFolder,
                                                      const std::string& secondSettingsFolder,
                                                      bool saveToBothFolders, bool modal);
    Tfrm_ImageOverlayOptions* ImageOverlayOptions() const;

    // The rubber band of the tool in use, in image pixels; no band while
    // the shape is below 0.
    RECT FBand{};
    int FBandShape = -1;
    // What stamps show, refreshed at every paint.
    std::unique_ptr<plotpane::ImageDetails> Details;

private:
    std::unique_ptr<TTarvineOverlayHandler> OverlayHandler;
    std::unique_ptr<Tfrm_ImageOverlayOptions> OverlayOptions;
};
