// ReadTIF36Bit: RGB files of 12 bits per sample, one directory per z
// plane, into an image of 12-bit grey planes x, y, "Z" and a red, green
// and blue "Wavelength" dimension.
#include "file_progress.h"
#include "last_error.h"
#include "progress.h"
#include "read_bound.h"
#include "save_services.h"
#include "tiff_readers.h"
#include "tiff_unpack36.h"

#include "platform/msgbox.h"

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace imgio {
namespace {

// Turns a chain of 12-bit RGB directories into one image, a plane for each directory and colour.
// Reader36::run walks the chain once to count the planes, creates and labels the image, then goes
// back to the first directory and reads the chain again for its pixels. For each directory
// readPlane locks the three colour leaves and read36BitStrips unpacks the strips into them. The
// reader owns the handle, closed through Close36, and until done_ is set it owns the image too, so
// a plain return of 0 cleans up after any failure.
struct Close36 {
    void operator()(TifHandle* h) const { TIFClose(h); }
};

// A DOUBLE entry of the current directory with the tag and count, walked
// from the file as the calibration tags are kept outside the field table.
std::optional<std::vector<double>> privateDoubles(TifHandle& h, uint16_t tag, uint32_t count) {
    const bool swap = (h.flags & kTifSwapBytes) != 0;
    uint16_t entries = 0;
    if (!h.io->readExact(h.currentDirectoryOffset, &entries, 2))
        return std::nullopt;
    if (swap)
        TIFSwap16(entries);
    // A directory is a 2-byte count followed by 12-byte entries, so entry 2 begins 26 bytes in.
    for (uint32_t i = 0; i < entries; ++i) {
        uint8_t e[12];
        if (!h.io->readExact(h.currentDirectoryOffset + 2 + 12ull * i, e, 12))
            return std::nullopt;
        uint16_t t, type;
        uint32_t n, offset;
        std::memcpy(&t, e, 2);
        std::memcpy(&type, e + 2, 2);
        std::memcpy(&n, e + 4, 4);
        std::memcpy(&offset, e + 8, 4);
        if (swap) {
            TIFSwap16(t);
            TIFSwap16(type);
            TIFSwap32(n);
            TIFSwap32(offset);
        }
        // Type 12 is DOUBLE. An entry with the right tag but another type or count is passed over,
        // so the size of the array read below comes from the caller and not from the file.
        if (t != tag || type != 12 || n != count)
            continue;
        std::vector<double> values(count);
        // Even one double is too long for the 4-byte value field, so the field holds a file
        // offset.
        if (!h.io->readExact(offset, values.data(), 8ull * count))
            return std::nullopt;
        if (swap)
            for (double& v : values) {
                uint64_t bits;
                std::memcpy(&bits, &v, 8);
                bits = __builtin_bswap64(bits);
                std::memcpy(&v, &bits, 8);
            }
        return values;
    }
    return std::nullopt;
}

class Reader36 {
public:
    Reader36(TifHandle* h, bool ownsProgress) : h_(h), ownsProgress_(ownsProgress) {}
    ~Reader36() {
        if (!done_) {
            ClearFileProgress();
            if (image_)
                MM_DeleteImage(image_);
        }
    }
    Reader36(const Reader36&) = delete;
    Reader36& operator=(const Reader36&) = delete;

    MM_IMAGE_HANDLE run() {
        TifHandle& h = *h_;
        // Kept for the second walk, as each TIFReadDirectory moves the handle on and replaces
        // h.dir.
        const uint32_t firstOffset = h.currentDirectoryOffset;
        const TifDirectory first = h.dir;
        uint32_t count = 1;
        // The engine's visited set ends a chain that loops.
        while (TIFReadDirectory(h))
            ++count;
        if (!fileProgress().ProgressSuppressed)
            fileProgress().ImagesPerFile = static_cast<int32_t>(count);
        const uint32_t width = first.imageWidth;
        const uint32_t height = first.imageLength;
        MM_VECTOR sizes{};
        for (uint32_t& s : sizes.Position)
            s = 1;
        sizes.Position[0] = width;
        sizes.Position[1] = height;
        sizes.Position[2] = count;
        sizes.Position[3] = 3;
        // The strips are read as they are stored: the first row must be in
        // the file (a later strip cut short fails its plane).
        if (first.stripOffsets.empty() ||
            !plainDataFits(TIFFileSize(h), first.stripOffsets[0], packed36RowBytes(width)))
            return 0;
        // From here on a return of 0 leaves the image to the destructor, which deletes it.
        image_ = MM_CreateNDIM(sizes, MM_12_BIT_GREY, 256);
        if (!image_)
            return 0;
        MM_CopyDefHeader(image_);
        if (!first.imageDescription.empty())
            MM_WriteComment(image_, first.imageDescription.data(),
                            static_cast<uint32_t>(first.imageDescription.size()));
        MM_SetName(image_, MM_NameFromPath(h.path.c_str()));
        const char* names[4] = {"x", "y", "Z", "Wavelength"};
        const char* units[4] = {"um", "um", "um", "nm"};
        for (int d = 0; d < 4; ++d) {
            MM_SetDimName(image_, d, names[d]);
            MM_SetUnits(image_, d, units[d]);
        }
        // The channels are the "Wavelength" dimension; named now, so that
        // their names and LUTs below are not replaced when the store finds
        // that dimension later.
        MM_SetChannelDim(image_, 3);
        const auto res = privateDoubles(h, 50291, 3);
        const auto org = privateDoubles(h, 50289, 2);
        for (int d = 0; d < 3; ++d)
            MM_SetResolution(image_, d, res ? (*res)[d] : 1.0);
        MM_SetOrigin(image_, 0, org ? (*org)[0] : 0.0);
        MM_SetOrigin(image_, 1, org ? (*org)[1] : 0.0);
        MM_SetOrigin(image_, 2, 0.0);
        const char* channels[3] = {"Red", "Green", "Blue"};
        for (uint32_t c = 0; c < 3; ++c) {
            MM_SetChannelName(image_, static_cast<int32_t>(c), channels[c]);
            RGBQUAD lut[256];
            for (int i = 0; i < 256; ++i) {
                const auto v = static_cast<uint8_t>(i);
                // RGBQUAD stores blue first, then green and red, so channel 0 (red) fills the
                // third member.
                lut[i] = {c == 2 ? v : uint8_t{0}, c == 1 ? v : uint8_t{0}, c == 0 ? v : uint8_t{0},
                          0};
            }
            MM_VECTOR at{};
            at.Position[3] = c;
            MM_SetChannelLUT(image_, at, lut);
            MM_SetChannelMapMin(image_, at, 0.0);
            MM_SetChannelMapMax(image_, at, 4095.0);
        }
        // The set must be emptied along with the step back: TIFReadDirectory refuses an offset it
        // has seen, and would end the second walk at its first directory.
        h.nextDirectoryOffset = firstOffset;
        h.visitedDirectories.clear();
        for (uint32_t d = 0; d < count; ++d) {
            if (!TIFReadDirectory(h) || !readPlane(d, width, height))
                return 0;
            NextImageProgress();
            PumpMessages();
            if (IsAbortRequested()) {
                platform::Beep();
                return 0;
            }
        }
        // Set only after the last step that can fail; from here the image belongs to the caller.
        done_ = true;
        if (ownsProgress_) {
            fileProgress().FileCount = 0;
            fileProgress().FileIndex = 0;
        }
        return image_;
    }

private:
    bool readPlane(uint32_t d, uint32_t width, uint32_t height) {
        TifHandle& h = *h_;
        const TifDirectory& dir = h.dir;
        // Only the width is compared with the first directory's. The height passed on is the first
        // one's, and rows that a shorter plane lacks are not written.
        if (dir.imageWidth != width)
            return false;
        const auto z = privateDoubles(h, 50290, 1);
        MM_STAMP stamp{};
        // Without the tag the plane's number stands in for z: plane 5 gets 5 * 0.001 = 0.005.
        stamp.SpatialPosition[0] = (z ? (*z)[0] : static_cast<double>(d)) * 0.001;
        const double wavelengths[3] = {650.0, 550.0, 450.0};
        const size_t planeBytes = size_t{width} * height * 2;
        std::vector<uint16_t*> rows(3);
        std::vector<MM_HANDLE> leaves(3);
        // Unlocks on every way out, and only leaves whose lock gave a pointer. It refers to both
        // vectors, so it must be declared after them to be destroyed before them.
        struct Unlock {
            std::vector<MM_HANDLE>& leaves;
            std::vector<uint16_t*>& data;
            ~Unlock() {
                for (size_t i = 0; i < leaves.size(); ++i)
                    if (data[i])
                        MM_Unlock(leaves[i], MM_UNLOCK_WRITTEN_NOW);
            }
        } unlock{leaves, rows};
        for (uint32_t c = 0; c < 3; ++c) {
            MM_VECTOR at{};
            at.Position[2] = d;
            at.Position[3] = c;
            leaves[c] = MM_GetData(image_, at);
            // Two bytes for each pixel. A smaller leaf is refused here because the unpacking
            // writes by width and height alone.
            if (!leaves[c] || MM_GetHandleSize(leaves[c]) < planeBytes)
                return false;
            // The leaf exists now, and with it the record of its stamp.
            stamp.SpatialPosition[1] = wavelengths[c];
            MM_SetStamp(image_, &stamp, at);
            rows[c] = static_cast<uint16_t*>(MM_Lock(leaves[c], 0));
            if (!rows[c])
                return false;
        }
        uint16_t* planes[3] = {rows[0], rows[1], rows[2]};
        return read36BitStrips(h, width, height, planes, buffer_);
    }

    std::unique_ptr<TifHandle, Close36> h_;
    bool ownsProgress_;
    bool done_ = false;
    MM_IMAGE_HANDLE image_ = 0;
    std::vector<uint8_t> buffer_;
};

} // namespace

// Each of the three planes must have room for width * height samples. The buffer is the caller's,
// so its memory can serve one plane after another.
bool read36BitStrips(TifHandle& h, uint32_t width, uint32_t height, uint16_t* const planes[3],
                     std::vector<uint8_t>& buffer) {
    const TifDirectory& dir = h.dir;
    const size_t rowBytes = packed36RowBytes(width);
    // No strip is taken to be taller than the image; a value of 0 means a single strip of all the
    // rows.
    const uint32_t rps =
        dir.rowsPerStrip == 0 || dir.rowsPerStrip > height ? height : dir.rowsPerStrip;
    // One strip's rows at most: what a strip may hold whatever its byte
    // count says.
    buffer.resize(rowBytes * rps);
    uint32_t stored = 0;
    // Running out of strips before height rows are stored is not a failure; a strip without an
    // offset or a byte count is.
    for (uint32_t s = 0; s < dir.numberOfStrips && stored < height; ++s) {
        if (s >= dir.stripOffsets.size() || s >= dir.stripByteCounts.size())
            return false;
        // A byte count above the strip's rows is cut to the buffer, and a smaller one just gives
        // fewer rows. Fewer bytes in the file than n fails the plane.
        const size_t n = std::min<size_t>(dir.stripByteCounts[s], buffer.size());
        const int64_t got = h.io->readAt(dir.stripOffsets[s], buffer.data(), n);
        if (got < 0 || static_cast<size_t>(got) < n)
            return false;
        for (uint32_t r = 0; r < rps && stored < height; ++r) {
            // The row comes from the strip's number, not from the rows stored so far: with 8 rows
            // a strip, strip 1 begins at row 8 even if strip 0 held only 5.
            const uint64_t y = uint64_t{s} * rps + r;
            // Only rows that lie whole within the n bytes read are unpacked; the rest of the
            // buffer may hold an earlier strip.
            if (size_t{r + 1} * rowBytes > n || y >= height)
                break;
            const size_t at = static_cast<size_t>(y) * width;
            unpack36BitRow(buffer.data() + size_t{r} * rowBytes, width, planes[0] + at,
                           planes[1] + at, planes[2] + at);
            ++stored;
        }
    }
    return true;
}

MM_IMAGE_HANDLE ReadTIF36Bit(TifHandle* h, bool ownsProgress) {
    if (!h)
        return 0;
    // The reader takes the handle over, so it is closed on success and on failure alike.
    Reader36 reader(h, ownsProgress);
    return reader.run();
}

} // namespace imgio
