// ReadPMI: a Photometrics file into a new 16-bit grey image.
#include "camera_file_io.h"
#include "file_progress.h"
#include "pmi_file.h"
#include "progress.h"
#include "read_bound.h"

#include "imgio/imgio.h"
#include "pixel/plane_view.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace imgio::pmi {

// Checks and builds the 172-byte header, and reads the 16-bit pixels behind it into a new image.
// ReadPMI refuses a null path, holds a BusyScope and calls pmiReadFile, which parses the header
// and tests the file's size before it creates anything. A file that ends after its first row still
// gives an image, with zeros for the missing pixels.
std::optional<PmiLayout> parsePmiHeader(const uint8_t* header, size_t size) {
    if (size < kPmiHeaderSize || std::memcmp(header, "PMIS", 4) != 0 ||
        camera::le16s(header + 4) != static_cast<int16_t>(kPmiHeaderSize))
        return std::nullopt;
    // Read as signed, which limits each side to 32767; the bytes FF FF give -1 and are refused
    // below.
    const int16_t width = camera::le16s(header + 12);
    const int16_t height = camera::le16s(header + 14);
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return PmiLayout{static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
}

PmiHeader buildPmiHeader(int16_t xOrigin, int16_t yOrigin, uint16_t width, uint16_t height,
                         std::string_view fileName) {
    PmiHeader h{};
    std::memcpy(h.data(), "PMIS", 4);
    camera::put16(h.data() + 4, kPmiHeaderSize);
    camera::put16(h.data() + 6, 20);
    // The cast keeps the bit pattern, so an origin of -2 is stored as FE FF.
    camera::put16(h.data() + 8, static_cast<uint16_t>(xOrigin));
    camera::put16(h.data() + 10, static_cast<uint16_t>(yOrigin));
    camera::put16(h.data() + 12, width);
    camera::put16(h.data() + 14, height);
    // A longer name is cut at 149 bytes, filling 20 to 168; byte 169 stays 0 from the initialiser
    // and ends the text before the field at 170.
    const size_t n = std::min(fileName.size(), kPmiNameMost);
    std::memcpy(h.data() + kPmiNameOffset, fileName.data(), n);
    camera::put16(h.data() + 170, 1);
    return h;
}

bool pmiDataFits(const PmiLayout& layout, uint64_t fileBytes) {
    return plainDataFits(fileBytes, kPmiHeaderSize, uint64_t{layout.width} * 2);
}

void readPmiPixels(TifIo& io, const PmiLayout& layout, uint8_t* dst) {
    camera::readOrZero(io, kPmiHeaderSize, dst, static_cast<size_t>(layout.planeBytes()));
}

namespace {

MM_IMAGE_HANDLE pmiReadFile(const char* path) {
    const OwnedFileCount count;
    FileProgressCounters& c = fileProgress();
    if (c.FileIndex == 0) {
        ShowProgressText("Reading PMI file");
        ShowProgressPercent(2);
    }
    // With progress suppressed, the counters keep the values they had before this call.
    if (!c.ProgressSuppressed) {
        c.ImagesPerFile = 1;
        c.ImageIndex = 0;
    }

    const std::unique_ptr<TifIo> io = openFileForReading(path);
    if (!io)
        return 0;
    uint8_t header[kPmiHeaderSize];
    if (!io->readExact(0, header, sizeof header))
        return 0;
    const std::optional<PmiLayout> layout = parsePmiHeader(header, sizeof header);
    if (!layout || !pmiDataFits(*layout, io->size()))
        return 0;
    OwnedImage image(MM_CreateImage(layout->width, layout->height, MM_16_BIT_GREY, 256));
    if (!image.get())
        return 0;
    MM_CopyDefHeader(image.get());
    MM_CopyDefLUT(image.get());
    MM_SetMapMax(image.get(), 65535.0);
    MM_SetName(image.get(), path);
    camera::setGreyRamp(image.get(), 0);
    NextFileProgress();
    {
        // The inner scope ends the lock before release() gives up ownership of the image.
        pixel::LockedPlane plane(image.get(), MM_VECTOR{}, pixel::PlaneAccess::ReadWrite);
        readPmiPixels(*io, *layout, reinterpret_cast<uint8_t*>(plane.bytes()));
    }
    return image.release();
}

} // namespace
} // namespace imgio::pmi

extern "C" IMGIO_API MM_IMAGE_HANDLE ReadPMI(const char* path) {
    if (!path)
        return 0;
    const imgio::BusyScope busy;
    try {
        return imgio::pmi::pmiReadFile(path);
    } catch (const std::exception&) {
        // By now unwinding has destroyed the lock, the image owner and the file, in that order, so
        // only the result is left to set.
        return 0;
    }
}
