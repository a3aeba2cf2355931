#pragma once

// The .xls child's seccomp filter, loaded once FreeXL has the file open: reading and seeking that
// file, writing the reply, memory that never becomes code, closing, aborting and exiting stay;
// any other call kills the child, which the parent refuses the file for. Irreversible. False
// when the kernel refuses the filter; the child must not go on then.
namespace workbook {

bool enterXlsSandbox(int file, int reply);

}  // namespace workbook
