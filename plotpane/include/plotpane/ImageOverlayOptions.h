// Tfrm_ImageOverlayOptions: the drawing defaults of one overlay view (line
// width, colour and font of new objects, region labels on or off, the
// point-marker bitmap, and the defaults of the four annotation kinds),
// kept in section "Overlay Options" of the session file in the host's
// settings folders, with the marker bitmap beside it as ImageOverlay.bmp.
// Freeing the form saves them.
#pragma once

#include <QDialog>
#include <QImage>

#include <string>

#include "plotpane/OverlayDefaults.h"

#ifndef PLOTPANE_EXPORT
#define PLOTPANE_EXPORT
#endif

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QFrame;
class TTarvineOverlayHandler;
class TZQImageViewWithOverlay;

class PLOTPANE_EXPORT Tfrm_ImageOverlayOptions : public QDialog {
    Q_OBJECT

public:
    explicit Tfrm_ImageOverlayOptions(QWidget* owner = nullptr);
    ~Tfrm_ImageOverlayOptions() override;

    void SetOptions(TTarvineOverlayHandler* handler, TZQImageViewWithOverlay* view,
                    const std::string& settingsFolder, const std::string& secondSettingsFolder,
                    bool saveToBothFolders);
    // True when the file was read completely; otherwise the fallback values
    // apply.
    bool LoadFromRegistry(const std::string& path);
    // False for an empty path. Throws std::runtime_error("Error writing to
    // Registry") when the file cannot be written.
    bool SaveToRegistry(const std::string& path);

    // Event handlers.
    void txt_LineWidthChange();
    void chk_DisplayRegionLabelClick();
    void shp_DefaultColourMouseUp();
    void Button1Click();
    void cmd_LoadClick();
    void cmd_ClearClick();
    // Saves the marker bitmap and the settings; nothing it meets escapes.
    void FormDestroy();

    // The marker bitmap shown (null when none) and the line width sample.
    const QImage& Picture() const;
    const QImage& LineWidthSample() const;

    std::string SettingsFolder;
    std::string SecondSettingsFolder;
    bool SaveToBothFolders = false;
    TTarvineOverlayHandler* OverlayHandler = nullptr;
    TZQImageViewWithOverlay* OverlayView = nullptr;
    // The annotation defaults edited: the view's once SetOptions names one.
    ScaleBarDefaults& ScaleBarOptions() { return Defaults_->ScaleBar; }
    StampDefaults& StampOptions() { return Defaults_->Stamp; }
    AnnotationDefaults& TextOptions() { return Defaults_->Text; }
    AnnotationDefaults& ScaleLineOptions() { return Defaults_->ScaleLine; }

    QCheckBox* chk_DisplayRegionLabel = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* lbl_LineWidth = nullptr;
    QLineEdit* txt_LineWidth = nullptr;
    QSpinBox* spn_LineWidth = nullptr;
    QLabel* img_LineWidth = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QLabel* Label2 = nullptr;
    QFrame* shp_DefaultColour = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* lbl_DefaultFont = nullptr;
    QPushButton* Button1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* cmd_Load = nullptr;
    QPushButton* cmd_Clear = nullptr;
    QPushButton* cmd_OK = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    OverlayAnnotationDefaults OwnDefaults_;
    OverlayAnnotationDefaults* Defaults_ = &OwnDefaults_;
    void ApplyFallback();
    void DrawLineWidthSample();
    void ShowPicture(const QImage& picture);
    void ShowColour(COLORREF colour);
    bool destroyed_ = false;
    QImage picture_;
    QImage sample_;
};
