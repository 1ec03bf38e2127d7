// What the tests of the fixed-header formats share: a disk store, fixture
// files from the Python generator (written from the formats' byte tables),
// the independent Python reader of written files, and leaf access.
#pragma once

#include "file_progress.h"
#include "last_error.h"

#include "imgio/imgio.h"

#include "testsupport/disk_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fixedformats {

namespace fs = std::filesystem;

// The generator's pattern: byte i of the pixel data.
inline std::string patternBytes(size_t n, int seed = 0) {
    std::string out(n, '\0');
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<char>((i * 37 + 11 + seed) & 0xFF);
    return out;
}

// What the independent reader saw in a file.
struct OracleFile {
    std::map<std::string, std::string> fields;
    std::vector<std::string> planes; // bytes, rows from the top
    std::string lut;                 // 768 bytes: red, green, blue parts
};

inline int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    throw std::invalid_argument(std::string("not a hex digit: ") + c);
}

// Digit by digit: the reader prints whole planes, and a substring per byte
// made this the test's hottest loop.
inline std::string fromHex(const std::string& hex) {
    std::string out(hex.size() / 2, '\0');
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(hexDigit(hex[2 * i]) * 16 + hexDigit(hex[2 * i + 1]));
    return out;
}

class FixedFormatsTest : public testsupport::DiskStoreTest {
protected:
    void SetUp() override {
        DiskStoreTest::SetUp();
        imgio::resetLastError();
        imgio::ClearFileProgress();
        MM_UI_HOOKS hooks{};
        hooks.WarningBox = [](const char*, const char*) {};
        hooks.YesNoBox = [](const char*, const char*) -> int32_t { return 1; };
        MM_SetUiHooks(&hooks);
    }
    void TearDown() override {
        MM_SetUiHooks(nullptr);
        DiskStoreTest::TearDown();
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // A fixture file made by the generator; the arguments are key=value.
    std::string fixture(const std::string& kind, const std::string& name,
                        const std::vector<std::string>& args = {}) {
        const std::string out = path(name);
        std::vector<std::string> argv{kind, out};
        argv.insert(argv.end(), args.begin(), args.end());
        const testsupport::CommandResult r =
            testsupport::runPython(script("fixed_formats_fixture.py"), argv);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return out;
    }

    // The independent reader's view of a file.
    OracleFile oracle(const std::string& kind, const std::string& file) {
        OracleFile o;
        const testsupport::CommandResult r =
            testsupport::runPython(script("fixed_formats_reader.py"), {kind, file});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::istringstream in(r.out);
        std::string line;
        while (std::getline(in, line)) {
            const size_t space = line.find(' ');
            const std::string key = line.substr(0, space);
            const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
            if (key == "plane")
                o.planes.push_back(fromHex(value.substr(value.find(' ') + 1)));
            else if (key == "lut")
                o.lut = fromHex(value);
            else
                o.fields[key] = value;
        }
        return o;
    }

    static std::string leaf(MM_IMAGE_HANDLE image, MM_VECTOR at = {}) {
        std::string out(MM_GetLeafSize(image), '\0');
        EXPECT_EQ(MM_ReadBufferFromLeaf(image, at, out.data(), uint32_t(out.size())), 1);
        return out;
    }
    static MM_VECTOR plane(uint32_t index, int dim = 2) {
        MM_VECTOR at{};
        at.Position[dim] = index;
        return at;
    }
    // An image whose planes hold the generator's pattern, plane p with seed p.
    MM_IMAGE_HANDLE patterned(MM_VECTOR s, int32_t type) {
        const MM_IMAGE_HANDLE image = create(s, type);
        EXPECT_NE(image, 0u);
        const uint32_t planes = MM_CalculateVectorLength(s);
        for (uint32_t p = 0; p < planes; ++p) {
            MM_VECTOR at{};
            MM_CalculateIndexVector(p, &at, &s);
            const std::string bytes = patternBytes(MM_GetLeafSize(image), int(p));
            fill(image, std::vector<char>(bytes.begin(), bytes.end()), at);
        }
        return image;
    }
    static uint32_t imageCount() {
        uint32_t n = 0;
        while (MM_GetImageHandle(n))
            ++n;
        return n;
    }
    static std::string dimName(MM_IMAGE_HANDLE image, int dim) {
        char name[64] = {};
        MM_GetDimName(image, dim, name);
        return name;
    }
    static std::string units(MM_IMAGE_HANDLE image, int dim) {
        char text[65] = {};
        MM_GetUnits(image, dim, text);
        return text;
    }
    static std::string lutBytes(MM_IMAGE_HANDLE image) {
        RGBQUAD lut[256];
        MM_GetLUT(image, lut);
        std::string out(768, '\0');
        for (int i = 0; i < 256; ++i) {
            out[i] = static_cast<char>(lut[i].rgbRed);
            out[256 + i] = static_cast<char>(lut[i].rgbGreen);
            out[512 + i] = static_cast<char>(lut[i].rgbBlue);
        }
        return out;
    }

private:
    // A script's text, run in the test's one interpreter: a process per
    // fixture and reading cost more than the formats' code under test.
    static std::string script(const std::string& name) {
        return testsupport::readFile(fs::path(TARVINE_SOURCE_DIR) /
                                     "imgio/tests/formats/shared_io" / name);
    }
};

} // namespace fixedformats
