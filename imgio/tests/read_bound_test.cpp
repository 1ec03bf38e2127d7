// Files that declare far more image than they hold, one table for every
// reader: each is refused with its format's code (or the silent 0 of the
// formats that set none) and leaves the store as it was. The same files
// whole, or cut short inside their data, still read. And the header probe
// tells what the readers make: a buffer of exactly its size takes any
// plane ReadTIFSliceData writes.
#include "last_error.h"
#include "le_bytes.h"
#include "raw_file.h"
#include "read_bound.h"
#include "tiff_builder.h"

#include "imgio/imgio.h"
#include "imgio/imgio_bitmap_formats.h"
#include "imgio/imgio_camera_formats.h"
#include "imgio/imgio_fixed_formats.h"
#include "imgio/imgio_jpeg_ics.h"

#include "pixel/pixel_types.h"
#include "testsupport/disk_store.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace imgio {
MM_IMAGE_HANDLE ReadPICFile(const char* path);
MM_IMAGE_HANDLE ReadPI(const char* path);
} // namespace imgio

namespace readbound {

namespace fs = std::filesystem;

std::string pattern(size_t n) {
    std::string out(n, '\0');
    for (size_t i = 0; i < n; ++i)
        out[i] = char((i * 37 + 11) & 0xFF);
    return out;
}

uint32_t imageCount() {
    uint32_t n = 0;
    while (MM_GetImageHandle(n))
        ++n;
    return n;
}

std::string leafBytes(MM_IMAGE_HANDLE image, MM_VECTOR at = {}) {
    std::string out(MM_GetLeafSize(image), '\0');
    EXPECT_EQ(MM_ReadBufferFromLeaf(image, at, out.data(), uint32_t(out.size())), 1);
    return out;
}

// Photometrics: "PMIS", header length 172, width and height at 12 and 14.
std::string pmi(uint16_t width, uint16_t height, size_t pixelBytes) {
    std::string b(172, '\0');
    std::memcpy(b.data(), "PMIS", 4);
    put16(b, 4, 172);
    put16(b, 12, width);
    put16(b, 14, height);
    return b + pattern(pixelBytes);
}

// BioRad PIC: nx, ny, npic at 0, byte format at 14, file id 12345 at 54.
std::string pic(uint16_t nx, uint16_t ny, uint16_t planes, size_t pixelBytes, bool bytes = true) {
    std::string b(76, '\0');
    put16(b, 0, nx);
    put16(b, 2, ny);
    put16(b, 4, planes);
    put16(b, 14, bytes ? 1 : 0);
    put16(b, 54, 12345);
    return b + pattern(pixelBytes);
}

// Micro Voxel: magic 30000 at 92, width, height, frames, bits at 94..102.
std::string mvx(int16_t width, int16_t height, int16_t frames, size_t pixelBytes) {
    std::string b(256, '\0');
    put16(b, 92, 30000);
    put16(b, 94, uint16_t(width));
    put16(b, 96, uint16_t(height));
    put16(b, 98, uint16_t(frames));
    put16(b, 102, 8);
    return b + pattern(pixelBytes);
}

// Fenestra: magic, extent x1, x2, y1, y2 at 0; pixel code 1 (8 bits) at 810.
std::string fen(uint16_t magic, int16_t x2, int16_t y2, const std::string& body) {
    std::string b(1024, '\0');
    put16(b, 0, magic);
    put16(b, 4, uint16_t(x2));
    put16(b, 8, uint16_t(y2));
    b[810] = 1;
    return b + body;
}

// Targa: image type, width and height at 2, 12, 14; 24 bits a pixel.
std::string tga(uint8_t type, uint16_t width, uint16_t height, const std::string& body) {
    std::string b(18, '\0');
    b[2] = char(type);
    put16(b, 12, width);
    put16(b, 14, height);
    b[16] = 24;
    return b + body + std::string(8, '\0');
}

// A bitmap's info header; "BM" with a pixel offset, or bytes that are not.
std::string dib(bool bm, int32_t width, int32_t height, size_t pixelBytes) {
    std::string b(54, '\0');
    if (bm) {
        b[0] = 'B';
        b[1] = 'M';
        put32(b, 10, 54);
    }
    put32(b, 14, 40);
    put32(b, 18, uint32_t(width));
    put32(b, 22, uint32_t(height));
    put16(b, 26, 1);
    put16(b, 28, 24);
    return b + pattern(pixelBytes);
}

// MIF: width and height at 2 and 4, pixels at 10.
std::string mif(uint16_t width, uint16_t height, size_t pixelBytes) {
    std::string b(10, '\0');
    put16(b, 2, width);
    put16(b, 4, height);
    return b + pattern(pixelBytes);
}

// Visilog: magic 26929, width and height as int32, pixels at 76.
std::string vlg(int32_t width, int32_t height, size_t pixelBytes) {
    std::string b(76, '\0');
    put32(b, 0, 26929);
    put32(b, 4, uint32_t(width));
    put32(b, 8, uint32_t(height));
    return b + pattern(pixelBytes);
}

// Princeton SPE: width at 42, type 3 (16 bits) at 108, height at 656,
// frames at 1446; data at 4100.
std::string spe(uint16_t width, uint16_t height, int32_t frames, size_t pixelBytes) {
    std::string b(4100, '\0');
    put16(b, 42, width);
    put16(b, 108, 3);
    put16(b, 656, height);
    put32(b, 1446, uint32_t(frames));
    return b + pattern(pixelBytes);
}

// A 16-bit little-endian TIFF strip of a grey image, plain or PackBits.
std::string tiff16(uint32_t w, uint32_t h, const std::string& strip, uint16_t compression = 1) {
    return greyTiff(w, h, strip, compression, {}, false, 16);
}

// Runs of PackBits: n bytes of value v in packets of up to 128.
std::string packBitsRun(size_t n, char v) {
    std::string out;
    for (; n > 0; n -= std::min<size_t>(n, 128)) {
        const size_t k = std::min<size_t>(n, 128);
        out += char(1 - int(k));
        out += v;
    }
    return out;
}

// The stored image header: pixel type at 3, each dimension's name (16
// bytes) and size at 284 + 100 d.
std::string storedHeader(uint8_t type, const std::vector<std::pair<std::string, uint32_t>>& dims) {
    std::string mm(1456, '\0');
    mm[3] = char(type);
    for (size_t d = 0; d < dims.size(); ++d) {
        std::memcpy(mm.data() + 284 + 100 * d, dims[d].first.data(),
                    std::min<size_t>(dims[d].first.size(), 15));
        put32(mm, 300 + 100 * d, dims[d].second);
    }
    return mm;
}

TestEntry storedHeaderEntry(const std::string& mm) {
    return {34361, 1, uint32_t(mm.size()), {}, mm};
}

class ReadBound : public testsupport::DiskStoreTest {
protected:
    void SetUp() override {
        DiskStoreTest::SetUp();
        imgio::resetLastError();
    }
    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path p = dir_.path() / name;
        testsupport::writeFile(p, bytes);
        return p.string();
    }
    static std::string sample(const std::string& relative) {
        std::ifstream in(fs::path(TARVINE_TESTDATA_DIR) / relative, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // A JPEG sample with its frame header claiming width x height.
    static std::string jpegClaiming(const std::string& relative, uint16_t width, uint16_t height) {
        std::string j = sample(relative);
        for (size_t i = 0; i + 9 < j.size(); ++i)
            if (uint8_t(j[i]) == 0xFF && (uint8_t(j[i + 1]) == 0xC0 || uint8_t(j[i + 1]) == 0xC2)) {
                j[i + 5] = char(height >> 8);
                j[i + 6] = char(height & 0xFF);
                j[i + 7] = char(width >> 8);
                j[i + 8] = char(width & 0xFF);
                break;
            }
        return j;
    }
    std::string ics(const std::string& name, int x, int y, const std::string& data, bool gzip) {
        const std::string header = "\t\nics_version\t1.0\nfilename\t" + name +
                                   "\nlayout\tparameters\t3\nlayout\torder\tbits\tx\ty\n"
                                   "layout\tsizes\t8\t" +
                                   std::to_string(x) + "\t" + std::to_string(y) +
                                   "\nrepresentation\tformat\tinteger\n"
                                   "representation\tsign\tunsigned\n"
                                   "representation\tcompression\t" +
                                   (gzip ? "gzip" : "uncompressed") + "\n";
        std::string ids = data;
        if (gzip) {
            uLongf n = compressBound(uLong(data.size())) + 32;
            std::string packed(n, '\0');
            z_stream z{};
            deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
            z.avail_in = uInt(data.size());
            z.next_out = reinterpret_cast<Bytef*>(packed.data());
            z.avail_out = uInt(n);
            deflate(&z, Z_FINISH);
            packed.resize(z.total_out);
            deflateEnd(&z);
            ids = packed;
        }
        write(name + ".ids", ids);
        return write(name + ".ics", header);
    }
};

using Reader = std::function<MM_IMAGE_HANDLE(const char*)>;

// An 8-bit TIFF whose one strip of w x h bytes follows its directory and
// holds only `data`: a file cut short inside its pixels.
std::string stripAtTheEnd(uint32_t w, uint32_t h, const std::string& data) {
    const auto build = [&](uint32_t at) {
        return greyTiff(w, h, "", 1, {{273, 4, 1, {at}, {}}, {279, 4, 1, {w * h}, {}}});
    };
    const std::string head = build(uint32_t(build(0).size()));
    return head + data;
}

MM_IMAGE_HANDLE readRaw(const char* path, uint32_t width, uint32_t height) {
    imgio::raw::RawLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bitsPerPixel = 8;
    return imgio::raw::readRawWithLayout(path, layout);
}

TEST(ReadBoundRule, PlainDataNeedsItsFirstRowAndCodedDataItsRatio) {
    using imgio::DataCoding;
    EXPECT_TRUE(imgio::plainDataFits(110, 100, 10));
    EXPECT_FALSE(imgio::plainDataFits(109, 100, 10));
    EXPECT_FALSE(imgio::plainDataFits(50, 100, 1));
    EXPECT_FALSE(imgio::plainDataFits(100, 0, 0));
    EXPECT_FALSE(imgio::plainDataFits(UINT64_MAX, UINT64_MAX - 1, 5));
    EXPECT_TRUE(imgio::codedDataFits(64 * 100, 100, DataCoding::PackBits));
    EXPECT_FALSE(imgio::codedDataFits(64 * 100 + 1, 100, DataCoding::PackBits));
    EXPECT_FALSE(imgio::codedDataFits(UINT64_MAX, 1, DataCoding::Lzw));
    EXPECT_EQ(imgio::declaredImageBytes(46000, 46000, 1, MM_16_BIT_GREY), 46000ull * 46000 * 2);
    EXPECT_EQ(imgio::declaredImageBytes(1u << 31, 1u << 31, 1u << 31, MM_32_BIT_FLOAT), UINT64_MAX);
    // Every ratio stated is at least what its codec gives on a run of equal
    // bytes, the codec's best case (PackBits: 128 from 2; deflate ~1030).
    EXPECT_GE(imgio::readBoundRatio(DataCoding::PackBits), 64u);
    uLongf packed = compressBound(1 << 20);
    std::vector<Bytef> out(packed);
    const std::vector<Bytef> zeros(1 << 20, 0);
    ASSERT_EQ(compress2(out.data(), &packed, zeros.data(), zeros.size(), 9), Z_OK);
    EXPECT_LE(zeros.size(), packed * imgio::readBoundRatio(DataCoding::Deflate));
    // A fuzz target's multiple of plain data: one file row per image row,
    // widened at most 8 times.
    EXPECT_TRUE(imgio::imageWithinInputBound(8 * 100 * 50, 100, 50, DataCoding::Plain));
    EXPECT_FALSE(imgio::imageWithinInputBound(8 * 100 * 50 + 1, 100, 50, DataCoding::Plain));
}

TEST_F(ReadBound, DeclaredSizesBeyondTheFileMakeNoImage) {
    const Reader picSlice = [](const char* p) {
        MM_VECTOR at{};
        return ReadPICSlice(p, &at);
    };
    const Reader mvxSlice = [](const char* p) {
        MM_VECTOR at{};
        return ReadMVXSlice(p, &at);
    };
    const Reader tifSlice = [](const char* p) {
        MM_VECTOR at{};
        return ReadTIFSlice(p, &at);
    };
    const Reader raw = [](const char* p) { return readRaw(p, 60000, 60000); };
    const std::string lzwHuge = greyTiff(46000, 46000, std::string(10, '\x80'), 5);
    const struct {
        const char* name;
        std::string bytes;
        Reader read;
        int32_t code;
    } cases[] = {
        // The TIFF of 186 bytes at 46000 x 46000 whose strip is past the end.
        {"strip_past_end.tif", greyTiff(46000, 46000, "", 1, {{273, 4, 1, {100000}, {}}}), ReadTIF,
         0x602},
        {"strip_past_end_slice.tif", greyTiff(46000, 46000, "", 1, {{273, 4, 1, {100000}, {}}}),
         tifSlice, 0x602},
        {"lzw_beyond_ratio.tif", lzwHuge, ReadTIF, 0x602},
        {"packbits_beyond_ratio.tif", tiff16(4000, 4000, packBitsRun(2000, 7), 32773), ReadTIF,
         0x602},
        {"no_strips.tif", greyTiff(8, 8, pattern(64), 1, {{273, 0, 0, {}, {}}}), ReadTIF, 0x602},
        // The 339-byte JPEG's kind: a small file whose frame claims 46000^2.
        {"huge_frame.jpg", jpegClaiming("jpeg/libjpeg-turbo/testorig.jpg", 46000, 46000), ReadJPEG,
         0xC02},
        {"cut.jpg", sample("jpeg/libjpeg-turbo/testorig.jpg").substr(0, 3000), ReadJPEG, 0xC02},
        // The PIC of 140 bytes at 32767 x 32767 x 2 and the PMI of 236.
        {"huge.pic", pic(32767, 32767, 2, 64), imgio::ReadPICFile, 0},
        {"huge_slice.pic", pic(32767, 32767, 2, 64), picSlice, 0},
        {"zero_planes.pic", pic(4, 4, 0, 16), imgio::ReadPICFile, 0},
        {"minus_planes.pic", pic(4, 4, uint16_t(-3), 16), imgio::ReadPICFile, 0},
        {"huge.pmi", pmi(32767, 32767, 64), ReadPMI, 0},
        {"huge.mvx", mvx(32767, 32767, 5, 100), ReadMVX, 0x502},
        {"huge_slice.mvx", mvx(32767, 32767, 5, 100), mvxSlice, 0x502},
        {"zero_frames.mvx", mvx(4, 4, 0, 16), ReadMVX, 0x502},
        {"minus_frames.mvx", mvx(4, 4, -2, 16), ReadMVX, 0x502},
        {"huge_plain.img", fen(1955, 30000, 30000, pattern(100)), ReadFEN, 0x202},
        {"huge_coded.img", fen(1956, 30000, 30000, std::string("\0\0\0\0\x2f\x75\x81\x07", 8)),
         ReadFEN, 0x202},
        {"huge_plain.tga", tga(2, 65534, 65534, pattern(100)), ReadTGA, 0},
        {"huge_coded.tga", tga(10, 65534, 65534, std::string(100, '\xff')), ReadTGA, 0},
        {"huge_not_bm.bmp", dib(false, 30000, 30000, 0), ReadDIB, 0x102},
        {"huge_bm.bmp", dib(true, 30000, -30000, 300), ReadDIB, 0x102},
        {"huge.mif", mif(60000, 60000, 100), ReadMIF, 0},
        {"huge.vlg", vlg(60000, 60000, 100), ReadVLG, 0},
        {"huge.spe", spe(60000, 60000, 1, 100), imgio::ReadPI, 0x702},
        {"many_frames.spe", spe(60000, 60000, 1000, 100), imgio::ReadPI, 0x702},
        {"minus_frames.spe", spe(4, 4, -1, 32), imgio::ReadPI, 0x702},
        {"huge.raw", pattern(1000), raw, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        imgio::resetLastError();
        const uint32_t before = imageCount();
        const std::string file = write(c.name, c.bytes);
        EXPECT_EQ(c.read(file.c_str()), 0u);
        EXPECT_EQ(FM_GetLastError(), c.code) << imgio::lastErrorText();
        EXPECT_EQ(imageCount(), before);
    }

    // ICS: a plain data file without its first row, and a gzip one whose
    // 100 bytes cannot inflate to the 900 MB its sizes declare.
    for (const bool gzip : {false, true}) {
        SCOPED_TRACE(gzip ? "gzip ics" : "plain ics");
        imgio::resetLastError();
        const uint32_t before = imageCount();
        const std::string header =
            ics(gzip ? "huge_gz" : "huge", 30000, 30000, gzip ? pattern(100) : pattern(20), gzip);
        EXPECT_EQ(ReadICS(header.c_str()), 0u);
        EXPECT_EQ(FM_GetLastError(), 0xA02);
        EXPECT_EQ(imageCount(), before);
    }
}

TEST_F(ReadBound, WholeAndCutShortFilesStillRead) {
    // Cut inside the data: what the file holds (TIFF: its whole rows), the
    // rest zero.
    struct Case {
        const char* name;
        std::string bytes;
        Reader read;
        size_t dataStart, planeBytes;
    };
    const Reader raw = [](const char* p) { return readRaw(p, 10, 6); };
    const Case cases[] = {
        {"cut.tif", stripAtTheEnd(10, 6, pattern(20)), ReadTIF, stripAtTheEnd(10, 6, "").size(),
         60},
        {"cut.pmi", pmi(10, 6, 50), ReadPMI, 172, 120},
        {"cut.pic", pic(10, 6, 1, 25), imgio::ReadPICFile, 76, 60},
        {"cut_plain.img", fen(1955, 9, 5, pattern(25)), ReadFEN, 1024, 60},
        {"cut.vlg", vlg(10, 6, 25), ReadVLG, 76, 60},
        {"cut.raw", pattern(25), raw, 0, 60},
        {"whole.pmi", pmi(10, 6, 120), ReadPMI, 172, 120},
        {"whole.mif", mif(10, 6, 60), ReadMIF, 10, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = write(c.name, c.bytes);
        const MM_IMAGE_HANDLE image = c.read(file.c_str());
        ASSERT_NE(image, 0u) << imgio::lastErrorText();
        const std::string plane = leafBytes(image);
        ASSERT_EQ(plane.size(), c.planeBytes);
        const size_t got = std::min(c.bytes.size() - c.dataStart, c.planeBytes);
        EXPECT_EQ(plane.substr(0, got), c.bytes.substr(c.dataStart, got));
        EXPECT_EQ(plane.substr(got), std::string(c.planeBytes - got, '\0'));
        MM_DeleteImage(image);
    }
    // Coded data within its ratio: PackBits runs of 128 from 2 bytes, an
    // LZW strip and a JPEG sample read whole.
    const std::string runs = write("runs.tif", tiff16(64, 64, packBitsRun(64 * 64 * 2, 9), 32773));
    const MM_IMAGE_HANDLE packed = ReadTIF(runs.c_str());
    ASSERT_NE(packed, 0u) << imgio::lastErrorText();
    EXPECT_EQ(leafBytes(packed), std::string(64 * 64 * 2, '\x09'));
    const std::string jpeg = write("whole.jpg", sample("jpeg/libjpeg-turbo/testorig.jpg"));
    const MM_IMAGE_HANDLE decoded = ReadJPEG(jpeg.c_str());
    ASSERT_NE(decoded, 0u) << imgio::lastErrorText();
    EXPECT_EQ(MM_GetSize(decoded, 0), 227u);
    const std::string arith = write("ari.jpg", sample("jpeg/libjpeg-turbo/testimgari.jpg"));
    EXPECT_NE(ReadJPEG(arith.c_str()), 0u) << imgio::lastErrorText();
    const std::string ics8 = ics("small", 10, 6, pattern(25), false);
    EXPECT_NE(ReadICS(ics8.c_str()), 0u) << imgio::lastErrorText();
    const std::string icsGz = ics("small_gz", 100, 60, std::string(6000, '\0'), true);
    EXPECT_NE(ReadICS(icsGz.c_str()), 0u) << imgio::lastErrorText();
}

// The probe's record, then one plane into a buffer of exactly the bytes the
// record promises: the buffer is its own allocation, so the sanitizer sees
// any write past it.
class ProbeThenSlice : public ReadBound {
protected:
    FM_FILE_RECORD record(const std::string& path) {
        FM_FILE_RECORD r{};
        std::strncpy(r.FileName, path.c_str(), sizeof r.FileName - 1);
        return r;
    }
    void expectProbeAgrees(const std::string& path, MM_IMAGE_HANDLE read) {
        FM_IMAGE_HEADER h{};
        ASSERT_EQ(FM_ReadImageHeader(path.c_str(), &h), 1);
        ASSERT_NE(read, 0u) << imgio::lastErrorText();
        EXPECT_EQ(int32_t(h.ImageType), MM_GetImageType(read));
        for (int d = 0; d < 10; ++d)
            EXPECT_EQ(h.Size[d], MM_GetSize(read, d)) << "dimension " << d;
    }
};

TEST_F(ProbeThenSlice, TheBufferOfTheProbesSizeTakesEveryPlane) {
    const std::string grey16 = pattern(8 * 4 * 2);
    TiffBuilder pages;
    const std::string mm = storedHeader(MM_16_BIT_GREY, {{"x", 8}, {"y", 4}, {"t", 2}});
    for (int p = 0; p < 2; ++p) {
        const uint32_t at = pages.addData(pattern(64 + p));
        // Each directory a page (SubfileType 2): the reader takes no other
        // directory for a plane.
        pages.addDirectory({{254, 4, 1, {2}, {}},
                            {256, 3, 1, {8}, {}},
                            {257, 3, 1, {4}, {}},
                            {258, 3, 1, {16}, {}},
                            {259, 3, 1, {1}, {}},
                            {262, 3, 1, {1}, {}},
                            {273, 4, 1, {at}, {}},
                            {277, 3, 1, {1}, {}},
                            {278, 3, 1, {4}, {}},
                            {279, 4, 1, {64}, {}},
                            storedHeaderEntry(mm)});
    }
    TiffBuilder rgb;
    const uint32_t rgbAt = rgb.addData(pattern(6 * 3 * 3));
    rgb.addDirectory({{256, 3, 1, {6}, {}},
                      {257, 3, 1, {3}, {}},
                      {258, 3, 3, {8, 8, 8}, {}},
                      {259, 3, 1, {1}, {}},
                      {262, 3, 1, {2}, {}},
                      {273, 4, 1, {rgbAt}, {}},
                      {277, 3, 1, {3}, {}},
                      {278, 3, 1, {3}, {}},
                      {279, 4, 1, {54}, {}}});
    const struct {
        const char* name;
        std::string bytes;
        uint32_t planes;
    } cases[] = {
        {"grey8.tif", greyTiff(16, 16, pattern(256)), 1},
        {"grey16.tif", tiff16(8, 4, grey16), 1},
        // The stored header says 8 bits over 16-bit rows: the rows win, and
        // the record says so, so the buffer takes the 16-bit plane.
        {"header_says_8.tif",
         greyTiff(16, 16, pattern(512), 1,
                  {storedHeaderEntry(storedHeader(MM_8_BIT_GREY, {{"x", 16}, {"y", 16}}))}, false,
                  16),
         1},
        {"rgb.tif", rgb.bytes(), 1},
        {"pages.tif", pages.bytes(), 2},
        {"grey4.tif", greyTiff(7, 3, pattern(12), 1, {}, false, 4), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.name, c.bytes);
        FM_IMAGE_HEADER h{};
        ASSERT_EQ(FM_ReadImageHeader(path.c_str(), &h), 1);
        EXPECT_EQ(h.Size[2], c.planes);
        const size_t bytes =
            size_t{h.Size[0]} * h.Size[1] * pixel::PixelBytes(int32_t(h.ImageType));
        // The slice reads first: once the file is in the store, its path
        // names the stored image.
        FM_FILE_RECORD r = record(path);
        std::vector<std::string> planes;
        for (uint32_t p = 0; p < c.planes; ++p) {
            const auto buffer = std::make_unique<uint8_t[]>(bytes);
            MM_VECTOR at{};
            at.Position[2] = p;
            ASSERT_EQ(FM_ReadImageSliceData(&r, &at, buffer.get()), 1) << imgio::lastErrorText();
            planes.emplace_back(reinterpret_cast<const char*>(buffer.get()), bytes);
        }
        const MM_IMAGE_HANDLE whole = ReadTIF(path.c_str());
        expectProbeAgrees(path, whole);
        for (uint32_t p = 0; p < c.planes; ++p) {
            MM_VECTOR at{};
            at.Position[2] = p;
            EXPECT_EQ(planes[p], leafBytes(whole, at)) << "plane " << p;
        }
        MM_DeleteImage(whole);
    }
    // Bitmaps and Micro Voxel stacks: the record is what their readers make
    // (32-bit bitmaps become 24-bit colour, a top-down height its size), and
    // files they refuse have none.
    std::string bgra = dib(true, 5, -3, 5 * 3 * 4);
    put16(bgra, 28, 32);
    const std::string bmp = write("bgra.bmp", bgra);
    expectProbeAgrees(bmp, ReadDIB(bmp.c_str()));
    const std::string stack = write("stack.mvx", mvx(5, 3, 2, 30));
    expectProbeAgrees(stack, ReadMVX(stack.c_str()));
    for (const auto& [name, bytes] :
         {std::pair<std::string, std::string>{"refused.bmp", dib(true, 30000, 30000, 30)},
          {"refused.mvx", mvx(32767, 32767, 5, 100)},
          {"refused.tif", greyTiff(46000, 46000, "", 1, {{273, 4, 1, {100000}, {}}})}}) {
        SCOPED_TRACE(name);
        FM_IMAGE_HEADER h{};
        EXPECT_EQ(FM_ReadImageHeader(write(name, bytes).c_str(), &h), 0);
    }
}

} // namespace readbound
