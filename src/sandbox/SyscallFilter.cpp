#include "SyscallFilter.h"

#include <seccomp.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>

#include "AddressSanitizer.h"
#ifdef RV_ADDRESS_SANITIZER
#include <sanitizer/common_interface_defs.h>
#endif

namespace sandbox {
namespace {

// Argument `arg` equals `value`; written out whole, as the library's macros leave a field unset.
scmp_arg_cmp equals(unsigned arg, scmp_datum_t value) {
    return scmp_arg_cmp{arg, SCMP_CMP_EQ, value, 0};
}

}  // namespace

// Anything not allowed ends the whole process, never just the calling thread.
SyscallFilter::SyscallFilter() : ctx_(seccomp_init(SCMP_ACT_KILL_PROCESS)), ok_(ctx_ != nullptr) {}

SyscallFilter::~SyscallFilter() {
    if (ctx_) seccomp_release(ctx_);
}

void SyscallFilter::allow(int call) {
    ok_ = ok_ && seccomp_rule_add(ctx_, SCMP_ACT_ALLOW, call, 0) == 0;
}

void SyscallFilter::allowOn(int call, int fd) {
    ok_ = ok_ && seccomp_rule_add(ctx_, SCMP_ACT_ALLOW, call, 1,
                                  equals(0, static_cast<scmp_datum_t>(fd))) == 0;
}

// A mapping or protection change asking for PROT_EXEC matches no rule.
void SyscallFilter::allowWithoutExec(int call) {
    ok_ = ok_ && seccomp_rule_add(ctx_, SCMP_ACT_ALLOW, call, 1,
                                  SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)) == 0;
}

// abort() raises SIGABRT on the calling thread; any other signal, or another process or thread,
// matches no rule.
void SyscallFilter::allowAbort() {
    const auto pid = static_cast<scmp_datum_t>(getpid());
    const auto tid = static_cast<scmp_datum_t>(gettid());
    ok_ = ok_ &&
          seccomp_rule_add(ctx_, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 3, equals(0, pid),
                           equals(1, tid), equals(2, SIGABRT)) == 0 &&
          seccomp_rule_add(ctx_, SCMP_ACT_ALLOW, SCMP_SYS(tkill), 2, equals(0, tid),
                           equals(1, SIGABRT)) == 0;
}

void SyscallFilter::allowTheRuntime() {
#ifdef RV_ADDRESS_SANITIZER
    // Lets the sanitizer runtime take what it needs for a report before the door closes.
    __sanitizer_sandbox_on_notify(nullptr);
#endif
    allow(SCMP_SYS(close));
    // The allocator's calls; the reader asks for huge pages on its page runs.
    allow(SCMP_SYS(brk));
    allowWithoutExec(SCMP_SYS(mmap));
    allowWithoutExec(SCMP_SYS(mprotect));
    allow(SCMP_SYS(munmap));
    allow(SCMP_SYS(mremap));
    allow(SCMP_SYS(madvise));
    // The first exception thrown runs a once-only initialisation, which wakes waiters on a futex.
    allow(SCMP_SYS(futex));
    // The C library's clock falls back to the system call where the vDSO is missing.
    allow(SCMP_SYS(clock_gettime));
    allow(SCMP_SYS(rt_sigreturn));
    // abort() unblocks SIGABRT and raises it on its own thread.
    allow(SCMP_SYS(rt_sigprocmask));
    allow(SCMP_SYS(getpid));
    allow(SCMP_SYS(gettid));
    allowAbort();
    // The sanitizer runtime takes down its signal stack on the way out.
    allow(SCMP_SYS(sigaltstack));
    allow(SCMP_SYS(restart_syscall));
    allow(SCMP_SYS(exit));
    allow(SCMP_SYS(exit_group));
#ifdef RV_ADDRESS_SANITIZER
    // The sanitizer runtime tests whether memory can be read by writing it into a pipe of its
    // own; only the instrumented build lets a pipe be made and any fd be read and written.
    allow(SCMP_SYS(pipe2));
    allow(SCMP_SYS(read));
    allow(SCMP_SYS(write));
#endif
}

bool SyscallFilter::load() { return ctx_ && ok_ && seccomp_load(ctx_) == 0; }

}  // namespace sandbox
