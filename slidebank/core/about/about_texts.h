// What the about box says about the running build.
#pragma once

#include <optional>
#include <string>

namespace slidebank {

// The version strings the build carries.
struct VersionResource {
    std::string fileVersion;
    std::string fileDescription;
    std::string legalCopyright;
};

// This program's version strings.
std::optional<VersionResource> ProgramVersionResource();

// The time ("hh:mm:ss") and date ("Feb 10 2016") this program was built.
std::string BuildTime();
std::string BuildDate();

struct AboutTexts {
    std::string product = "Unknown";
    std::string currentVersion = "Unknown";
    std::string legalNotice = "Unknown";
    std::string buildLine;   // "Build Time : <time> <date>"
    std::string versionLine; // "Build Number : <version>"
};

// A missing resource, or a missing or empty string in it, reads "Unknown".
AboutTexts MakeAboutTexts(const std::optional<VersionResource>& resource,
                          const std::string& buildTime, const std::string& buildDate);

// The maker's configuration texts.
struct MakerTexts {
    std::string name;
    std::string productUrl;
    std::string supportUrl;
    std::string officeRow;
    std::string officeUs;
    std::string officeApac;
    std::string officeApac2;
};
MakerTexts ProgramMakerTexts();

} // namespace slidebank
