// The orientation cube without a window: the 64-byte record packed by
// Python's struct, the triangles and vertex colours against a numpy model
// of the table, and the software drawing at 35/225 degrees against the
// model's colours at the centre of every front face.
#include <sstream>

#include "cube/cube_geometry.h"
#include "testsupport/testsupport.h"

namespace cube_geometry_test {

using volrender::CubeBox;

std::string ModelPath() {
    return std::string(TARVINE_SOURCE_DIR) + "/volrender/tests/cube_model.py";
}

testsupport::CommandResult Model(const std::vector<std::string>& args, const std::string& input) {
    std::vector<std::string> argv{testsupport::python(), ModelPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::run(argv, input);
}

std::vector<std::uint8_t> Unhex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(std::uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

TEST(CubeBox, ARecordPackedByPythonsStructParses) {
    TARVINE_REQUIRE_TOOL(testsupport::python());
    const auto r = testsupport::runPython(R"py(
import struct
rec = struct.pack("<9fIi20s", 0.1, 0.2, 0.3, 0.6, 0.7, 0.8, 1.0, 0.5, 0.25, 0xDEADBEEF, -7, b"spare bytes here....")
assert len(rec) == 64
print(rec.hex())
)py");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::uint8_t> bytes = Unhex(r.out.substr(0, 128));
    ASSERT_EQ(bytes.size(), 64u);
    const CubeBox box = volrender::ReadCubeBox(bytes.data());
    EXPECT_EQ(box.x0, 0.1f);
    EXPECT_EQ(box.y0, 0.2f);
    EXPECT_EQ(box.z0, 0.3f);
    EXPECT_EQ(box.x1, 0.6f);
    EXPECT_EQ(box.y1, 0.7f);
    EXPECT_EQ(box.z1, 0.8f);
    EXPECT_EQ(box.red, 1.0f);
    EXPECT_EQ(box.green, 0.5f);
    EXPECT_EQ(box.blue, 0.25f);
    EXPECT_EQ(box.link, 0u) << "the sender's link is not kept";
    EXPECT_EQ(box.highlight, -7);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(box.spare), 20), "spare bytes here....");
}

TEST(CubeGeometry, TrianglesAndVertexColoursEqualTheModel) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    struct Case {
        CubeBox box;
        std::array<float, 3> colour;
        float blend;
    };
    std::vector<Case> cases(3);
    cases[0].box.x1 = cases[0].box.y1 = cases[0].box.z1 = 1.0f;
    cases[0].colour = volrender::kCubeGrey;
    cases[0].blend = volrender::kCubeBlend;
    cases[1].box = CubeBox{0.1f, 0.2f, 0.3f, 0.6f, 0.9f, 0.5f};
    cases[1].colour = {1.0f, 0.0f, 0.25f};
    cases[1].blend = 1.0f;
    cases[2].box = CubeBox{0.5f, 0.0f, 0.75f, 0.25f, 1.0f, 0.125f}; // corners given upside down
    cases[2].colour = {0.2f, 0.4f, 0.6f};
    cases[2].blend = 0.0f;
    std::ostringstream in, ours;
    in.precision(9);
    ours.precision(7);
    for (const Case& c : cases) {
        in << c.box.x0 << ' ' << c.box.y0 << ' ' << c.box.z0 << ' ' << c.box.x1 << ' ' << c.box.y1
           << ' ' << c.box.z1 << ' ' << c.colour[0] << ' ' << c.colour[1] << ' ' << c.colour[2]
           << ' ' << c.blend << '\n';
        for (const auto& v : volrender::BoxTriangles(c.box, c.colour, c.blend))
            ours << v.position[0] << ' ' << v.position[1] << ' ' << v.position[2] << ' '
                 << v.colour[0] << ' ' << v.colour[1] << ' ' << v.colour[2] << '\n';
    }
    const auto r = Model({"triangles"}, in.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ours.str(), r.out);
    // The outer cube's grey runs from 0.35 at the origin corner to 0.65 at
    // the far one.
    const auto outer = volrender::BoxTriangles(cases[0].box, volrender::kCubeGrey, 0.3f);
    EXPECT_FLOAT_EQ(outer[0].colour[0], 0.35f);
    EXPECT_FLOAT_EQ(outer[35].colour[2], 0.65f);
}

TEST(CubeGeometry, AZeroHeightKeepsTheIdentityProjection) {
    const volrender::GlMatrix identity = volrender::CubeProjection(10, 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(identity[std::size_t(i)], i % 5 == 0 ? 1.0f : 0.0f) << i;
    const volrender::GlMatrix p = volrender::CubeProjection(200, 100);
    EXPECT_FLOAT_EQ(p[0], 1.5f); // 2n / (2a) with a = 2
    EXPECT_FLOAT_EQ(p[5], 3.0f);
    EXPECT_TRUE(volrender::RasteriseCube({}, 10, 0).pixels.empty());
}

// The scene the window tests draw too: two boxes of the same place, the
// newer a plain red, the older highlighted (position colours), and a small
// highlighted box in a corner.
volrender::CubeScene SampleScene() {
    volrender::CubeScene scene;
    CubeBox red{0.25f, 0.25f, 0.25f, 0.75f, 0.75f, 0.75f, 1.0f, 0.0f, 0.0f};
    CubeBox older = red;
    older.highlight = 1;
    CubeBox corner{0.0f, 0.0f, 0.7f, 0.3f, 0.3f, 1.0f, 0.0f, 0.0f, 1.0f};
    corner.highlight = 1;
    scene.boxes = {red, older, corner};
    return scene;
}

std::string SceneText(const volrender::CubeScene& scene) {
    std::ostringstream in;
    in.precision(9);
    for (const CubeBox& b : scene.boxes)
        in << b.x0 << ' ' << b.y0 << ' ' << b.z0 << ' ' << b.x1 << ' ' << b.y1 << ' ' << b.z1 << ' '
           << b.red << ' ' << b.green << ' ' << b.blue << ' ' << b.highlight << '\n';
    return in.str();
}

TEST(CubeGeometry, TheSoftwareDrawingShowsTheModelsColoursAtEveryFrontFace) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    for (const volrender::CubeScene& scene : {volrender::CubeScene{}, SampleScene()}) {
        const int w = 240, h = 160;
        const volrender::CubeImage image = volrender::RasteriseCube(scene, w, h);
        ASSERT_EQ(image.pixels.size(), std::size_t(w * h));
        EXPECT_EQ(image.pixels[0], 0xFF808080u) << "the grey clear colour";
        const auto r = Model({"samples", std::to_string(w), std::to_string(h),
                              std::to_string(scene.rotationX), std::to_string(scene.rotationY)},
                             SceneText(scene));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::istringstream lines(r.out);
        int samples = 0, red = 0;
        for (int x, y, R, G, B; lines >> x >> y >> R >> G >> B; ++samples) {
            const std::uint32_t p = image.pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)];
            EXPECT_NEAR(int(p >> 16 & 0xFF), R, 3) << x << "," << y;
            EXPECT_NEAR(int(p >> 8 & 0xFF), G, 3) << x << "," << y;
            EXPECT_NEAR(int(p & 0xFF), B, 3) << x << "," << y;
            red += R == 255 && G == 0 && B == 0;
        }
        // Three faces of the outer cube, two triangles each, show; with the
        // boxes, the newer red box hides the older one of the same place.
        if (scene.boxes.empty())
            EXPECT_EQ(samples, 6);
        else
            EXPECT_GE(red, 4);
    }
}

} // namespace cube_geometry_test
