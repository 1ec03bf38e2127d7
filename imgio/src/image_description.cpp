// The image forms of the save services: a pixel type's name with the
// image's 10, 11 and 14-bit display states, and the description file of a
// saved image built from the image itself.
#include "image_description.h"

#include "description_file.h"
#include "save_services.h"

#include "tonescale/tonescale.h"

#include <cstring>
#include <ctime>
#include <vector>

namespace imgio {

const char* ImageTypeName(int32_t type, MM_IMAGE_HANDLE image) {
    // With image 0 no display state is queried, so the name rests on the type and the default
    // states.
    BitStates states;
    if (image != 0) {
        states.tenBit = TONESCALE_Get10BitState(image) != 0;
        states.elevenBit = TONESCALE_Get11BitState(image) != 0;
        states.fourteenBit = TONESCALE_Get14BitState(image) != 0;
    }
    return imageTypeText(type, states);
}

namespace {

// The getter is a parameter so that names and units share one helper; the zeroed buffer gives an
// empty string when the getter writes nothing.
std::string field(char* (*get)(MM_IMAGE_HANDLE, int32_t, char*), MM_IMAGE_HANDLE image, int d) {
    char text[128] = {};
    get(image, d, text);
    return text;
}

} // namespace

Description describeImage(MM_IMAGE_HANDLE image, const std::tm& when) {
    Description d;
    char name[300] = {};
    MM_GetName(image, name);
    d.imageName = name;
    char date[32], time[64];
    std::strftime(date, sizeof date, "%d/%m/%Y", &when);
    // The date has a fixed day/month/year order, 5 March 2024 giving 05/03/2024, while %X follows
    // the time format of the current C locale.
    std::strftime(time, sizeof time, "%X", &when);
    d.date = date;
    d.time = time;
    d.typeText = ImageTypeName(MM_GetImageType(image), image);
    d.greyResolution = MM_GetGres(image);
    char units[128] = {};
    MM_GetGunits(image, units);
    d.greyUnits = units;
    for (int k = 0; k < 10; ++k) {
        d.dims[k].name = field(MM_GetDimName, image, k);
        d.dims[k].size = MM_GetSize(image, k);
        d.dims[k].resolution = MM_GetResolution(image, k);
        d.dims[k].units = field(MM_GetUnits, image, k);
    }
    const uint32_t size = MM_GetCommentSize(image);
    if (size != 0) {
        // The extra zero byte ends the text, so a size of 5 gets a 6-byte buffer; strnlen then
        // drops whatever follows the first null.
        std::vector<char> comment(size + 1, '\0');
        MM_ReadCommentExt(image, comment.data(), static_cast<uint32_t>(comment.size()));
        d.comment.assign(comment.data(), strnlen(comment.data(), comment.size()));
    }
    return d;
}

int32_t WriteTextHeader(const char* path, MM_IMAGE_HANDLE image) {
    // The handle is checked before describeImage, which queries the store without any check of its
    // own. A refusal here records no error.
    if (!path || image == 0 || !MM_IsValidImageHandle(image))
        return 0;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return writeDescriptionFile(path, describeImage(image, local)) ? 1 : 0;
}

} // namespace imgio
