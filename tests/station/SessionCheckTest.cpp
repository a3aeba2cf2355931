// The check's look at the station around the menu: the commands, the session, the keyboard and
// autologin, on a system laid out in a folder of its own.
#include <gtest/gtest.h>

#include "FakeWine.h"
#include "PeBuilder.h"
#include "SessionCheck.h"
#include "StationCheck.h"
#include "TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;
using station::CheckLine;
using Result = CheckLine::Result;

namespace {

// Sets an environment variable for its lifetime. The destructor puts back the earlier value, or
// unsets the variable if there was none. name_ is kept as a pointer, so the name must outlive the
// object; the callers pass string literals.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A station whose every part is in order: Wine with both halves and the two 32-bit Windows
// programs, the session, the window manager, the layouts and nodm's autologin of the user
// "station".
struct System {
    TempDir dir;
    fs::path root = dir / "root";
    fs::path bin = dir / "bin";
    fs::path drives = dir / "drives";
    station::StationConfig config;
    station::SessionPlaces places;

    // The stub programs go into bin, which check() makes the whole PATH, so each one is found only
    // if it is present here.
    System() {
        for (const char* program :
             {"wine", "setxkbmap", "matchbox-window-manager", "rulevion-station-session"})
            executable(bin / program);
        file(drives / "c/dat_ulmo/vdm.exe", petest::buildPe({}).bytes);
        file(drives / "c/dat_ulmo/trener.exe", petest::buildPe({}).bytes);
        fakewine::installHalf(root, true);
        fakewine::installHalf(root, false);
        file(root / "usr/share/xsessions/rulevion-station.desktop");
        file(root / "usr/share/X11/xkb/symbols/us");
        file(root / "usr/share/X11/xkb/symbols/ru");
        file(root / "usr/share/X11/xkb/rules/evdev.lst",
             "! option\n  grp                  Switching to another layout\n"
             "  grp:alt_shift_toggle Alt+Shift\n");
        executable(root / "usr/sbin/nodm");
        file(root / "etc/default/nodm",
             "NODM_ENABLED=true\nNODM_USER=station\n"
             "NODM_XSESSION=\"/usr/bin/rulevion-station-session\"\n");
        file(root / "etc/X11/xorg.conf.d/50-rulevion-station.conf",
             "Section \"ServerFlags\"\n    Option \"DontVTSwitch\" \"true\"\n"
             "    Option \"DontZap\" \"true\"\nEndSection\n");
        config.exercises = QStringLiteral("wine 'C:\\dat_ulmo\\vdm.exe'");
        // The drive's folders may differ in letter case from the command.
        config.trainer = QStringLiteral("wine \"C:\\\\DAT_ULMO\\\\Trener.exe\"");
        config.windowManager = QStringLiteral("matchbox-window-manager -use_titlebar no");
        places.root = QString::fromStdString(root.string());
        places.user = QStringLiteral("station");
        places.folder = QString::fromStdString((dir / "station").string());
        places.winePrefix = QString::fromStdString((dir / "wine").string());
        file(dir / "station/vdm03.pdf", "%PDF-1.4\n");
        // The check's own user, whose Wine prefix is judged, with one more drive than C:.
        file(root / "etc/passwd", "station:x:" + std::to_string(geteuid()) + ":" +
                                      std::to_string(getegid()) + "::/home/station:/bin/sh\n");
        fs::create_directories(drives / "d");
        file(prefix / "system.reg", "WINE REGISTRY Version 2\n");
        // DllOverrides gives winemenubuilder.exe an empty value, and WineDbg sets ShowCrashDialog
        // to 0. "crash_dialog_on_again" appends a later section that sets it back to 1.
        file(prefix / "user.reg",
             "WINE REGISTRY Version 2\n\n[Software\\\\Wine\\\\DllOverrides] 1700000000\n"
             "#time=1\n\"winemenubuilder.exe\"=\"\"\n\n"
             "[Software\\\\Wine\\\\WineDbg] 1700000000\n\"ShowCrashDialog\"=dword:00000000\n");
        fs::create_directories(prefix / "dosdevices");
        // Relative link, resolved inside dosdevices. c: leads to the prefix's own drive_c, whose
        // dat_ulmo leads on to the drive's folder.
        fs::create_symlink("../drive_c", prefix / "dosdevices/c:");
        fs::create_symlink(drives / "d", prefix / "dosdevices/d:");
        fs::create_symlink(dir / "station", prefix / "dosdevices/s:");
        fs::create_directories(prefix / "drive_c");
        fs::create_symlink(drives / "c/dat_ulmo", prefix / "drive_c/dat_ulmo");
    }
    // Declared below the constructor, yet like every member it is initialised before the
    // constructor body runs. It comes after root in declaration order, which it needs.
    fs::path prefix = root / "home/station/.wine";

    // Static, so the case lambdas can call it as System::file. It makes missing parent folders
    // first.
    static void file(const fs::path& path, const std::string& bytes = "x") {
        fs::create_directories(path.parent_path());
        writeFile(path, bytes);
    }
    static void executable(const fs::path& path) {
        file(path, "#!/bin/sh\n");
        fs::permissions(path, fs::perms::owner_all);
    }
    // lightdm in place of nodm, with the drop-in that logs the station's user in.
    void lightdmInstead() {
        // nodm is removed, so lightdm is the only display manager found.
        fs::remove(root / "usr/sbin/nodm");
        executable(root / "usr/sbin/lightdm");
        file(root / "etc/lightdm/lightdm.conf.d/50-rulevion-station.conf",
             "[Seat:*]\nautologin-user=station\nautologin-session=rulevion-station\n");
    }

    // Both variables are restored only after checkSession has returned, since the guards'
    // destructors run after the return value is computed.
    std::vector<CheckLine> check() {
        const ScopedEnv path("PATH", bin.string());
        const ScopedEnv vdm("VDM_DRIVES", drives.string());
        return station::checkSession(config, places);
    }
};

// Every line as the check would print it, for failure messages.
std::string shown(const std::vector<CheckLine>& lines) {
    std::string all;
    for (const CheckLine& line : lines) all += station::formatLine(line).toStdString() + "\n";
    return all;
}

TEST(SessionCheck, AStationInOrderPassesEveryLine) {
    System s;
    const std::vector<CheckLine> lines = s.check();
    // Twelve lines, all passed, is what the in-order station gives. Adding or dropping a line
    // changes this count.
    EXPECT_EQ(lines.size(), 12u) << shown(lines);
    for (const CheckLine& line : lines) EXPECT_EQ(line.result, Result::Passed) << shown(lines);
    EXPECT_NE(shown(lines).find("nodm starts the session for station"), std::string::npos)
        << shown(lines);
}

// Each case changes one thing on the in-order System. The check must then give at least one line
// with that result whose text contains text.
struct Case {
    const char* name;
    std::function<void(System&)> change;
    Result result;
    const char* text;  // in the line with that result
};

// Cases with an empty change, or expecting Passed, pin the wording of a line the in-order station
// gives.
const Case kCases[] = {
    {"exercise_program_missing_on_the_drive",
     [](System& s) { fs::remove(s.drives / "c/dat_ulmo/vdm.exe"); }, Result::WontStart,
     "C:\\dat_ulmo\\vdm.exe is "},
    {"wine_not_installed", [](System& s) { fs::remove(s.bin / "wine"); }, Result::WontStart,
     "the program wine is not installed"},
    {"trainer_not_a_windows_program",
     [](System& s) { System::file(s.drives / "c/dat_ulmo/trener.exe", "#!/bin/sh\n"); },
     Result::WontStart, "not a Windows program: no MZ header"},
    {"wine_without_its_32_bit_half",
     [](System& s) { fs::remove(s.root / "usr/lib/wine/wine"); }, Result::WontStart,
     "Wine's 32-bit half is not installed, so the driving exercises cannot start"},
    {"no_exercises_command", [](System& s) { s.config.exercises.clear(); }, Result::WontStart,
     "exercises= is not set"},
    {"program_by_path_not_executable",
     [](System& s) {
         // Made with default permissions and no execute bit, unlike System::executable.
         System::file(s.dir / "tools/vdm");
         s.config.exercises = QString::fromStdString((s.dir / "tools/vdm").string());
     },
     Result::WontStart, "is not installed or not executable"},
    {"assignments_and_exec_before_the_program",
     [](System& s) {
         // Leading assignments and exec are skipped, so wine is still the program and the Windows
         // path still its argument.
         s.config.exercises = QStringLiteral("WINEDEBUG=-all exec wine 'C:\\dat_ulmo\\vdm.exe'");
     },
     Result::Passed, "exercises=: wine, C:\\dat_ulmo\\vdm.exe is "},
    {"session_not_installed", [](System& s) { fs::remove(s.bin / "rulevion-station-session"); },
     Result::Problem, "is not installed"},
    {"help_document_not_a_pdf",
     [](System& s) { System::file(s.dir / "station/vdm03.pdf", "<html>"); }, Result::Problem,
     "vdm03.pdf is not a PDF"},
    {"window_manager_missing", [](System& s) { fs::remove(s.bin / "matchbox-window-manager"); },
     Result::Problem, "the window manager matchbox-window-manager is not installed"},
    {"no_window_manager", [](System& s) { s.config.windowManager.clear(); }, Result::Problem,
     "window-manager= is empty"},
    {"unknown_layout", [](System& s) { s.config.layouts = QStringLiteral("us,ru(phonetic),xx"); },
     Result::Problem, "no keyboard layout xx"},
    {"unknown_switch",
     [](System& s) { s.config.layoutSwitch = QStringLiteral("grp:alt_space_toggle"); },
     Result::Problem, "layout-switch=grp:alt_space_toggle is not a keyboard option"},
    {"setxkbmap_missing", [](System& s) { fs::remove(s.bin / "setxkbmap"); }, Result::Problem,
     "setxkbmap is missing"},
    {"no_display_manager", [](System& s) { fs::remove(s.root / "usr/sbin/nodm"); }, Result::Problem,
     "no display manager"},
    {"nodm_logs_in_another_user",
     [](System& s) {
         System::file(s.root / "etc/default/nodm",
                      "NODM_ENABLED=true\nNODM_USER=teacher\n"
                      "NODM_XSESSION=/usr/bin/rulevion-station-session\n");
     },
     Result::Problem,
     "nodm does not start the session for station (NODM_ENABLED=true, "
     "NODM_USER=teacher"},
    {"lightdm_drop_in",
     [](System& s) {
         s.lightdmInstead();
         // The only autologin-user in lightdm.conf is commented out, so the drop-in's user and
         // session stand.
         System::file(s.root / "etc/lightdm/lightdm.conf", "[Seat:*]\n#autologin-user=\n");
     },
     Result::Passed, "lightdm starts the session for station"},
    // lightdm.conf is read last and wins over the drop-ins.
    {"lightdm_conf_overrides_the_drop_in",
     [](System& s) {
         s.lightdmInstead();
         // autologin-user=other sits in XDMCPServer, not in Seat, so it does not count. The
         // expected text has the drop-in's user with lightdm.conf's session.
         System::file(s.root / "etc/lightdm/lightdm.conf",
                      "[Seat:*]\nautologin-session=lightdm-xsession\n[XDMCPServer]\n"
                      "autologin-user=other\n");
     },
     Result::Problem, "autologin-user=station, autologin-session=lightdm-xsession"},
    {"no_server_flags",
     [](System& s) { fs::remove(s.root / "etc/X11/xorg.conf.d/50-rulevion-station.conf"); },
     Result::Problem, "the X server's ServerFlags lack DontVTSwitch, DontZap"},
    // The server reads /usr/share after /etc/X11/xorg.conf and /etc after /usr/share.
    {"server_flag_turned_off_by_a_later_file",
     [](System& s) {
         // Sorts after 50-rulevion-station.conf, so its "off" is the one that holds for DontZap.
         System::file(s.root / "etc/X11/xorg.conf.d/60-local.conf",
                      "Section \"ServerFlags\"\n  Option \"DontZap\" \"off\"\nEndSection\n");
     },
     Result::Problem, "ServerFlags lack DontZap,"},
    {"server_flags_in_xorg_conf_without_values",
     [](System& s) {
         fs::remove(s.root / "etc/X11/xorg.conf.d/50-rulevion-station.conf");
         // Lower-case keywords, a trailing comment, and an Option with no value, which counts as
         // on.
         System::file(s.root / "etc/X11/xorg.conf",
                      "section \"ServerFlags\"  # the keys\n\tOption \"dontvtswitch\"\n"
                      "\toption \"DontZap\" \"yes\"\nEndSection\n");
     },
     Result::Passed, "ignores Ctrl+Alt+Backspace"},
    // A flag outside ServerFlags is some other section's option.
    {"server_flag_in_another_section",
     [](System& s) {
         System::file(s.root / "etc/X11/xorg.conf.d/50-rulevion-station.conf",
                      "Section \"ServerFlags\"\n Option \"DontVTSwitch\"\nEndSection\n"
                      "Section \"InputClass\"\n Option \"DontZap\" \"true\"\nEndSection\n");
     },
     Result::Problem, "ServerFlags lack DontZap,"},
    // The Wine prefix, as the user running the check finds it.
    {"wine_prefix_in_order", [](System&) {}, Result::Passed,
     "Wine's drives are the station's (C:\\dat_ulmo, S: the station folder, 1 more)"},
    {"code_page_the_programs_get", [](System&) {}, Result::Passed,
     "the Windows programs get code page 1251 (the shell gives them LC_ALL=ru_RU.UTF-8)"},
    {"no_wine_prefix", [](System& s) { fs::remove_all(s.prefix); }, Result::Problem,
     "the first Windows program started would make it, which takes minutes"},
    {"no_wine_prefix_but_made_at_boot",
     [](System& s) {
         // The prefix is gone, but an enablement link in multi-user.target.wants names the service
         // that makes it. The link target need not exist under root.
         fs::remove_all(s.prefix);
         fs::create_directories(s.root / "etc/systemd/system/multi-user.target.wants");
         fs::create_symlink("/etc/systemd/system/rulevion-wine-prefix.service",
                            s.root / "etc/systemd/system/multi-user.target.wants/"
                                     "rulevion-wine-prefix.service");
     },
     Result::Passed, "rulevion-wine-prefix.service makes it at the next boot"},
    {"whole_file_system_as_drive_z",
     [](System& s) { fs::create_symlink("/", s.prefix / "dosdevices/z:"); }, Result::Problem,
     "Wine's drive Z: is the whole file system"},
    {"drive_c_without_the_programs",
     [](System& s) { fs::remove(s.prefix / "drive_c/dat_ulmo"); }, Result::WontStart,
     "C:\\dat_ulmo does not lead to "},
    {"drive_d_elsewhere",
     [](System& s) {
         fs::remove(s.prefix / "dosdevices/d:");
         // The link still exists but leads away from the drives folder.
         fs::create_symlink("/media/cdrom", s.prefix / "dosdevices/d:");
     },
     Result::Problem, "drive D: does not lead to "},
    {"crash_dialog_on_again",
     [](System& s) {
         // The appended WineDbg section has a later time stamp and turns the dialog back on.
         System::file(s.prefix / "user.reg",
                      readFile(s.prefix / "user.reg") +
                          "\n[Software\\\\Wine\\\\WineDbg] 1700000001\n"
                          "\"ShowCrashDialog\"=dword:00000001\n");
     },
     Result::Problem, "a crashed program would wait behind the crash dialog"},
};

class SessionCheckCase : public testing::TestWithParam<Case> {};

TEST_P(SessionCheckCase, NamesWhatIsWrong) {
    const Case& c = GetParam();
    System s;
    c.change(s);
    const std::vector<CheckLine> lines = s.check();
    // found stays true once any line matches, so the case passes if at least one line has both the
    // result and the text.
    bool found = false;
    for (const CheckLine& line : lines)
        found = found || (line.result == c.result &&
                          line.text.toStdString().find(c.text) != std::string::npos);
    EXPECT_TRUE(found) << "wanted \"" << c.text << "\" in:\n" << shown(lines);
}

// The case names become the test names, so each must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Stations, SessionCheckCase, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without Wine in the commands the prefix is none of the station's business.
TEST(SessionCheck, NoWineLinesWhenNoCommandRunsWine) {
    System s;
    // The prefix is removed, which would give a Problem line if Wine were in use.
    fs::remove_all(s.prefix);
    System::executable(s.bin / "vdm");
    // Both commands run a program found on PATH, after an assignment and exec, so no command runs
    // Wine.
    s.config.exercises = s.config.trainer = QStringLiteral("WINEDEBUG=-all exec vdm");
    const std::vector<CheckLine> lines = s.check();
    EXPECT_EQ(shown(lines).find("Wine"), std::string::npos) << shown(lines);
    EXPECT_EQ(shown(lines).find("code page"), std::string::npos) << shown(lines);
}

// The menu shows the help itself in the session: a station that boots into it needs no viewer.
TEST(SessionCheck, AskForAPdfViewerOnlyWhereTheStationDoesNotBootIntoTheSession) {
    // bootsIntoSession decides whether checkStation asks for xdg-open. With nodm logging in
    // station it does not ask. After the change, nodm logs in root, the station no longer boots
    // into the session, and the missing xdg-open is reported.
    System s;
    const ScopedEnv path("PATH", s.bin.string());  // no xdg-open there
    auto viewerLines = [&] {
        std::string found;
        for (const CheckLine& line :
             station::checkStation(s.places.folder, false, station::bootsIntoSession(s.places)))
            if (line.text.contains(QStringLiteral("xdg-open"))) found += line.text.toStdString();
        return found;
    };
    EXPECT_EQ(viewerLines(), "");
    // NODM_USER=root instead of station, so the station no longer boots into its session.
    System::file(s.root / "etc/default/nodm", "NODM_ENABLED=true\nNODM_USER=root\n");
    EXPECT_NE(viewerLines().find("xdg-open is missing"), std::string::npos);
}

// What sh makes of a command line, as far as the check needs it.
TEST(ShellWords, SplitsAsTheShellDoes) {
    const struct {
        const char* line;
        QStringList words;
    } rows[] = {
        {"wine 'C:\\dat ulmo\\vdm.exe'", {"wine", "C:\\dat ulmo\\vdm.exe"}},
        {"wine \"C:\\\\x\\\\y.exe\" -a", {"wine", "C:\\x\\y.exe", "-a"}},
        {"  a\\ b   c ", {"a b", "c"}},
        {"x ''", {"x", ""}},
        {"", {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(station::shellWords(QString::fromUtf8(row.line)), row.words) << row.line;
}

}  // namespace
