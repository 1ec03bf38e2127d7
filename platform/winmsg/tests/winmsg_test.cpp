/*
 * Checks registered message ids, the packing of two words into a message parameter, and the
 * results of message calls when no window exists. The tests share no fixture, and the two that
 * register names use different ones.
 */
#include "platform/winmsg.h"

#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace winmsg_test {

TEST(RegisteredMessages, OneIdPerNameFrom0xC000) {
    UINT first = RegisterWindowMessage("TONESCALE image update");
    UINT second = RegisterWindowMessage("TONESCALE saturation update");
    EXPECT_GE(first, WM_REGISTERED_FIRST);
    EXPECT_LE(second, 0xFFFFu);
    EXPECT_NE(first, second);
    EXPECT_EQ(RegisterWindowMessage("TONESCALE image update"), first);
    EXPECT_EQ(RegisterWindowMessage("tonescale IMAGE update"), first);
    // An empty or null name gets 0, which lies below the registered range and so cannot pass for
    // an id.
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
    EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
}

TEST(RegisteredMessages, ThreadsRacingForOneNameGetOneId) {
    std::vector<UINT> ids(8);
    std::vector<std::thread> threads;
    // Every thread registers the same fifty names so that first registrations collide; each writes
    // only its own slot of the presized vector.
    for (std::size_t i = 0; i < ids.size(); ++i)
        threads.emplace_back([&, i] {
            for (int k = 0; k < 50; ++k)
                RegisterWindowMessage(("race " + std::to_string(k)).c_str());
            ids[i] = RegisterWindowMessage("race 49");
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(std::set<UINT>(ids.begin(), ids.end()).size(), 1u);
    EXPECT_NE(RegisterWindowMessage("race 0"), RegisterWindowMessage("race 1"));
}

TEST(MessageWords, PackAndUnpack) {
    WPARAM w = MAKEWPARAM(1043, 0xBEEF);
    EXPECT_EQ(LOWORD(w), 1043);
    EXPECT_EQ(HIWORD(w), 0xBEEF);
    // The 32 one bits must be sign-extended to the pointer-wide LPARAM; zero extension would give
    // 4294967295 on a 64-bit build.
    EXPECT_EQ(MAKELPARAM(0xFFFF, 0xFFFF), -1);
}

TEST(Messages, WithoutAnyWindowNothingIsRouted) {
    EXPECT_EQ(SendMessage(0x10004, WM_USER, 1, 2), 0);
    EXPECT_EQ(PostMessage(0x10004, WM_USER, 1, 2), 0);
    EXPECT_EQ(IsWindow(0x10004), 0);
    EXPECT_FALSE(platform::PostCommand(0x10004, 1043));
}

} // namespace winmsg_test
