/*
 * Paints the client area in a fixed order: geometry update, background strips, pane images,
 * section outlines, cross-hair, record marks. One bitmap holds the three pane images, cut out by
 * source rectangles. Cursor and record positions are scaled by the zooms onto the same pane
 * origins the images use. The cross-hair and marks combine with pixels already painted, so they
 * must stay after the images.
 */
#include "ortho_paint.h"

#include <QImage>

namespace volrender {
namespace {

// A rectangle from its corners, right and bottom exclusive.
QRect Span(int left, int top, int right, int bottom) {
    // QRect's two-corner constructor counts the second corner as inside, so 1 comes off each:
    // Span(0, 0, 10, 5) is 10 wide and 5 high.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

int Round(double v) {
    return int(v + 0.5);
}

} // namespace

void PaintOrthoView(QPainter& painter, OrthoViewer& v, int clientWidth, int clientHeight) {
    const QBrush background{QColor(kOrthoBackground)};
    // Empty or inverted strips are dropped here, so the calls below need no checks, for instance
    // when the section starts at 0.
    const auto fill = [&](int l, int t, int r, int b) {
        if (r > l && b > t)
            painter.fillRect(Span(l, t, r, b), background);
    };
    if (v.bitmap.bits.empty()) {
        fill(0, 0, clientWidth, clientHeight);
        return;
    }
    OrthoGeometry& g = v.geo;
    UpdatePaneGeometry(g, v.section);
    const int orgX = g.orgX, orgY = g.orgY, m = g.margin;
    const int zyX = orgX + g.paneX + m, xzY = orgY + g.paneY + m;
    const int pz = g.paneZ;
    fill(0, 0, clientWidth, m);
    fill(orgX, orgY + g.paneY, zyX + pz, orgY + g.paneY + m);
    fill(0, orgY, orgX, xzY + pz);
    fill(orgX + g.paneX, orgY, zyX, xzY + pz);
    fill(zyX, xzY, zyX + pz, xzY + pz);
    // Outside the section box.
    fill(orgX, orgY, orgX + g.xlo, xzY + pz);
    fill(orgX + g.xhi, orgY, orgX + g.paneX, xzY + pz);
    fill(zyX, orgY, zyX + g.zlo, orgY + g.paneY);
    fill(zyX + g.zhi, orgY, zyX + pz, orgY + g.paneY);
    fill(orgX, orgY, zyX + pz, orgY + g.ylo);
    fill(orgX, orgY + g.yhi, zyX + pz, orgY + g.paneY);
    fill(orgX, xzY, orgX + g.paneX, xzY + g.zlo);
    fill(orgX, xzY + g.zhi, orgX + g.paneX, xzY + pz);

    // The image wraps the viewer's buffer without copying it, so the bits must stay in place until
    // the last drawImage. Its second pane image starts at column sW, its third at row sH.
    const QImage bitmap(v.bitmap.bits.data(), v.bitmap.width, v.bitmap.height, v.bitmap.stride,
                        QImage::Format_BGR888);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const bool single = v.displayMode == kSingleSlice;
    const OrthoPoint c = v.cursor;
    // In single-slice mode the image shows while the cursor is within the section's depth, both
    // ends included: z0 2, z1 5 and zStep 3 accept c.z from 6 to 15. The fill otherwise made runs
    // across the right-hand pane too, so that pane must be drawn afterwards.
    if (!single || (g.z0 * g.zStep <= c.z && c.z <= g.z1 * g.zStep))
        painter.drawImage(QRect(orgX + g.xlo, orgY + g.ylo, g.dstW, g.dstH), bitmap,
                          QRect(g.x0, g.y0, g.secW, g.secH));
    else
        fill(orgX, orgY + g.ylo, zyX + pz, orgY + g.yhi);
    if (g.zyPane && (!single || (g.x0 * g.xyStep <= c.x && c.x <= g.x1 * g.xyStep)))
        painter.drawImage(QRect(zyX + g.zlo, orgY + g.ylo, g.dstD, g.dstH), bitmap,
                          QRect(g.sW + g.z0, g.y0, g.secD, g.secH));
    else
        fill(zyX + g.zlo, orgY + g.ylo, zyX + g.zhi, orgY + g.yhi);
    if (g.xzPane && (!single || (g.y0 * g.xyStep <= c.y && c.y <= g.y1 * g.xyStep)))
        painter.drawImage(QRect(orgX + g.xlo, xzY + g.zlo, g.dstW, g.dstD), bitmap,
                          QRect(g.x0, g.sH + g.z0, g.secW, g.secD));
    else
        fill(orgX + g.xlo, xzY + g.zlo, orgX + g.xhi, xzY + g.zhi);
    fill(zyX + pz, orgY, clientWidth, xzY + pz);
    fill(0, xzY + pz, clientWidth, clientHeight);

    // Section outlines.
    painter.setPen(QPen(QColor(255, 255, 0), 0));
    painter.setBrush(Qt::NoBrush);
    const auto outline = [&](int x, int y, int w, int h) {
        const QPoint corners[] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}};
        painter.drawPolyline(corners, 5);
    };
    outline(orgX + g.xlo, orgY + g.ylo, g.dstW, g.dstH);
    if (g.zyPane)
        outline(zyX + g.zlo, orgY + g.ylo, g.dstD, g.dstH);
    if (g.xzPane)
        outline(orgX + g.xlo, xzY + g.zlo, g.dstW, g.dstD);

    // Cross-hair: dotted, XOR, end points exclusive.
    const double depthScale = g.aspect * double(g.zZoom);
    const int cx = Round(orgX + c.x * double(g.xyZoom));
    const int cy = Round(orgY + c.y * double(g.xyZoom));
    // Kept without an origin, since depth runs rightwards in one pane and downwards in the other:
    // c.z 10, aspect 1.5 and zZoom 2 give 30.
    const int zc = Round(c.z * depthScale);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(QColor(kOrthoCrossHair), 0, Qt::DotLine));
    const auto line = [&](int x0, int y0, int x1, int y1) {
        // Qt paints both ends, so 1 comes off in the direction the line extends: line(5, 0, 5, 20)
        // covers rows 0 to 19.
        painter.drawLine(x0, y0, x1 - (x1 > x0), y1 - (y1 > y0));
    };
    line(cx, orgY, cx, orgY + g.paneY);
    line(orgX, cy, orgX + g.paneX, cy);
    if (g.zyPane) {
        line(zyX + zc, orgY, zyX + zc, orgY + g.paneY);
        line(zyX, cy, zyX + pz, cy);
    }
    if (g.xzPane) {
        line(orgX, xzY + zc, orgX + g.paneX, xzY + zc);
        line(cx, xzY, cx, xzY + pz);
    }

    // Record markers: red crosses merged with the inverted background.
    if (single) {
        const DimensionTable& table = v.context.table;
        const int seqDim = table.rows[std::size_t(table.seqRow)].dimension;
        // Works per channel as source OR NOT destination: red over the background 64, 112, 160
        // becomes 255, 143, 95.
        painter.setCompositionMode(QPainter::RasterOp_SourceOrNotDestination);
        painter.setPen(QPen(QColor(255, 0, 0), 3));
        const auto cross = [&](int px, int py) {
            painter.drawLine(px, py - 10, px, py + 10);
            painter.drawLine(px - 10, py, px + 10, py);
        };
        for (const OrthoViewer::RecordMark& r : v.records) {
            const bool takes =
                table.count < 2 ||
                (table.count == 2 && r.sequence == int(v.context.position.Position[seqDim]));
            if (!takes)
                continue;
            const int rx = Round(orgX + r.x * double(g.xyZoom));
            const int ry = Round(orgY + r.y * double(g.xyZoom));
            const int rz = Round(r.z * depthScale);
            // A mark needs an exact match on the axis across the pane: cursor (10, 7, 5) and
            // record (10, 20, 5) give crosses in the first and right-hand panes, none in the
            // lower.
            if (r.z == c.z)
                cross(rx, ry);
            if (g.zyPane && r.x == c.x)
                cross(zyX + rz, ry);
            if (g.xzPane && r.y == c.y)
                cross(rx, xzY + rz);
        }
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

} // namespace volrender
