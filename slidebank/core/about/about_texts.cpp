/*
 * Turns strings fixed at compile time into the lines of the about box. MakeAboutTexts takes the
 * version strings and build stamp as arguments, so its result depends on its inputs alone.
 */
#include "core/about/about_texts.h"

#include "core/about/build_config.h"

namespace slidebank {

std::optional<VersionResource> ProgramVersionResource() {
    return VersionResource{SLIDEBANK_FILE_VERSION, SLIDEBANK_FILE_DESCRIPTION,
                           SLIDEBANK_LEGAL_COPYRIGHT};
}

std::string BuildTime() {
    // This is when this source file was compiled; a build that leaves it untouched keeps the old
    // stamp.
    return __TIME__;
}
std::string BuildDate() {
    return __DATE__;
}

AboutTexts MakeAboutTexts(const std::optional<VersionResource>& resource,
                          const std::string& buildTime, const std::string& buildDate) {
    AboutTexts t;
    if (resource) {
        auto orUnknown = [](const std::string& s) { return s.empty() ? "Unknown" : s; };
        t.currentVersion = orUnknown(resource->fileVersion);
        t.product = orUnknown(resource->fileDescription);
        t.legalNotice = orUnknown(resource->legalCopyright);
    }
    t.buildLine = "Build Time : " + buildTime + " " + buildDate;
    // Must follow the block above: without a resource it reads "Build Number : Unknown".
    t.versionLine = "Build Number : " + t.currentVersion;
    return t;
}

MakerTexts ProgramMakerTexts() {
    return {SLIDEBANK_MAKER_NAME,  SLIDEBANK_PRODUCT_URL, SLIDEBANK_SUPPORT_URL,
            SLIDEBANK_OFFICE_ROW,  SLIDEBANK_OFFICE_US,   SLIDEBANK_OFFICE_APAC,
            SLIDEBANK_OFFICE_APAC2};
}

} // namespace slidebank
