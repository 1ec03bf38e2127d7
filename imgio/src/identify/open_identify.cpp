// Format identification: the extension tests on an upper-cased copy of the
// path, in their order, between the magic tests of the file's first bytes.
#include "open_identify.h"

#include "last_error.h"

#include "imgio/imgio_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <vector>

namespace imgio {
namespace {

uint16_t identU16(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

int16_t identI16(std::span<const uint8_t> b, size_t at) {
    return static_cast<int16_t>(identU16(b, at));
}

uint32_t identU32(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

bool identInRange(int16_t v, int lo, int hi) {
    return v >= lo && v <= hi;
}

// A descriptor closed on every way out. Only regular files count as
// opened: a folder has no bytes, and a pipe or device would stall or never
// end (opening does not wait for a pipe's writer).
class IdentFile {
public:
    explicit IdentFile(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
        struct stat st {};
        if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~IdentFile() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    IdentFile(const IdentFile&) = delete;
    IdentFile& operator=(const IdentFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // Up to n bytes from the start; fewer when the file is shorter.
    std::vector<uint8_t> head(size_t n) const {
        std::vector<uint8_t> bytes(n);
        size_t done = 0;
        while (done < n) {
            const ssize_t got = ::pread(fd_, bytes.data() + done, n - done, off_t(done));
            if (got <= 0)
                break;
            done += size_t(got);
        }
        bytes.resize(done);
        return bytes;
    }

private:
    int fd_;
};

// One step of the identification: an extension contained anywhere in the
// upper-cased path, the raw type chosen in the dialog, or a magic test.
struct IdentStep {
    enum class Kind { Contains, OpenExtRaw, Magic } kind;
    const char* text; // Contains: the text; Magic: unused
    int32_t magicType;
    int32_t result;
};

constexpr std::array<IdentStep, 24> kIdentSteps = {{
    {IdentStep::Kind::Contains, ".ICS", 0, FM_OPEN_ICS},
    {IdentStep::Kind::Contains, ".LSM", 0, FM_OPEN_LSM},
    {IdentStep::Kind::Contains, ".JPG", 0, FM_OPEN_JPEG},
    {IdentStep::Kind::Contains, ".JPEG", 0, FM_OPEN_JPEG},
    {IdentStep::Kind::Contains, ".VQF", 0, FM_OPEN_VQF},
    {IdentStep::Kind::Contains, ".STK", 0, FM_OPEN_STK},
    {IdentStep::Kind::OpenExtRaw, nullptr, 0, FM_OPEN_USR},
    {IdentStep::Kind::Contains, ".AVI", 0, FM_OPEN_AVI},
    {IdentStep::Kind::Magic, nullptr, FM_OPEN_PIC, FM_OPEN_PIC},
    {IdentStep::Kind::Magic, nullptr, FM_OPEN_DIB, FM_OPEN_DIB},
    {IdentStep::Kind::Magic, nullptr, FM_OPEN_FEN, FM_OPEN_FEN},
    {IdentStep::Kind::Magic, nullptr, FM_OPEN_KTN, FM_OPEN_KTN},
    {IdentStep::Kind::Magic, nullptr, FM_OPEN_MVX, FM_OPEN_MVX},
    {IdentStep::Kind::Magic, nullptr, FM_OPEN_PMI, FM_OPEN_PMI},
    {IdentStep::Kind::Contains, ".SPE", 0, FM_OPEN_PI},
    {IdentStep::Kind::Magic, nullptr, FM_OPEN_TIF, FM_OPEN_TIF},
    {IdentStep::Kind::Magic, nullptr, FM_OPEN_VLG, FM_OPEN_VLG},
    {IdentStep::Kind::Contains, ".DIB", 0, FM_OPEN_DIB},
    {IdentStep::Kind::Contains, ".BMP", 0, FM_OPEN_DIB},
    {IdentStep::Kind::Contains, ".RLE", 0, FM_OPEN_DIB},
    {IdentStep::Kind::Contains, ".MIF", 0, FM_OPEN_MIF},
    {IdentStep::Kind::Contains, ".TGA", 0, FM_OPEN_TGA},
    {IdentStep::Kind::Magic, nullptr, FM_OPEN_GB200, FM_OPEN_GB200},
    {IdentStep::Kind::Contains, nullptr, 0, 0},
}};

// Only ASCII letters change, so the bytes of a UTF-8 name stay valid.
std::string identUpperCopy(const std::string& path) {
    std::string upper = path;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    return upper;
}

} // namespace

size_t magicLength(int32_t type) {
    switch (type) {
    case FM_OPEN_PIC:
    case FM_OPEN_VLG:
        return 76;
    case FM_OPEN_DIB:
        return 14;
    case FM_OPEN_FEN:
        return 1024;
    case FM_OPEN_KTN:
        return 128;
    case FM_OPEN_MVX:
    case FM_OPEN_GB200:
        return 256;
    case FM_OPEN_PMI:
        return 172;
    case FM_OPEN_TIF:
        return 8;
    default:
        return 0;
    }
}

bool magicMatches(int32_t type, std::span<const uint8_t> head) {
    const size_t need = magicLength(type);
    if (need == 0 || head.size() < need)
        return false;
    switch (type) {
    case FM_OPEN_PIC:
        return identU16(head, 54) == 12345;
    case FM_OPEN_DIB:
        return identU16(head, 0) == 0x4D42;
    case FM_OPEN_FEN:
        return identU16(head, 0) == 1955 || identU16(head, 0) == 1956;
    case FM_OPEN_KTN:
        return identU16(head, 2) == 0x1247 && identU16(head, 4) == 0xB06D;
    case FM_OPEN_MVX:
        return identU16(head, 92) == 30000;
    case FM_OPEN_PMI:
        // The four letters and the header length that follows them.
        return std::memcmp(head.data(), "PMIS", 4) == 0 && identU16(head, 4) == 172;
    case FM_OPEN_TIF: {
        const uint16_t mark = identU16(head, 0);
        const uint16_t version = identU16(head, 2);
        return (mark == 0x4D4D || mark == 0x4949) && (version == 42 || version == 0x2A00);
    }
    case FM_OPEN_VLG:
        return identU32(head, 0) == 26929;
    case FM_OPEN_GB200:
        return identI16(head, 0) <= 6 && identInRange(identI16(head, 6), 0, 1023) &&
               identInRange(identI16(head, 8), 0, 1023) &&
               identInRange(identI16(head, 2), 0, 767) && identInRange(identI16(head, 4), 0, 767) &&
               identInRange(identI16(head, 28), 0, 1) && identInRange(identI16(head, 30), 0, 1) &&
               identInRange(identI16(head, 32), 0, 1);
    default:
        return false;
    }
}

int32_t IdentifyByMagic(const char* path, int32_t type) {
    const std::string p = path ? path : "";
    const IdentFile file(p);
    if (!file.isOpen()) {
        recordError(Err::CantOpenFile, p);
        return 0;
    }
    const size_t need = magicLength(type);
    if (need == 0)
        return 0;
    const std::vector<uint8_t> head = file.head(need);
    return magicMatches(type, head) ? 1 : 0;
}

bool openableForIdentification(const std::string& path) {
    if (IdentFile(path).isOpen())
        return true;
    recordError(Err::CantOpenFile, path);
    return false;
}

int32_t identifyFileFormat(const std::string& path, uint8_t openExt) {
    if (!openableForIdentification(path))
        return 0;
    // The extension tests compare upper-cased; the caller's spelling is what
    // opens the file, so the path itself stays as it is.
    const std::string upper = identUpperCopy(path);
    for (const IdentStep& step : kIdentSteps) {
        switch (step.kind) {
        case IdentStep::Kind::Contains:
            if (step.text == nullptr)
                return step.result;
            if (upper.find(step.text) != std::string::npos)
                return step.result;
            break;
        case IdentStep::Kind::OpenExtRaw:
            if (openExt == FM_OPEN_USR)
                return step.result;
            break;
        case IdentStep::Kind::Magic:
            if (IdentifyByMagic(path.c_str(), step.magicType) == 1)
                return step.result;
            break;
        }
    }
    return 0;
}

} // namespace imgio

extern "C" {

IMGIO_API int32_t identify_file_format(FM_FILE_RECORD* record) {
    try {
        if (record == nullptr)
            return 0;
        const std::string path(record->FileName,
                               strnlen(record->FileName, sizeof record->FileName));
        return imgio::identifyFileFormat(path, record->OpenExt);
    } catch (const std::exception&) {
        return 0;
    }
}
}
