/*
 * Builds a seccomp filter that allows reads on the request pipe, positioned reads and seeks on the
 * database, writes on the reply pipe, stdout and stderr, plus the runtime's calls, then loads it.
 */
#include "Sandbox.h"

#include "SyscallFilter.h"

#include <seccomp.h>
#include <unistd.h>

#include <initializer_list>

namespace jet::helper {

bool enterSandbox(int requestFd, int replyFd, int databaseFd) {
    return enterSandboxAllowing(requestFd, replyFd, databaseFd, -1);
}

bool enterSandboxAllowing(int requestFd, int replyFd, int databaseFd, int call) {
    sandbox::SyscallFilter f;
    f.allowOn(SCMP_SYS(read), requestFd);
    f.allowOn(SCMP_SYS(pread64), databaseFd);
    f.allowOn(SCMP_SYS(lseek), databaseFd);
    for (const int fd : {replyFd, STDOUT_FILENO, STDERR_FILENO}) f.allowOn(SCMP_SYS(write), fd);
    f.allowTheRuntime();
    // A negative call adds nothing; enterSandbox passes -1.
    if (call >= 0) f.allow(call);
    return f.load();
}

}  // namespace jet::helper
