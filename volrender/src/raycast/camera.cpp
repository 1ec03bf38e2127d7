/*
 * Builds the transform from the volume cube to eye space and its inverse, then turns output pixels
 * into rays in cube coordinates. ComputeCamera runs first; PixelRay reads the inverse it stored
 * and needs the same settings. Points are row vectors, so the left factor of a product acts first
 * and row 3 holds the translation.
 */
#include "raycast/camera.h"

#include <cmath>

namespace volrender {

Matrix4 IdentityMatrix() {
    Matrix4 m{};
    for (int i = 0; i < 4; ++i)
        m[i][i] = 1.0f;
    return m;
}

Matrix4 MatrixMultiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 out{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[i][k] * b[k][j];
            out[i][j] = sum;
        }
    return out;
}

namespace {

// The determinant of the 3 x 3 minor without row `row` and column `col`.
float Minor(const Matrix4& m, int row, int col) {
    float a[3][3];
    for (int i = 0, r = 0; i < 4; ++i) {
        if (i == row)
            continue;
        for (int j = 0, c = 0; j < 4; ++j) {
            if (j == col)
                continue;
            a[r][c++] = m[i][j];
        }
        ++r;
    }
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

} // namespace

Matrix4 MatrixInvert(const Matrix4& m) {
    Matrix4 adjugate{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const float cofactor = ((i + j) % 2 == 0 ? 1.0f : -1.0f) * Minor(m, i, j);
            // Stored transposed, so column 0 holds the cofactors of row 0 and their products with
            // that row sum to the determinant.
            adjugate[j][i] = cofactor;
        }
    float determinant = 0;
    for (int j = 0; j < 4; ++j)
        determinant += m[0][j] * adjugate[j][0];
    if (std::fabs(determinant) < 1e-6f)
        return adjugate;
    for (auto& row : adjugate)
        for (float& v : row)
            v /= determinant;
    return adjugate;
}

std::array<float, 4> TransformPoint(const std::array<float, 4>& p, const Matrix4& m) {
    std::array<float, 4> out{};
    for (int j = 0; j < 4; ++j)
        out[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + p[3] * m[3][j];
    return out;
}

Matrix4 BuildViewMatrix(const CameraSettings& s) {
    Matrix4 ry = IdentityMatrix();
    ry[0][0] = std::cos(s.rotationY);
    ry[0][2] = -std::sin(s.rotationY);
    ry[2][0] = std::sin(s.rotationY);
    ry[2][2] = std::cos(s.rotationY);
    Matrix4 rx = IdentityMatrix();
    rx[1][1] = std::cos(s.rotationX);
    rx[1][2] = std::sin(s.rotationX);
    rx[2][1] = -std::sin(s.rotationX);
    rx[2][2] = std::cos(s.rotationX);
    Matrix4 m = MatrixMultiply(ry, rx);
    // Added after both rotations, so it runs along the eye's z axis and turning the volume keeps
    // its centre there.
    m[3][2] += s.translationZ;
    Matrix4 scale = IdentityMatrix();
    if (s.perspective == 1) {
        scale[2][2] = 0.25f;
    } else if (s.translationZ < -0.001f) {
        // The guard keeps the divisor off zero and the scale positive: -5 gives 0.8, -8 gives 0.5.
        scale[0][0] = -4.0f / s.translationZ;
        scale[1][1] = -4.0f / s.translationZ;
    }
    if (s.outputWidth > 0)
        scale[0][0] *= float(s.outputHeight) / float(s.outputWidth);
    return MatrixMultiply(m, scale);
}

Camera ComputeCamera(const CameraSettings& settings, float extentX, float extentY, float extentZ) {
    Camera camera;
    camera.viewMatrix = BuildViewMatrix(settings);
    Matrix4 extents{};
    extents[0][0] = extentX;
    // Eye y points up while rows count down, so the sign flip puts row 0 at the top.
    extents[1][1] = -extentY;
    extents[2][2] = extentZ;
    extents[3][3] = 1.0f;
    camera.forward = MatrixMultiply(extents, camera.viewMatrix);
    camera.inverse = MatrixInvert(camera.forward);
    return camera;
}

Ray PixelRay(const Camera& camera, const CameraSettings& s, int x, int row) {
    // Taken at pixel centres: with a width of 4, columns 0 to 3 give -0.75, -0.25, 0.25 and 0.75.
    const float u = float(2 * x + 1) / float(s.outputWidth) - 1.0f;
    const float v = 1.0f - float(2 * row + 1) / float(s.outputHeight);
    const Matrix4& r = camera.inverse;
    Ray ray;
    for (int k = 0; k < 3; ++k) {
        if (s.perspective == 1) {
            ray.origin[k] = r[3][k];
            // The eye-space direction (u, v, -1) taken through the inverse; it is not normalised,
            // so ray parameters count in its own length.
            ray.direction[k] = u * r[0][k] + v * r[1][k] - r[2][k];
        } else {
            ray.origin[k] = u * r[0][k] + v * r[1][k] + r[3][k];
            ray.direction[k] = -r[2][k];
        }
    }
    return ray;
}

} // namespace volrender
