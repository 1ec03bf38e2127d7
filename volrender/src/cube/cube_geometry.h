// The orientation cube's geometry as pure functions: the 64-byte box record
// the host sends, the triangles and vertex colours of a box, the transforms
// the cube is drawn with (model-view and frustum, as the fixed-function
// pipeline applies them) and a small depth-buffered rasteriser that draws
// the same triangles where no OpenGL context exists.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace volrender {

// The record of VRM_CUBE_ADD_BOX, little-endian, corners and colour in the
// volume's unit cube (0..1).
struct CubeBox {
    float x0 = 0, y0 = 0, z0 = 0; // lower corner
    float x1 = 0, y1 = 0, z1 = 0; // upper corner
    float red = 0, green = 0, blue = 0;
    std::uint32_t link = 0;     // the next box of the list; the sender's value is ignored
    std::int32_t highlight = 0; // non-zero: coloured by position
    std::uint8_t spare[20] = {};
};
static_assert(sizeof(CubeBox) == 64, "CubeBox is a peer layout");
static_assert(std::endian::native == std::endian::little, "CubeBox is read in place");

// The record at `bytes` (64 bytes), its link field cleared.
CubeBox ReadCubeBox(const void* bytes);

struct CubeVertex {
    std::array<float, 3> position{};
    std::array<float, 3> colour{};
};

// The 36 vertices (12 triangles) of the box, each coloured (1 - blend) x
// colour + blend x its position.
std::array<CubeVertex, 36> BoxTriangles(const CubeBox& box, const std::array<float, 3>& colour,
                                        float blend);

// Column-major 4 x 4 matrices as OpenGL keeps them; points are columns.
using GlMatrix = std::array<float, 16>;

inline constexpr float kCubeStartRotationX = 35.0f;  // degrees
inline constexpr float kCubeStartRotationY = 225.0f; // degrees
inline constexpr float kCubeDegreesPerPixel = 0.5f;

// Identity, translate (0, 0, -5.6), rotate rotationX about X, rotationY about
// Y, scale (2, 2, -2), translate (-0.5, -0.5, -0.5).
GlMatrix CubeModelView(float rotationXDegrees, float rotationYDegrees);
// glFrustum(-a, a, -1, 1, 3, 100) with a = width / height (0 for a height of
// 0 or less); a frustum of zero width is refused and the identity stays.
GlMatrix CubeProjection(int width, int height);

// What the cube window draws, in order: the outer cube without depth test,
// then each box (newest first) with depth test.
struct CubeScene {
    std::vector<CubeBox> boxes; // newest first
    float rotationX = kCubeStartRotationX;
    float rotationY = kCubeStartRotationY;
};
// The outer cube's colour and blend, and a box's.
inline constexpr std::array<float, 3> kCubeGrey{0.5f, 0.5f, 0.5f};
inline constexpr float kCubeBlend = 0.3f;

// A drawn image, top row first, each pixel 0xFFRRGGBB.
struct CubeImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// The scene as the fixed-function pipeline draws it: clear to grey, back
// faces culled (counter-clockwise on the window is the front), colours
// interpolated over each triangle, depth tested (less) for the boxes.
CubeImage RasteriseCube(const CubeScene& scene, int width, int height);

// A vertex on the window: x right, y down (pixels), z the depth 0..1; none
// when it lies behind the eye.
struct WindowPoint {
    float x = 0, y = 0, z = 0;
    bool visible = false;
};
WindowPoint ProjectCubeVertex(const GlMatrix& projection, const GlMatrix& modelView,
                              const std::array<float, 3>& position, int width, int height);

} // namespace volrender
