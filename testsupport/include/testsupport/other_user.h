// A second user for the tests that need two, when the tests run as root.
#pragma once

#include <sys/types.h>

#include <functional>

namespace testsupport {

// The second user (the system's "nobody").
constexpr uid_t kOtherUser = 65534;

// Whether this process may act as the second user (it runs as root).
bool canActAsOtherUser();

// Runs `work` in a child process as the second user (its user and group, no
// other groups) and returns what `work` returns (0-254), or -1 when the child
// could not switch or did not end normally. The child runs nothing else: keep
// `work` to system calls on paths made before, as another thread of the test
// may hold a lock at the fork.
int runAsOtherUser(const std::function<int()>& work);

} // namespace testsupport
