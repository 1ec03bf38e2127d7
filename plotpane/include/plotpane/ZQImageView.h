// TZQImageView: a view of one plane of an image of the image store, zoomed
// in square-root-of-two steps and scrolled inside its client area, with an
// overlay image drawn over it through a black colour key. A screenout
// display object turns the shown plane into a DIB and keeps its display
// form docked at the bottom of the view; a host thread may push raw frames
// (SetMMBits), which the view converts itself. Drawing routines answer 0
// for done and 1 for failure; the other methods 1 (or true) for done.
#pragma once

#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

#include "imagestore/images.h"
#include "platform/global_memory.h"
#include "platform/surface.h"
#include "platform/winmsg.h"

#ifndef PLOTPANE_EXPORT
#define PLOTPANE_EXPORT
#endif

namespace plotpane {
class LiveFrames;
}

typedef std::uint32_t DMM_HANDLE_T;

// The view's surfaces and drawing state. Surfaces are null until made.
struct PLOTPANE_EXPORT ZQDDraw_WinStruct {
    ZQDDraw_WinStruct();
    ~ZQDDraw_WinStruct();
    std::unique_ptr<platform::DirectDraw> DDrawObject;
    // The screen: the view presents BackSurface onto itself.
    std::unique_ptr<platform::Surface> PrimarySurface;
    std::unique_ptr<platform::Surface> ImageSurface;
    std::unique_ptr<platform::Surface> OverlayImageSurface;
    std::unique_ptr<platform::Surface> OverlaySurface;
    std::unique_ptr<platform::Surface> ComposeSurface;
    // The widget clips its own painting to its window.
    bool Clipper = false;
    std::unique_ptr<platform::Surface> SpareSurface;
    std::unique_ptr<platform::Surface> BackSurface;
    RECT ViewRect{};
    int SourceWidth = 0, SourceHeight = 0, DestWidth = 0, DestHeight = 0;
    int ShowOverlayImage = 0;
    DMM_HANDLE_T Dmm = 0;
    HWND DialogWnd = 0;
    DDPIXELFORMAT PixelFormat;
    COLORREF BorderColour = 0;
    RECT Margin{};
    // The mutex guarding ViewDib, with the live-frame path it serves.
    std::unique_ptr<plotpane::LiveFrames> ViewMutex;
    bool AutoMap = false;
    bool AutoZoom = false;
    bool CenterView = false;
    DWORD NotifyThreadId = 0;
    UINT NotifyMessage = 0;
    double ZoomExponent = 0.0;
};

class PLOTPANE_EXPORT TZQImageView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(long MMImage READ MMImage WRITE SetMMImage)
    Q_PROPERTY(long MMOverlayImage READ MMOverlayImage WRITE SetMMOverlayImageProperty)
    Q_PROPERTY(long CurrentDimension READ CurrentDimension WRITE SetCurrentDimension)
    Q_PROPERTY(bool OverlayVisible READ OverlayVisible WRITE SetOverlayVisible)
    Q_PROPERTY(long ImageScrollPosX READ ImageScrollPosX WRITE SetImageScrollPosXProperty)
    Q_PROPERTY(long ImageScrollPosY READ ImageScrollPosY WRITE SetImageScrollPosYProperty)
    Q_PROPERTY(long ImageScrollRangeX READ ImageScrollRangeX)
    Q_PROPERTY(long ImageScrollRangeY READ ImageScrollRangeY)
    Q_PROPERTY(long ImageZoomFactor READ ImageZoomFactor WRITE SetImageZoomFactor)
    Q_PROPERTY(long ImageWidth READ ImageWidth)
    Q_PROPERTY(long ImageHeight READ ImageHeight)

public:
    using NotifyEvent = std::function<void(TZQImageView* sender)>;
    using ZoomEvent = std::function<void(TZQImageView* sender, long zoomFactor, long rangeX,
                                         long rangeY, long posX, long posY)>;

    explicit TZQImageView(QWidget* owner = nullptr);
    ~TZQImageView() override;

    // Events.
    NotifyEvent OnUpdateOverlay;
    ZoomEvent OnZoom;
    NotifyEvent OnNewImage;
    NotifyEvent OnVectorChange;

    // Fields the derived views and hosts read. The DIB of the shown plane
    // lives with the mutex that guards it (ViewDibCopy reads it).
    HGLOBAL OverlayDib = 0;
    bool DDrawReady = false;
    std::unique_ptr<ZQDDraw_WinStruct> WinStruct;
    MM_VECTOR ViewPosition{};
    RECT SourceRect{};
    RECT DestRect{};
    RGBQUAD* ViewPalette = nullptr;
    bool DerivedFlag = false;

    // Properties.
    long MMImage() const;
    void SetMMImage(long image);
    long MMOverlayImage() const;
    long CurrentDimension() const;
    void SetCurrentDimension(long d);
    bool OverlayVisible() const;
    void SetOverlayVisible(bool visible);
    long ImageScrollPosX() const;
    long ImageScrollPosY() const;
    long ImageScrollRangeX() const;
    long ImageScrollRangeY() const;
    long ImageZoomFactor() const;
    void SetImageZoomFactor(long percent);
    long ImageWidth() const;
    long ImageHeight() const;

    // Window and surfaces.
    void CreateWnd();
    int initDirectDraw();
    void freeZQWinStruct(ZQDDraw_WinStruct* record);
    int initFail(ZQDDraw_WinStruct* record);
    int RecreateWindowSurface();
    int Render();
    int RenderBorders();
    void NeedFullPaint();
    void NeedPartialPaint();
    void DoPartialPaint();
    void ZQDDraw_Redraw(bool full);
    bool ClearControl(platform::Surface* surface, int width, int height);
    void FormKeyDown(int key);

    // Image and position.
    int SetMMImageFromInternalCall(bool newImage);
    int SetMMVector(MM_VECTOR position);
    int GetMMVector(MM_VECTOR* out);
    int SetMMVectorFromInternalCall();
    int SetMMOverlayImage(long image);
    virtual void MoveToStart();
    virtual void MoveToEnd();
    virtual void MoveToNext();
    virtual void MoveToPrevious();

    // Zoom, scroll and drawing options.
    int CalculateDrawRegion();
    bool CalculateAutoZoomFactor(int width, int height, RECT area, int* zoom);
    double GetArbitraryImageZoomFactor();
    // An exponent that is no number is refused: the zoom stays as it was.
    double SetArbitraryImageZoomFactor(double e);
    double IncrementImageZoomFactor();
    double DecrementImageZoomFactor();
    double UpdateImageZoomPercentage(int percent);
    long SetImageScrollPosX(long x);
    long SetImageScrollPosY(long y);
    bool SetAutoZoom(bool on);
    bool GetAutoZoom();
    bool SetCenterView(bool on);
    bool GetCenterView();
    int SetBorderColour(int colour);
    platform::Surface* GetOverlay();

    // Display object, mapping and palette.
    int SetMultiChannel(int multi);
    int GetMultiChannel();
    int IsChannelSelected(int channel);
    bool SetAutoMapMode(bool on);
    bool GetAutoMapMode();
    virtual bool AutoMapData(unsigned long image, MM_VECTOR position, bool force);
    bool AutoMapDataWithRegion(unsigned long image, MM_VECTOR position, void* region, bool force);
    void SetPalette(int kind);
    int DmmCallback(int reason, int channel);
    virtual LRESULT MessageHandler(UINT message, WPARAM wParam, LPARAM lParam);
    void WMDmm(WPARAM wParam, LPARAM lParam);

    // Surface routines.
    std::uint32_t DDColorMatch(platform::Surface* surface, unsigned long colour);
    long DDSetColorKey(platform::Surface* surface, unsigned long colour);
    bool BitmapToSurface(platform::Surface* surface, HGLOBAL dib);
    bool InitialiseOverlay(platform::Surface* surface, int width, int height);

    // Live frames (any thread for the first two).
    bool SetMMBits(void* bits);
    bool SetMMBitsWithVector(void* bits, MM_VECTOR position);
    int SetMMOverlayBits(void* bits);
    bool Set_SetMMBitsMessageHandler(int threadId, unsigned message);
    virtual bool AutoMapCurrentBits(unsigned long image, void* bits);
    bool AutoMapCurrentBitsWithRegion(unsigned long image, void* bits, void* region);
    HGLOBAL UpdateCurrentDIBBits(unsigned long image, void* bits, HGLOBAL dib);

    // Hooks of derived views.
    // Drawing over the composed frame; 0 for done, 1 for failure.
    virtual int RenderOverlay(HDC dc);
    virtual int RenderCreate(HDC dc);
    virtual void UpdatePixelString();

    // A copy of the shown plane's DIB taken under the mutex (0 when none);
    // the caller frees it.
    HGLOBAL ViewDibCopy();

    // The view's window handle (0 before CreateWnd).
    HWND Handle() const { return handle_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void SetMMOverlayImageProperty(long image) { SetMMOverlayImage(image); }
    void SetImageScrollPosXProperty(long x) { SetImageScrollPosX(x); }
    void SetImageScrollPosYProperty(long y) { SetImageScrollPosY(y); }
    void FireZoom();
    void ApplyRegion(const RECT& source, const RECT& dest, long rangeX, long rangeY, long posX,
                     long posY);
    MM_VECTOR OverlayPosition() const;
    void Present(HGLOBAL dib);

    HWND handle_ = 0;
    std::atomic<long> image_{0};
    long overlayImage_ = 0;
    long currentDimension_ = 0;
    long scrollRangeX_ = 0, scrollRangeY_ = 0, scrollPosX_ = 0, scrollPosY_ = 0;
    long imageWidth_ = 0, imageHeight_ = 0;
    long zoomFactor_ = 0;
    bool overlayVisible_ = false;
};
