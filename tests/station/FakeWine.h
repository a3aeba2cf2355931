#pragma once

#include "TempDir.h"

#include <filesystem>

// Debian's Wine laid out in a system's root folder as its packages install it: wine32:i386 the
// 32-bit loader, wine64 the 64-bit one, libwine of each architecture the Windows DLLs.
namespace fakewine {

inline constexpr const char* kDlls[] = {"ntdll.dll",  "kernel32.dll", "user32.dll", "gdi32.dll",
                                        "msvcrt.dll", "advapi32.dll", "winmm.dll",  "winspool.drv"};

inline void installHalf(const std::filesystem::path& root, bool i386) {
    namespace fs = std::filesystem;
    const fs::path loader = root / (i386 ? "usr/lib/wine/wine" : "usr/lib/wine/wine64");
    const fs::path dlls = root / (i386 ? "usr/lib/i386-linux-gnu/wine/i386-windows"
                                       : "usr/lib/x86_64-linux-gnu/wine/x86_64-windows");
    fs::create_directories(loader.parent_path());
    writeFile(loader,
              "\x7f"
              "ELF");
    fs::permissions(loader, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(dlls);
    for (const char* dll : kDlls) writeFile(dlls / dll, "MZ");
}

}  // namespace fakewine
