/*
 * Must run in a program that creates no application object, because the first assertion stops the
 * test otherwise.
 */
#include "platform/events.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace no_application_test {

TEST(PendingEvents, WithoutAnApplicationNothingHappens) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_FALSE(platform::ProcessPendingEvents());
    EXPECT_FALSE(platform::ProcessingPendingEvents());
}

} // namespace no_application_test
