// The 3-D viewer's camera as pure functions. Matrices are row-major 4 x 4
// floats and points row vectors multiplied on the left (p' = p x M). The
// volume occupies the cube [-1, 1] on each axis: x from column 0 to the last,
// y from row 0 to the last, z from the last plane (-1) to plane 0 (+1).
#pragma once

#include <array>
#include <cstdint>

namespace volrender {

using Matrix4 = std::array<std::array<float, 4>, 4>;

struct CameraSettings {
    float rotationX = 0;
    float rotationY = 0;
    float translationZ = -5.0f;
    std::int32_t perspective = 1;
    std::int32_t outputWidth = 512;
    std::int32_t outputHeight = 512;
};

struct Camera {
    Matrix4 viewMatrix{};
    Matrix4 forward{}; // extent scale times view: volume cube to eye space
    Matrix4 inverse{}; // eye space to volume cube
};

struct Ray {
    std::array<float, 3> origin{};
    std::array<float, 3> direction{};
};

Matrix4 IdentityMatrix();
Matrix4 MatrixMultiply(const Matrix4& a, const Matrix4& b);
// By cofactors over the determinant; the adjugate unscaled when the
// determinant's magnitude is below 1e-6.
Matrix4 MatrixInvert(const Matrix4& m);
std::array<float, 4> TransformPoint(const std::array<float, 4>& p, const Matrix4& m);

// Rotation about Y, then about X, the translation along the viewing axis,
// then the projection's scale (perspective scales z by 0.25, so the volume's
// centre at -5 lies at eye depth -1.25 and shows at 0.8 of its size, as the
// parallel scale -4 / -5 does) and the aspect of the output.
Matrix4 BuildViewMatrix(const CameraSettings& settings);
Camera ComputeCamera(const CameraSettings& settings, float extentX, float extentY, float extentZ);

// The ray of output pixel (column x, row r) in volume-cube coordinates.
Ray PixelRay(const Camera& camera, const CameraSettings& settings, int x, int row);

} // namespace volrender
