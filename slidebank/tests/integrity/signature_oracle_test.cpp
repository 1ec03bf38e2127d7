// Judges trailers with the openssl command line: the key is rebuilt from the
// trailer's blob and the signature reversed outside our code, and trailers
// made from openssl's own keys and signatures must verify here.
#include <random>

#include <gtest/gtest.h>
#include <testsupport/testsupport.h>

#include "core/integrity/crypt_utility.h"
#include "integrity_test_util.h"
#include "platform/codepage.h"

namespace fs = std::filesystem;
using namespace slidebank;
using namespace integrity_test;
using testsupport::readFile;
using testsupport::run;
using testsupport::runPython;
using testsupport::writeFile;

namespace signature_oracle_test {

// Splits a signed file into content, big-endian signature and a key
// description that `openssl asn1parse -genconf` turns into an RSA public key.
const char* kSplitTrailer = R"(
import sys
data = open(sys.argv[1], 'rb').read()
n = int.from_bytes(data[-4:], 'little')
body, content = data[-4 - n:-4], data[:-4 - n]
k = body[0]
blob, s = body[4:4 + k], body[4 + k]
sig = body[8 + k:8 + k + s]
assert blob[:8] == bytes([6, 2, 0, 0, 0, 0x24, 0, 0]) and blob[8:12] == b'RSA1'
e = int.from_bytes(blob[16:20], 'little')
modulus = int.from_bytes(blob[20:], 'little')
out = sys.argv[2]
open(out + '/content.bin', 'wb').write(content)
open(out + '/sig.bin', 'wb').write(sig[::-1])
open(out + '/key.conf', 'w').write('asn1=SEQUENCE:k\n[k]\nn=INTEGER:0x%X\ne=INTEGER:%d\n' % (modulus, e))
)";

// Appends a trailer built from openssl's modulus text and signature.
const char* kMakeTrailer = R"(
import sys
content_path, modulus_text, sig_path = sys.argv[1:4]
modulus = int(modulus_text.strip().split('=')[1], 16)
bits = modulus.bit_length()
blob = (bytes([6, 2, 0, 0, 0, 0x24, 0, 0]) + b'RSA1' + bits.to_bytes(4, 'little')
        + (65537).to_bytes(4, 'little') + modulus.to_bytes(bits // 8, 'little'))
sig = open(sig_path, 'rb').read()[::-1]
body = bytes([len(blob), 0, 0, 0]) + blob + bytes([len(sig), 0, 0, 0]) + sig
open(content_path, 'ab').write(body + len(body).to_bytes(4, 'little'))
)";

// The script leaves content.bin, sig.bin and key.conf in `work`, and each openssl step reads what
// an earlier one wrote, so the order is fixed. A failed step is recorded with EXPECT, since ASSERT
// cannot leave a function that returns a value. The result is the text openssl prints on standard
// output.
std::string OpensslVerdict(const fs::path& signedFile, const testsupport::TempDir& work) {
    auto split = runPython(kSplitTrailer, {signedFile.string(), work.path().string()});
    EXPECT_EQ(split.exitCode, 0) << split.err;
    auto der = run({"openssl", "asn1parse", "-genconf", (work / "key.conf").string(), "-out",
                    (work / "key.der").string(), "-noout"});
    EXPECT_EQ(der.exitCode, 0) << der.err;
    // asn1parse yields the bare sequence of modulus and exponent. `dgst -verify` reads a PEM
    // public key, so this step wraps it.
    auto pem = run({"openssl", "rsa", "-RSAPublicKey_in", "-inform", "DER", "-in",
                    (work / "key.der").string(), "-pubout", "-out", (work / "pub.pem").string()});
    EXPECT_EQ(pem.exitCode, 0) << pem.err;
    // The exit code is not asserted here: openssl also exits non-zero when a signature does not
    // match, which is the expected answer for a tampered file.
    auto verdict =
        run({"openssl", "dgst", "-md5", "-verify", (work / "pub.pem").string(), "-signature",
             (work / "sig.bin").string(), (work / "content.bin").string()});
    return verdict.out;
}

TEST(SignatureOracle, TrailersJudgedByOpenssl) {
    TARVINE_REQUIRE_TOOL("openssl");
    TARVINE_REQUIRE_TOOL(testsupport::python());
    testsupport::TempDir dir;
    auto ours = dir / "ours.qdb";
    // The fixed seed gives the same 300000 bytes on every run, so a failure can be repeated.
    std::mt19937 gen(7);
    std::string content(300000, '\0');
    for (auto& c : content)
        c = char(gen());
    writeFile(ours, content);
    // The utility as the program makes it: the key pair of this run.
    Reports reports;
    TCryptUtility utility(TCryptUtility::kContainerName, TCryptUtility::kProviderName,
                          TCryptUtility::kProviderType, 0, reports.reporter());
    ASSERT_TRUE(utility.SignFile(ours));

    auto tampered = dir / "tampered.qdb";
    std::string bytes = readFile(ours);
    // Byte 1234 lies well inside the content, so the trailer still splits and its key still loads;
    // the digest alone no longer matches.
    bytes[1234] = char(bytes[1234] ^ 0x40);
    writeFile(tampered, bytes);

    struct Case {
        fs::path file;
        const char* verdict;
    } cases[] = {
        {ours, "Verified OK\n"},
        {tampered, "Verification failure\n"},
        {testsupport::testData("jet/assay_small.qdb"), "Verified OK\n"},
        {testsupport::testData("jet/assay_small_tampered.qdb"), "Verification failure\n"},
    };
    for (const auto& c : cases) {
        // A new directory for each case, so that a key or signature left by the previous file
        // cannot be judged by mistake.
        testsupport::TempDir work;
        EXPECT_EQ(OpensslVerdict(c.file, work), c.verdict) << c.file;
    }
}

TEST(SignatureOracle, OpensslSignaturesVerifyHere) {
    TARVINE_REQUIRE_TOOL("openssl");
    TARVINE_REQUIRE_TOOL(testsupport::python());
    testsupport::TempDir dir;
    auto key = dir / "key.pem";
    auto file = dir / "signed.qdb";
    auto sig = dir / "sig.bin";
    writeFile(file, std::string(100000, 'q').append("assay content"));
    // kMakeTrailer writes the exponent as 65537, which is what openssl generates by default, so no
    // exponent is passed here.
    ASSERT_EQ(run({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:512",
                   "-out", key.string()})
                  .exitCode,
              0);
    auto modulus = run({"openssl", "rsa", "-in", key.string(), "-noout", "-modulus"});
    ASSERT_EQ(modulus.exitCode, 0) << modulus.err;
    // The signature has to be taken before the trailer is appended to the same file, as it covers
    // the content alone.
    ASSERT_EQ(
        run({"openssl", "dgst", "-md5", "-sign", key.string(), "-out", sig.string(), file.string()})
            .exitCode,
        0);
    auto made = runPython(kMakeTrailer, {file.string(), modulus.out, sig.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;

    Reports reports;
    auto utility = MakeUtility(reports);
    // 100000 + 13 bytes of content. A 512-bit key makes a blob of 20 + 64 = 84 bytes and a
    // signature of 64, so the trailer is 4 + 84 + 4 + 64 + 4 = 160.
    EXPECT_EQ(fs::file_size(file), 100013u + 160);
    EXPECT_EQ(utility.CheckFile(file), SignatureCheck::Verified);
    std::string bytes = readFile(file);
    // Byte 5 was 'q', so this is a real change of the content.
    bytes[5] = 'x';
    writeFile(file, bytes);
    EXPECT_EQ(utility.CheckFile(file), SignatureCheck::Mismatch);
}

TEST(Cp1252Oracle, EveryCharacterAsPythonEncodesIt) {
    TARVINE_REQUIRE_TOOL(testsupport::python());
    // Every character of the basic plane and a few beyond it, except
    // surrogates and the five code-page gaps (Python refuses those; the
    // platform conversion maps them to their own byte).
    std::string utf8;
    // Encodes by hand so that the input does not depend on the conversion under test. U+20AC, for
    // example, takes the three-byte branch and becomes E2 82 AC.
    auto append = [&](char32_t c) {
        if (c < 0x80) {
            utf8 += char(c);
        } else if (c < 0x800) {
            utf8 += char(0xC0 | (c >> 6));
            utf8 += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += char(0xE0 | (c >> 12));
            utf8 += char(0x80 | ((c >> 6) & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        } else {
            utf8 += char(0xF0 | (c >> 18));
            utf8 += char(0x80 | ((c >> 12) & 0x3F));
            utf8 += char(0x80 | ((c >> 6) & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        }
    };
    for (char32_t c = 1; c < 0x10000; ++c) {
        bool gap = c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
        if (!gap && (c < 0xD800 || c > 0xDFFF))
            append(c);
    }
    // The first character beyond the basic plane, one in between and the last code point there is;
    // each takes four bytes in UTF-8.
    for (char32_t c : {0x10000u, 0x1F600u, 0x10FFFFu})
        append(c);
    // With errors='replace' Python writes one '?' for each character the code page lacks, however
    // many UTF-8 bytes it took, and our conversion must do the same. The binary buffers keep line
    // ends and encodings of the text streams out of it.
    auto python = runPython("import sys; sys.stdout.buffer.write(sys.stdin.buffer.read()"
                            ".decode('utf-8').encode('cp1252', errors='replace'))",
                            {}, utf8);
    ASSERT_EQ(python.exitCode, 0) << python.err;
    // Compared inside EXPECT_TRUE so that a failure does not print both strings, each tens of
    // thousands of bytes long.
    EXPECT_TRUE(platform::Utf8ToCp1252(utf8) == python.out);
}

} // namespace signature_oracle_test
