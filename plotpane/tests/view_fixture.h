// A view of the image library's store for the view tests: a disk store,
// images with an identity map and a grey LUT (so a DIB shows the raw 8-bit
// values), and a view with its window made and its display form hidden,
// so that the view's client area is all image area.
#pragma once

#include <QApplication>
#include <QImage>

#include <memory>

#include "plotpane/ZQImageView.h"
#include "screenout/screenout.h"
#include "store_test.h"

namespace plotpanetest {

class ViewTest : public StoreTest {
protected:
    void TearDown() override {
        view_.reset();
        QApplication::processEvents();
        StoreTest::TearDown();
    }

    // An 8-bit grey image whose pixel (x, y) of plane p is f(x, y, p).
    template <class F>
    MM_IMAGE_HANDLE greyImage(std::uint32_t w, std::uint32_t h, F f, std::uint32_t planes = 1) {
        const MM_IMAGE_HANDLE image = create(w, h, MM_8_BIT_GREY, planes);
        EXPECT_NE(image, 0u);
        for (std::uint32_t p = 0; p < planes; ++p) {
            std::string plane(std::size_t(w) * h, '\0');
            for (std::uint32_t y = 0; y < h; ++y)
                for (std::uint32_t x = 0; x < w; ++x)
                    plane[y * w + x] = char(f(x, y, p));
            MM_VECTOR at{};
            at.Position[2] = p;
            write(image, plane, at);
        }
        std::vector<std::uint8_t> map(256);
        for (int i = 0; i < 256; ++i)
            map[std::size_t(i)] = std::uint8_t(i);
        setMap(image, map);
        MM_LUT lut{};
        for (int i = 0; i < 256; ++i)
            lut.Entry[i] = RGBQUAD{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
        setLut(image, lut);
        return image;
    }

    template <class View = TZQImageView> View& makeView(int w, int h) {
        auto* v = new View;
        view_.reset(v);
        v->resize(w, h);
        v->CreateWnd();
        if (v->WinStruct && v->WinStruct->Dmm != 0)
            DMM_ShowDialog(v->WinStruct->Dmm, 0);
        v->RecreateWindowSurface();
        return *v;
    }

    std::unique_ptr<QWidget> view_;
};

inline bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace plotpanetest
