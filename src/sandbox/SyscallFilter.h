#pragma once

#include <cstdint>

// A seccomp allow-list for a process that parses files anybody may have written: whatever no
// rule allows kills the whole process at once. The reader helper and the class-list tool's .xls
// child each build theirs from these rules.
namespace sandbox {

class SyscallFilter {
public:
    SyscallFilter();
    ~SyscallFilter();
    SyscallFilter(const SyscallFilter&) = delete;
    SyscallFilter& operator=(const SyscallFilter&) = delete;

    // The call whatever its arguments.
    void allow(int call);
    // The call on one descriptor only (its first argument).
    void allowOn(int call, int fd);
    // What any of our processes needs to run and to end: memory that can never become code,
    // close, the futex and clock of the C and C++ runtimes, signal returns, abort() on its own
    // thread (so an abort is logged as one, not as a refused call), and exit. Under
    // AddressSanitizer also what its runtime does for a report.
    void allowTheRuntime();
    // Irreversible, for this process and whatever it would start. False when the kernel or the
    // library refused a rule or the filter; the caller must not go on to parse then.
    bool load();

private:
    void allowWithoutExec(int call);
    void allowAbort();

    void* ctx_;
    bool ok_;
};

}  // namespace sandbox
