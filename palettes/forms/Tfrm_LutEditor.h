// The LUT editor: one image channel's colour table drawn as three curves
// over the grey levels (display mode), or one colour's curve redrawn from
// points the user clicks (edit mode). Every change goes into the image
// store at once and is announced with LUT_NOTIFY_CHANGED; Cancel and the
// close box put back the table the editor was opened with.
//
// The window is drawn onto a canvas that keeps what was drawn until the
// next drawing with erase, so texts written at a mouse press stay until
// the release redraws.
#pragma once

#include <optional>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

#include "curve_edit.h"
#include "imagestore/images.h"
#include "platform/wintypes.h"
#include "plot_geometry.h"

class QPushButton;
class QPainter;

class Tfrm_LutEditor : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Display, Edit };

    static constexpr int kClientWidth = 599;
    static constexpr int kClientHeight = 470;
    static constexpr int kPanelHeight = 41;
    static constexpr int kMaxPoints = 250;

    explicit Tfrm_LutEditor(QWidget* parent = nullptr);

    // Opens the editor for the channel, not modal.
    void ShowEditor(HWND owner, MM_IMAGE_HANDLE image, const MM_VECTOR& position);
    // Takes the channel over for the LUT menu, whose window becomes the
    // owner; the form is not shown. The menu's channel is kept apart from
    // the one the editor shows, so that closing an open editor puts its
    // saved table back into its own channel, never into the menu's.
    void TakeChannel(HWND owner, HWND menuWindow, MM_IMAGE_HANDLE image, const MM_VECTOR& position);
    // Stores the table as the menu channel's and announces it.
    void SetChannelTable(const MM_LUT& table);
    MM_IMAGE_HANDLE menuImage() const { return menu_.image; }
    const MM_VECTOR& menuPosition() const { return menu_.position; }
    HWND menuParentWindow() const { return menu_.parent; }

    Mode mode() const { return mode_; }
    palettes::LutColour colour() const { return colour_; }
    palettes::PlotGeometry plot() const;
    int clickedPoints() const { return int(points_.size()); }
    const QImage& canvas() const { return canvas_; }
    MM_IMAGE_HANDLE image() const { return image_; }
    const MM_VECTOR& position() const { return position_; }
    HWND parentWindow() const { return parentWindow_; }

    QWidget* pnl_control;
    QPushButton* cmd_help;
    QPushButton* cmd_okay;
    QPushButton* cmd_cancel;
    QPushButton* cmd_Edit;
    QPushButton* cmd_disp;
    QPushButton* cmd_red;
    QPushButton* cmd_green;
    QPushButton* cmd_blue;
    QPushButton* cmd_clear;

    void cmd_helpClick();
    void cmd_okayClick();
    void cmd_cancelClick();
    void cmd_EditClick();
    void cmd_dispClick();
    void cmd_colourClick(palettes::LutColour colour);
    void cmd_clearClick();

    void pnl_lutMouseDown(Qt::MouseButton button, QPoint at);
    void pnl_lutMouseMove(QPoint at);
    void pnl_lutMouseUp(Qt::MouseButton button, QPoint at);

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int textHeight() const;
    int areaBottom() const { return height() - kPanelHeight; }
    void DrawLUT(bool erase);
    void drawFrame(QPainter& p, const palettes::PlotGeometry& g);
    void drawCurve(QPainter& p, const palettes::PlotGeometry& g, palettes::LutColour colour);
    void drawTexts(QPainter& p, const palettes::PlotGeometry& g);
    void writeText(int x, int y, const QString& text);
    void showButtons();
    void dropPoints();
    void Commit();
    struct Channel {
        MM_IMAGE_HANDLE image = 0;
        MM_VECTOR position{};
        HWND owner = 0;
        HWND parent = 0;
    };
    static void NotifyChanged(const Channel& channel);
    void NotifyChanged() { NotifyChanged({image_, position_, ownerWindow_, parentWindow_}); }
    void FormClose();

    MM_IMAGE_HANDLE image_ = 0;
    MM_VECTOR position_{};
    QString imageName_;
    Mode mode_ = Mode::Display;
    palettes::LutColour colour_ = palettes::LutColour::Red;
    MM_LUT working_{};
    MM_LUT saved_{};
    std::vector<QPoint> points_;
    std::optional<QPoint> trailing_;
    int lastX_ = 0;
    int openedClientRight_ = 0;
    HWND ownerWindow_ = 0;
    HWND parentWindow_ = 0;
    bool open_ = false;
    QImage canvas_;
    Channel menu_;
};
