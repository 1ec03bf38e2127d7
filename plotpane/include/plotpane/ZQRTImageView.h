// TZQRTImageView: a view of one plane of an image of the image store with
// a second image (the overlay image) over it that can be turned by whole
// degrees about its centre and moved by whole pixels, to bring two images
// into register, and pasted into the shown plane. Zoom by powers of two;
// the view converts planes itself. Everything runs on the window's thread.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "imagestore/images.h"
#include "platform/global_memory.h"
#include "platform/surface.h"

#ifndef PLOTPANE_EXPORT
#define PLOTPANE_EXPORT
#endif

// The Qt properties go through the getters and setters below. The scroll ranges and the image size
// have no setter; a host can follow the ranges through the arguments of OnZoom.
class PLOTPANE_EXPORT TZQRTImageView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(long MMImage READ MMImage WRITE SetMMImageProperty)
    Q_PROPERTY(long MMOverlayImage READ MMOverlayImage WRITE SetMMOverlayImage)
    Q_PROPERTY(long Rotation READ Rotation WRITE SetRotationProperty)
    Q_PROPERTY(long TranslationX READ TranslationX WRITE SetTranslationXProperty)
    Q_PROPERTY(long TranslationY READ TranslationY WRITE SetTranslationYProperty)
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
    // This view's own, shorter record: no back surface.
    struct PLOTPANE_EXPORT ZQDDraw_WinStruct {
        ZQDDraw_WinStruct();
        ~ZQDDraw_WinStruct();
        // Declared first, so among members destroyed automatically it goes last, after the
        // surfaces below it.
        std::unique_ptr<platform::DirectDraw> DDrawObject;
        // The view's picture, presented by its paint event.
        std::unique_ptr<platform::Surface> PrimarySurface;
        std::unique_ptr<platform::Surface> ImageSurface;
        std::unique_ptr<platform::Surface> OverlayImageSurface;
        std::unique_ptr<platform::Surface> OverlaySurface;
        std::unique_ptr<platform::Surface> ComposeSurface;
        bool Clipper = false;
        std::unique_ptr<platform::Surface> SpareSurface;
        int ImageWidth = 0;
        int ImageHeight = 0;
    };

    using NotifyEvent = std::function<void(TZQRTImageView* sender)>;
    using ZoomEvent = std::function<void(TZQRTImageView* sender, long zoomFactor, long rangeX,
                                         long rangeY, long posX, long posY)>;

    explicit TZQRTImageView(QWidget* owner = nullptr);
    ~TZQRTImageView() override;

    // These four are empty until a host assigns them. Calling an empty std::function throws
    // std::bad_function_call, so test each one before raising it.
    NotifyEvent OnUpdateOverlay;
    // The arguments after the sender are all of type long, so the compiler cannot catch a swap:
    // factor, range x, range y, position x, position y.
    ZoomEvent OnZoom;
    NotifyEvent OnNewImage;
    NotifyEvent OnVectorChange;

    // Plain handles, with 0 for none. Unlike the surfaces owned by WinStruct, no member destructor
    // releases them, so code that replaces one has to deal with the old block first.
    HGLOBAL ViewDib = 0;
    HGLOBAL OverlayDib = 0;
    bool DDrawReady = false;
    // Null until a record is stored here. It owns the record, so a raw pointer taken from it is
    // dead once this member is reset or replaced.
    std::unique_ptr<ZQDDraw_WinStruct> WinStruct;
    // Starts at 0, so an angle multiplied by it comes out as 0 until the factor has been set.
    float DegToRad = 0;
    // Cosine and sine as integers scaled by 65536. The starting pair, 65536 and 0, is cos 0 = 1
    // and sin 0 = 0, which agrees with rotation_ = 0; 90 degrees would be 0 and 65536. Keep the
    // pair in step with rotation_. In 32-bit int a product with 65536 overflows once the other
    // factor reaches 32768.
    int RotationCos = 65536;
    int RotationSin = 0;
    MM_VECTOR ViewPosition{};
    // All four rectangles start zeroed, which makes them empty: left equals right and top equals
    // bottom.
    RECT SourceRect{};
    RECT DestRect{};
    RECT OverlayDestRect{};
    RECT OverlaySourceRect{};
    int RotatedWidth = 0;
    int RotatedHeight = 0;
    // A raw pointer: destroying the view does not by itself free what it points to.
    RGBQUAD* ViewPalette = nullptr;
    // Separate from overlayVisible_, which is what the OverlayVisible property reads. Assigning
    // this field does not change that property.
    bool ShowOverlaySurface = false;

    long MMImage() const { return image_; }
    long MMOverlayImage() const { return overlayImage_; }
    long Rotation() const { return rotation_; }
    long TranslationX() const { return translationX_; }
    long TranslationY() const { return translationY_; }
    long CurrentDimension() const { return currentDimension_; }
    bool OverlayVisible() const { return overlayVisible_; }
    long ImageScrollPosX() const { return scrollPosX_; }
    long ImageScrollPosY() const { return scrollPosY_; }
    long ImageScrollRangeX() const { return scrollRangeX_; }
    long ImageScrollRangeY() const { return scrollRangeY_; }
    long ImageZoomFactor() const { return zoom_; }
    long ImageWidth() const { return imageWidth_; }
    long ImageHeight() const { return imageHeight_; }

    int initDirectDraw();
    void freeZQWinStruct(ZQDDraw_WinStruct* record);
    int initFail(ZQDDraw_WinStruct* record);

    int SetMMImage(long image);
    int SetMMVector(MM_VECTOR position);
    int GetMMVector(MM_VECTOR* out);
    void SetMMOverlayImage(long image);
    void SetCurrentDimension(long d);
    // Stepping and pasting are virtual, so a derived view can replace them. The setters above are
    // not: called through this class, they run this class's version.
    virtual void MoveToStart();
    virtual void MoveToEnd();
    virtual void MoveToNext();
    virtual void MoveToPrevious();
    virtual void PasteOverlayIntoImage();

    long SetRotation(long degrees);
    long SetTranslationX(long x);
    long SetTranslationY(long y);

    int CalculateDrawRegion();
    int CalculateOverlayDrawRegion();
    void SetImageZoomFactor(long z);
    long SetImageScrollPosX(long x);
    long SetImageScrollPosY(long y);

    // Takes a handle and also returns one, so a caller should store the result instead of going on
    // with the handle it passed in.
    HGLOBAL UpdateCurrentDIBBits(unsigned long image, void* bits, HGLOBAL dib);
    HGLOBAL UpdateRotatedDIBBits(unsigned long image, void* bits, HGLOBAL dib);
    // Maps backwards, from a destination pixel to the source pixel to read. Filling a turned
    // picture this way visits each destination pixel once; pushing source pixels forward through a
    // rotation would leave holes.
    void RotatePoints(int x, int y, int destWidth, int destHeight, int sourceWidth,
                      int sourceHeight, int* sourceX, int* sourceY);

    bool SetMMBits(void* bits);
    bool SetMMOverlayBits(void* bits);

    void ZQDDraw_Redraw();
    bool BitmapToSurface(platform::Surface* surface, HGLOBAL dib);
    long DDSetColorKey(platform::Surface* surface, unsigned long colour);
    std::uint32_t DDColorMatch(platform::Surface* surface, unsigned long colour);
    platform::Surface* GetOverlay();
    void SetPalette(int kind);
    void SetOverlayVisible(bool visible);
    bool InitialiseOverlay(platform::Surface* surface, int width, int height);
    bool ClearControl(platform::Surface* surface, int width, int height);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Qt also sends a resize event before the widget is first shown, so this can run before an
    // image has been set.
    void resizeEvent(QResizeEvent* event) override;

private:
    // Qt wants the WRITE function of a property to return void. These forwarders drop the setters'
    // results, so code that needs a result must call the public setter.
    void SetMMImageProperty(long image) { SetMMImage(image); }
    void SetRotationProperty(long d) { SetRotation(d); }
    void SetTranslationXProperty(long x) { SetTranslationX(x); }
    void SetTranslationYProperty(long y) { SetTranslationY(y); }
    void SetImageScrollPosXProperty(long x) { SetImageScrollPosX(x); }
    void SetImageScrollPosYProperty(long y) { SetImageScrollPosY(y); }
    MM_VECTOR OverlayPosition() const;
    bool ConvertOverlayPlane();
    long ApplyTranslation();
    void FireZoom();

    long image_ = 0;
    long overlayImage_ = 0;
    long rotation_ = 0;
    long translationX_ = 0, translationY_ = 0;
    long currentDimension_ = 0;
    long scrollRangeX_ = 0, scrollRangeY_ = 0, scrollPosX_ = 0, scrollPosY_ = 0;
    long imageWidth_ = 0, imageHeight_ = 0;
    long zoom_ = 0;
    bool overlayVisible_ = false;
};
