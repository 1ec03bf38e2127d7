/*
 * Signs, checks and copies files through TCryptUtility and compares the results byte for byte with
 * the trailer format. A trailer is a body followed by the body's length in four little-endian
 * bytes; the body holds a key length, a public key blob, a signature length and the signature.
 * With a 512-bit key that is 156 + 4 = 160 bytes. What does not parse as a trailer counts as
 * content, which decides what signing keeps and copying writes. Most tests build their input in a
 * temporary directory and also look at the collected reports, because a bad signature is an answer
 * while a key or provider that fails is a reported error.
 */
#include <random>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <testsupport/testsupport.h>

#include "core/integrity/crypt_errors.h"
#include "core/integrity/crypt_utility.h"
#include "core/integrity/file_md5.h"
#include "core/integrity/signature_trailer.h"
#include "integrity_test_util.h"

#include <fcntl.h>

namespace fs = std::filesystem;
using namespace slidebank;
using namespace integrity_test;
using testsupport::readFile;
using testsupport::testData;
using testsupport::writeFile;

namespace signature_trailer_test {

// Tests that sign or strip a file first write the fixture's bytes into a temporary directory, so
// the shared test data stays unchanged.
fs::path Jet(const std::string& name) {
    return testData("jet/" + name);
}

// The same length and seed give the same bytes on every platform, since the standard fixes the
// output of mt19937.
std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s)
        c = char(gen() & 0xFF);
    return s;
}

// A trailer for `content` signed with `key`, its body padded with zero bytes
// after the signature up to `totalLength` (the real format never pads, but a
// reader must accept any body length up to 1000).
std::string PaddedTrailer(const std::string& content, const SigningKey& key,
                          std::uint32_t totalLength) {
    auto blob = key.PublicKeyBlob();
    // The signature covers the digest of the content alone, not the key blob or the length fields.
    auto sig = key.SignDigest(Md5(content));
    std::string body = Le32(std::uint32_t(blob.size())) + AsString(blob) +
                       Le32(std::uint32_t(sig.size())) + AsString(sig);
    // For a 512-bit key the body is 4 + 84 + 4 + 64 = 156 bytes, so 156 adds no padding. A smaller
    // total would cut into the signature, as resize also shortens.
    body.resize(totalLength, '\0');
    // The closing length counts the body but not its own four bytes.
    return body + Le32(totalLength);
}

// Counts the direct entries of the directory, which shows whether a temporary file was left beside
// the result.
std::size_t FilesIn(const fs::path& dir) {
    return std::size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(SignatureTrailer, FixtureFilesCheckAsExpected) {
    struct Case {
        const char* file;
        SignatureCheck expected;
    } cases[] = {
        {"assay_small.qdb", SignatureCheck::Verified},
        {"assay_blinded.qdb", SignatureCheck::Verified},
        {"assay_mixedcase.qdb", SignatureCheck::Verified},
        {"assay_upper.qdb", SignatureCheck::Verified},
        {"assay_small_tampered.qdb", SignatureCheck::Mismatch},
        {"assay_small_tampered_freespace.qdb", SignatureCheck::Mismatch},
        {"plain_copy.mdb", SignatureCheck::NoTrailer},
    };
    Reports reports;
    auto utility = MakeUtility(reports);
    for (const auto& c : cases) {
        EXPECT_EQ(utility.CheckFile(Jet(c.file)), c.expected) << c.file;
        // VerifyFile folds the answers into a bool: Mismatch and NoTrailer both become false.
        EXPECT_EQ(utility.VerifyFile(Jet(c.file)), c.expected == SignatureCheck::Verified);
    }
    // A mismatch or an absent trailer is a normal answer and must not reach the user as an error.
    EXPECT_TRUE(reports.seen.empty());
}

TEST(SignatureTrailer, FixtureTrailersParseAndContentDigestsMatch) {
    struct Case {
        const char* file;
        std::uint64_t contentLength;
        const char* md5;
    } cases[] = {
        {"assay_small.qdb", 344064, "fc049da51f09819a209572c3c393fe36"},
        {"assay_blinded.qdb", 593920, "80a865c1155455fa0531068ec268adf5"},
        {"assay_mixedcase.qdb", 221184, "c01503a45a2ef2bf30b3de4d9d1291ab"},
        {"assay_upper.qdb", 245760, "a01615378e1f6c849a954002d6255478"},
        {"assay_small_tampered.qdb", 344064, "fa018cb7a80b114eff4f1f1833fb6001"},
    };
    for (const auto& c : cases) {
        // Works on a descriptor, below TCryptUtility, so a wrong content length or digest shows up
        // here directly rather than as a failed verification.
        int fd = ::open(Jet(c.file).c_str(), O_RDONLY);
        ASSERT_GE(fd, 0) << c.file;
        auto trailer = ReadFileTrailer(fd);
        ASSERT_TRUE(trailer && trailer->layout) << c.file;
        // Offsets count from the start of the body: 4 + 84 + 4 = 92 is where the signature starts,
        // and 92 + 64 = 156 is where the body ends.
        EXPECT_EQ(trailer->totalLength, 156);
        EXPECT_EQ(trailer->layout->keyLength, 84u);
        EXPECT_EQ(trailer->layout->signatureOffset, 92u);
        EXPECT_EQ(trailer->layout->signatureLength, 64u);
        EXPECT_EQ(trailer->contentLength, c.contentLength);
        // The digest stops at contentLength; hashing the trailer too would give another value. The
        // tampered copy has the same length as assay_small.qdb but a digest of its own.
        auto digest = Md5OfFilePrefix(fd, trailer->contentLength);
        ::close(fd);
        ASSERT_TRUE(digest);
        EXPECT_EQ(Hex(std::string(digest->begin(), digest->end())), c.md5) << c.file;
    }
}

TEST(SignatureTrailer, SignedFileCarriesTheTrailerLayout) {
    testsupport::TempDir dir;
    auto path = dir / "copy.qdb";
    std::string content = readFile(Jet("plain_copy.mdb"));
    writeFile(path, content);
    Reports reports;
    auto utility = MakeUtility(reports);
    ASSERT_TRUE(utility.SignFile(path));

    std::string signed_ = readFile(path);
    ASSERT_EQ(signed_.size(), content.size() + 160);
    EXPECT_EQ(signed_.substr(0, content.size()), content);
    std::string trailer = signed_.substr(content.size());
    // In order: key length 0x54 = 84, eight bytes of blob header, "RSA1", the bit length 0x200 =
    // 512 and the exponent 0x10001 = 65537, the numbers in little-endian order.
    EXPECT_EQ(Hex(trailer.substr(0, 24)), "540000000602000000240000525341310002000001000100");
    // The signature length follows the key at 4 + 84 = 88 and is 0x40 = 64. The body length closes
    // the trailer at 156 and is 0x9c = 156.
    EXPECT_EQ(Hex(trailer.substr(88, 4)), "40000000");
    EXPECT_EQ(Hex(trailer.substr(156, 4)), "9c000000");
    EXPECT_EQ(trailer.substr(4, 84), AsString(TestKey()->PublicKeyBlob()));
    EXPECT_EQ(utility.CheckFile(path), SignatureCheck::Verified);
    // Signing may write through a temporary file, but after success the signed file must stand
    // alone in its directory.
    EXPECT_EQ(FilesIn(dir.path()), 1u) << "temporary file left behind";
    EXPECT_TRUE(reports.seen.empty());
}

TEST(SignatureTrailer, AnyChangedContentByteFailsWithoutReport) {
    testsupport::TempDir dir;
    auto path = dir / "f.qdb";
    std::string content = RandomBytes(20000, 1);
    writeFile(path, content);
    Reports reports;
    auto utility = MakeUtility(reports);
    ASSERT_TRUE(utility.SignFile(path));
    std::string good = readFile(path);
    // The first, a middle and the last content byte. The last one borders on the trailer and would
    // go unnoticed if the digest ended one byte early.
    for (std::size_t offset : {std::size_t(0), std::size_t(9999), content.size() - 1}) {
        // Starts again from the good bytes, so each round differs from the signed file in a single
        // byte.
        std::string bad = good;
        bad[offset] = char(bad[offset] ^ 0x01);
        writeFile(path, bad);
        EXPECT_EQ(utility.CheckFile(path), SignatureCheck::Mismatch) << offset;
    }
    EXPECT_TRUE(reports.seen.empty());
}

// The open road begins a check, opens the file meanwhile and asks for the
// answer later: a key that cannot be imported is reported when the check
// begins, the answers are those of CheckFile, and a check whose answer is
// never asked for ends without a report.
TEST(SignatureTrailer, BegunChecksReportAtOnceAndAnswerLater) {
    testsupport::TempDir dir;
    Reports reports;
    auto utility = MakeUtility(reports);
    const auto signedPath = dir / "signed.qdb";
    writeFile(signedPath, RandomBytes(3 << 20, 7));
    ASSERT_TRUE(utility.SignFile(signedPath));
    const auto changedPath = dir / "changed.qdb";
    std::string changed = readFile(signedPath);
    // The very last content byte of 3 MiB, so the digest has to read to the end to find the
    // difference.
    changed[(3 << 20) - 1] = char(changed[(3 << 20) - 1] ^ 0x80);
    writeFile(changedPath, changed);
    auto blob = TestKey()->PublicKeyBlob();
    // The first 20 bytes of the blob are its header, magic, bit length and exponent. Clearing the
    // rest leaves a trailer that parses but a modulus of zero, which the key import refuses.
    std::fill(blob.begin() + 20, blob.end(), 0);
    const auto badKeyPath = dir / "badkey.qdb";
    writeFile(badKeyPath, RandomBytes(2000, 5) + Le32(84) + AsString(blob) + Le32(64) +
                              std::string(64, '\x11') + Le32(156));
    const auto unsignedPath = dir / "unsigned.qdb";
    // The closing length of 0 names no body, so this file has no trailer.
    writeFile(unsignedPath, RandomBytes(5000, 3) + Le32(0));

    struct Case {
        fs::path path;
        SignatureCheck expected;
    } cases[] = {{signedPath, SignatureCheck::Verified},
                 {changedPath, SignatureCheck::Mismatch},
                 {unsignedPath, SignatureCheck::NoTrailer},
                 {dir / "missing.qdb", SignatureCheck::Unreadable}};
    for (const auto& c : cases) {
        PendingSignatureCheck pending = utility.BeginCheckFile(c.path);
        EXPECT_EQ(pending.Result(), c.expected) << c.path;
        EXPECT_EQ(pending.Result(), c.expected) << c.path; // asked again
    }
    EXPECT_TRUE(reports.seen.empty());
    {
        PendingSignatureCheck pending = utility.BeginCheckFile(badKeyPath);
        // The report is there before anything asks for the result.
        ASSERT_EQ(reports.seen.size(), 1u);
        EXPECT_EQ(reports.seen[0].first, "CryptImportKey Error");
        EXPECT_FALSE(pending.Verified());
    }
    { PendingSignatureCheck abandoned = utility.BeginCheckFile(changedPath); }
    // The count is still the one of the refused key: the abandoned check of the changed file added
    // nothing.
    EXPECT_EQ(reports.seen.size(), 1u);
}

// Threads of this process that take a signature's digest.
int DigestThreads() {
    // Counts over the whole process, so the numbers mean something only while no other check is
    // running; the test below keeps at most one alive at a time.
    return testsupport::threadsNamed(kSignatureDigestThreadName);
}

// A begun check owns its digest thread: answered, dropped unanswered, or
// refused for its key, the thread has ended when the check has; a dropped
// check stops reading instead of hashing to the end.
TEST(SignatureTrailer, ABegunChecksThreadEndsWithTheCheck) {
    testsupport::TempDir dir;
    Reports reports;
    auto utility = MakeUtility(reports);
    const auto path = dir / "signed.qdb";
    // 8 MiB keeps the digest busy for a while, so that a check dropped right after its start is
    // likely to be dropped in mid-read.
    writeFile(path, RandomBytes(8 << 20, 11));
    ASSERT_TRUE(utility.SignFile(path));
    auto blob = TestKey()->PublicKeyBlob();
    std::fill(blob.begin() + 20, blob.end(), 0);
    const auto badKeyPath = dir / "badkey.qdb";
    writeFile(badKeyPath, RandomBytes(8 << 20, 5) + Le32(84) + AsString(blob) + Le32(64) +
                              std::string(64, '\x11') + Le32(156));

    {
        PendingSignatureCheck answered = utility.BeginCheckFile(path);
        EXPECT_TRUE(answered.Verified());
        // The check object is still alive here: giving the answer already ends the thread, not the
        // destructor.
        EXPECT_EQ(DigestThreads(), 0);
    }
    { PendingSignatureCheck dropped = utility.BeginCheckFile(path); }
    // The destructor has to stop the thread and wait for it, or the count could still be 1 at this
    // point.
    EXPECT_EQ(DigestThreads(), 0);
    {
        PendingSignatureCheck refused = utility.BeginCheckFile(badKeyPath);
        // The refusal comes from BeginCheckFile itself, and by its return no digest thread is left
        // although nobody has asked for the result.
        EXPECT_EQ(DigestThreads(), 0);
        EXPECT_EQ(refused.Result(), SignatureCheck::NotChecked);
    }
    ASSERT_EQ(reports.seen.size(), 1u);
    EXPECT_EQ(reports.seen[0].first, "CryptImportKey Error");

    const std::atomic<bool> stop{true};
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Cleared first, so that the ECANCELED below can come from this call alone.
    errno = 0;
    // The stop flag is set before the call, so no digest may come back even though the file is
    // long enough and readable.
    EXPECT_FALSE(Md5OfFilePrefix(fd, 8 << 20, -1, &stop));
    EXPECT_EQ(errno, ECANCELED);
    ::close(fd);
}

TEST(SignatureTrailer, ResigningReplacesTheTrailerAndKeepsTheContent) {
    testsupport::TempDir dir;
    auto path = dir / "small.qdb";
    std::string original = readFile(Jet("assay_small.qdb"));
    writeFile(path, original);
    Reports reports;
    auto utility = MakeUtility(reports);
    // The first round replaces the fixture's own trailer, the second the one just written. Both
    // are 160 bytes, so the file size stays the same and trailers do not pile up.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(utility.SignFile(path));
        std::string now = readFile(path);
        ASSERT_EQ(now.size(), original.size());
        EXPECT_EQ(now.substr(0, 344064), original.substr(0, 344064));
        EXPECT_NE(now.substr(344064), original.substr(344064)); // another key pair
        EXPECT_EQ(utility.CheckFile(path), SignatureCheck::Verified);
    }
    // A utility with another pair (a later run) still verifies it.
    auto later = MakeUtility(reports, SigningKey::Generate(512));
    // Checking takes the public key from the trailer, so the key pair the utility holds does not
    // matter.
    EXPECT_TRUE(later.VerifyFile(path));
}

TEST(SignatureTrailer, TotalLengthsAndBrokenTrailers) {
    const std::string content = RandomBytes(5000, 2);
    auto key = TestKey();
    std::string valid = content + PaddedTrailer(content, *key, 156);
    // One bit of the signature turned over (a byte set to a fixed value
    // would leave it whole when the signature already held that value).
    std::string damagedSignature = valid;
    // The last 4 bytes are the length and the 64 before them the signature, so the tenth byte from
    // the end belongs to the signature.
    damagedSignature[damagedSignature.size() - 10] ^= 0x01;
    // Rows with NoTrailer keep every byte as content. Length 1001 has a valid key and signature
    // but exceeds the limit of 1000, so 5000 + 1001 + 4 bytes remain. 0xFFFFFF64 is -156 when read
    // as signed. The truncated file has 5160 - 70 + 4 = 5094 bytes, and its length of 156 points
    // back into the random content at 4934. The damaged blob has its magic at 5000 + 4 + 8 = 5012.
    struct Case {
        const char* name;
        std::string bytes;
        SignatureCheck check;
        std::size_t contentLength; // what signing keeps and copying writes
    } cases[] = {
        {"length 0", content + Le32(0), SignatureCheck::NoTrailer, content.size() + 4},
        {"length 1", content + Le32(1), SignatureCheck::NoTrailer, content.size() + 4},
        {"length 1000", content + PaddedTrailer(content, *key, 1000), SignatureCheck::Verified,
         content.size()},
        {"length 1001", content + PaddedTrailer(content, *key, 1001), SignatureCheck::NoTrailer,
         content.size() + 1005},
        {"negative length", content + Le32(0xFFFFFF64), SignatureCheck::NoTrailer,
         content.size() + 4},
        {"no trailer", content, SignatureCheck::NoTrailer, content.size()},
        {"truncated trailer", valid.substr(0, valid.size() - 70) + Le32(156),
         SignatureCheck::NoTrailer, valid.size() - 66},
        {"length beyond the file", std::string(20, 'x') + Le32(156), SignatureCheck::NoTrailer, 24},
        {"key length field zero", content + std::string(156, '\0') + Le32(156),
         SignatureCheck::NoTrailer, content.size() + 160},
        {"damaged key blob", valid.substr(0, 5000 + 12) + "RSA2" + valid.substr(5000 + 16),
         SignatureCheck::NoTrailer, valid.size()},
        {"damaged signature", damagedSignature, SignatureCheck::Mismatch, content.size()},
    };
    testsupport::TempDir dir;
    Reports reports;
    auto utility = MakeUtility(reports);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = dir / "f.qdb";
        auto copy = dir / "copy.mdb";
        writeFile(path, c.bytes);
        EXPECT_EQ(utility.CheckFile(path), c.check);
        EXPECT_EQ(utility.VerifyFile(path), c.check == SignatureCheck::Verified);

        // Copying comes before signing, because signing rewrites the source file.
        ASSERT_TRUE(utility.CopyWithoutSignature(path, copy));
        EXPECT_EQ(readFile(copy), c.bytes.substr(0, c.contentLength));

        ASSERT_TRUE(utility.SignFile(path));
        std::string signed_ = readFile(path);
        // The new trailer is 160 bytes whatever was there before: a padded one of 1004 bytes
        // shrinks, and after bytes that did not parse it is simply appended.
        ASSERT_EQ(signed_.size(), c.contentLength + 160);
        EXPECT_EQ(signed_.substr(0, c.contentLength), c.bytes.substr(0, c.contentLength));
        EXPECT_EQ(utility.CheckFile(path), SignatureCheck::Verified);
    }
    EXPECT_TRUE(reports.seen.empty());
}

TEST(SignatureTrailer, KeyThatCannotBeImportedIsReportedAndNotVerified) {
    // A well-formed blob whose modulus is zero: the check cannot run, which
    // must not pass for a verified file.
    std::string content = RandomBytes(2000, 5);
    auto blob = TestKey()->PublicKeyBlob();
    std::fill(blob.begin() + 20, blob.end(), 0);
    std::string body = Le32(84) + AsString(blob) + Le32(64) + std::string(64, '\x11');
    testsupport::TempDir dir;
    auto path = dir / "f.qdb";
    writeFile(path, content + body + Le32(156));
    Reports reports;
    auto utility = MakeUtility(reports);
    EXPECT_EQ(utility.CheckFile(path), SignatureCheck::NotChecked);
    EXPECT_FALSE(utility.VerifyFile(path));
    // CheckFile and VerifyFile each ran the check, and each reported the key once.
    ASSERT_EQ(reports.seen.size(), 2u);
    EXPECT_EQ(reports.seen[0].first, "CryptImportKey Error");
    EXPECT_EQ(utility.LastError(), crypt_error::kBadKey);
    // Signing treats the supposed trailer as one and replaces it.
    ASSERT_TRUE(utility.SignFile(path));
    EXPECT_EQ(readFile(path).substr(0, content.size()), content);
    // The file had 2000 + 156 + 4 bytes before signing and has as many after it, so the old
    // trailer was not kept as content.
    EXPECT_EQ(fs::file_size(path), content.size() + 160);
}

TEST(SignatureTrailer, ShortAndMissingFilesAreLeftAlone) {
    testsupport::TempDir dir;
    Reports reports;
    auto utility = MakeUtility(reports);
    auto shortFile = dir / "short.qdb";
    // Three bytes cannot hold even the four-byte closing length.
    writeFile(shortFile, "abc");
    for (const auto& path : {shortFile, dir / "missing.qdb"}) {
        EXPECT_EQ(utility.CheckFile(path), SignatureCheck::Unreadable);
        EXPECT_FALSE(utility.SignFile(path));
        EXPECT_FALSE(utility.CopyWithoutSignature(path, dir / "out.mdb"));
    }
    EXPECT_EQ(readFile(shortFile), "abc");
    EXPECT_FALSE(fs::exists(dir / "missing.qdb"));
    // A copy that fails must not leave an empty or partial destination behind.
    EXPECT_FALSE(fs::exists(dir / "out.mdb"));
    EXPECT_TRUE(reports.seen.empty());
}

TEST(SignatureTrailer, BodiesThatAreNotTrailers) {
    auto blob = TestKey()->PublicKeyBlob();
    // Puts a body together from a key field, a key and a dummy signature of 64 bytes, then pads or
    // cuts it to `total`.
    auto body = [&](std::string keyField, std::string key, std::size_t total) {
        std::string b = keyField + key + Le32(64) + std::string(64, '\x55');
        b.resize(total, '\0');
        return b;
    };
    // Each row breaks one rule. Seven bytes are fewer than the two length fields; a key of 200
    // overruns 156; 4 + 84 + 4 + 64 = 156 overruns 150; and a 512-bit key needs a blob of 20 + 64
    // = 84 bytes, not 83.
    struct Case {
        const char* name;
        std::string body;
    } cases[] = {
        {"shorter than the length fields", std::string(7, '\x54')},
        {"key length zero", body(Le32(0), AsString(blob), 156)},
        {"key beyond the body", body(Le32(200), AsString(blob), 156)},
        {"signature beyond the body", body(Le32(84), AsString(blob), 150)},
        {"wrong blob type", body(Le32(84), std::string("\x07") + AsString(blob).substr(1), 156)},
        {"blob length disagrees with bit length",
         body(Le32(83), AsString(blob).substr(0, 83), 156)},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes(c.body.begin(), c.body.end());
        EXPECT_FALSE(ParseTrailerBody(bytes)) << c.name;
    }
    // The same builder with correct values parses, so the rows above fail for their one defect and
    // not for the dummy signature, which parsing does not verify.
    std::string good = body(Le32(84), AsString(blob), 156);
    EXPECT_TRUE(ParseTrailerBody(std::vector<std::uint8_t>(good.begin(), good.end())));
}

TEST(SignatureTrailer, KeyLengthFieldJoinsTheDecimalTextsOfItsBytes) {
    // Zero bytes add no digits: {10, 0, 0, 1} joins "10" and "1" to 101, and four zeros leave no
    // number at all. {1, 2, 0, 0} gives 12, where a little-endian integer would be 513. For
    // lengths below 256, such as 84 and 148, both readings agree. The largest value does not fit
    // 32 bits.
    struct Case {
        std::array<std::uint8_t, 4> field;
        std::optional<std::uint64_t> value;
    } cases[] = {
        {{0x54, 0, 0, 0}, 84},
        {{0x94, 0, 0, 0}, 148},
        {{1, 2, 0, 0}, 12},
        {{10, 0, 0, 1}, 101},
        {{255, 255, 255, 255}, 255255255255ull},
        {{0, 0, 0, 0}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadKeyLengthField(std::span<const std::uint8_t, 4>(c.field)), c.value);
}

TEST(SignatureTrailer, LongerKeysSignAndVerify) {
    testsupport::TempDir dir;
    auto path = dir / "f.qdb";
    writeFile(path, RandomBytes(3000, 3));
    Reports reports;
    auto signer = MakeUtility(reports, SigningKey::Generate(1024));
    ASSERT_TRUE(signer.SignFile(path));
    std::string bytes = readFile(path);
    // A 1024-bit key makes a blob of 20 + 128 = 148 bytes and a signature of 128; the 12 are the
    // three length fields.
    EXPECT_EQ(bytes.size(), 3000u + 148 + 128 + 12);
    EXPECT_EQ(Hex(bytes.substr(bytes.size() - 4)), "1c010000"); // 284
    // The checking utility holds a key pair of another size and still verifies, as it reads key
    // and lengths from the trailer.
    EXPECT_EQ(MakeUtility(reports).CheckFile(path), SignatureCheck::Verified);
}

TEST(SignatureTrailer, UtilityWhoseProviderCannotStartChecksNothing) {
    struct Case {
        const char* provider;
        std::uint32_t type;
        std::uint32_t error;
    } cases[] = {
        {TCryptUtility::kProviderName, 0, crypt_error::kBadProviderType},
        {TCryptUtility::kProviderName, 24, crypt_error::kProviderTypeNotDefined},
        {"Some Other Provider", 1, crypt_error::kProviderDllNotFound},
    };
    testsupport::TempDir dir;
    auto path = dir / "small.qdb";
    const std::string original = readFile(Jet("assay_small.qdb"));
    writeFile(path, original);
    for (const auto& c : cases) {
        Reports reports;
        TCryptUtility utility(TCryptUtility::kContainerName, c.provider, c.type, 0,
                              reports.reporter(), TestKey());
        // A provider that fails does not make the constructor throw. It reports once and leaves a
        // disabled utility behind.
        EXPECT_FALSE(utility.Enabled());
        EXPECT_EQ(utility.LastError(), c.error);
        ASSERT_EQ(reports.seen.size(), 1u);
        EXPECT_EQ(reports.seen[0].first, "CryptAcquireContext Error");
        EXPECT_EQ(reports.seen[0].second, CryptErrorText(c.error));

        // The file carries a valid signature, so NotChecked shows that the answer comes from the
        // disabled utility and not from the file.
        EXPECT_EQ(utility.CheckFile(path), SignatureCheck::NotChecked);
        EXPECT_FALSE(utility.VerifyFile(path));
        EXPECT_FALSE(utility.SignFile(path));
        EXPECT_EQ(readFile(path), original);
    }
    // The refused signings above left the file as it was, so it still carries the fixture's valid
    // trailer.
    for (const char* provider : {"", TCryptUtility::kProviderName}) {
        Reports reports;
        TCryptUtility utility(TCryptUtility::kContainerName, provider, 1, 0, reports.reporter());
        EXPECT_TRUE(utility.Enabled());
        EXPECT_TRUE(utility.VerifyFile(path)); // needs no key pair of its own
    }
}

TEST(SignatureTrailer, SigningKeepsLinksAndPermissions) {
    testsupport::TempDir dir;
    auto target = dir / "real.qdb";
    auto link = dir / "link.qdb";
    writeFile(target, RandomBytes(4096, 4));
    ::chmod(target.c_str(), 0640);
    fs::create_symlink(target, link);
    Reports reports;
    auto utility = MakeUtility(reports);
    // Signing goes through the link. Renaming a new file over the link's own path would replace
    // the link and leave real.qdb unsigned.
    ASSERT_TRUE(utility.SignFile(link));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::file_size(target), 4096u + 160);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mask drops the file type bits of st_mode. Where signing puts a new file in place, that
    // file has to take over the mode of the old one.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(utility.VerifyFile(target));
}

TEST(SignatureTrailer, CopyReplacesAnExistingDestinationWhole) {
    testsupport::TempDir dir;
    auto source = dir / "small.qdb";
    auto destination = dir / "export.mdb";
    writeFile(source, readFile(Jet("assay_small.qdb")));
    // Longer than the 344064 bytes of content to be copied, so a copy that wrote over the old file
    // without shortening it would leave a tail of 'z'.
    writeFile(destination, std::string(500000, 'z'));
    Reports reports;
    auto utility = MakeUtility(reports);
    ASSERT_TRUE(utility.CopyWithoutSignature(source, destination));
    // Has to be compared before the source is copied onto itself, which takes the trailer off the
    // source.
    EXPECT_EQ(readFile(destination), readFile(source).substr(0, 344064));
    // Exporting a file onto itself leaves its content, not an empty file.
    ASSERT_TRUE(utility.CopyWithoutSignature(source, source));
    EXPECT_EQ(fs::file_size(source), 344064u);
    // Source and destination and nothing else: no temporary file remains from either copy.
    EXPECT_EQ(FilesIn(dir.path()), 2u);
}

TEST(CryptErrors, TextsOfKnownAndUnknownCodes) {
    EXPECT_EQ(CryptErrorText(0x80090016),
              "The Registry entry for the key container could not be opened and may not exist.");
    EXPECT_EQ(CryptErrorText(8), "The operating system ran out of memory during the operation.");
    // Unknown codes are printed as signed 32-bit numbers, so 0x80090003 appears as 2148073475 -
    // 4294967296 = -2146893821.
    EXPECT_EQ(CryptErrorText(0x80090003), "Unknown error: -2146893821.");
    EXPECT_EQ(CryptErrorText(1234), "Unknown error: 1234.");
}

} // namespace signature_trailer_test
