// The series import builders: the files of one folder placed by the
// wavelength text, time number and Z number of their names.
#include "series_import.h"

#include "file_progress.h"
#include "progress.h"
#include "save_services.h"
#include "series_copy.h"
#include "series_names.h"

#include <cstring>
#include <exception>

namespace imgio {
namespace {

// A text field read only within its array.
template <size_t N> std::string impText(const char (&field)[N]) {
    // A field filled to its last character has no terminator; strnlen then stops at N and the
    // whole field is taken.
    return {field, strnlen(field, N)};
}

// Compares whole names, with the image's name put in lower case first, so the given names must be
// lower case already. An empty text in the list matches a dimension without a name.
bool impNameIs(MM_IMAGE_HANDLE image, int32_t d, std::initializer_list<std::string_view> names) {
    const std::string own = seriesLower(seriesDimName(image, d));
    for (const std::string_view n : names)
        if (own == n)
            return true;
    return false;
}

// The first dimension 2..9 of size 1, other than the excluded ones, whose
// name is one of the given (lower case); -1 when none is.
int32_t impFreeDim(MM_IMAGE_HANDLE first, std::initializer_list<std::string_view> names,
                   int32_t notA = -1, int32_t notB = -1) {
    // Dimension order decides, not the order of the names: an unnamed dimension 2 is taken before
    // a dimension 3 named "z".
    for (int32_t d = 2; d < 10; ++d)
        if (d != notA && d != notB && MM_GetSize(first, d) == 1 && impNameIs(first, d, names))
            return d;
    return -1;
}

// The time dimension: one named "time" (the first, or the last when asked),
// else a free one; its per-file size goes to perFile.
int32_t impTimeDim(MM_IMAGE_HANDLE first, bool lastNamed, int32_t notA, int32_t notB,
                   uint32_t& perFile) {
    int32_t named = -1;
    // A dimension named "time" is taken whatever its size, so files that each hold several time
    // points are joined end to end. The exclusions are not needed here, since the wavelength and Z
    // searches never accept that name; they matter for the free dimension below.
    for (int32_t d = 2; d < 10; ++d)
        if (impNameIs(first, d, {"time"})) {
            named = d;
            if (!lastNamed)
                break;
        }
    if (named >= 0) {
        perFile = MM_GetSize(first, named);
        return named;
    }
    perFile = 1;
    return impFreeDim(first, {"", "event"}, notA, notB);
}

// Which parts of a file's name give its place in the image. Wavelengths alone are absent because
// ImportWavelengths builds that case by itself.
enum class ImpAxes { Z, Time, WavelengthsZ, WavelengthsTime, TimeZ, WavelengthsTimeZ };

// The axes of an ImpAxes value as separate flags, so that impBuild can test each one on its own.
struct ImpPlan {
    bool w = false;
    bool t = false;
    bool z = false;
};

ImpPlan impPlanOf(ImpAxes axes) {
    switch (axes) {
    case ImpAxes::Z:
        return {false, false, true};
    case ImpAxes::Time:
        return {false, true, false};
    case ImpAxes::WavelengthsZ:
        return {true, false, true};
    case ImpAxes::WavelengthsTime:
        return {true, true, false};
    case ImpAxes::TimeZ:
        return {false, true, true};
    case ImpAxes::WavelengthsTimeZ:
        break;
    }
    return {true, true, true};
}

// Sets a position's entry, or places it outside the image when the value
// is not a valid index.
uint32_t impIndex(int64_t value, uint32_t size) {
    // The size itself is one past the last index and marks a place outside. With size 10, value 9
    // gives 9, while 10 and -1 both give 10.
    return value < 0 || value >= static_cast<int64_t>(size) ? size : static_cast<uint32_t>(value);
}

void impCalibrate(MM_IMAGE_HANDLE image, int32_t d, const std::string& units, double resolution,
                  double origin) {
    MM_SetUnits(image, d, units.c_str());
    MM_SetResolution(image, d, resolution);
    MM_SetOrigin(image, d, origin);
    // Replaces the positions copied from the files with plain indexes, so this has to run after
    // the last file is copied. Resolution and origin are not worked into the stamps.
    NumberStampsAlongDim(image, d);
}

void impCalibrateWavelengths(MM_IMAGE_HANDLE image, int32_t w, const FM_IMPORT_REQUEST& r,
                             int32_t count) {
    MM_SetResolution(image, w, 1.0);
    MM_SetOrigin(image, w, 0.0);
    // SetChannelStampValue finds the channels through the image's channel dimension, which must be
    // w by now.
    for (int32_t k = 0; k < count && k < 8; ++k)
        SetChannelStampValue(image, k, r.WavelengthValues[k]);
}

// Reads the first file as the model, works out the size of each axis from the file count and the
// request, creates the image, then places the files one by one by the numbers in their names.
// Returns 0 when a count is unusable, no dimension is free for an axis, the image cannot be
// created or the user aborts. A later file that cannot be read only leaves its place unfilled.
MM_IMAGE_HANDLE impBuild(const FM_IMPORT_REQUEST& r, ImpAxes axes) {
    const ImpPlan plan = impPlanOf(axes);
    // Counts a builder divides or indexes by are checked before anything
    // is read.
    const bool usesWavelengthCount = plan.w;
    // The Z count of the request is needed only when time varies as well; without time, the number
    // of files settles the Z size.
    const bool usesZCount = plan.z && plan.t;
    if (usesWavelengthCount && (r.WavelengthCount < 1 || r.WavelengthCount > 8))
        return 0;
    if (usesZCount && r.ZCount < 1)
        return 0;

    BeginFileProgress();
    const FileProgressEnd progressEnd;
    const std::string folder = impText(r.Folder);
    const std::unique_ptr<SeriesList> list = ListFolderFiles(folder, impText(r.Pattern));
    if (!list)
        return 0;
    const auto files = static_cast<int64_t>(list->size());
    fileProgress().FileCount = static_cast<int32_t>(files);
    if (files == 0)
        return 0;
    // The first listed file gives the plane size, pixel type, dimension names and settings of the
    // whole image. It is kept for the first round of the loop, so it is read only once.
    OwnedImage first(ReadFileByName(seriesJoinPath(folder, (*list)[0].onDisk)));
    if (!first)
        return 0;

    // Unnamed and "event" dimensions suit every axis, so the choice runs in order, wavelength, Z,
    // then time, and each search leaves out what was taken before it.
    const int32_t wDim = plan.w ? impFreeDim(first.get(), {"", "event", "wavelength"}) : -1;
    const int32_t zDim = !plan.z ? -1
                         : axes == ImpAxes::Z || axes == ImpAxes::TimeZ
                             ? impFreeDim(first.get(), {"", "event", "z"})
                             : impFreeDim(first.get(), {"", "event", "z"}, wDim);
    uint32_t perFile = 1;
    const int32_t tDim =
        plan.t ? impTimeDim(first.get(), axes == ImpAxes::Time, wDim, zDim, perFile) : -1;
    // A requested axis the first file has no dimension for builds nothing.
    if ((plan.w && wDim < 0) || (plan.z && zDim < 0) || (plan.t && tDim < 0) || perFile == 0)
        return 0;

    MM_VECTOR sizes = seriesSizesOf(first.get());
    // Files that make up one time step. With 3 wavelengths and 5 Z planes that is 15, so 60 files
    // give 4 groups; with 62 files the division drops the last 2 and there are still 4.
    const int64_t perGroup = (plan.w ? r.WavelengthCount : 1) * (usesZCount ? r.ZCount : 1);
    if (plan.w)
        sizes.Position[wDim] = static_cast<uint32_t>(r.WavelengthCount);
    // Z alone has one plane per file. With wavelengths the files are shared among them, so 30
    // files at 3 wavelengths give 10 planes. With time the request's count is used.
    if (plan.z)
        sizes.Position[zDim] =
            static_cast<uint32_t>(axes == ImpAxes::Z              ? files
                                  : axes == ImpAxes::WavelengthsZ ? files / r.WavelengthCount
                                                                  : r.ZCount);
    if (plan.t) {
        const int64_t groups = files / perGroup;
        if (groups < 1)
            return 0;
        int64_t points = groups;
        // The last file may hold fewer time points than the others, so its own size is read. With
        // 4 groups, 10 points per file and 7 in the last, the extent is 7 + 3 * 10 = 37. If it
        // cannot be read it counts as full, giving 40. Progress is suppressed because the loop
        // reads this file again.
        if (perFile > 1) {
            fileProgress().ProgressSuppressed = 1;
            OwnedImage last(
                ReadFileByName(seriesJoinPath(folder, (*list)[list->size() - 1].onDisk)));
            fileProgress().ProgressSuppressed = 0;
            const uint32_t lastSize = last ? MM_GetSize(last.get(), tDim) : perFile;
            points = lastSize + (groups - 1) * static_cast<int64_t>(perFile);
        }
        if (points > UINT32_MAX)
            return 0;
        sizes.Position[tDim] = static_cast<uint32_t>(points);
    }
    SeriesRoles roles{};
    // By default a file's whole extent is copied, which also lets a file with several time points
    // fill consecutive entries. Wavelength and Z have size 1 in the first file and take one index
    // per file.
    roles.fill(2);
    if (plan.w)
        roles[static_cast<size_t>(wDim)] = 1;
    if (plan.z)
        roles[static_cast<size_t>(zDim)] = 1;

    OwnedImage image(MM_CreateNDIM(sizes, MM_GetImageType(first.get()), 256));
    if (!image)
        return 0;
    MM_SetName(image.get(), impText(r.ImageName).c_str());
    copySeriesSettings(image.get(), first.get(), true);
    // The names of the first file go in before the axis names below, which would otherwise be
    // overwritten.
    for (int32_t d = 2; d < 10; ++d)
        MM_SetDimName(image.get(), d, seriesDimName(first.get(), d).c_str());
    if (plan.w) {
        // The wavelengths are the channels: settled before any channel is
        // given its LUT and name.
        MM_SetDimName(image.get(), wDim, "Wavelength");
        MM_SetChannelDim(image.get(), wDim);
    }
    if (plan.t)
        MM_SetDimName(image.get(), tDim, "Time");
    if (plan.z)
        MM_SetDimName(image.get(), zDim, "Z");
    // With no wavelength axis, the channels are those within the file, so the first file's LUTs
    // and names carry over under the same numbers.
    if (axes == ImpAxes::Z || axes == ImpAxes::Time)
        copySeriesAllChannels(image.get(), first.get(), 2);

    const std::string timeTag = impText(r.TimeTag);
    const std::string zTag = impText(r.ZTag);
    // Remembers the last wavelength given a LUT and name, so a run of files of one wavelength sets
    // them just once.
    int32_t lastWavelength = -1;
    for (size_t i = 0; i < list->size(); ++i) {
        const std::string& name = (*list)[i].onDisk;
        const int32_t w = plan.w ? FindWavelengthIndex(name, r.WavelengthNames) : -1;
        const int32_t tNumber = plan.t ? NumberAfterTag(timeTag, name) : -1;
        const int32_t zNumber = plan.z ? NumberAfterTag(zTag, name) : -1;
        // Turns the number in the name into an index from the first one: 12 with a first time of 5
        // gives 7, and 3 gives -2, which falls outside. A name without a number gives -1. The
        // subtraction is done in 64 bits so that it cannot overflow.
        const int64_t t = tNumber < 0 ? -1 : static_cast<int64_t>(tNumber) - r.FirstTime;
        const int64_t z = zNumber < 0 ? -1 : static_cast<int64_t>(zNumber) - r.FirstZ;
        const uint32_t zAt = plan.z ? impIndex(z, sizes.Position[zDim]) : 0;
        // A later file of one plane of a Z series goes straight into its
        // leaf when its place lies inside the image.
        bool direct = false;
        // The first file is left out because it is already in memory.
        if (i > 0 && axes == ImpAxes::Z && zAt < sizes.Position[zDim]) {
            MM_VECTOR to{};
            to.Position[zDim] = zAt;
            // Failed counts as handled too; only Declined sends the file on to the full read
            // below.
            direct = ReadFilePlaneInto(image.get(), to, seriesJoinPath(folder, name)) !=
                     TiffLeafRead::Declined;
        }
        OwnedImage file;
        // Ownership moves from first to file, so the model image is freed at the end of this round
        // like the others.
        if (i == 0)
            file.reset(first.release());
        else if (!direct)
            file.reset(ReadFileByName(seriesJoinPath(folder, name)));
        if (file) {
            if (axes == ImpAxes::Z) {
                // The result is not used: a file whose plane size or pixel type differs is not
                // copied, and the build goes on.
                CopyImageAlongDim(image.get(), zDim, zAt, file.get());
            } else {
                MM_VECTOR position{};
                if (plan.w)
                    position.Position[wDim] = impIndex(w, sizes.Position[wDim]);
                if (plan.z)
                    position.Position[zDim] = impIndex(z, sizes.Position[zDim]);
                // Each time step starts perFile entries after the one before: step 3 with 10
                // points per file starts at entry 30. A file without a usable time is placed at
                // the size, outside the image.
                if (plan.t)
                    position.Position[tDim] =
                        t < 0 ? sizes.Position[tDim] : impIndex(t * perFile, sizes.Position[tDim]);
                CopyImageAtPosition(image.get(), position, file.get(), roles);
            }
            if (plan.w && w >= 0 && w != lastWavelength) {
                lastWavelength = w;
                setSeriesChannel(image.get(), static_cast<uint32_t>(w), file.get(),
                                 impText(r.WavelengthNames[w]));
            }
        }
        // Frees the file's image before messages are handled and before the next file is read, so
        // the loop does not hold two files at once.
        file.reset();
        PumpMessages();
        // Leaving here drops the partly built image along with its owner.
        if (IsAbortRequested())
            return 0;
    }

    if (plan.w)
        impCalibrateWavelengths(image.get(), wDim, r, r.WavelengthCount);
    if (plan.z)
        impCalibrate(image.get(), zDim, impText(r.ZUnits), r.ZResolution, r.ZOrigin);
    if (plan.t)
        impCalibrate(image.get(), tDim, impText(r.TimeUnits), r.TimeResolution, r.TimeOrigin);
    // The caller owns the image from here on.
    return image.release();
}

} // namespace

std::unique_ptr<SeriesList> ListFolderFiles(const std::string& folder, const std::string& pattern) {
    auto list = std::make_unique<SeriesList>();
    listFolderInto(*list, folder, pattern);
    // The result is never null: a folder without matching files gives an empty list, so callers
    // must check the size before taking an entry.
    return list;
}

std::unique_ptr<SeriesList> FilterFileList(const std::string& text, const SeriesList& list) {
    auto out = std::make_unique<SeriesList>();
    // An empty text is found in every name, so without this check a blank wavelength name would
    // match all the files.
    if (text.empty())
        return out;
    for (const SeriesListEntry& e : list.entries())
        if (e.onDisk.find(text) != std::string::npos)
            out->add(e.onDisk);
    return out;
}

// The number of listed files sets the number of wavelengths; the request's own count is not used.
// The file for each wavelength is the first one in the list whose name contains that wavelength's
// text, so the order of the list does not decide the channel.
MM_IMAGE_HANDLE ImportWavelengths(const FM_IMPORT_REQUEST& r) {
    BeginFileProgress();
    const FileProgressEnd progressEnd;
    const std::string folder = impText(r.Folder);
    const std::unique_ptr<SeriesList> list = ListFolderFiles(folder, impText(r.Pattern));
    if (!list)
        return 0;
    const size_t files = list->size();
    fileProgress().FileCount = static_cast<int32_t>(files);
    // One file per wavelength text: at most eight.
    if (files == 0 || files > 8)
        return 0;
    // The first wavelength's file is the model for the image, so nothing is built when no file
    // matches it.
    std::unique_ptr<SeriesList> filtered = FilterFileList(impText(r.WavelengthNames[0]), *list);
    if (filtered->empty())
        return 0;
    OwnedImage first(ReadFileByName(seriesJoinPath(folder, (*filtered)[0].onDisk)));
    if (!first)
        return 0;
    const int32_t wDim = impFreeDim(first.get(), {"", "event", "wavelength"});
    if (wDim < 0)
        return 0;
    MM_VECTOR sizes = seriesSizesOf(first.get());
    sizes.Position[wDim] = static_cast<uint32_t>(files);
    OwnedImage image(MM_CreateNDIM(sizes, MM_GetImageType(first.get()), 256));
    if (!image)
        return 0;
    MM_SetName(image.get(), impText(r.ImageName).c_str());
    copySeriesSettings(image.get(), first.get(), true);
    for (int32_t d = 2; d < 10; ++d)
        MM_SetDimName(image.get(), d, seriesDimName(first.get(), d).c_str());
    MM_SetDimName(image.get(), wDim, "Wavelength");
    // Has to precede setSeriesChannel, which asks the image for its channel dimension to find
    // where the LUT goes.
    MM_SetChannelDim(image.get(), wDim);
    for (size_t i = 0; i < files; ++i) {
        OwnedImage file;
        if (i == 0) {
            file.reset(first.release());
        } else {
            filtered = FilterFileList(impText(r.WavelengthNames[i]), *list);
            // A wavelength with no matching or readable file keeps its channel index but gets no
            // pixels, LUT or name; later wavelengths do not move up.
            if (!filtered->empty())
                file.reset(ReadFileByName(seriesJoinPath(folder, (*filtered)[0].onDisk)));
        }
        if (file) {
            setSeriesChannel(image.get(), static_cast<uint32_t>(i), file.get(),
                             impText(r.WavelengthNames[i]));
            CopyImageAlongDim(image.get(), wDim, static_cast<uint32_t>(i), file.get());
        }
        file.reset();
        PumpMessages();
        if (IsAbortRequested())
            return 0;
    }
    // The file count was limited to 8 above, so each channel has its entry in the request's
    // wavelength values.
    impCalibrateWavelengths(image.get(), wDim, r, static_cast<int32_t>(files));
    return image.release();
}

MM_IMAGE_HANDLE ImportZ(const FM_IMPORT_REQUEST& r) {
    return impBuild(r, ImpAxes::Z);
}
MM_IMAGE_HANDLE ImportTime(const FM_IMPORT_REQUEST& r) {
    return impBuild(r, ImpAxes::Time);
}
MM_IMAGE_HANDLE ImportWavelengthsZ(const FM_IMPORT_REQUEST& r) {
    return impBuild(r, ImpAxes::WavelengthsZ);
}
MM_IMAGE_HANDLE ImportWavelengthsTime(const FM_IMPORT_REQUEST& r) {
    return impBuild(r, ImpAxes::WavelengthsTime);
}
MM_IMAGE_HANDLE ImportTimeZ(const FM_IMPORT_REQUEST& r) {
    return impBuild(r, ImpAxes::TimeZ);
}
MM_IMAGE_HANDLE ImportWavelengthsTimeZ(const FM_IMPORT_REQUEST& r) {
    return impBuild(r, ImpAxes::WavelengthsTimeZ);
}

} // namespace imgio

// Picks the builder from the three flags. A null request gives 0, and a request with no flag set
// gives 1 without reading anything.
extern "C" IMGIO_API MM_IMAGE_HANDLE Import3rdPartyImage(const FM_IMPORT_REQUEST* request) {
    try {
        if (request == nullptr)
            return 0;
        const FM_IMPORT_REQUEST& r = *request;
        const bool w = r.WavelengthFlag != 0;
        const bool t = r.TimeFlag != 0;
        const bool z = r.ZFlag != 0;
        if (!w && !t && !z)
            return 1;
        if (w && !t && !z)
            return imgio::ImportWavelengths(r);
        // Each test relies on those before it. With wavelength and Z set, the three single-axis
        // tests fail and the missing time flag then selects ImportWavelengthsZ; what passes all of
        // them has all three flags.
        if (!w && !t)
            return imgio::ImportZ(r);
        if (!w && !z)
            return imgio::ImportTime(r);
        if (!t)
            return imgio::ImportWavelengthsZ(r);
        if (!z)
            return imgio::ImportWavelengthsTime(r);
        if (!w)
            return imgio::ImportTimeZ(r);
        return imgio::ImportWavelengthsTimeZ(r);
    } catch (const std::exception&) {
        // Standard exceptions, such as a failed allocation, end here as "no image" because they
        // must not cross the C interface.
        return 0;
    }
}
