// The header block's bytes, read from the store's file by an independent
// reader written from the documented field table.
#include "image_fixture.h"

using namespace storetest;

namespace header_layout_test {

// Every format starts with '<', little-endian without padding, so the offsets alone fix the
// layout. A dimension record takes 100 bytes: name 16, size 4, origin and resolution 8 each, units
// 64. Ten of them from 284 end at 1284, where the channel dimension is read; the grey record at
// 1344 has the same shape and ends at 1444. Handles vary between runs, so those expected to be set
// are printed only as zero or not.
const char kHeaderReader[] = R"PY(
import struct, sys
b = open(sys.argv[1], 'rb').read()
def text(off, n):
    return b[off:off + n].split(b'\0')[0].decode()
print('length', len(b))
flag, status, ptype = struct.unpack_from('<hBB', b, 0)
print('flag', flag, 'status', status, 'type', ptype)
print('name', text(4, 256), 'byte259', b[259])
root, ncol, colours, allc, csize, comment = struct.unpack_from('<IiIIII', b, 260)
print('handles', root != 0, ncol, colours != 0, allc, csize, comment)
for d in range(10):
    off = 284 + 100 * d
    size, = struct.unpack_from('<I', b, off + 16)
    org, res = struct.unpack_from('<dd', b, off + 20)
    print('dim', d, repr(text(off, 16)), size, org, res, repr(text(off + 36, 64)))
chdim, = struct.unpack_from('<H', b, 1284)
print('channeldim', chdim)
mn, mx = struct.unpack_from('<dd', b, 1308)
maptable, = struct.unpack_from('<I', b, 1324)
gamma, offset = struct.unpack_from('<dd', b, 1328)
print('values', mn, mx, maptable != 0, gamma, offset)
gorg, gres = struct.unpack_from('<dd', b, 1344 + 20)
print('grey', repr(text(1344, 16)), gorg, gres, repr(text(1344 + 36, 64)))
thumb, ufsize, uf = struct.unpack_from('<III', b, 1444)
print('tail', thumb != 0, ufsize, uf != 0)
)PY";

// The added newline ties the match to the end of a line, so "channeldim 3" does not match
// "channeldim 30".
bool has(const std::string& out, const std::string& line) {
    return out.find(line + "\n") != std::string::npos;
}

TEST_F(ImageTest, HeaderBlockBytesFollowTheFieldTable) {
    TARVINE_REQUIRE_TOOL(testsupport::python());
    MM_IMAGE_HANDLE image = MM_CreateNDIM(vec({7, 5, 2, 3}), MM_16_BIT_GREY, 0);
    ASSERT_NE(image, 0u);
    // A negative flag shows that the field is signed: read as unsigned it would print 65534.
    ASSERT_EQ(MM_SetHeaderFlag(image, -2), 1);
    ASSERT_EQ(MM_LockImage(image), 1);
    ASSERT_EQ(MM_SetName(image, "Known fields"), 1);
    ASSERT_EQ(MM_SetDimName(image, 3, "wavelength"), 1);
    ASSERT_EQ(MM_SetOrigin(image, 2, -1.25), 1);
    ASSERT_EQ(MM_SetResolution(image, 2, 0.5), 1);
    ASSERT_EQ(MM_SetUnits(image, 2, "mm"), 1);
    ASSERT_EQ(MM_SetMinValue(image, -3.5), 1);
    ASSERT_EQ(MM_SetMaxValue(image, 4096.0), 1);
    ASSERT_EQ(MM_SetGamma(image, 0.75), 1);
    ASSERT_EQ(MM_SetOffset(image, 12.0), 1);
    ASSERT_EQ(MM_SetGname(image, "Intensity"), 1);
    ASSERT_EQ(MM_SetGorg(image, 2.0), 1);
    // Must come before the purge: this read turns the name "wavelength" into the stored channel
    // dimension that the reader expects.
    ASSERT_EQ(MM_GetChannelDim(image), 3);
    uint8_t user[40] = {1, 2, 3};
    ASSERT_EQ(MM_WriteUserField(image, user, sizeof user), 1);
    std::string file = leafFile(image);
    // The reader is a separate process and sees only the file, so the purge follows the last
    // header change.
    MM_PurgeDirtyBlocks();

    auto r = testsupport::runPython(kHeaderReader, {file});
    // A file too short for a field makes the script raise, which ends up here with Python's
    // message.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string& out = r.out;
    // The last three 4-byte words start at 1444, which gives 1456.
    EXPECT_TRUE(has(out, "length 1456")) << out;
    EXPECT_TRUE(has(out, "flag -2 status 1 type 5")) << out;
    EXPECT_TRUE(has(out, "name Known fields byte259 0")) << out;
    EXPECT_TRUE(has(out, "handles True 0 True 0 0 0")) << out;
    EXPECT_TRUE(has(out, "dim 0 'x' 7 0.0 1.0 'um'")) << out;
    EXPECT_TRUE(has(out, "dim 1 'y' 5 0.0 1.0 'um'")) << out;
    EXPECT_TRUE(has(out, "dim 2 '' 2 -1.25 0.5 'mm'")) << out;
    EXPECT_TRUE(has(out, "dim 3 'wavelength' 3 0.0 1.0 ''")) << out;
    // A dimension not given at creation has size 1 and origin 1.0, where the given ones start at
    // 0.0.
    EXPECT_TRUE(has(out, "dim 8 '' 1 1.0 1.0 ''")) << out;
    EXPECT_TRUE(has(out, "channeldim 3")) << out;
    EXPECT_TRUE(has(out, "values -3.5 4096.0 True 0.75 12.0")) << out;
    // Resolution 1.0 and 'lux' were never set above; they are the defaults.
    EXPECT_TRUE(has(out, "grey 'Intensity' 2.0 1.0 'lux'")) << out;
    EXPECT_TRUE(has(out, "tail False 40 True")) << out;
}

} // namespace header_layout_test
