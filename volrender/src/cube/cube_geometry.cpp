/*
 * Draws the orientation cube in software. Boxes become triangles, pass through a model-view and a
 * perspective matrix to window points with y down, and are filled into a buffer of 0xAARRGGBB
 * pixels. RasteriseCube drives this: it paints the outer cube first without depth, then the
 * scene's boxes with a depth buffer. Matrices hold row r of column c at c * 4 + r, and culling
 * depends on the corner table and the model-view's mirroring agreeing.
 */
#include "cube/cube_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace volrender {
namespace {

GlMatrix Identity() {
    GlMatrix m{};
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return m;
}

// a x b, both column-major.
GlMatrix Multiply(const GlMatrix& a, const GlMatrix& b) {
    // Applied to a point, the product acts as b first and then a; CubeModelView relies on this
    // order.
    GlMatrix m{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[std::size_t(k * 4 + r)] * b[std::size_t(c * 4 + k)];
            m[std::size_t(c * 4 + r)] = sum;
        }
    return m;
}

GlMatrix Translation(float x, float y, float z) {
    GlMatrix m = Identity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

GlMatrix Scaling(float x, float y, float z) {
    GlMatrix m = Identity();
    m[0] = x;
    m[5] = y;
    m[10] = z;
    return m;
}

// Counter-clockwise about X (axis 0) or Y (axis 1), looking down the axis.
GlMatrix Rotation(float degrees, int axis) {
    // At 90 degrees, axis 0 carries +y to +z and axis 1 carries +x to -z.
    const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(radians), s = std::sin(radians);
    GlMatrix m = Identity();
    if (axis == 0) {
        m[5] = c;
        m[6] = s;
        m[9] = -s;
        m[10] = c;
    } else {
        m[0] = c;
        m[2] = -s;
        m[8] = s;
        m[10] = c;
    }
    return m;
}

std::array<float, 4> Apply(const GlMatrix& m, const std::array<float, 4>& p) {
    std::array<float, 4> out{};
    for (int r = 0; r < 4; ++r)
        out[std::size_t(r)] = m[std::size_t(r)] * p[0] + m[std::size_t(4 + r)] * p[1] +
                              m[std::size_t(8 + r)] * p[2] + m[std::size_t(12 + r)] * p[3];
    return out;
}

std::uint32_t PackColour(const std::array<float, 3>& c) {
    const auto channel = [](float v) {
        // Clamped before scaling so that no channel spills into its neighbour; 0.5 becomes 127.5
        // and rounds to 128.
        return std::uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return 0xFF000000u | channel(c[0]) << 16 | channel(c[1]) << 8 | channel(c[2]);
}

// Holds the image by reference, so the image must outlive it; depth has one entry per pixel, in
// the same row order.
struct Rasteriser {
    CubeImage& image;
    std::vector<float> depth;
    GlMatrix projection;
    GlMatrix modelView;

    // One triangle, culled when its window winding is clockwise (y up).
    void triangle(const CubeVertex* v, bool depthTest) {
        std::array<WindowPoint, 3> p;
        std::array<float, 3> invW{};
        for (int i = 0; i < 3; ++i) {
            p[std::size_t(i)] =
                ProjectCubeVertex(projection, modelView, v[i].position, image.width, image.height);
            // One corner not in front of the eye drops the whole triangle. This also keeps the
            // division below away from zero, as the projection's clip w is the negated eye z.
            if (!p[std::size_t(i)].visible)
                return;
            const std::array<float, 4> eye =
                Apply(modelView, {v[i].position[0], v[i].position[1], v[i].position[2], 1.0f});
            invW[std::size_t(i)] = 1.0f / -eye[2];
        }
        // Twice the signed area with y down: negative for a triangle that is
        // counter-clockwise with y up.
        const float area =
            (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
        // Window points (0,0), (0,10), (10,0) give -100 and are kept. The negated test also drops
        // triangles of zero area, which the weights could not be divided by.
        if (!(area < 0.0f))
            return;
        // The bounding box is cut to the image, so the pixel and depth indices below stay in
        // range.
        const int left = std::max(0, int(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
        const int right =
            std::min(image.width - 1, int(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
        const int top = std::max(0, int(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
        const int bottom =
            std::min(image.height - 1, int(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) {
                const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
                // Barycentric weights, each the area opposite its vertex.
                float w0 = (p[1].x - cx) * (p[2].y - cy) - (p[2].x - cx) * (p[1].y - cy);
                float w1 = (p[2].x - cx) * (p[0].y - cy) - (p[0].x - cx) * (p[2].y - cy);
                float w2 = (p[0].x - cx) * (p[1].y - cy) - (p[1].x - cx) * (p[0].y - cy);
                // Inside, the weights share the negative sign of the area, so a positive one means
                // outside. In the triangle above, the centre (2.5,2.5) gives -50, -25, -25, which
                // become 0.5, 0.25, 0.25. A zero weight counts as inside, so edges shared by two
                // triangles leave no gap.
                if (w0 > 0 || w1 > 0 || w2 > 0)
                    continue;
                w0 /= area;
                w1 /= area;
                w2 /= area;
                // Depth after the perspective division is linear across the window, so the plain
                // weights serve here, unlike for the colours.
                const float z = w0 * p[0].z + w1 * p[1].z + w2 * p[2].z;
                float& stored = depth[std::size_t(y) * std::size_t(image.width) + std::size_t(x)];
                if (depthTest) {
                    // At equal depth the pixel drawn first stays. The buffer starts at 1, so
                    // nothing at or beyond the far plane is drawn.
                    if (!(z < stored))
                        continue;
                    stored = z;
                }
                // Colours interpolated in perspective, as the pipeline does.
                const float q0 = w0 * invW[0], q1 = w1 * invW[1], q2 = w2 * invW[2];
                // The interpolated 1/w; dividing by it turns the weighted colour sums back into
                // colours.
                const float q = q0 + q1 + q2;
                std::array<float, 3> colour{};
                for (std::size_t k = 0; k < 3; ++k)
                    colour[k] =
                        (q0 * v[0].colour[k] + q1 * v[1].colour[k] + q2 * v[2].colour[k]) / q;
                image.pixels[std::size_t(y) * std::size_t(image.width) + std::size_t(x)] =
                    PackColour(colour);
            }
    }

    void box(const CubeBox& b, const std::array<float, 3>& colour, float blend, bool depthTest) {
        const std::array<CubeVertex, 36> vertices = BoxTriangles(b, colour, blend);
        for (std::size_t t = 0; t < 12; ++t)
            triangle(&vertices[3 * t], depthTest);
    }
};

} // namespace

// The source must hold a full CubeBox but needs no alignment, as it is copied bytewise. The link
// is cleared, so the copy does not carry on the source's value.
CubeBox ReadCubeBox(const void* bytes) {
    CubeBox box;
    std::memcpy(&box, bytes, sizeof box);
    box.link = 0;
    return box;
}

std::array<CubeVertex, 36> BoxTriangles(const CubeBox& b, const std::array<float, 3>& colour,
                                        float blend) {
    const float x[2] = {b.x0, b.x1}, y[2] = {b.y0, b.y1}, z[2] = {b.z0, b.z1};
    // Corner indices (x, y, z), three per triangle, two triangles per face.
    static constexpr int kCorners[36][3] = {
        {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1}, // x0
        {1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 0, 1}, {1, 1, 1}, {1, 1, 0}, // x1
        {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, // y0
        {0, 1, 0}, {1, 1, 0}, {0, 1, 1}, {0, 1, 1}, {1, 1, 0}, {1, 1, 1}, // y1
        {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, // z0
        {0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}, // z1
    };
    std::array<CubeVertex, 36> vertices;
    // The corners wind inward in box coordinates; the z mirroring in CubeModelView turns them
    // outward. Changing only one of the two would make the culling keep the far faces.
    for (std::size_t i = 0; i < 36; ++i) {
        CubeVertex& v = vertices[i];
        v.position = {x[kCorners[i][0]], y[kCorners[i][1]], z[kCorners[i][2]]};
        // A blend of 1 takes the position itself as colour, so corner (1,0,0) is pure red; 0
        // leaves the given colour unchanged.
        for (std::size_t k = 0; k < 3; ++k)
            v.colour[k] = (1.0f - blend) * colour[k] + blend * v.position[k];
    }
    return vertices;
}

GlMatrix CubeModelView(float rotationXDegrees, float rotationYDegrees) {
    // The last factor acts first: the unit cube is centred, scaled to -1..1 with z mirrored,
    // turned about Y, then about X, and moved back. Its corners lie at most about 1.73 from its
    // centre, so at any rotation it stays between the near plane at 3 and the far plane.
    GlMatrix m = Translation(0, 0, -5.6f);
    m = Multiply(m, Rotation(rotationXDegrees, 0));
    m = Multiply(m, Rotation(rotationYDegrees, 1));
    m = Multiply(m, Scaling(2, 2, -2));
    return Multiply(m, Translation(-0.5f, -0.5f, -0.5f));
}

GlMatrix CubeProjection(int width, int height) {
    const float a = height > 0 ? float(width) / float(height) : 0.0f;
    if (a == 0.0f)
        return Identity();
    constexpr float n = 3, f = 100;
    GlMatrix m{};
    // The near plane is 2 high and 2a wide. A 200 by 100 window has a = 2, giving 1.5 here and 3
    // for y, which keeps the cube's proportions.
    m[0] = 2 * n / (2 * a);
    m[5] = 2 * n / 2.0f;
    m[10] = -(f + n) / (f - n);
    m[11] = -1;
    m[14] = -2 * f * n / (f - n);
    return m;
}

WindowPoint ProjectCubeVertex(const GlMatrix& projection, const GlMatrix& modelView,
                              const std::array<float, 3>& position, int width, int height) {
    const std::array<float, 4> clip =
        Apply(projection, Apply(modelView, {position[0], position[1], position[2], 1.0f}));
    WindowPoint p;
    // Returned without being marked visible; dividing by a w of zero or less would give a
    // meaningless or mirrored point.
    if (!(clip[3] > 0.0f))
        return p;
    p.visible = true;
    p.x = (clip[0] / clip[3] + 1.0f) * 0.5f * float(width);
    // Window rows count downwards, so clip y equal to w lands on row 0.
    p.y = float(height) - (clip[1] / clip[3] + 1.0f) * 0.5f * float(height);
    p.z = (clip[2] / clip[3] + 1.0f) * 0.5f;
    return p;
}

CubeImage RasteriseCube(const CubeScene& scene, int width, int height) {
    CubeImage image;
    // Without an area the default image is returned and nothing is allocated.
    if (width <= 0 || height <= 0)
        return image;
    image.width = width;
    image.height = height;
    image.pixels.assign(std::size_t(width) * std::size_t(height), PackColour(kCubeGrey));
    Rasteriser r{image, std::vector<float>(image.pixels.size(), 1.0f),
                 CubeProjection(width, height), CubeModelView(scene.rotationX, scene.rotationY)};
    CubeBox outer;
    outer.x1 = outer.y1 = outer.z1 = 1.0f;
    // Must come first: it neither tests nor writes depth, so later it would paint over the boxes.
    // Culling alone is enough for a single convex cube, whose front faces do not cover each other.
    r.box(outer, kCubeGrey, kCubeBlend, false);
    // These boxes share the depth buffer, so their order matters only where depths are equal. A
    // non-zero highlight replaces the box's own colour with the position colours.
    for (const CubeBox& b : scene.boxes)
        r.box(b, {b.red, b.green, b.blue}, b.highlight != 0 ? 1.0f : 0.0f, true);
    return image;
}

} // namespace volrender
