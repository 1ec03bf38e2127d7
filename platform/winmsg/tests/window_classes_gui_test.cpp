/*
 * Checks window classes with real widgets: a registered name yields a widget under the given
 * parent, while unknown names, dead parents and failing factories yield 0. The class table
 * outlives a single test, so the tests unregister the names they add.
 */
#include "platform/window_classes.h"
#include "platform/window_handles.h"

#include <stdexcept>

#include <QWidget>

#include <gtest/gtest.h>

namespace window_classes_gui_test {

TEST(WindowClasses, AreMadeByNameUnderAParent) {
    void* seen = nullptr;
    // The factory refers to the local variable seen, so the class must be unregistered before the
    // test returns.
    ASSERT_TRUE(platform::RegisterWindowClass("TestPanel", [&](QWidget* parent, void* parameter) {
        seen = parameter;
        return new QWidget(parent);
    }));
    EXPECT_TRUE(platform::IsWindowClassRegistered("testpanel"));
    EXPECT_FALSE(platform::RegisterWindowClass("TESTPANEL", [](QWidget* p, void*) {
        return new QWidget(p);
    })) << "names compare without case";

    QWidget parent;
    const HWND parentHandle = platform::RegisterWindow(&parent);
    int parameter = 5;
    const HWND child = platform::CreateWindowOfClass("TestPanel", parentHandle, &parameter);
    ASSERT_NE(child, 0u);
    EXPECT_EQ(seen, &parameter);
    auto* widget = qobject_cast<QWidget*>(platform::ObjectOf(child));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->parentWidget(), &parent);

    const HWND topLevel = platform::CreateWindowOfClass("TestPanel", 0, nullptr);
    ASSERT_NE(topLevel, 0u);
    // Nothing owns a window made without a parent, so it is deleted here; the child above goes
    // with its parent.
    delete platform::ObjectOf(topLevel);

    EXPECT_EQ(platform::CreateWindowOfClass("NoSuchClass", parentHandle, nullptr), 0u);
    // Handles count up from 0x00010004 in steps of 4, so this one lies far beyond those handed out
    // here.
    EXPECT_EQ(platform::CreateWindowOfClass("TestPanel", 0x7FFFFFF0u, nullptr), 0u)
        << "a parent that reaches nothing";
    EXPECT_TRUE(platform::UnregisterWindowClass("TestPanel"));
    EXPECT_FALSE(platform::UnregisterWindowClass("TestPanel"));
    // The parent handle is still valid, so the 0 comes from the missing class alone.
    EXPECT_EQ(platform::CreateWindowOfClass("TestPanel", parentHandle, nullptr), 0u);
}

TEST(WindowClasses, FactoriesThatFailMakeNothing) {
    // Registration succeeds because only an empty std::function is refused; the failure shows when
    // the factory runs.
    ASSERT_TRUE(platform::RegisterWindowClass("NullPanel",
                                              [](QWidget*, void*) -> QWidget* { return nullptr; }));
    ASSERT_TRUE(platform::RegisterWindowClass("ThrowingPanel", [](QWidget*, void*) -> QWidget* {
        throw std::runtime_error("no panel");
    }));
    EXPECT_EQ(platform::CreateWindowOfClass("NullPanel", 0, nullptr), 0u);
    EXPECT_EQ(platform::CreateWindowOfClass("ThrowingPanel", 0, nullptr), 0u);
    EXPECT_FALSE(
        platform::RegisterWindowClass("", [](QWidget* p, void*) { return new QWidget(p); }));
    platform::UnregisterWindowClass("NullPanel");
    platform::UnregisterWindowClass("ThrowingPanel");
}

} // namespace window_classes_gui_test
