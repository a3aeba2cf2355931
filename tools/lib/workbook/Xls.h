#pragma once

#include <string>
#include <string_view>

#include "Workbook.h"

// Excel 97-2003 workbooks are read by FreeXL in a child process that gives up what it can before
// FreeXL sees a byte: its own session, no descriptor but the file and the reply pipe, nobody's
// user and groups when started as root, no new privileges, memory and CPU limits; once FreeXL has
// the file open, a seccomp filter leaves it reading that file, writing the reply and exiting.
// The reply carries no address: texts go inline, and the parent checks every length and count
// against the bytes it received and the limits.
namespace workbook {

Workbook readXls(std::string_view bytes, const Limits& limits);

// The tests' way into the child, each given the reply pipe: `unprivileged` runs once the rights
// are given up, just before FreeXL opens the file, and `sandboxed` once the filter is in place.
struct XlsChildHooks {
    void (*unprivileged)(int reply) = nullptr;
    void (*sandboxed)(int reply) = nullptr;
};
Workbook readXls(std::string_view bytes, const Limits& limits, const XlsChildHooks& hooks);

// The parent's reading of a child's reply: the workbook, or the child's WorkbookError thrown
// again. A reply that does not add up is refused as a damaged file, never trusted.
Workbook xlsReply(std::string_view reply, const Limits& limits);

// The replies a child sends.
std::string xlsReplyOf(const Workbook& book);
std::string xlsReplyOf(const WorkbookError& error);

}  // namespace workbook
