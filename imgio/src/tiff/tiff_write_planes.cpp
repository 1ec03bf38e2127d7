// The TIFF writers' shared steps: file creation and removal, the header
// copy, and one plane from a leaf or from its display bitmap.
#include "tiff_write_planes.h"

#include "progress.h"
#include "save_services.h"
#include "tiff_directory_setup.h"
#include "tiff_image_layout.h"

#include "leaffill/fill_scratch.h"

#include "pixel/pixel_types.h"
#include "pixel/type_sets.h"
#include "platform/global_memory.h"
#include "screenout/screenout.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace imgio {

// Supplies the steps the image writers are built from: an output file that removes itself unless
// it was closed successfully, copies of the image's header, comment and user field, and the
// writing of single planes. A plane's tags must be on the handle first, because the plane writers
// begin by writing the directory, go on to the rows and finish in endPlane, which patches the
// strip tables. Leaf planes go to the file unchanged where the layouts agree, and otherwise row by
// row through writeRows, as bitmap planes do.
TiffOutFile::~TiffOutFile() {
    if (!h_)
        return;
    // Nothing more goes to a file that failed: no directory is flushed.
    h_->mode = 0;
    TIFClose(h_);
    ::unlink(path_.c_str());
}

bool TiffOutFile::create(const std::string& path, Err cantOpen, Err noMemory) {
    path_ = path;
    TifCreateFailure failure;
    // Cleared so that the EROFS test below sees the result of this call and not an older error.
    errno = 0;
    h_ = TIFCreateReporting(path.c_str(), 1, failure);
    if (h_)
        return true;
    // After an Open failure nothing is deleted, as whatever lies at the path was not created here.
    // The other failures come after the file was opened, so its remains are removed. In each case
    // h_ stays null and the destructor has nothing to do.
    switch (failure) {
    case TifCreateFailure::Open:
        recordError(errno == EROFS ? Err::TifWriteProtected : cantOpen, path);
        break;
    case TifCreateFailure::Memory:
        recordError(noMemory, path);
        ::unlink(path.c_str());
        break;
    default:
        recordError(Err::TifWriteError, path);
        ::unlink(path.c_str());
        break;
    }
    return false;
}

// Needs a successful create() before it. On failure h_ stays set, which is what makes the
// destructor delete the file.
bool TiffOutFile::close() {
    TifHandle* h = h_;
    // Flushed here and not left to TIFClose, so that a failure can still be reported. Setting mode
    // to 0 afterwards keeps the directory from being written again.
    const bool flushed = TIFFlushOnClose(*h) != 0 && h->io->sendPending();
    if (!flushed)
        return false;
    h->mode = 0;
    TIFClose(h);
    h_ = nullptr;
    return true;
}

bool tiffWritableType(int32_t type) {
    return leafBytesPerPixel(type) != 0;
}

void recordUnwritableType(int32_t type, const std::string& path) {
    char name[64] = {};
    GetPixelTypeInfo(type, name);
    // A type without a name still gets a readable message, such as "type 37".
    if (!name[0])
        std::snprintf(name, sizeof name, "type %d", static_cast<int>(type));
    recordError(Err::TifWriteUnsupportedType, path, 0, name);
}

// If the image cannot be locked, the result is all zeros.
std::array<uint8_t, kMMHeaderSize> headerForFile(MM_IMAGE_HANDLE image) {
    std::array<uint8_t, kMMHeaderSize> out{};
    const void* header = MM_Lock(image, 0);
    if (!header)
        return out;
    std::memcpy(out.data(), header, kMMHeaderSize);
    MM_Unlock(image, MM_UNLOCK_READ);
    // Both colour orders end up red first in the file, so a reversed type is declared as its plain
    // counterpart.
    uint8_t& type = out[offsetof(MM_IMAGE_HEADER, PixelType)];
    if (type == MM_24_BIT_REVCOLOUR)
        type = MM_24_BIT_COLOUR;
    else if (type == MM_32_BIT_REVCOLOUR)
        type = MM_32_BIT_COLOUR;
    return out;
}

std::string imageComment(MM_IMAGE_HANDLE image) {
    const uint32_t size = MM_GetCommentSize(image);
    if (size == 0)
        return {};
    std::string text(size + 1, '\0');
    MM_ReadCommentExt(image, text.data(), static_cast<uint32_t>(text.size()));
    // Cut at the first zero, so the text can be shorter than the size the image reported.
    text.resize(strnlen(text.data(), text.size()));
    return text;
}

std::vector<uint8_t> imageUserField(MM_IMAGE_HANDLE image) {
    const uint32_t size = MM_GetUserFieldSize(image);
    const MM_HANDLE block = MM_GetUserField(image);
    if (size == 0 || block == 0)
        return {};
    const auto* p = static_cast<const uint8_t*>(MM_Lock(block, 0));
    if (!p)
        return {};
    // The smaller of the two sizes, so that a stated size larger than the block does not read past
    // its end.
    const uint32_t n = std::min<uint32_t>(size, MM_GetHandleSize(block));
    std::vector<uint8_t> out(p, p + n);
    MM_Unlock(block, MM_UNLOCK_READ);
    return out;
}

namespace {

// Writes rows that lie stride bytes apart, starting at first; a negative stride walks upwards
// through a bottom-up bitmap. A pixelBytes of 3 or 4 exchanges the first and third byte of each
// pixel, and smaller values copy the row as it is.
bool writeRows(TifHandle& h, const uint8_t* first, ptrdiff_t stride, uint32_t rows, size_t rowBytes,
               size_t pixelBytes) {
    std::vector<uint8_t>& line = h.scratch;
    const int64_t fileRow = TIFRowSize(h);
    if (fileRow <= 0)
        return false;
    line.assign(static_cast<size_t>(fileRow), 0);
    // A source row shorter than the file's leaves zeros at the end of the line, and a longer one
    // is cut off.
    const size_t n = std::min(rowBytes, line.size());
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t* src = first + stride * static_cast<ptrdiff_t>(r);
        if (pixelBytes >= 3) {
            // Stops before an incomplete pixel: with n = 10 and 3-byte pixels, x runs through 0, 3
            // and 6.
            for (size_t x = 0; x + pixelBytes <= n; x += pixelBytes) {
                line[x] = src[x + 2];
                line[x + 1] = src[x + 1];
                line[x + 2] = src[x];
                if (pixelBytes == 4)
                    line[x + 3] = src[x + 3];
            }
        } else {
            std::memcpy(line.data(), src, n);
        }
        if (TIFWriteScanline(h, line.data(), r, 0) != 1)
            return false;
    }
    return true;
}

// The tables are patched while the directory still holds the strip offsets and counts, before the
// written fields are freed.
PlaneFailure endPlane(TifHandle& h) {
    if (!TIFRewriteStripTables(h))
        return PlaneFailure::Row;
    TIFFreeWrittenFields(h);
    if (!h.io->sendPending())
        return PlaneFailure::Row;
    PumpMessages();
    // The directory is already on disk with its final tables, so it must not count as changed.
    h.flags &= static_cast<uint16_t>(~kTifDirectoryChanged);
    return PlaneFailure::None;
}

} // namespace

PlaneFailure writeLeafPlane(TifHandle& h, MM_IMAGE_HANDLE image, const MM_VECTOR& at,
                            PlaneAhead ahead) {
    if (!TIFWriteCheck(h) || !TIFWriteDirectory(h))
        return PlaneFailure::Directory;
    const int32_t type = MM_GetImageType(image);
    const uint32_t width = MM_GetWidth(image);
    const uint32_t height = MM_GetHeight(image);
    const size_t rowBytes = size_t{width} * leafBytesPerPixel(type);
    const MM_HANDLE leaf = MM_GetData(image, at);
    const uint32_t leafBytes = leaf ? MM_GetHandleSize(leaf) : 0;
    // Both copy routes take height full rows from the leaf, so a smaller leaf is refused before
    // anything is read.
    if (leafBytes == 0 || leafBytes < rowBytes * height)
        return PlaneFailure::Lock;
    // The store's colours run blue first, TIFF's red first.
    const size_t pixelBytes = pixel::kBgrColourTypes.contains(type) ? pixel::PixelBytes(type) : 1;
    // Rows the file holds as the leaf does come from the leaf's file: read
    // ahead into scratch by the save's pipeline while the plane before is
    // written, or else copied to the file by the system. The leaves of an
    // image just read from a file were never mapped here, and a view would
    // take one fault a page.
    if (pixelBytes == 1 && static_cast<int64_t>(rowBytes) == TIFRowSize(h)) {
        const int whole = TIFWritePlainPlane(h, height, [&](TifIo& io, uint64_t total) {
            if (ahead.pipeline) {
                const int sent = ahead.pipeline->send(ahead.index, total, io);
                // A negative answer means the pipeline did not take the plane, and the system copy
                // below is tried. Other answers are final.
                if (sent >= 0)
                    return sent == 1;
            }
            return io.appendBySystem(total, [&](int fd, uint64_t offset) {
                return MM_WriteLeafPartToFile(image, &at, 0, fd, offset,
                                              static_cast<uint32_t>(total)) == 1;
            });
        });
        // A negative result sends the plane to the row route below. Any other result ends it here,
        // as bytes of the plane may already be in the file.
        if (whole >= 0)
            return whole == 1 ? endPlane(h) : PlaneFailure::Row;
    }
    // Other planes come through the leaf's file into scratch memory, for
    // the same reason.
    const leaffill::FillScratch scratch(leafBytes);
    if (!scratch.data() || MM_ReadBufferFromLeaf(image, at, scratch.data(), leafBytes) != 1)
        return PlaneFailure::Lock;
    if (!writeRows(h, scratch.data(), static_cast<ptrdiff_t>(rowBytes), height, rowBytes,
                   pixelBytes))
        return PlaneFailure::Row;
    return endPlane(h);
}

// The reader holds the image handle and its own copy of sizes, so it may outlive the caller's
// vector, but the image has to stay open while it is in use.
PlanePipeline::PartReader leafPartsInOrder(MM_IMAGE_HANDLE image, const MM_VECTOR& sizes) {
    return [image, sizes](uint32_t index, uint64_t offset, uint8_t* into, size_t n) {
        MM_VECTOR at{};
        MM_CalculateIndexVector(index, &at, &sizes);
        // The index counts whole planes, so the coordinates inside the plane are set to 0.
        at.Position[0] = at.Position[1] = 0;
        return MM_ReadBufferFromLeafPart(image, &at, static_cast<uint32_t>(offset), into,
                                         static_cast<uint32_t>(n)) == 1;
    };
}

PlanePipeline::PartSender leafPartsToFileInOrder(MM_IMAGE_HANDLE image, const MM_VECTOR& sizes) {
    // In this lambda at is the byte position in the output file, while in leafPartsInOrder it is
    // the plane's vector; offset counts within the leaf in both.
    return [image, sizes](uint32_t index, uint64_t offset, size_t n, int fd, uint64_t at) {
        MM_VECTOR position{};
        MM_CalculateIndexVector(index, &position, &sizes);
        position.Position[0] = position.Position[1] = 0;
        return MM_WriteLeafPartToFile(image, &position, static_cast<uint32_t>(offset), fd, at,
                                      static_cast<uint32_t>(n)) == 1;
    };
}

void setBitmapDirectoryFields(TifHandle& h, MM_IMAGE_HANDLE image) {
    // Grey words and floats: their bitmap holds one display byte a pixel.
    const int32_t type = MM_GetImageType(image);
    // Types of one byte a pixel and colour types keep the fields they already have.
    if (leafBytesPerPixel(type) <= 1 || pixel::IsColourType(type))
        return;
    const uint32_t width = std::max<uint32_t>(MM_GetWidth(image), 1);
    // Palette colour, 8 bits, unsigned samples. These describe the display bytes and replace the
    // fields of the leaf's own type, so they have to be set after SetDirectoryFields.
    TIFSetTag(&h, 262, 3);
    // Strips of about 8 KB at one byte a pixel: a width of 1000 gives 8 rows, and a width above
    // 8192 still gets 1.
    TIFSetTag(&h, 278, std::max<uint32_t>(8192 / width, 1));
    TIFSetTag(&h, 258, 8);
    TIFSetTag(&h, 339, 1);
    // Predictor 2 stores differences between neighbouring pixels, which is meant for LZW; without
    // it the value is 1, no prediction.
    TIFSetTag(&h, 317, tifLzwFlag() ? 2 : 1);
}

PlaneFailure writeBitmapPlane(TifHandle& h, MM_IMAGE_HANDLE image, const MM_VECTOR& at) {
    if (!TIFWriteCheck(h) || !TIFWriteDirectory(h))
        return PlaneFailure::Directory;
    // The bitmap belongs to this function from here on and is freed whether or not its rows could
    // be written.
    const HGLOBAL dib = DM_UpdateCurrentDIB(image, at, 0);
    const auto* block = dib ? static_cast<const uint8_t*>(GlobalLock(dib)) : nullptr;
    if (!block) {
        if (dib)
            GlobalFree(dib);
        return PlaneFailure::Lock;
    }
    BITMAPINFOHEADER info;
    std::memcpy(&info, block, sizeof info);
    // With BI_BITFIELDS three 4-byte colour masks lie between the header and the pixels.
    const size_t masks = info.biCompression == BI_BITFIELDS ? 12 : 0;
    // A 40-byte header with 256 palette entries and no masks puts the pixels at 40 + 1024 = 1064.
    const size_t bitsOffset = info.biSize + size_t{info.biClrUsed} * 4 + masks;
    const uint32_t width = static_cast<uint32_t>(info.biWidth);
    const uint32_t height = static_cast<uint32_t>(info.biHeight);
    // Bitmap rows are padded to 4 bytes: 5 pixels of 24 bits are 15 bytes and take 16.
    const size_t stride = (size_t{width} * info.biBitCount + 31) / 32 * 4;
    const size_t pixelBytes = info.biBitCount / 8;
    // The size test comes first, so writeRows does not run on a block too small for its rows. The
    // bitmap is stored bottom row first, hence the start at its last row and the negative stride.
    const bool ok = bitsOffset + stride * height <= GlobalSize(dib) &&
                    writeRows(h, block + bitsOffset + stride * (height - 1),
                              -static_cast<ptrdiff_t>(stride), height, size_t{width} * pixelBytes,
                              // Bitmaps keep B,G,R, except reversed 32-bit colour, whose
                              // masks say R,G,B.
                              pixelBytes >= 3 && masks == 0 ? pixelBytes : 1);
    GlobalUnlock(dib);
    GlobalFree(dib);
    if (!ok)
        return PlaneFailure::Row;
    return endPlane(h);
}

void setPlaneStamp(TifHandle& h, MM_IMAGE_HANDLE image, const MM_VECTOR& at) {
    MM_STAMP stamp{};
    MM_GetStamp(image, &stamp, at);
    TIFSetTag(&h, 34362, static_cast<const void*>(&stamp));
}

void showPlaneProgress(uint32_t index, uint32_t planes) {
    char text[64];
    std::snprintf(text, sizeof text, "saving image %u of %u", index + 1, planes);
    // The second of four planes (index 1) shows 40. The value stays below 100 for an index under
    // planes, which leaves 100 to the caller once the file is closed.
    ShowProgressPercent(static_cast<int>(20 + 80ull * index / std::max<uint32_t>(planes, 1)));
    ShowProgressText(text);
}

} // namespace imgio
