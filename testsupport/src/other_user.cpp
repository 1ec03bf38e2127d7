/*
 * Does work in a forked child that has given up root, and passes its result back as the exit
 * status.
 */
#include "testsupport/other_user.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace testsupport {

bool canActAsOtherUser() {
    return geteuid() == 0;
}

int runAsOtherUser(const std::function<int()>& work) {
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        // Groups go first: once setuid has given up root, the child may no longer change them.
        if (setgroups(0, nullptr) != 0 || setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0)
            _exit(255);
        _exit(work() & 0xFF);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

} // namespace testsupport
