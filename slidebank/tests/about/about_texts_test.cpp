/*
 * Checks the texts of an about box in two ways: built from made-up version resources with a fixed
 * time and date, and built from the resource and build stamp of the running test program. A
 * missing resource and an empty field must both come out as "Unknown", and that word must also
 * reach the composed version line.
 */
#include "core/about/about_texts.h"

#include "testsupport/std_regex.h"
#include <gtest/gtest.h>

using namespace slidebank;

TEST(AboutTexts, FromTheVersionStrings) {
    struct Case {
        std::optional<VersionResource> resource;
        const char* product;
        const char* version;
        const char* legal;
    } cases[] = {
        {VersionResource{"4.1.0.7", "Comet viewer", "(c) Maker"}, "Comet viewer", "4.1.0.7",
         "(c) Maker"},
        {std::nullopt, "Unknown", "Unknown", "Unknown"},
        {VersionResource{"", "Comet viewer", ""}, "Comet viewer", "Unknown", "Unknown"},
    };
    for (const auto& c : cases) {
        auto t = MakeAboutTexts(c.resource, "18:08:31", "Feb 10 2016");
        EXPECT_EQ(t.product, c.product);
        EXPECT_EQ(t.currentVersion, c.version);
        EXPECT_EQ(t.legalNotice, c.legal);
        EXPECT_EQ(t.versionLine, std::string("Build Number : ") + c.version);
        EXPECT_EQ(t.buildLine, "Build Time : 18:08:31 Feb 10 2016");
    }
}

TEST(AboutTexts, ThisBuildCarriesTheProjectVersion) {
    auto resource = ProgramVersionResource();
    ASSERT_TRUE(resource.has_value());
    EXPECT_EQ(resource->fileVersion, EXPECTED_VERSION);
    EXPECT_FALSE(resource->fileDescription.empty());
    EXPECT_FALSE(resource->legalCopyright.empty());
    // Only the shape is checked, as the values change with each build.
    EXPECT_TRUE(std::regex_match(BuildTime(), std::regex(R"(\d\d:\d\d:\d\d)"))) << BuildTime();
    // The day may be padded with a space, as in "Feb  1 2016", hence the class of blank or digit.
    EXPECT_TRUE(std::regex_match(BuildDate(), std::regex(R"([A-Z][a-z]{2} [ \d]\d \d{4})")))
        << BuildDate();
    EXPECT_EQ(MakeAboutTexts(resource, BuildTime(), BuildDate()).versionLine,
              std::string("Build Number : " EXPECTED_VERSION));
}
