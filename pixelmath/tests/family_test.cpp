/*
 * Tests image objects laid over handles of an image store, comparing what an object reports with
 * what the store holds. A test gets a handle from create, wraps it in an object, and reads or
 * writes pixels by coordinate or as a stream. The object holds one locked plane at a time;
 * SetVector moves it to another, and changed pixels reach the store on that move or at
 * destruction. Tests that check stored bytes therefore read them after the move or after the
 * object's scope has ended. The walk over plane positions is checked against a list made by
 * Python.
 */
#include "pixelfamily/factory.h"
#include "pixelfamily/family_error.h"
#include "pixelfamily/plane_lock_hook.h"

#include "store_session.h"
#include "testsupport/testsupport.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace pixelfamily;
using pixeltest::plane;

namespace family_test {

// Fixture that adds two helpers to the store session: Open wraps a handle in an object, and Leaf
// reads a plane's bytes from the store without going through an object.
class FamilyTest : public pixeltest::StoreSession {
protected:
    // A new object over any of the eight pixel classes, including the two
    // the factory does not make.
    static std::unique_ptr<TImage> Open(MM_IMAGE_HANDLE image) {
        // The 32-bit grey and 64-bit float classes are built directly, because the factory returns
        // null for them. Other types go to the factory, so the result can be null and callers
        // assert on it where that matters.
        switch (MM_GetImageType(image)) {
        case MM_32_BIT_GREY:
            return std::make_unique<Derived<T32BitGreyImage>>(image);
        case MM_64_BIT_FLOAT:
            return std::make_unique<Derived<T64BitFloatImage>>(image);
        default:
            return CreatePolymorphicImage(image);
        }
    }

    // Returns the bytes of plane z as the store has them, sized as width times height times bytes
    // per pixel with no row padding. Changes still held by an object are not expected here, so
    // store or release the plane first. A failed read is reported, and the buffer is returned
    // zero-filled.
    std::vector<std::uint8_t> Leaf(MM_IMAGE_HANDLE image, std::uint32_t z) {
        std::vector<std::uint8_t> bytes(MM_GetWidth(image) * MM_GetHeight(image) *
                                        pixel::PixelBytes(MM_GetImageType(image)));
        // The read takes the address of the position, so it needs a named variable and not the
        // temporary that plane returns.
        MM_VECTOR at = plane(z);
        EXPECT_EQ(MM_ReadBufferFromLeaf_ptr(image, &at, bytes.data(), std::uint32_t(bytes.size())),
                  1);
        return bytes;
    }
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// What a value written through the stream's double writer reads back as:
// the pixel's value (GetPixel), and its unsigned and float readings.
struct StreamCase {
    ImageType type;
    double written;
    double value;
    std::uint32_t asUnsigned;
    float asFloat;
};

// Each row writes one double at pixel (1, 1) and reads it back in four ways: through GetPixel and
// as unsigned, float and double from the stream.
TEST_F(FamilyTest, StreamWritesAndReadsConvertPerClass) {
    // Expected luminance of red 10, green 20, blue 30, about 18.15. The weights are floats widened
    // to double, as plain double weights would differ in the last digits and break the exact
    // comparison.
    const double lum = 10 * double(0.299f) + 20 * double(0.587f) + 30 * double(0.114f);
    // Worked rows: 70000 - 65536 = 4464 in 16 bits, 300.7 is cut to 300 and leaves 300 - 256 = 44
    // in 8 bits, and 5e9 - 4294967296 = 705032704 in 32 bits. The largest int64 has all low bits
    // set, hence 65535 for 1e300, and the smallest has none, hence 0. A 12-bit pixel lives in 16
    // bits, so 4200 survives although it exceeds 4095. 4294967295 has no exact float and reads
    // back as 4294967296.
    const StreamCase cases[] = {
        // integer classes keep the low bits of the truncated value
        {MM_16_BIT_GREY, 70000.0, 4464, 4464, 4464.f},
        {MM_16_BIT_GREY, -1.0, 65535, 65535, 65535.f},
        {MM_16_BIT_GREY, 7.9, 7, 7, 7.f},
        {MM_16_BIT_GREY, kNaN, 0, 0, 0.f},
        {MM_16_BIT_GREY, 1e300, 65535, 65535, 65535.f}, // clamped to int64 first
        {MM_16_BIT_GREY, -1e300, 0, 0, 0.f},
        {MM_12_BIT_GREY, 4200.0, 4200, 4200, 4200.f},
        {MM_8_BIT_GREY, -5.0, 251, 251, 251.f},
        {MM_8_BIT_GREY, 300.7, 44, 44, 44.f},
        {MM_8_BIT_BINARY, 257.0, 1, 1, 1.f},
        {MM_32_BIT_GREY, 5e9, 705032704, 705032704, 705032704.f},
        {MM_32_BIT_GREY, 4294967295.0, 4294967295.0, 4294967295u, 4294967296.f},
        // float classes: saturated unsigned reading
        {MM_32_BIT_FLOAT, 5e9, 5e9, 4294967295u, 5e9f},
        {MM_32_BIT_FLOAT, -3.5, -3.5, 0, -3.5f},
        {MM_32_BIT_FLOAT, 7.9, double(7.9f), 7, 7.9f},
        {MM_32_BIT_FLOAT, 1e39, kInf, 4294967295u, float(kInf)},
        {MM_64_BIT_FLOAT, 7.9, 7.9, 7, 7.9f},
        {MM_64_BIT_FLOAT, 1e300, 1e300, 4294967295u, float(kInf)},
        {MM_64_BIT_FLOAT, -1e300, -1e300, 0, -float(kInf)},
        // colour: a packed 0x00RRGGBB in, the luminance out
        {MM_24_BIT_COLOUR, double(0x0A141E), lum, 18, float(lum)},
        {MM_24_BIT_COLOUR, double(0x123456),
         0x12 * double(0.299f) + 0x34 * double(0.587f) + 0x56 * double(0.114f),
         std::uint32_t(0x12 * double(0.299f) + 0x34 * double(0.587f) + 0x56 * double(0.114f)),
         float(0x12 * double(0.299f) + 0x34 * double(0.587f) + 0x56 * double(0.114f))},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " written " << c.written);
        // Three by two pixels leave neighbours in both rows around the target (1, 1), so a wrong
        // row or pixel offset shows up in the last two checks.
        MM_IMAGE_HANDLE image = create(3, 2, 1, c.type);
        ASSERT_NE(image, 0u);
        auto obj = Open(image);
        ASSERT_TRUE(obj);
        obj->LocatePixelStream(1, 1);
        *obj << c.written;
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(obj->GetPixel(1, 1)));
        else
            EXPECT_EQ(obj->GetPixel(1, 1), c.value);
        // The targets start at 1 so that an expected 0, as in the NaN row, proves that the read
        // stored something.
        std::uint32_t u = 1;
        float f = 1;
        double d = 1;
        // The position is set again before every read, because all three readings must come from
        // the same pixel.
        obj->LocatePixelStream(1, 1);
        *obj >> u;
        obj->LocatePixelStream(1, 1);
        *obj >> f;
        obj->LocatePixelStream(1, 1);
        *obj >> d;
        EXPECT_EQ(u, c.asUnsigned);
        EXPECT_EQ(f, c.asFloat);
        EXPECT_EQ(d, obj->GetPixel(1, 1));
        // the stream wrote pixel (1, 1) only: its neighbours stay 0
        EXPECT_EQ(obj->GetPixel(0, 1), 0.0);
        EXPECT_EQ(obj->GetPixel(2, 0), 0.0);
    }
}

// The unsigned stream writer follows the same low-bits rule: 0x1FF keeps 0xFF = 255 in 8 bits. A
// 32-bit float cannot hold 4294967295, so the expected value is rounded through float as well. The
// second half writes one colour pixel through SetPixel and one through the stream, and both must
// unpack alike.
TEST_F(FamilyTest, UnsignedWritesAndColourPacking) {
    struct Case {
        ImageType type;
        std::uint32_t written;
        double value;
    } cases[] = {
        {MM_16_BIT_GREY, 70000u, 4464},
        {MM_8_BIT_GREY, 0x1FFu, 255},
        {MM_32_BIT_GREY, 0xFFFFFFFFu, 4294967295.0},
        {MM_32_BIT_FLOAT, 4294967295u, double(4294967295.0f)},
        {MM_64_BIT_FLOAT, 4294967295u, 4294967295.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        MM_IMAGE_HANDLE image = create(2, 1, 1, c.type);
        auto obj = Open(image);
        obj->LocatePixelStream(0, 0);
        *obj << c.written;
        EXPECT_EQ(obj->GetPixel(0, 0), c.value);
    }

    MM_IMAGE_HANDLE colour = create(2, 1, 1, MM_24_BIT_COLOUR);
    auto obj = CreatePolymorphicImage(colour);
    // 0x123456 splits into red 0x12 = 18, green 0x34 = 52 and blue 0x56 = 86.
    obj->SetPixel(0, 0, double(0x123456));
    obj->LocatePixelStream(1, 0);
    *obj << 0xAB0A141Eu; // the fourth byte is dropped
    EXPECT_STREQ(obj->GetPixelValueString(0, 0), "R18 G52 B86");
    EXPECT_STREQ(obj->GetPixelValueString(1, 0), "R10 G20 B30");
    // Looks at the plane's memory itself: two pixels of three bytes, with the channels in the
    // reverse order of the text form.
    const auto* bytes = obj->DataStart;
    const std::uint8_t expected[6] = {0x56, 0x34, 0x12, 30, 20, 10}; // blue, green, red
    EXPECT_EQ(std::memcmp(bytes, expected, 6), 0);
    // The float weights make the luminance differ slightly from the decimal 18.15, so this is a
    // tolerance check.
    EXPECT_NEAR(obj->GetPixel(1, 0), 18.15, 1e-5);
}

// Texts are padded on the left to six columns. The integer classes show four significant digits,
// so 65535 turns into 6.554e+04, while the 32-bit float row shows six. The limits of the 32-bit
// float class are 1e-10 times the largest float, about 3.4e28, and not the full float range.
TEST_F(FamilyTest, ValueTextsAndRowsOfTheClasses) {
    struct Case {
        ImageType type;
        double value;
        const char* text;
        int bytes;
        int bits;
        double minValue;
        double maxValue;
    } cases[] = {
        {MM_8_BIT_BINARY, 1, "     1", 1, 1, 0, 1},
        {MM_8_BIT_GREY, 200, "   200", 1, 8, 0, 255},
        {MM_12_BIT_GREY, 4095, "  4095", 2, 12, 0, 4095},
        {MM_16_BIT_GREY, 65535, "6.554e+04", 2, 16, 0, 65535},
        {MM_32_BIT_GREY, 123456, "1.235e+05", 4, 32, 0, 4294967295.0},
        {MM_32_BIT_FLOAT, 3.14159274, "3.14159", 4, 32, -1e-10 * 3.4028234663852886e38,
         1e-10 * 3.4028234663852886e38},
        {MM_64_BIT_FLOAT, 0.5, "   0.5", 8, 64, -kInf, kInf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto obj = Open(create(4, 3, 1, c.type));
        ASSERT_TRUE(obj);
        // (3, 2) is the last pixel of the 4 by 3 image, so the value passes through the largest
        // row and column offset.
        obj->SetPixel(3, 2, c.value);
        EXPECT_STREQ(obj->GetPixelValueString(3, 2), c.text);
        EXPECT_EQ(obj->BytesPerPixel, c.bytes);
        EXPECT_EQ(obj->BitsPerPixel, c.bits);
        // Rows are packed: a line is exactly width times bytes per pixel.
        EXPECT_EQ(obj->LineSize, 4 * c.bytes);
        EXPECT_EQ(obj->MinValue, c.minValue);
        EXPECT_EQ(obj->MaxValue, c.maxValue);
        EXPECT_EQ(obj->Type, c.type);
        EXPECT_EQ(obj->Width, 4);
        EXPECT_EQ(obj->Height, 3);
        EXPECT_TRUE(std::isfinite(c.maxValue) || c.type == MM_64_BIT_FLOAT);
    }
}

// Walks all type numbers and checks that the factory gives an object for six of them and null for
// the rest the store can create. A new object starts clean, in Clipped mode and with its plane
// already locked.
TEST_F(FamilyTest, FactoryMakesTheSixClasses) {
    for (int type = 0; type < pixel::kPixelTypeCount; ++type) {
        SCOPED_TRACE(type);
        MM_IMAGE_HANDLE image = create(2, 2, 1, type);
        if (image == 0)
            continue; // a type the store does not make
        auto obj = CreatePolymorphicImage(image);
        const bool made =
            type == 2 || type == 3 || type == 4 || type == 5 || type == 8 || type == 9;
        ASSERT_EQ(obj != nullptr, made);
        if (made) {
            EXPECT_EQ(obj->Type, type);
            EXPECT_EQ(obj->ImageHandle, image);
            EXPECT_EQ(obj->Clean, 1);
            EXPECT_EQ(obj->GetResultType(), Clipped);
            EXPECT_NE(obj->DataStart, nullptr);
        }
        // The object has to go before the image is deleted, because it holds the lock on its
        // plane.
        obj.reset();
        EXPECT_EQ(MM_DeleteImage(image), 1); // no lock is left behind
    }
    // A zero handle yields null and does not throw.
    EXPECT_EQ(CreatePolymorphicImage(0), nullptr);
}

// Mode names match as a whole word whatever their case; a prefix, a trailing space, an empty
// string or null is refused.
TEST_F(FamilyTest, ResultModesByValueAndName) {
    auto obj = CreatePolymorphicImage(create(1, 1, 1, MM_8_BIT_GREY));
    struct Case {
        const char* name;
        int accepted;
        // The rows depend on their order: a refused name leaves the mode set by an earlier row, so
        // "Sign" still shows Modulus from the row before it.
        ImageResultType after;
    } names[] = {
        {"signed", 1, Signed},    {"MODULUS", 1, Modulus}, {"Sign", 0, Modulus},
        {"Clipped ", 0, Modulus}, {"", 0, Modulus},        {"ClIpPeD", 1, Clipped},
        {nullptr, 0, Clipped},
    };
    for (const Case& c : names) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(obj->SetResultType(c.name), c.accepted);
        EXPECT_EQ(obj->GetResultType(), c.after);
    }
    EXPECT_EQ(obj->SetResultType(Signed), 1);
    // Values on both sides of the three modes are refused, and the Signed set just before must
    // remain.
    EXPECT_EQ(obj->SetResultType(ImageResultType(3)), 0);
    EXPECT_EQ(obj->SetResultType(ImageResultType(-1)), 0);
    EXPECT_EQ(obj->GetResultType(), Signed);
}

// Every position below the limits, as Python's itertools.product lists them
// with entry 0 varying fastest.
std::vector<std::vector<std::uint32_t>> ProductOracle(const MM_VECTOR& limits) {
    // itertools.product varies its last entry fastest, so the script reverses the limits going in
    // and each tuple coming out. For limits 3, 2 this gives (0,0), (1,0), (2,0), (0,1) and so on.
    // A limit of 0 prints nothing and gives an empty list.
    std::ostringstream code;
    code << "import itertools\nlimits = [";
    for (int d = 0; d < 10; ++d)
        code << limits.Position[d] << ",";
    code << "]\nfor p in itertools.product(*[range(n) for n in reversed(limits)]):\n"
            "    print(' '.join(str(v) for v in reversed(p)))\n";
    auto result = testsupport::runPython(code.str());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::vector<std::uint32_t>> positions;
    std::istringstream lines(result.out);
    std::string line;
    while (std::getline(lines, line)) {
        // Each printed line holds ten numbers, one for each dimension.
        std::istringstream values(line);
        std::vector<std::uint32_t> p(10);
        for (auto& v : p)
            values >> v;
        positions.push_back(p);
    }
    return positions;
}

// Compares the order and the number of positions, including limits with a 0, which have no
// positions, and ten limits of 2, which have 1024.
TEST_F(FamilyTest, DimManagerVisitsWhatItertoolsProductLists) {
    TARVINE_REQUIRE_TOOL(testsupport::python());
    const std::vector<std::vector<std::uint32_t>> limitTable = {
        {3, 2, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
        {1, 1, 4, 3, 1, 2, 1, 1, 1, 1}, {2, 1, 1, 1, 1, 1, 1, 1, 1, 3},
        {1, 1, 5, 0, 2, 1, 1, 1, 1, 1}, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1},
        {2, 2, 2, 2, 2, 2, 2, 2, 2, 2},
    };
    for (const auto& row : limitTable) {
        MM_VECTOR limits{};
        std::copy(row.begin(), row.end(), limits.Position);
        SCOPED_TRACE(testing::Message() << limits.Position[0] << "," << limits.Position[3]);
        const auto expected = ProductOracle(limits);
        TDimManager positions(limits);
        EXPECT_EQ(positions.TotalPositions, int(expected.size()));
        if (!expected.empty()) {
            EXPECT_EQ(positions.Finished(), 0); // nothing handed out yet
        }
        std::vector<std::vector<std::uint32_t>> got;
        // The size bound lets one position too many be collected and then stops, so a walk that
        // never finishes fails the comparison instead of hanging.
        while (!positions.Finished() && got.size() <= expected.size()) {
            // The manager starts before the first position, so the first Next returns the all-zero
            // one.
            MM_VECTOR at = positions.Next();
            got.emplace_back(at.Position, at.Position + 10);
        }
        EXPECT_EQ(got, expected);
        EXPECT_EQ(positions.Finished(), 1);
        if (!expected.empty()) {
            // CurrentPosition is the zero-based index of the position last handed out, so it ends
            // one below the total.
            EXPECT_EQ(positions.CurrentPosition, int(expected.size()) - 1);
        }
    }
}

// A failed move must still store and unlock the old plane, then leave the object with no plane at
// all. Plane 3 is the first index past the end of three planes. Plane 100 is tried when nothing is
// held any more.
TEST_F(FamilyTest, SetVectorOutsideTheImageThrowsAndLeavesNoPlane) {
    MM_IMAGE_HANDLE image = create(4, 4, 3, MM_16_BIT_GREY);
    auto obj = CreatePolymorphicImage(image);
    // The lock's handle is kept so that the test can later show it is no longer valid.
    const MM_HANDLE first = obj->DataHandle;
    obj->SetPixel(0, 0, 9);
    for (std::uint32_t z : {3u, 100u}) {
        try {
            obj->SetVector(plane(z), 1);
            ADD_FAILURE() << "plane " << z << " was locked";
        } catch (const FamilyError& e) {
            EXPECT_STREQ(e.what(), "Error getting data start address!");
        }
        EXPECT_EQ(obj->DataHandle, 0u);
        EXPECT_EQ(obj->DataStart, nullptr);
    }
    EXPECT_EQ(MM_Unlock(first, MM_UNLOCK_READ), 0); // the old plane was unlocked once
    // Byte 0 is the low byte of pixel (0, 0), and 9 fits in it.
    EXPECT_EQ(Leaf(image, 0)[0], 9);                // and written back
    obj->SetVector(plane(2), 1);                    // a valid plane locks again
    EXPECT_NE(obj->DataStart, nullptr);

    try {
        // Construction by name reports an unknown name with the same exception and text as a
        // failed lock.
        Derived<T16BitImage> unnamed("no image of this name");
        ADD_FAILURE() << "an unknown name gave an object";
    } catch (const FamilyError& e) {
        EXPECT_STREQ(e.what(), "Error getting data start address!");
    }
}

// Covers the ways a changed plane gets back to the store: leaving it by SetVector and destroying
// the object. Clean goes to 0 on SetPixel and back to 1 once a new plane is held.
TEST_F(FamilyTest, WrittenPlanesReachTheStore) {
    MM_IMAGE_HANDLE image = create(3, 2, 3, MM_16_BIT_GREY);
    {
        auto obj = CreatePolymorphicImage(image);
        obj->SetPixel(2, 1, 70000); // plane 0, left by SetVector
        EXPECT_EQ(obj->Clean, 0);
        obj->SetVector(plane(1), 1);
        EXPECT_EQ(obj->Clean, 1);
        obj->LocatePixelStream(0, 0);
        for (double v : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0}) // past a row's end into the next
            *obj << v;
        // Marks the plane as changed by hand after the stream writes, so that the next move stores
        // it.
        obj->Clean = 0;
        obj->SetVector(plane(2), 1);
        obj->SetPixel(0, 0, -1); // plane 2, left at destruction
    }
    auto u16 = [](const std::vector<std::uint8_t>& b, int i) {
        std::uint16_t v;
        // Copying the two bytes avoids reading a 16-bit value through a byte pointer.
        std::memcpy(&v, b.data() + 2 * i, 2);
        return v;
    };
    // Pixel (2, 1) has index 1 * 3 + 2 = 5, and 70000 keeps 4464 in 16 bits.
    EXPECT_EQ(u16(Leaf(image, 0), 5), 4464);
    const auto second = Leaf(image, 1);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(u16(second, i), i + 1);
    EXPECT_EQ(u16(Leaf(image, 2), 0), 65535);
    EXPECT_EQ(MM_DeleteImage(image), 1); // every lock was given back
}

// An object of a new image fills its planes in scratch memory: each reaches
// the store when stored, moved from or released, and bytes never written
// read as zero, also where an earlier fill on the thread left its own.
TEST_F(FamilyTest, NewImageObjectsStoreTheirPlanesWhole) {
    auto u16 = [](const std::vector<std::uint8_t>& b, int i) {
        std::uint16_t v;
        std::memcpy(&v, b.data() + 2 * i, 2);
        return v;
    };
    // Lists the nonzero pixels of a plane as index * 100000 + value. A 16-bit value stays below
    // 100000, so the two parts cannot mix: 7 at pixel 1 becomes 100007. An empty list means an
    // all-zero plane.
    auto written = [&](MM_IMAGE_HANDLE image, std::uint32_t z) {
        std::vector<int> at;
        const auto bytes = Leaf(image, z);
        for (int i = 0; i < 6; ++i)
            if (u16(bytes, i) != 0)
                at.push_back(i * 100000 + u16(bytes, i));
        return at;
    };
    MM_IMAGE_HANDLE image = create(3, 2, 4, MM_16_BIT_GREY);
    // Same plane size as the first image and filled after it, so leftovers of the earlier planes
    // would appear as extra entries.
    MM_IMAGE_HANDLE again = create(3, 2, 1, MM_16_BIT_GREY);
    {
        auto obj = CreateNewImageObject(image, false);
        ASSERT_NE(obj, nullptr);
        obj->SetVector(plane(0), 1);
        obj->SetPixel(1, 0, 7);
        // StorePlane also gives the plane up, so SetVector has to come before the next pixel
        // access.
        obj->StorePlane();
        EXPECT_EQ(obj->DataStart, nullptr);
        EXPECT_EQ(written(image, 0), std::vector<int>{100007});
        obj->SetVector(plane(1), 1); // stored unwritten: left as created
        obj->StorePlane();
        obj->SetVector(plane(2), 1);
        obj->SetPixel(0, 0, 5);
        obj->SetVector(plane(3), 1); // plane 2 stored on the move
        obj->SetPixel(2, 1, 9);      // plane 3 stored at the end
    }
    EXPECT_TRUE(written(image, 1).empty());
    EXPECT_EQ(written(image, 2), std::vector<int>{5});
    EXPECT_EQ(written(image, 3), std::vector<int>{500009});
    {
        auto obj = CreateNewImageObject(again, false);
        obj->SetVector(plane(0), 1);
        // Pixel (0, 1) has index 3. The earlier fills wrote to indices 0, 1 and 5, and none of
        // those may show here.
        obj->SetPixel(0, 1, 3);
    }
    EXPECT_EQ(written(again, 0), std::vector<int>{300003});
    EXPECT_EQ(MM_DeleteImage(image), 1); // no plane stayed locked
    EXPECT_EQ(MM_DeleteImage(again), 1);
}

// Moving to the plane an object holds unwritten keeps it locked as it is:
// a new image's plane is taken once (a view taken to be overwritten is not
// given up unwritten); a written plane is stored and locked anew. A new
// image filled whole after an image of its size was deleted holds only its
// own values.
TEST_F(FamilyTest, MovingToTheHeldPlaneLocksItOnlyWhenItWasWritten) {
    int locks = 0;
    // Counts the plane locks. The hook refers to the local counter, so it is removed before the
    // counter goes out of scope.
    SetPlaneLockHook([&](MM_IMAGE_HANDLE, const MM_VECTOR&) {
        ++locks;
        return false;
    });
    const MM_IMAGE_HANDLE old = create(64, 32, 1, MM_16_BIT_GREY);
    {
        auto obj = Open(old);
        // Opening has already locked plane 0, so this move adds no lock.
        obj->SetVector(plane(0), 1);
        EXPECT_EQ(locks, 1) << "held plane kept";
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                obj->SetPixel(x, y, 40000);
        obj->SetVector(plane(0), 1);
        EXPECT_EQ(locks, 2) << "written plane stored and locked anew";
        EXPECT_EQ(obj->GetPixel(5, 5), 40000.0);
    }
    EXPECT_EQ(MM_DeleteImage(old), 1);

    // Same width and height as the deleted image, whose pixels were all 40000, so memory taken
    // over from it would be noticed.
    const MM_IMAGE_HANDLE image = create(64, 32, 2, MM_16_BIT_GREY);
    locks = 0;
    {
        auto obj = CreateNewImageObject(image, true);
        ASSERT_NE(obj, nullptr);
        obj->SetVector(plane(0), 1);
        EXPECT_EQ(locks, 1);
        // The values run up to 63 + 100 * 31 = 3163 and identify their pixel, so a shifted row or
        // column would fail.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                obj->SetPixel(x, y, x + 100 * y);
        obj->StorePlane();
        obj->SetVector(plane(1), 1); // left unwritten
    }
    SetPlaneLockHook(nullptr);
    const auto first = Leaf(image, 0);
    // One flag gathers the result, which avoids up to 2048 separate failure messages.
    bool same = true;
    for (int i = 0; i < 64 * 32; ++i) {
        std::uint16_t v;
        std::memcpy(&v, first.data() + 2 * i, 2);
        same = same && v == (i % 64) + 100 * (i / 64);
    }
    EXPECT_TRUE(same);
    // The plane that was taken but not written must read as zeros, 4096 bytes of them.
    EXPECT_EQ(Leaf(image, 1), std::vector<std::uint8_t>(64 * 32 * 2, 0));
    EXPECT_EQ(MM_DeleteImage(image), 1);
}

// Plane extremes are computed on first request and kept until the object moves. Image extremes are
// kept for the object's life as far as this test goes, so pixels changed after the first request
// do not show in them.
TEST_F(FamilyTest, CachedExtremes) {
    MM_IMAGE_HANDLE image = create(3, 2, 3, MM_8_BIT_GREY);
    auto obj = CreatePolymorphicImage(image);
    // an all-zero plane reports 0 for both
    EXPECT_EQ(obj->GetPlaneMax(), 0.0);
    EXPECT_EQ(obj->GetPlaneMin(), 0.0);
    obj->SetPixel(1, 0, 40);
    EXPECT_EQ(obj->GetPlaneMax(), 0.0); // cached until the next SetVector
    obj->SetVector(plane(1), 1);
    // Plane 1 gets the image's maximum, 200, while the object later asks from plane 2, whose own
    // maximum is 100.
    obj->SetPixel(0, 0, 200);
    obj->SetPixel(1, 1, 7);
    obj->SetVector(plane(2), 1);
    obj->SetPixel(2, 1, 100);
    EXPECT_EQ(obj->GetPlaneMax(), 100.0);
    EXPECT_EQ(obj->GetPlaneMin(), 0.0);
    // The maximum lies on another plane, so the object has to visit the planes and then return to
    // plane 2 with its unsaved 100 intact.
    EXPECT_EQ(obj->GetMax(), 200.0);
    EXPECT_EQ(obj->GetMin(), 0.0);
    EXPECT_EQ(obj->MMVector.Position[2], 2u); // back on the plane it was on
    EXPECT_EQ(obj->GetPixel(2, 1), 100.0);
    obj->SetPixel(0, 0, 255);
    EXPECT_EQ(obj->GetMax(), 200.0); // never rescanned

    // Colour extremes compare luminances, so white is the maximum and the darker pixel the
    // minimum.
    auto colour = CreatePolymorphicImage(create(2, 1, 1, MM_24_BIT_COLOUR));
    colour->SetPixel(0, 0, double(0xFFFFFF));
    colour->SetPixel(1, 0, double(0x0A141E));
    EXPECT_EQ(colour->GetPlaneMax(), colour->GetPixel(0, 0));
    EXPECT_EQ(colour->GetPlaneMin(), colour->GetPixel(1, 0));
}

TEST_F(FamilyTest, NamesOfFullLengthAndRenames) {
    MM_IMAGE_HANDLE first = create(1, 1, 1, MM_8_BIT_GREY);
    MM_IMAGE_HANDLE second = create(1, 1, 1, MM_8_BIT_GREY);
    // 255 characters and the terminator fill a name buffer of 256 bytes, as declared further down.
    const std::string longName(255, 'n');
    ASSERT_EQ(MM_SetName(first, longName.c_str()), 1);
    auto obj = CreatePolymorphicImage(first);
    EXPECT_EQ(std::string(obj->GetName()), longName);

    Derived<T8BitGreyImage> byName(longName.c_str());
    EXPECT_EQ(byName.ImageHandle, first);
    EXPECT_EQ(std::string(byName.GetName()), longName);

    auto other = CreatePolymorphicImage(second);
    other->SetName("Result");
    EXPECT_STREQ(other->GetName(), "Result");
    obj->SetName("Result"); // taken: the store makes it unique
    char stored[256];
    // The object must report the name the store actually assigned, not the one that was asked for.
    // That name still begins with the requested one.
    EXPECT_STREQ(obj->GetName(), MM_GetName(first, stored));
    EXPECT_STRNE(obj->GetName(), "Result");
    EXPECT_EQ(std::strncmp(obj->GetName(), "Result", 6), 0);
}

} // namespace family_test
