// The open road's PIC reader: planes, name, dimension 2 "z" and the
// calibration notes behind the image data.
#include "biorad_pic_file.h"

#include "biorad_pic_format.h"
#include "file_progress.h"
#include "fixed_source.h"
#include "progress.h"
#include "read_bound.h"

namespace imgio {
namespace {

// Reads a PIC file into a new image with signed header sizes. picReadFile fills one PicFileRead
// and passes it first to picReadPlanes, then to picReadNotes; both work out their file offsets
// from it, so header, sizes and planeBytes must be set before either runs. Every refusal comes
// before the image exists, so no path here has to delete one.
struct PicFileRead {
    fixedio::FilePtr file;
    PIC_HEADER header{};
    MM_VECTOR sizes{};
    uint64_t planeBytes = 0;
};

// The multi-file counting of one read: a count of one file when none
// runs (cleared again at the end), the images of this file always reset.
class PicFileProgress {
public:
    PicFileProgress() {
        FileProgressCounters& c = fileProgress();
        // A FileCount of 0 means that no multi-file operation runs. owns_ remembers that the count
        // was started here, so the destructor leaves an outer operation's count alone.
        if (c.FileCount == 0) {
            c.FileCount = 1;
            c.FileIndex = 0;
            owns_ = true;
        }
        // picReadPlanes raises FileIndex only after this constructor, so 0 still marks the first
        // file here; later files of a set do not restart the text and percentage.
        if (c.FileIndex == 0) {
            ShowProgressText("Reading .PIC file");
            ShowProgressPercent(2);
        }
    }
    ~PicFileProgress() {
        FileProgressCounters& c = fileProgress();
        if (owns_) {
            c.FileCount = 0;
            c.FileIndex = 0;
        }
        c.ImagesPerFile = 0;
        c.ImageIndex = 0;
    }
    PicFileProgress(const PicFileProgress&) = delete;
    PicFileProgress& operator=(const PicFileProgress&) = delete;

private:
    bool owns_ = false;
};

void picReadPlanes(MM_IMAGE_HANDLE image, PicFileRead& r) {
    const PicFileProgress progress;
    fixedio::FileSource source(r.file.get());
    source.seek(sizeof(PIC_HEADER));
    FileProgressCounters& c = fileProgress();
    if (!c.ProgressSuppressed) {
        ++c.FileIndex;
        c.ImagesPerFile = static_cast<int32_t>(r.sizes.Position[2]);
        c.ImageIndex = 0;
    }
    // The division is exact, since planeBytes is width times height times sample size: 512 x 256
    // at 16 bits is 262144 bytes, and 262144 / 256 gives 1024 per row. The height cannot be 0, as
    // picReadFile has refused that.
    const size_t rowBytes = static_cast<size_t>(r.planeBytes / r.sizes.Position[1]);
    for (uint32_t p = 0; p < r.sizes.Position[2]; ++p) {
        MM_VECTOR at{};
        at.Position[2] = p;
        {
            // The inner braces end the lock before the progress moves on to the next image.
            const fixedio::LeafLock leaf(image, at, r.planeBytes, MM_UNLOCK_WRITTEN_NOW);
            if (leaf.data())
                fixedio::readPlaneRows(source, leaf.data(), rowBytes, r.sizes.Position[1], false);
        }
        NextImageProgress();
    }
}

void picReadNotes(MM_IMAGE_HANDLE image, PicFileRead& r) {
    if (r.header.notes == 0)
        return;
    fixedio::FileSource source(r.file.get());
    // The notes start behind the last plane: 10 planes of 512 x 512 bytes put them at 76 + 2621440
    // = 2621516.
    if (!source.seek(sizeof(PIC_HEADER) + r.planeBytes * r.sizes.Position[2]))
        return;
    // Every note is read from further on in the file, so the chain ends
    // at the end of the file at the latest.
    PIC_NOTE note;
    while (source.read(&note, sizeof note) == sizeof note) {
        // Notes that are no axis calibration are passed over; a later note for the same axis
        // replaces the earlier one.
        if (const std::optional<PicAxis> axis = picParseAxisNote(note)) {
            MM_SetOrigin(image, axis->dim, axis->origin);
            MM_SetResolution(image, axis->dim, axis->step);
            MM_SetUnits(image, axis->dim, "um");
        }
        // next serves only as an end mark when 0. Its value is not followed, as the records are
        // read one after another.
        if (note.next == 0)
            break;
    }
}

MM_IMAGE_HANDLE picReadFile(const std::string& path) {
    PicFileRead r;
    r.file = fixedio::openForReading(path);
    if (!r.file || std::fread(&r.header, 1, sizeof r.header, r.file.get()) != sizeof r.header ||
        r.header.file_id != kPicFileId)
        return 0;
    // The sizes stay signed here, so a stored word above 32767 turns negative and is refused,
    // whereas picGeometry takes the same word as unsigned.
    const int32_t width = r.header.nx, height = r.header.ny, planes = r.header.npic;
    if (width <= 0 || height <= 0 || planes <= 0)
        return 0;
    for (auto& s : r.sizes.Position)
        s = 1;
    r.sizes.Position[0] = static_cast<uint32_t>(width);
    r.sizes.Position[1] = static_cast<uint32_t>(height);
    r.sizes.Position[2] = static_cast<uint32_t>(planes);
    const bool bytes = r.header.byte_format != 0;
    r.planeBytes =
        uint64_t(static_cast<uint32_t>(width)) * static_cast<uint32_t>(height) * (bytes ? 1 : 2);
    // The header has already been read, so its size is added back to what remains.
    const uint64_t fileBytes = sizeof r.header + fixedio::FileSource(r.file.get()).remaining();
    // Only the bytes of one row are passed to the check, not those of all planes.
    if (!plainDataFits(fileBytes, sizeof r.header,
                       uint64_t(static_cast<uint32_t>(width)) * (bytes ? 1 : 2)))
        return 0;
    const MM_IMAGE_HANDLE image =
        MM_CreateNDIM(r.sizes, bytes ? MM_8_BIT_GREY : MM_16_BIT_GREY, 256);
    if (!image)
        return 0;
    // The defaults go in first, so that the name and the calibration from the notes are set over
    // them.
    MM_CopyDefHeader(image);
    MM_CopyDefLUT(image);
    picReadPlanes(image, r);
    MM_SetName(image, path.c_str());
    MM_SetDimName(image, 2, "z");
    picReadNotes(image, r);
    return image;
}

} // namespace

MM_IMAGE_HANDLE ReadPICFile(const char* path) {
    return fixedio::guarded<MM_IMAGE_HANDLE>(0, [&] { return picReadFile(path ? path : ""); });
}

} // namespace imgio
