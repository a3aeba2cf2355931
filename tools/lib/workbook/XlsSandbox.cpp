#include "XlsSandbox.h"

#include "SyscallFilter.h"

#include <seccomp.h>

namespace workbook {

bool enterXlsSandbox(int file, int reply) {
    sandbox::SyscallFilter f;
    // FreeXL reads the whole file while it opens it; its FILE may still seek and read.
    if (file >= 0) {
        f.allowOn(SCMP_SYS(read), file);
        f.allowOn(SCMP_SYS(lseek), file);
        f.allowOn(SCMP_SYS(fstat), file);
        f.allowOn(SCMP_SYS(newfstatat), file);
    }
    f.allowOn(SCMP_SYS(write), reply);
    f.allowTheRuntime();
    return f.load();
}

}  // namespace workbook
