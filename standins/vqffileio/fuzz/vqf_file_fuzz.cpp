// The library's file road on arbitrary bytes: the tables are read and
// checked, then every call is asked about every source and a few frames of
// each are read. Accepted frames beyond the input's bytes abort.
#include "vqffileio/vqffileio.h"

#include "testsupport/fuzz_memfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testsupport::FuzzMemFile file(data, size);
    VQFIO_SetFileAccessMode(VQFIO_ACCESS_READ);
    if (VQFIO_ReadFromFile(file.path().c_str()) != VQFIO_SUCCESS)
        return 0;
    int32_t loaded = 0;
    VQFIO_IsLoaded(&loaded);
    std::vector<float> frame;
    for (uint32_t source = VQFIO_SOURCE_SIGNAL; source <= VQFIO_SOURCE_SOURCE; ++source) {
        int32_t present = 0;
        uint32_t frames = 0, subImages = 0, pixels = 0, info[6] = {};
        VQFIO_IsDataSourcePresent(source, &present);
        VQFIO_GetNumberFrames(source, &frames);
        VQFIO_GetNumberSubImages(source, &subImages);
        VQFIO_GetSubImageInfo(source, 0, &info[0], &info[1], &info[2], &info[3], &info[4],
                              &info[5]);
        const bool sized = VQFIO_GetFrameSize(source, &pixels) == VQFIO_SUCCESS;
        // A present source's frames lie wholly in the file: a reader that
        // accepts more float pixels than the input holds is a finding.
        if (present && sized && uint64_t{frames} * pixels * sizeof(float) > size)
            std::abort();
        if (sized && pixels <= (1u << 16)) {
            frame.assign(pixels, 0.0f);
            for (uint32_t j = 0; j < frames && j < 4; ++j)
                VQFIO_GetFrame(source, j, frame.data(), pixels);
        }
        int32_t type = 0;
        char value[260];
        VQFIO_GetPropertyType(source, "TarvineCycleTime", &type);
        VQFIO_GetPropertyValue(source, "TarvineCycleTime", value, sizeof value);
    }
    VQFIO_CloseFile();
    return 0;
}
