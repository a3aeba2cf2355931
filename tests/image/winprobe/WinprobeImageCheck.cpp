// The built winprobe.exe as the station check would read it: a 32-bit GUI program that needs no
// DLL beyond those every Wine brings, so that the booted test fails on Wine and not on a missing
// library. Prints what it read, for the log.
#include "PeImage.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Exit code ctest reads as skipped.
constexpr int kSkipped = 77;

// Wine's own builds of these; the program uses nothing else.
constexpr const char* kAllowedDlls[] = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll"};

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s winprobe.exe|--no-compiler\n", argv[0]);
        return 2;
    }
    if (std::strcmp(argv[1], "--no-compiler") == 0) {
        std::printf(
            "skipped: i686-w64-mingw32-gcc was not found when the build was configured "
            "(Debian: apt install gcc-mingw-w64-i686)\n");
        return kSkipped;
    }
    const pe::Reading r = pe::readImageFile(argv[1]);
    if (!r) {
        std::printf("FAIL: %s: %s\n", argv[1], pe::describe(r.refusal));
        return 1;
    }
    struct stat st {};
    stat(argv[1], &st);
    std::printf("%s: %lld bytes, machine %s, %s, subsystem %s\n", argv[1],
                static_cast<long long>(st.st_size), pe::machineName(r.image.machine),
                r.image.pe32Plus ? "PE32+" : "PE32",
                r.image.subsystem == pe::Subsystem::Gui       ? "GUI"
                : r.image.subsystem == pe::Subsystem::Console ? "console"
                                                              : "other");
    int failures = 0;
    if (r.image.machine != pe::Machine::I386 || r.image.pe32Plus) {
        std::printf("FAIL: not a 32-bit i386 program\n");
        ++failures;
    }
    if (r.image.subsystem != pe::Subsystem::Gui) {
        std::printf("FAIL: not a GUI program (subsystem %u)\n", r.image.subsystemCode);
        ++failures;
    }
    if (r.image.imports.empty()) {
        std::printf("FAIL: no imports read; a Windows program made by a compiler has some\n");
        ++failures;
    }
    for (const std::string& dll : r.image.imports) {
        const bool allowed = std::ranges::find(kAllowedDlls, lower(dll)) != std::end(kAllowedDlls);
        std::printf("imports %s%s\n", dll.c_str(),
                    allowed ? "" : "  <- not in the list of DLLs it may import");
        if (!allowed) ++failures;
    }
    if (failures) return 1;
    std::printf("ok\n");
    return 0;
}
