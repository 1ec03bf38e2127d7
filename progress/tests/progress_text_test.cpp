/*
 * Checks the text cutting, the clamping and the stored setting directly, without Qt or an open
 * box. A small variadic helper feeds the formatter, and the setting is tested by writing raw
 * values to the profile and reading them back through the library.
 */
#include <cstdarg>
#include <string>

#include <gtest/gtest.h>

#include "platform/ini/profile.h"
#include "progress_text.h"

namespace progress_text_test {

// Declared separately to carry the attribute, with which the compiler checks the arguments of each
// call against its format.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string out = progress::FormatBounded(format, arguments);
    va_end(arguments);
    return out;
}

TEST(ProgressText, MessagesAndCaptionsAreCutTo63Characters) {
    EXPECT_EQ(Format("Plane %d of %d", 3, 12), "Plane 3 of 12");
    const std::string hundred(100, 'x');
    EXPECT_EQ(Format("%s", hundred.c_str()), hundred.substr(0, 63));
    EXPECT_EQ(progress::CutText(hundred.c_str()), hundred.substr(0, 63));
    EXPECT_EQ(progress::CutText("short"), "short");
    EXPECT_EQ(progress::CutText(nullptr), "");
    EXPECT_EQ(Format(nullptr), "");
    EXPECT_EQ(Format("%s", ""), "");
}

TEST(ProgressText, PercentagesAreClamped) {
    // Covers both ends of the range, a value on each side of it and the smallest 32-bit integer.
    const struct {
        int in, out;
    } cases[] = {{-5, 0}, {0, 0}, {57, 57}, {100, 100}, {150, 100}, {INT32_MIN, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(progress::ClampPercent(c.in), c.out) << c.in;
}

TEST(ProgressText, OnlyALeadingUpperCaseTChecksTheBox) {
    // Has to come before the writes below, as the default applies only while no value is stored.
    EXPECT_TRUE(progress::ReadDisplayImage()) << "default without a file";
    const struct {
        const char* value;
        bool checked;
    } cases[] = {{"TRUE", true},   {"T", true},    {"Tuesday", true}, {"true", false},
                 {"FALSE", false}, {"yes", false}, {"", false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(platform::WriteProfileString("Processing", "Display Image", c.value, "zq.ini"));
        EXPECT_EQ(progress::ReadDisplayImage(), c.checked) << c.value;
    }
    // Reads the raw text back, because ReadDisplayImage would accept other spellings as well.
    progress::WriteDisplayImage(false);
    EXPECT_EQ(platform::GetProfileString("Processing", "Display Image", "", "zq.ini"), "FALSE");
    progress::WriteDisplayImage(true);
    EXPECT_EQ(platform::GetProfileString("Processing", "Display Image", "", "zq.ini"), "TRUE");
}

} // namespace progress_text_test
