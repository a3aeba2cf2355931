// The check's judgement of a Windows program the station starts with wine: Wine's half for the
// program's machine, and the DLLs it imports, on a system laid out in a folder of its own.
#include <gtest/gtest.h>

#include "FakeWine.h"
#include "PeBuilder.h"
#include "StationCheck.h"
#include "TempDir.h"
#include "WindowsProgramCheck.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace fs = std::filesystem;
using station::CheckLine;
using Result = CheckLine::Result;

namespace {

// The PE machine value the cases give 64-bit programs and DLLs; the check reports it as AMD64.
constexpr std::uint16_t kAmd64 = 0x8664;

// Wine with both halves, an empty 64-bit prefix, and the exercises' program on drive C:.
struct Station {
    TempDir dir;
    // The system's root as the check sees it; the fake Wine halves are installed under it.
    fs::path root = dir / "root";
    // It holds both system32 and syswow64, so the check treats it as a 64-bit prefix unless a case
    // removes syswow64.
    fs::path prefix = dir / "home/station/.wine";
    // The program's file on the host, under a drive folder; its Windows name is given to the check
    // separately in check().
    fs::path program = dir / "drives/c/dat_ulmo/vdm.exe";
    // What buildPe writes when check() makes the program; cases change it before check() runs.
    petest::PeShape shape;
    // Set by a case to have root run the check, which drops sudo from the install advice.
    bool byRoot = false;

    Station() {
        // Both halves by default; cases take one away by removing usr/lib/wine/wine or
        // usr/lib/wine/wine64.
        fakewine::installHalf(root, true);
        fakewine::installHalf(root, false);
        fs::create_directories(prefix / "drive_c/windows/system32");
        fs::create_directories(prefix / "drive_c/windows/syswow64");
        // Three imports, which the passing cases count as all 3 DLL(s).
        shape.imports = {"KERNEL32.dll", "USER32.dll", "WINMM.dll"};
    }

    // A DLL beside the program, or anywhere else.
    void dll(const fs::path& path, std::uint16_t machine = 0x14c,
             std::vector<std::string> imports = {"kernel32.dll"}) {
        fs::create_directories(path.parent_path());
        // A minimal PE with the given machine and imports, so a case can place a DLL that Wine or
        // the folder must supply.
        writeFile(path, petest::buildPe({.machine = machine, .imports = imports}).bytes);
    }
    fs::path folder() const { return program.parent_path(); }

    std::vector<CheckLine> check() {
        // The program is written only when a case has not written its own bytes, so cases that
        // replace the file keep them while the others only change shape.
        if (!fs::exists(program)) {
            fs::create_directories(folder());
            writeFile(program, petest::buildPe(shape).bytes);
        }
        // The last string is what WontStart lines carry as their part, as JudgesTheProgram checks.
        const station::WindowsProgram p{
            QStringLiteral("exercises"), QStringLiteral("wine 'C:\\dat_ulmo\\vdm.exe'"),
            QStringLiteral("C:\\dat_ulmo\\vdm.exe"), QString::fromStdString(program.string()),
            QStringLiteral("the driving exercises")};
        // The root, the prefix and byRoot decide where Wine's halves and system DLLs are looked
        // for and whether the advice carries sudo.
        return station::checkWindowsProgram(
            p, {QString::fromStdString(root.string()), QString::fromStdString(prefix.string()),
                byRoot});
    }
};

std::string shown(const std::vector<CheckLine>& lines) {
    std::string all;
    // Every line formatted as the tool prints it, for failure messages.
    for (const CheckLine& line : lines) all += station::formatLine(line).toStdString() + "\n";
    return all;
}

struct Case {
    const char* name;
    // Applied to a fresh Station before check(), to remove a Wine half, change the program or add
    // DLLs.
    std::function<void(Station&)> change;
    Result result;
    std::vector<std::string> texts;  // all in the one line the check gives
};

// Each case gets its own Station and expects exactly one line, with the given result and every
// text in it.
const Case kCases[] = {
    {"i386_program_with_wine32", [](Station&) {}, Result::Passed,
     {"exercises=: wine, C:\\dat_ulmo\\vdm.exe is ", "a 32-bit (i386) Windows program",
      "all 3 DLL(s)"}},
    {"i386_program_with_wine64_only",
     [](Station& s) { fs::remove(s.root / "usr/lib/wine/wine"); }, Result::WontStart,
     {"a 32-bit (i386) Windows program, but Wine's 32-bit half is not installed, so the driving "
      "exercises cannot start: sudo dpkg --add-architecture i386 && sudo apt update && sudo apt "
      "install wine32:i386"}},
    // The loader without its DLLs is no Wine either.
    {"i386_program_with_wine32_but_no_dlls",
     [](Station& s) { fs::remove_all(s.root / "usr/lib/i386-linux-gnu"); }, Result::WontStart,
     {"Wine's 32-bit half is not installed"}},
    {"advice_to_root_without_sudo",
     [](Station& s) {
         // The same missing 32-bit half as above, but checked as root, so the advice comes without
         // sudo.
         fs::remove(s.root / "usr/lib/wine/wine");
         s.byRoot = true;
     },
     Result::WontStart,
     {": dpkg --add-architecture i386 && apt update && apt install wine32:i386"}},
    {"amd64_program_with_wine64", [](Station& s) { s.shape.machine = kAmd64; }, Result::Passed,
     {"a 64-bit (AMD64) Windows program", "all 3 DLL(s)"}},
    {"amd64_program_with_wine32_only",
     [](Station& s) {
         s.shape.machine = kAmd64;
         // A 64-bit program needs the 64-bit half, which is the one taken away here.
         fs::remove(s.root / "usr/lib/wine/wine64");
     },
     Result::WontStart, {"Wine's 64-bit half is not installed", "sudo apt install wine64"}},
    {"program_for_another_processor", [](Station& s) { s.shape.machine = 0x1c4; },
     Result::WontStart, {"a Windows program for another processor (machine 0x01c4)"}},
    {"not_a_windows_program",
     [](Station& s) {
         fs::create_directories(s.folder());
         // A batch file in the program's place, written before check() so that no PE is built.
         writeFile(s.program, "@echo off\r\nvdm.com\r\n");
     },
     Result::WontStart, {"is no program Wine can start: not a Windows program: no MZ header"}},
    {"damaged_program",
     [](Station& s) {
         fs::create_directories(s.folder());
         const petest::PeImage image = petest::buildPe(s.shape);
         // The file ends two bytes past the last offset in namesAt, so the last imported name is
         // cut off before its end.
         writeFile(s.program, image.bytes.substr(0, image.namesAt.back() + 2));
     },
     Result::WontStart, {"an imported DLL's name has no end"}},
    {"dll_only_in_the_programs_folder",
     [](Station& s) {
         // The import's case differs from the file name vdmsound.dll, yet the case passes, so
         // names match regardless of case.
         s.shape.imports.push_back("VdmSound.DLL");
         s.dll(s.folder() / "vdmsound.dll");
     },
     Result::Passed, {"all 4 DLL(s)"}},
    {"missing_dlls_named_in_one_line",
     [](Station& s) { s.shape.imports = {"KERNEL32.dll", "VDMCORE.DLL", "MSVBVM60.DLL"}; },
     Result::WontStart,
     {"imports VDMCORE.DLL, MSVBVM60.DLL, which neither Wine nor the program's folder provides",
      "copy them into "}},
    {"dll_in_the_prefixs_syswow64",
     [](Station& s) {
         s.shape.imports.push_back("MSVBVM60.DLL");
         // A DLL in syswow64 of a 64-bit prefix serves the 32-bit program.
         s.dll(s.prefix / "drive_c/windows/syswow64/msvbvm60.dll");
     },
     Result::Passed, {"all 4 DLL(s)"}},
    // In a 64-bit prefix a 32-bit program's system32 is syswow64: what is in system32 is not
    // for it.
    {"dll_in_system32_of_a_64_bit_prefix",
     [](Station& s) {
         s.shape.imports.push_back("MSVBVM60.DLL");
         // Written as a 64-bit DLL; the 32-bit program must not take it from system32.
         s.dll(s.prefix / "drive_c/windows/system32/msvbvm60.dll", kAmd64);
     },
     Result::WontStart, {"imports MSVBVM60.DLL, which neither"}},
    {"dll_in_system32_of_a_32_bit_prefix",
     [](Station& s) {
         // Without syswow64 the prefix counts as 32-bit, and its system32 then serves 32-bit
         // programs.
         fs::remove(s.prefix / "drive_c/windows/syswow64");
         s.shape.imports.push_back("MSVBVM60.DLL");
         s.dll(s.prefix / "drive_c/windows/system32/msvbvm60.dll");
     },
     Result::Passed, {"all 4 DLL(s)"}},
    {"api_sets_are_wines",
     [](Station& s) { s.shape.imports.push_back("api-ms-win-crt-runtime-l1-1-0.dll"); },
     Result::Passed, {"all 4 DLL(s)"}},
    // What the program's own DLLs import must be there too.
    {"dll_in_the_folder_imports_a_missing_one",
     [](Station& s) {
         s.shape.imports.push_back("vdmsound.dll");
         // The program's own DLL is found, but its imports must be found too, and DSOUND3D.DLL is
         // nowhere.
         s.dll(s.folder() / "VDMSOUND.DLL", 0x14c, {"kernel32.dll", "DSOUND3D.DLL"});
     },
     Result::WontStart, {"imports DSOUND3D.DLL, which neither"}},
    {"dll_in_the_folder_for_another_machine",
     [](Station& s) {
         s.shape.imports.push_back("vdmsound.dll");
         // Found by name but built for another machine than the program's, which the check reports
         // apart from missing DLLs.
         s.dll(s.folder() / "vdmsound.dll", kAmd64);
     },
     Result::WontStart, {"needs DLLs that Wine cannot load for it: ", "vdmsound.dll (a 64-bit"}},
    {"sixteen_bit_program_with_wine32",
     [](Station& s) {
         // A valid image whose 16-bit value at 0x40 is replaced, which makes it the 16-bit case.
         petest::PeImage image = petest::buildPe(s.shape);
         image.put16(0x40, 0x454e);  // "NE"
         fs::create_directories(s.folder());
         writeFile(s.program, image.bytes);
     },
     Result::Passed, {"a 16-bit Windows program, which Wine's 32-bit half runs"}},
    {"sixteen_bit_program_with_wine64_only",
     [](Station& s) {
         petest::PeImage image = petest::buildPe(s.shape);
         image.put16(0x40, 0x454e);
         fs::create_directories(s.folder());
         writeFile(s.program, image.bytes);
         // 16-bit programs run on the 32-bit half, so removing it makes them WontStart as well.
         fs::remove(s.root / "usr/lib/wine/wine");
     },
     Result::WontStart, {"a 16-bit Windows program", "apt install wine32:i386"}},
    {"not_debians_wine",
     [](Station& s) { fs::remove_all(s.root / "usr/lib/wine"); }, Result::Problem,
     {"this Wine is not Debian's", "is not checked"}},
};

// gtest prints a parameter through PrintTo, so failures show the case's name instead of its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class WindowsProgramCheckCase : public testing::TestWithParam<Case> {};

TEST_P(WindowsProgramCheckCase, JudgesTheProgram) {
    const Case& c = GetParam();
    Station s;
    c.change(s);
    const std::vector<CheckLine> lines = s.check();
    // Extra lines would leave it unclear which line the texts belong to, so the count is asserted
    // first and the test stops if it is wrong.
    ASSERT_EQ(lines.size(), 1u) << shown(lines);
    EXPECT_EQ(lines[0].result, c.result) << shown(lines);
    for (const std::string& text : c.texts)
        EXPECT_NE(lines[0].text.toStdString().find(text), std::string::npos)
            << "wanted \"" << text << "\" in:\n" << shown(lines);
    // Only lines that keep a program from starting name the station's part affected.
    if (c.result == Result::WontStart) {
        EXPECT_EQ(lines[0].part, QStringLiteral("the driving exercises"));
    }
}

// Test names come from the case names, which use underscores because gtest allows only letters,
// digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Programs, WindowsProgramCheckCase, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the user's Wine keeps its prefix: his own setting, else .wine in his home as his system
// knows it, not in the HOME root's environment may give.
TEST(WindowsProgramCheck, PrefixOfTheUserWhoRunsTheCheck) {
    TempDir dir;
    fs::create_directories(dir / "etc");
    // A passwd entry with the current euid, so the lookup in this root finds a user whose home is
    // /home/station.
    writeFile(dir / "etc/passwd",
              "station:x:" + std::to_string(geteuid()) + ":100::/home/station:/bin/sh\n");
    writeFile(dir / "etc/group", "users:x:100:\n");
    const QString root = QString::fromStdString(dir.path().string());

    // Saved and restored at the end, because the process environment is shared with every later
    // test.
    const char* old = std::getenv("WINEPREFIX");
    const std::string saved = old ? old : "";
    unsetenv("WINEPREFIX");
    // When WINEPREFIX is unset, the prefix is .wine in the home from the root's passwd, placed
    // under the root.
    EXPECT_EQ(station::defaultWinePrefix(root).toStdString(),
              (dir / "home/station/.wine").string());
    setenv("WINEPREFIX", "/srv/wine", 1);
    // When it is set, WINEPREFIX wins over the home.
    EXPECT_EQ(station::defaultWinePrefix(root), QStringLiteral("/srv/wine"));
    if (old)
        setenv("WINEPREFIX", saved.c_str(), 1);
    else
        unsetenv("WINEPREFIX");
}

}  // namespace
