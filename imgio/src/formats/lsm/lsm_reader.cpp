// ReadLSM: a Zeiss LSM file into a five-dimensional image: x, y, the
// channels ("Wavelength", the channel dimension), "z" and "Time", in
// micrometres, with each channel's detection wavelength and each time
// point's time in the planes' stamps and a colour ramp per channel.
#include "lsm_reader.h"
#include "file_progress.h"
#include "ics_image_defaults.h"
#include "last_error.h"
#include "lsm_layout.h"
#include "progress.h"
#include "read_bound.h"
#include "save_services.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace imgio {
namespace {

// Reads one LSM file into a new image, in steps that build on each other. run() opens the file and
// collects its directories and information block; createAndReadPlanes() then settles the sample
// type and plane size, cuts the sizes to the file, creates the image and fills its leaves. Scales,
// colours and stamps follow unless the user cancelled. sizes_ and planeBytes_ are settled before
// the image exists, and the plane loops and leaf locks go by them.
class LsmRead {
public:
    LsmRead(const char* path, bool ownsProgress) : path_(path), ownsProgress_(ownsProgress) {}
    ~LsmRead() {
        // Covers failures and exceptions alike: until run() sets done_, the image belongs to this
        // object.
        if (!done_ && image_)
            MM_DeleteImage(image_);
    }
    LsmRead(const LsmRead&) = delete;
    LsmRead& operator=(const LsmRead&) = delete;

    MM_IMAGE_HANDLE run() {
        io_ = openFileForReading(path_);
        if (!io_ || !lsmReadDirectories(*io_, dirs_))
            return fail();
        info_ = lsmReadInfo(*io_, dirs_[0]);
        if (!createAndReadPlanes())
            return fail();
        SetIcsImageDefaults(image_);
        MM_SetName(image_, path_);
        MM_SetMapMax(image_, samples_.mapMax);
        MM_SetChannelDim(image_, 2);
        MM_SetDimName(image_, 2, "Wavelength");
        MM_SetDimName(image_, 3, "z");
        MM_SetDimName(image_, 4, "Time");
        // From here the image is the caller's, so the destructor leaves it alone.
        done_ = true;
        // A cancelled read still returns its image, with the planes read so far but without
        // scales, colours or stamps.
        if (cancelled_) {
            ClearFileProgress();
            return image_;
        }
        // Pairs of dimension index and voxel size. The sizes come in metres, so 0.0000002 becomes
        // 0.2 um. Dimensions 2 and 4 get their units in stampPlanes().
        const double voxels[3][2] = {{0, info_.voxelX}, {1, info_.voxelY}, {3, info_.voxelZ}};
        for (const auto& v : voxels) {
            MM_SetResolution(image_, static_cast<int32_t>(v[0]), v[1] * 1000000.0);
            MM_SetUnits(image_, static_cast<int32_t>(v[0]), "um");
        }
        LsmChannels channels;
        // Passing the channel count as the colour limit keeps applyColours() within the image's
        // channels.
        lsmReadNamesAndColours(*io_, info_.colourBlock, sizes_.Position[2], channels);
        PumpMessages();
        lsmReadWavelengths(*io_, info_.scanInfo, channels);
        PumpMessages();
        applyColours(channels);
        const std::vector<double> times = lsmReadTimeStamps(*io_, info_.timeStamps);
        PumpMessages();
        stampPlanes(channels, times);
        if (ownsProgress_) {
            fileProgress().FileCount = 0;
            fileProgress().FileIndex = 0;
        }
        return image_;
    }

private:
    // Leaves done_ false, so an image already created is deleted with this object. The progress
    // counters are reset only when this read set them up.
    MM_IMAGE_HANDLE fail() {
        // The reader's own code stands, whatever was recorded before.
        resetLastError();
        recordError(Err::LsmLoad, path_);
        if (ownsProgress_) {
            fileProgress().FileCount = 0;
            fileProgress().FileIndex = 0;
        }
        return 0;
    }

    bool createAndReadPlanes() {
        // Sizes below 1 are refused here because the casts to unsigned and the division by
        // planeBytes_ further on rely on positive values.
        if (info_.sizeX < 1 || info_.sizeY < 1 || info_.sizeZ < 1 || info_.channels < 1 ||
            info_.times < 1)
            return false;
        samples_ = lsmSampleLayout(lsmBitsPerSample(*io_, dirs_[0]), info_.dataType);
        if (samples_.bytes == 0)
            return false;
        // Worked out in 64 bits so that the limit is tested on the true product: 65536 by 65536
        // one-byte samples give 4294967296, one above UINT32_MAX, and are refused.
        planeBytes_ = uint64_t(info_.sizeX) * uint64_t(info_.sizeY) * samples_.bytes;
        if (planeBytes_ > UINT32_MAX)
            return false;
        // Must follow planeBytes_, which it divides by, and come before the fit test and
        // MM_CreateNDIM, which both take the cut sizes. Sizes the file cannot back are thus
        // refused before an image is made for them.
        boundSizesByFile();
        if (!lsmDataFits(*io_, dirs_[0], uint64_t(info_.sizeX) * samples_.bytes, planeBytes_,
                         declaredImageBytes(sizes_, samples_.pixelType)))
            return false;
        fileProgress().FileIndex += 1;
        fileProgress().ImagesPerFile =
            static_cast<int32_t>(sizes_.Position[3] * sizes_.Position[4]);
        fileProgress().ImageIndex = 0;
        image_ = MM_CreateNDIM(sizes_, samples_.pixelType, 256);
        if (!image_)
            return false;
        readPlanes();
        return true;
    }

    // Sizes as the information block gives them, cut to what the file can
    // hold: channels to the strips the first directory lists, planes to
    // the full-resolution directories, line scan time points to the lines
    // the file can hold.
    void boundSizesByFile() {
        const uint64_t fileSize = io_->size();
        MM_InitVector(&sizes_, 1);
        uint64_t channels = uint64_t(info_.channels);
        if (const TifEntry* strips = dirs_[0].find(kLsmStripOffsetsTag))
            channels = std::min<uint64_t>(channels, std::max(strips->count, 1u));
        // The strip count is itself a number from the file, so it is held to one strip per four
        // bytes of file, but at least one channel.
        channels = std::min<uint64_t>(channels, std::max<uint64_t>(fileSize / 4, 1));
        uint64_t z = uint64_t(info_.sizeZ), t = uint64_t(info_.times);
        // In a line scan one directory covers all the time points, so counting directories would
        // say nothing; the limit is the number of lines that fit in the file.
        if (info_.sizeY < 2) {
            t = std::min<uint64_t>(t, std::max<uint64_t>(fileSize / planeBytes_, 1));
        } else {
            uint64_t full = 0;
            for (const LsmDirectory& d : dirs_)
                full += lsmTagValue(*io_, d, kLsmSubfileTypeTag, 0) == 0;
            full = std::max<uint64_t>(full, 1);
            // z is kept before time. With 23 full directories, z 10 and 5 times become 10 and (23
            // + 9) / 10 = 3, the last time point having only 3 planes; z 30 becomes 23 with one
            // time.
            if (z * t > full) {
                if (z >= full) {
                    z = full;
                    t = 1;
                } else {
                    t = (full + z - 1) / z;
                }
            }
        }
        sizes_.Position[0] = static_cast<uint32_t>(info_.sizeX);
        sizes_.Position[1] = static_cast<uint32_t>(info_.sizeY);
        sizes_.Position[2] = static_cast<uint32_t>(channels);
        sizes_.Position[3] = static_cast<uint32_t>(z);
        sizes_.Position[4] = static_cast<uint32_t>(t);
    }

    // Locks the leaf at (channel, z, time); null when it cannot be had.
    uint8_t* lockLeaf(uint32_t c, uint32_t z, uint32_t t, MM_HANDLE& leaf) {
        MM_VECTOR at;
        MM_InitVector(&at, 0);
        at.Position[2] = c;
        at.Position[3] = z;
        at.Position[4] = t;
        leaf = MM_GetData(image_, at);
        // The plane readers write up to planeBytes_ bytes, so a smaller leaf is treated as
        // missing.
        if (!leaf || MM_GetHandleSize(leaf) < planeBytes_)
            return nullptr;
        // After a non-null result the caller must unlock the leaf; after null there is nothing to
        // unlock.
        return static_cast<uint8_t*>(MM_Lock(leaf, 0));
    }

    // Full-resolution directories fill the image in file order, z running fastest: with z size 3
    // the fifth one lands at z 1, time 1. Directories with a nonzero subfile type are passed over
    // without taking a place.
    void readPlanes() {
        uint32_t z = 0, t = 0;
        for (const LsmDirectory& dir : dirs_) {
            if (IsAbortRequested()) {
                cancelled_ = true;
                break;
            }
            if (lsmTagValue(*io_, dir, kLsmSubfileTypeTag, 0) != 0)
                continue;
            ++fileProgress().ImageIndex;
            ShowFileProgress();
            // One directory holds the whole line scan, so the walk ends after it.
            if (info_.sizeY < 2) {
                readLineScan(dir);
                break;
            }
            // A missing compression tag counts as 1, plain data; any other value is decoded as
            // LZW.
            if (lsmTagValue(*io_, dir, kLsmCompressionTag, 1) == 1)
                readPlainChannels(dir, z, t);
            else
                readLzwChannels(dir, z, t);
            // The position moves on even when a leaf could not be locked, so later planes keep
            // their places.
            if (++z == sizes_.Position[3]) {
                z = 0;
                // Directories beyond the image's last plane are ignored; going on would address a
                // time point outside it.
                if (++t == sizes_.Position[4])
                    break;
            }
        }
    }

    uint32_t channelsRead(uint32_t most) const { return std::min(sizes_.Position[2], most); }

    // Strip c is channel c's whole plane. Channels without a listed offset are not read.
    void readPlainChannels(const LsmDirectory& dir, uint32_t z, uint32_t t) {
        const std::vector<uint32_t> offsets = lsmTagValues(*io_, dir, kLsmStripOffsetsTag);
        for (uint32_t c = 0; c < channelsRead(kLsmMaxChannels) && c < offsets.size(); ++c) {
            MM_HANDLE leaf;
            if (uint8_t* data = lockLeaf(c, z, t, leaf)) {
                lsmReadPlainPlane(*io_, offsets[c], data, planeBytes_);
                MM_Unlock(leaf, MM_UNLOCK_WRITTEN_NOW);
            }
        }
    }

    void readLzwChannels(const LsmDirectory& dir, uint32_t z, uint32_t t) {
        const std::vector<uint32_t> offsets = lsmTagValues(*io_, dir, kLsmStripOffsetsTag);
        const std::vector<uint32_t> counts = lsmTagValues(*io_, dir, kLsmStripByteCountsTag);
        // Differencing belongs to the 8- and 12-bit data types; its values
        // are the samples as stored.
        const bool differenced = info_.dataType == 1 || info_.dataType == 2;
        for (uint32_t c = 0;
             c < channelsRead(kLsmMaxChannels) && c < offsets.size() && c < counts.size(); ++c) {
            MM_HANDLE leaf;
            if (uint8_t* data = lockLeaf(c, z, t, leaf)) {
                // scratch_ is passed to each call so that its storage can serve plane after plane.
                lsmReadLzwPlane(*io_, offsets[c], counts[c], sizes_.Position[0], sizes_.Position[1],
                                samples_.bytes, differenced, data, scratch_);
                MM_Unlock(leaf, MM_UNLOCK_WRITTEN_NOW);
            }
        }
    }

    void readLineScan(const LsmDirectory& dir) {
        const std::vector<uint32_t> offsets = lsmTagValues(*io_, dir, kLsmStripOffsetsTag);
        const uint32_t channels = channelsRead(kLsmMaxLineScanChannels);
        const uint32_t times = sizes_.Position[4];
        const uint32_t total = channels * times;
        uint32_t done = 0;
        for (uint32_t c = 0; c < channels && c < offsets.size(); ++c) {
            // A channel's lines lie back to back from its strip offset, one per time point: with
            // 1024-byte lines from 5000, time 3 starts at 8072. The sum is 64-bit, so it can pass
            // 4 GB without wrapping.
            uint64_t at = offsets[c];
            for (uint32_t t = 0; t < times; ++t, ++done, at += planeBytes_) {
                // done runs on across channels, so progress and the abort request are looked at
                // once per 64 lines.
                if (done % 64 == 0) {
                    lineProgress(done, total);
                    if (IsAbortRequested()) {
                        cancelled_ = true;
                        // Leaves only this channel's loop. done stays a multiple of 64, so the
                        // next channel asks again before reading.
                        break;
                    }
                }
                MM_HANDLE leaf;
                if (uint8_t* data = lockLeaf(c, 0, t, leaf)) {
                    lsmReadPlainPlane(*io_, at, data, planeBytes_);
                    MM_Unlock(leaf, MM_UNLOCK_WRITTEN_NOW);
                }
            }
        }
    }

    static void lineProgress(uint32_t done, uint32_t total) {
        // Scaled to 90 rather than 100: 64 of 256 lines show 22 percent.
        ShowProgressPercent(static_cast<int>(uint64_t{done} * 90 / std::max(total, 1u)));
        char text[64];
        if (done < total)
            std::snprintf(text, sizeof text, "Reading image %u of %u", done + 1, total);
        else
            std::snprintf(text, sizeof text, "Done");
        ShowProgressText(text);
        PumpMessages();
    }

    void applyColours(const LsmChannels& channels) {
        for (size_t i = 0; i < channels.colours.size(); ++i) {
            RGBQUAD lut[256];
            const auto& rgb = channels.colours[i];
            // A linear ramp from black, in RGBQUAD's blue, green, red order. Dividing by 256 makes
            // a component of 255 end at 255 * 255 / 256 = 254.
            for (int j = 0; j < 256; ++j)
                lut[j] = {static_cast<uint8_t>(rgb[2] * j / 256),
                          static_cast<uint8_t>(rgb[1] * j / 256),
                          static_cast<uint8_t>(rgb[0] * j / 256), 0};
            MM_VECTOR at;
            MM_InitVector(&at, 0);
            at.Position[2] = static_cast<uint32_t>(i);
            MM_SetChannelLUT(image_, at, lut);
        }
    }

    void stampPlanes(const LsmChannels& channels, const std::vector<double>& times) {
        for (uint32_t c = 0; c < sizes_.Position[2]; ++c)
            for (uint32_t z = 0; z < sizes_.Position[3]; ++z)
                for (uint32_t t = 0; t < sizes_.Position[4]; ++t) {
                    MM_VECTOR at;
                    MM_InitVector(&at, 0);
                    at.Position[2] = c;
                    at.Position[3] = z;
                    at.Position[4] = t;
                    // A leaf no plane was read into exists once this returns.
                    if (!MM_GetData(image_, at))
                        continue;
                    MM_STAMP stamp{};
                    // The stamp is fetched before it is changed so that the fields not set here
                    // are kept.
                    MM_GetStamp(image_, &stamp, at);
                    // wavelengths has eight places; channels past them get 0.
                    stamp.SpatialPosition[0] = c < kLsmMaxChannels ? channels.wavelengths[c] : 0;
                    // Times count from the first stamp: 10.5, 11 and 12 become 0, 0.5 and 1.5. The
                    // size test also keeps times[0] from being read when the list is empty.
                    if (t < times.size())
                        stamp.SpatialPosition[2] = times[t] - times[0];
                    MM_SetStamp(image_, &stamp, at);
                }
        MM_SetUnits(image_, 2, "nm");
        MM_SetUnits(image_, 4, "s");
    }

    // Borrowed, not copied: the string must outlive this object.
    const char* path_;
    bool ownsProgress_;
    bool done_ = false;
    bool cancelled_ = false;
    std::unique_ptr<TifIo> io_;
    std::vector<LsmDirectory> dirs_;
    LsmInfo info_;
    LsmSamples samples_;
    uint64_t planeBytes_ = 0;
    // x, y, channel, z and time, as cut by boundSizesByFile(); these can be smaller than the sizes
    // in info_.
    MM_VECTOR sizes_{};
    MM_IMAGE_HANDLE image_ = 0;
    std::vector<uint8_t> scratch_;
};

} // namespace

MM_IMAGE_HANDLE ReadLSM(const char* path) {
    FileProgressCounters& c = fileProgress();
    // A nonzero count means a caller is already counting files, so its counters are left for it to
    // reset.
    const bool ownsProgress = c.FileCount == 0;
    if (ownsProgress) {
        c.FileCount = 1;
        c.FileIndex = 0;
    }
    try {
        LsmRead read(path ? path : "", ownsProgress);
        return read.run();
    } catch (const std::bad_alloc&) {
        // Unwinding has already destroyed the LsmRead object, so fail() cannot be used and its
        // error and progress steps are done here.
        resetLastError();
        recordError(Err::LsmLoad, path ? path : "");
        if (ownsProgress)
            ClearFileProgress();
        return 0;
    }
}

} // namespace imgio
