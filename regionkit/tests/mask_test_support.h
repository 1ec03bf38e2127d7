// Masks in tests: chains from point lists or raw bytes, the vertices a
// chain walks, a mask's records and pixels, and the numpy model of masks.
#pragma once

#include "regionkit/regionkit.h"

#include "chain_test_support.h"
#include "testsupport/testsupport.h"

#include "platform/global_memory.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace masktest {

using Outline = std::vector<POINT>;

// A chain of closed segments through the outlines' points.
inline std::uint32_t ClosedChain(const std::vector<Outline>& outlines) {
    std::uint32_t chain = 0;
    for (const Outline& o : outlines) {
        auto* pts = const_cast<POINT*>(o.data());
        chain = chain == 0 ? ROI_CreateChainFromPoints(pts, int(o.size()), 1)
                           : ROI_AppendChainFromPoints(chain, pts, int(o.size()), 1);
    }
    return chain;
}

// A chain block holding exactly the given bytes and the end mark.
inline std::uint32_t RawChain(const std::vector<std::uint8_t>& segments) {
    std::vector<std::uint8_t> bytes = segments;
    bytes.push_back(255);
    bytes.push_back(255);
    const std::uint32_t h = GlobalAlloc(GHND, bytes.size());
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

// Each segment's positions after every step.
inline std::vector<Outline> ChainVertices(std::uint32_t chain) {
    static const int dx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    static const int dy[8] = {0, -1, -1, -1, 0, 1, 1, 1};
    const std::vector<std::uint8_t> b = regiontest::Bytes(chain);
    std::vector<Outline> out;
    std::size_t i = 0;
    while (i + 1 < b.size() && !(b[i] == 255 && b[i + 1] == 255)) {
        std::int32_t h[3];
        std::memcpy(h, b.data() + i, 12);
        POINT p{h[1], h[2]};
        Outline o;
        for (i += 12; b[i] != 13; ++i) {
            p.x += dx[b[i]];
            p.y += dy[b[i]];
            o.push_back(p);
        }
        ++i;
        out.push_back(o);
    }
    return out;
}

// Record 0 and the runs.
struct MaskRecords {
    RLE header{};
    std::vector<RLE> runs;
    std::size_t blockSize = 0;
};

inline MaskRecords ReadMask(std::uint32_t mask) {
    MaskRecords m;
    m.blockSize = GlobalSize(mask);
    const auto* r = static_cast<const RLE*>(GlobalLock(mask));
    if (r == nullptr)
        return m;
    m.header = r[0];
    m.runs.assign(r + 1, r + 1 + m.header.Line);
    GlobalUnlock(mask);
    return m;
}

// The mask's pixels in the window [0, w) x [0, h) as '#' and '.'.
inline std::vector<std::string> MaskRows(const MaskRecords& m, int w, int h) {
    std::vector<std::string> rows(std::size_t(h), std::string(std::size_t(w), '.'));
    for (const RLE& r : m.runs)
        for (int x = r.Start; x <= r.End; ++x)
            if (r.Line >= 0 && r.Line < h && x >= 0 && x < w)
                rows[std::size_t(r.Line)][std::size_t(x)] = '#';
    return rows;
}

struct ModelCase {
    int w = 0;
    int h = 0;
    std::vector<Outline> segments;
};

// The masks of oracle/mask_model.py ("winding" or "skimage") for every
// case, in one run of the interpreter.
inline std::vector<std::vector<std::string>> ModelMasks(const std::string& model,
                                                        const std::vector<ModelCase>& cases) {
    std::ostringstream in;
    for (const ModelCase& c : cases) {
        in << "case " << c.w << " " << c.h << "\n";
        for (const Outline& s : c.segments) {
            for (const POINT& p : s)
                in << p.x << "," << p.y << " ";
            in << "\n";
        }
        in << "end\n";
    }
    const auto r = testsupport::run(
        {testsupport::python(),
         std::string(TARVINE_SOURCE_DIR) + "/regionkit/tests/oracle/mask_model.py", model},
        in.str());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::vector<std::string>> out;
    std::istringstream lines(r.out);
    for (const ModelCase& c : cases) {
        std::vector<std::string> rows;
        for (int y = 0; y < c.h; ++y) {
            std::string line;
            std::getline(lines, line);
            rows.push_back(line);
        }
        out.push_back(rows);
    }
    return out;
}

} // namespace masktest
