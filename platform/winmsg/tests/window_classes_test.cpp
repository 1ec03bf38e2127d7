// Window classes in a program without a GUI application: registered, but
// no window is made.
#include "platform/window_classes.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace window_classes_test {

TEST(WindowClassesHeadless, MakeNoWindow) {
    ASSERT_TRUE(platform::RegisterWindowClass("HeadlessPanel",
                                              [](QWidget* p, void*) { return new QWidget(p); }));
    EXPECT_TRUE(platform::IsWindowClassRegistered("HeadlessPanel"));
    EXPECT_EQ(platform::CreateWindowOfClass("HeadlessPanel", 0, nullptr), 0u);
    EXPECT_TRUE(platform::UnregisterWindowClass("HeadlessPanel"));
}

} // namespace window_classes_test
