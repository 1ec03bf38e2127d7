/*
 * A path is identified to a type, and the type's table row supplies the reader; a miss at either
 * step records code 4, unless identification already recorded code 1.
 */
#include "read_by_type.h"

#include "last_error.h"
#include "open_identify.h"
#include "open_types.h"

namespace imgio {

MM_IMAGE_HANDLE refuseUnsupportedType() {
    recordError(Err::Unsupported);
    return 0;
}

MM_IMAGE_HANDLE ReadImageByType(const std::string& path, uint8_t openExt) {
    const int32_t type = identifyFileFormat(path, openExt);
    if (type == 0)
        return refuseUnsupportedType();
    const OpenTypeRow& row = openTypeRow(type);
    if (row.whole == nullptr)
        return refuseUnsupportedType();
    return row.whole(path.c_str());
}

} // namespace imgio
