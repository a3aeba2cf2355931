// rulevion-station setup, run as root on a system laid out in a scratch folder (--root): never on
// the machine's own /etc.
#include <gtest/gtest.h>

#include "FakeWine.h"
#include "PasswordFile.h"
#include "PeBuilder.h"
#include "StationConfig.h"
#include "Pty.h"
#include "StationSetup.h"
#include "StationTool.h"
#include "TempDir.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* kClassList =
    "Номер зачетки;ФИО;Группа\n"
    "12345;Иванов Пётр Сергеевич;7\n"
    "ЗК-2024/5;Лебедева Екатерина Андреевна;7\n";

// A bare Debian as far as setup looks at it: its users, the package's files, nodm installed with
// no answers (it then logs root in), and the station's Windows programs with a Wine to run them.
struct Root {
    TempDir dir;
    fs::path root = dir / "root";
    fs::path bin = dir / "bin";
    fs::path list = dir / "klass.csv";

    Root() {
        // The check runs as the station's user, who must reach the scratch system.
        fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
        write("etc/passwd", "root:x:0:0:root:/root:/bin/bash\n");
        write("etc/group", "root:x:0:\n");
        write("etc/shadow", "root:*:19000:0:99999:7:::\n");
        write("etc/gshadow", "root:*::\n");
        write("usr/share/rulevion/vdm03.pdf", "%PDF-1.4 help\n");
        write("etc/rulevion/station.conf",
              "# The station folder.\n#folder=/srv/station\n#drives=/mnt\n"
              "#exercises=wine 'C:\\dat_ulmo\\vdm.exe'\npause=5\n");
        write("usr/sbin/nodm", "");
        write("etc/default/nodm",
              "NODM_ENABLED=false\nNODM_USER=root\nNODM_XSESSION=/etc/X11/Xsession\n"
              "NODM_X_OPTIONS='-nolisten tcp'\n");
        write("usr/bin/wine", "");
        write("etc/locale.gen", "# en_US.UTF-8 UTF-8\nru_RU.UTF-8 UTF-8\n");
        write("mnt/c/dat_ulmo/vdm.exe", petest::buildPe({}).bytes);
        write("mnt/c/dat_ulmo/trener.exe", petest::buildPe({}).bytes);
        fakewine::installHalf(root, true);
        fs::create_directories(bin);
        writeFile(bin / "wine", "#!/bin/sh\n");
        fs::permissions(bin / "wine", fs::perms::all);
        fs::permissions(bin, fs::perms::all);
        writeFile(list, kClassList);
    }

    void write(const std::string& path, const std::string& bytes) {
        fs::create_directories((root / path).parent_path());
        writeFile(root / path, bytes);
    }

    ToolResult setup(std::vector<std::string> args, bool asUnprivileged = false) const {
        args.insert(args.begin(), {"setup", "--root", root.string()});
        const std::string path = bin.string() + ":" + (getenv("PATH") ? getenv("PATH") : "");
        return runStation(args, dir.path(), {{"PATH", path}}, asUnprivileged);
    }
};

struct Owner {
    uid_t uid;
    gid_t gid;
    mode_t mode;
};

Owner ownerOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
    return {st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777)};
}

// The whole scratch system's names, sizes and times, with every owner and mode.
std::string systemState(const fs::path& root) {
    std::string state = folderState(root);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const Owner o = ownerOf(entry.path());
        state += entry.path().string() + " " + std::to_string(o.uid) + ":" + std::to_string(o.gid) +
                 " " + std::to_string(o.mode) + "\n";
    }
    return state;
}

#define REQUIRE_ROOT() \
    if (geteuid() != 0) GTEST_SKIP() << "setup makes users: root only"

TEST(StationSetup, MakesAStationWhereAStudentCanSignInAndASecondRunChangesNothing) {
    REQUIRE_ROOT();
    Root r;
    const ToolResult first = r.setup({"--list", r.list.string(), "--password", "1234"});
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;

    const std::string passwd = readFile(r.root / "etc/passwd");
    ASSERT_NE(passwd.find("\nstation:x:"), std::string::npos) << passwd;
    const fs::path folder = r.root / "srv/station";
    const Owner station = ownerOf(folder);
    EXPECT_NE(station.uid, 0u);
    EXPECT_EQ(passwd.find("station:x:" + std::to_string(station.uid) + ":" +
                          std::to_string(station.gid) + ":"),
              passwd.find("\nstation:x:") + 1);
    EXPECT_EQ(station.mode, 0755u);

    struct FileCase {
        const char* path;
        bool stationOwns;
    };
    for (const FileCase& c : std::initializer_list<FileCase>{
             {"srv/station/__monitor.txt", true},
             {"srv/station/vdmdat01.bin", true},
             {"srv/station/vdm03.pdf", true},
             {"mnt/c/dat_ulmo/as_dbase/trener/01/dbtrener.mdb", true},
             {"etc/rulevion/station.conf", false},
             {"etc/default/nodm", false},
             {"etc/X11/xorg.conf.d/50-rulevion-station.conf", false},
             {"etc/systemd/system.conf.d/50-rulevion-station.conf", false},
             {"etc/sysctl.d/50-rulevion-station.conf", false}}) {
        SCOPED_TRACE(c.path);
        const Owner o = ownerOf(r.root / c.path);
        EXPECT_EQ(o.uid, c.stationOwns ? station.uid : 0u);
        EXPECT_EQ(o.mode, 0644u);
    }
    EXPECT_EQ(ownerOf(r.root / "mnt/c/dat_ulmo/as_dbase").uid, station.uid);
    EXPECT_EQ(ownerOf(r.root / "etc/X11/xorg.conf.d").uid, 0u);

    EXPECT_EQ(readFile(folder / "__monitor.txt"), "monitor\nmonitor\n1\n");
    EXPECT_EQ(readFile(folder / "vdmdat01.bin"), trainer::passwordFileBytes(1234));
    EXPECT_EQ(readFile(folder / "vdm03.pdf"), "%PDF-1.4 help\n");

    // The school's own lines stay; what setup owns is set, a command already set is kept.
    EXPECT_EQ(readFile(r.root / "etc/rulevion/station.conf"),
              "# The station folder.\n#folder=/srv/station\nfolder=/srv/station\n#drives=/mnt\n"
              "drives=/mnt\n#exercises=wine 'C:\\dat_ulmo\\vdm.exe'\n"
              "exercises=wine 'C:\\dat_ulmo\\vdm.exe'\npause=5\n"
              "trainer=wine 'C:\\dat_ulmo\\trener.exe'\n");
    EXPECT_EQ(readFile(r.root / "etc/default/nodm"),
              "NODM_ENABLED=true\nNODM_USER=station\n"
              "NODM_XSESSION=/usr/bin/rulevion-station-session\nNODM_X_OPTIONS='-nolisten tcp'\n");
    const std::string xorg = readFile(r.root / "etc/X11/xorg.conf.d/50-rulevion-station.conf");
    for (const char* flag :
         {"Section \"ServerFlags\"", "\"DontVTSwitch\" \"true\"", "\"DontZap\"      \"true\""})
        EXPECT_NE(xorg.find(flag), std::string::npos) << flag << "\n" << xorg;
    EXPECT_EQ(fs::read_symlink(r.root / "etc/systemd/system/ctrl-alt-del.target"), "/dev/null");
    EXPECT_NE(readFile(r.root / "etc/systemd/system.conf.d/50-rulevion-station.conf")
                  .find("CtrlAltDelBurstAction=none"),
              std::string::npos);
    EXPECT_NE(readFile(r.root / "etc/sysctl.d/50-rulevion-station.conf").find("kernel.sysrq = 0"),
              std::string::npos);

    // The check ran as the station's user on the system set up, and read the students.
    EXPECT_NE(first.out.find("The check, as station:"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("passed:  2 student(s)"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("passed:  nodm starts the session for station"), std::string::npos)
        << first.out;
    EXPECT_NE(first.out.find("Students can sign in and train at this station."), std::string::npos)
        << first.out;
    EXPECT_NE(first.out.find("Left to do:\n  - reboot"), std::string::npos) << first.out;

    const std::string before = systemState(r.root);
    const ToolResult second = r.setup({"--list", r.list.string(), "--password", "1234"});
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_EQ(second.out.find("changed:"), std::string::npos) << second.out;
    EXPECT_EQ(systemState(r.root), before);

    // Without a list or a password the database and the password stay; a new list replaces
    // the database alone.
    const ToolResult bare = r.setup({});
    ASSERT_EQ(bare.exitCode, 0) << bare.out << bare.err;
    EXPECT_EQ(systemState(r.root), before);
    writeFile(r.list, std::string(kClassList) + "777;Сидоров Иван;8\n");
    const ToolResult newList = r.setup({"--list", r.list.string()});
    ASSERT_EQ(newList.exitCode, 0) << newList.out << newList.err;
    EXPECT_NE(newList.out.find("changed:    the students database"), std::string::npos)
        << newList.out;
    EXPECT_EQ(newList.out.find("changed:    the station"), std::string::npos) << newList.out;
    EXPECT_NE(newList.out.find("passed:  3 student(s)"), std::string::npos) << newList.out;
}

// A chroot runs none of its programs: the prefix is made at the station's first boot, by a
// unit enabled as systemctl would, before the display manager starts the menu.
TEST(StationSetup, WineInAChrootLeavesThePrefixToTheFirstBoot) {
    REQUIRE_ROOT();
    Root r;
    r.write("etc/locale.gen", "# en_US.UTF-8 UTF-8\n# ru_RU.UTF-8 UTF-8\n");
    // The system's own tools must not be run on the machine that builds the chroot.
    for (const char* tool : {"dpkg", "apt-get", "locale-gen"}) {
        writeFile(r.bin / tool, "#!/bin/sh\necho \"$0 $*\" >> " + (r.dir / "ran.log").string() +
                                    "\n");
        fs::permissions(r.bin / tool, fs::perms::all);
    }
    const ToolResult first = r.setup({"--password", "1"});
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    EXPECT_FALSE(fs::exists(r.dir / "ran.log")) << readFile(r.dir / "ran.log");

    const std::string unit = readFile(r.root / "etc/systemd/system/rulevion-wine-prefix.service");
    for (const char* line :
         {"\nBefore=nodm.service lightdm.service display-manager.service\n", "\nType=oneshot\n",
          "\nUser=station\n", "\nExecStart=/usr/bin/rulevion-station prefix\n",
          "\n[Install]\nWantedBy=multi-user.target\n"})
        EXPECT_NE(unit.find(line), std::string::npos) << line << "\n" << unit;
    // No condition on the prefix (a lost drive link is repaired at the next boot too), only on
    // Wine's 32-bit half, without which it has nothing to make.
    EXPECT_NE(unit.find("\nConditionPathExists=/usr/lib/wine/wine\n"), std::string::npos) << unit;
    EXPECT_EQ(unit.find("ConditionPathExists=!"), std::string::npos) << unit;
    EXPECT_EQ(fs::read_symlink(r.root / "etc/systemd/system/multi-user.target.wants/"
                                        "rulevion-wine-prefix.service"),
              "/etc/systemd/system/rulevion-wine-prefix.service");
    EXPECT_EQ(ownerOf(r.root / "etc/systemd/system/rulevion-wine-prefix.service").uid, 0u);
    EXPECT_EQ(readFile(r.root / "etc/locale.gen"), "# en_US.UTF-8 UTF-8\nru_RU.UTF-8 UTF-8\n");
    EXPECT_NE(first.out.find("  - generate the locale ru_RU.UTF-8 in " + r.root.string() +
                             ": chroot " + r.root.string() + " locale-gen"),
              std::string::npos)
        << first.out;
    EXPECT_NE(first.out.find("passed:  no Wine prefix " + r.root.string() +
                             "/home/station/.wine yet: rulevion-wine-prefix.service makes it"),
              std::string::npos)
        << first.out;

    const std::string before = systemState(r.root);
    const ToolResult second = r.setup({});
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_EQ(second.out.find("changed:"), std::string::npos) << second.out;
    EXPECT_EQ(systemState(r.root), before);

    // Without Wine in the chroot, the technician is told what to install there.
    fs::remove(r.root / "usr/lib/wine/wine");
    const ToolResult noWine = r.setup({});
    ASSERT_EQ(noWine.exitCode, 0) << noWine.out << noWine.err;
    EXPECT_NE(noWine.out.find("Wine for 32-bit programs is not installed in " + r.root.string() +
                              ": install it there (dpkg --add-architecture i386; apt-get "
                              "update; apt-get install --no-install-recommends wine wine64 "
                              "wine32:i386 locales)"),
              std::string::npos)
        << noWine.out;
}

TEST(StationSetup, KeepsWhatTheStationHasAlready) {
    REQUIRE_ROOT();
    Root r;
    r.write("etc/rulevion/station.conf", "exercises=/opt/vdm/run\nfolder=/old\n");
    r.write("srv/station/__monitor.txt", "monitor\nmonitor\n0\n");
    const ToolResult res = r.setup({"--password", "77"});
    ASSERT_EQ(res.exitCode, 0) << res.out << res.err;
    EXPECT_EQ(readFile(r.root / "srv/station/__monitor.txt"), "monitor\nmonitor\n0\n");
    EXPECT_EQ(readFile(r.root / "etc/rulevion/station.conf"),
              "exercises=/opt/vdm/run\nfolder=/srv/station\ndrives=/mnt\n"
              "trainer=wine 'C:\\dat_ulmo\\trener.exe'\n");
    EXPECT_NE(res.out.find("no students database yet: run setup again with the class list"),
              std::string::npos)
        << res.out;
}

TEST(StationSetup, AutologinThroughWhicheverDisplayManagerIsInstalled) {
    REQUIRE_ROOT();
    {
        Root r;
        fs::remove(r.root / "usr/sbin/nodm");
        r.write("usr/sbin/lightdm", "");
        const ToolResult res = r.setup({"--password", "1", "--user", "fahrer"});
        ASSERT_EQ(res.exitCode, 0) << res.out << res.err;
        const std::string conf =
            readFile(r.root / "etc/lightdm/lightdm.conf.d/50-rulevion-station.conf");
        EXPECT_NE(conf.find("[Seat:*]\nautologin-user=fahrer\n"), std::string::npos) << conf;
        EXPECT_NE(conf.find("autologin-session=rulevion-station\n"), std::string::npos) << conf;
        EXPECT_NE(res.out.find("passed:  lightdm starts the session for fahrer"), std::string::npos)
            << res.out;
    }
    {
        Root r;
        fs::remove(r.root / "usr/sbin/nodm");
        const ToolResult res = r.setup({"--password", "1"});
        ASSERT_EQ(res.exitCode, 0) << res.out << res.err;
        EXPECT_NE(res.out.find("  - no display manager: apt install --no-install-recommends "
                               "xserver-xorg nodm"),
                  std::string::npos)
            << res.out;
    }
}

// The station's user owns the station folder: a link there must not turn root's write or chmod
// onto another file.
TEST(StationSetup, FollowsNoLinkInTheStationFolder) {
    REQUIRE_ROOT();
    Root r;
    r.write("etc/secret", "root's own\n");
    fs::permissions(r.root / "etc/secret", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(r.root / "srv/station");
    fs::create_symlink(r.root / "etc/secret", r.root / "srv/station/vdmdat01.bin");
    const ToolResult replaced = r.setup({"--password", "1234"});
    ASSERT_EQ(replaced.exitCode, 0) << replaced.out << replaced.err;
    EXPECT_FALSE(fs::is_symlink(r.root / "srv/station/vdmdat01.bin"));
    EXPECT_EQ(readFile(r.root / "srv/station/vdmdat01.bin"), trainer::passwordFileBytes(1234));
    EXPECT_EQ(readFile(r.root / "etc/secret"), "root's own\n");

    fs::remove(r.root / "srv/station/__monitor.txt");
    fs::create_symlink(r.root / "etc/secret", r.root / "srv/station/__monitor.txt");
    const ToolResult refused = r.setup({});
    EXPECT_EQ(refused.exitCode, 1) << refused.out << refused.err;
    EXPECT_NE(refused.err.find("__monitor.txt is a symbolic link, which setup does not follow"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(ownerOf(r.root / "etc/secret").uid, 0u);
    EXPECT_EQ(ownerOf(r.root / "etc/secret").mode, 0600u);
}

// Every refusal comes before the first change: the scratch system stays as it was.
TEST(StationSetup, RefusesWithAClearMessageAndChangesNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* list;  // written to the list file when set
        bool asUnprivileged;
        int exitCode;
        const char* message;
    };
    const std::string xls("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0", 12);
    const Case cases[] = {
        {"not_root", {"--password", "1"}, nullptr, true, 1, "only root can set a station up"},
        {"missing_list",
         {"--list", "/nonexistent/klass.csv", "--password", "1"},
         nullptr,
         false,
         1,
         "the class list /nonexistent/klass.csv cannot be used"},
        {"list_without_a_record_book_column",
         {"--password", "1"},
         "ФИО;Группа\nИванов;7\n",
         false,
         1,
         "cannot be used"},
        {"old_excel_workbook", {"--password", "1"}, xls.c_str(), false, 1, "cannot be used"},
        {"password_with_letters",
         {"--password", "12a"},
         nullptr,
         false,
         1,
         "the password is not digits only"},
        {"no_password_and_no_terminal", {}, nullptr, false, 1, "give it with --password-file FILE"},
        {"root_as_the_station_user",
         {"--user", "root", "--password", "1"},
         nullptr,
         false,
         2,
         "root cannot be the station's user"},
        {"relative_folder",
         {"--folder", "srv/station", "--password", "1"},
         nullptr,
         false,
         2,
         "srv/station is not an absolute path"},
        {"unknown_option", {"--lsit", "x"}, nullptr, false, 2, "unknown argument --lsit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (geteuid() != 0 && !c.asUnprivileged) continue;
        Root r;
        std::vector<std::string> args = c.args;
        if (c.list) {
            writeFile(r.list, std::string(c.list, c.list == xls.c_str() ? xls.size()
                                                                        : std::strlen(c.list)));
            args.insert(args.end(), {"--list", r.list.string()});
        }
        const std::string before = systemState(r.root);
        const ToolResult res = r.setup(args, c.asUnprivileged);
        EXPECT_EQ(res.exitCode, c.exitCode) << res.out << res.err;
        EXPECT_NE(res.err.find(c.message), std::string::npos) << res.err;
        EXPECT_EQ(res.out.find("changed:"), std::string::npos) << res.out;
        EXPECT_EQ(systemState(r.root), before);
        // A refused password is never said back: it may be the one meant, mistyped.
        EXPECT_EQ(res.err.find("12a"), std::string::npos) << res.err;
    }
}

// What root starts during setup, run by a technician on his terminal: the class-list writer as
// nobody, the check as the station's user, neither in root's session nor with its terminal, and
// what they say still shown. Probes stand in for the programs setup and the check find beside
// themselves: the writer and the database reader the check starts.
TEST(StationSetup, ItsChildrenRunWithoutRootsRightsOrTerminal) {
    REQUIRE_ROOT();
    Root r;
    const fs::path probes = r.dir / "probes";
    const fs::path tool = r.dir / "tool";
    fs::create_directories(probes);
    fs::permissions(probes, fs::perms::all);
    fs::create_directories(tool);
    fs::copy_file(STATION_TOOL, tool / "rulevion-station");
    const std::string probe =
        "#!/bin/sh\n"
        "( if ( : </dev/tty ) 2>/dev/null; then echo tty:reachable; else echo tty:none; fi\n"
        "  set -- $(cat /proc/$$/stat); echo session:$6\n"
        "  [ -t 0 ] && echo stdin:tty || echo stdin:other\n"
        "  echo uid:$(id -u) ) > " +
        probes.string();
    // The programs beside the tool are the build's, two of them behind a probe.
    const fs::path built = fs::path(STATION_TOOL).parent_path();
    for (const auto& entry : fs::directory_iterator(built)) {
        const std::string name = entry.path().filename().string();
        if (name == "rulevion-station") continue;
        if (name != "rulevion-jetwriter" && name != "rulevion-jetread") {
            fs::create_symlink(entry.path(), tool / name);
            continue;
        }
        writeFile(tool / name,
                  probe + "/" + name + "\nexec " + entry.path().string() + " \"$@\"\n");
        fs::permissions(tool / name, fs::perms::owner_all | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read |
                                         fs::perms::others_exec);
    }

    const std::string path = r.bin.string() + ":" + (getenv("PATH") ? getenv("PATH") : "");
    PtyProcess setup(
        (tool / "rulevion-station").string(),
        {"setup", "--root", r.root.string(), "--list", r.list.string(), "--password", "1234"},
        stationEnvironment({{"PATH", path}}), r.dir.path());
    ASSERT_TRUE(setup.started());
    const std::optional<int> end = setup.waitForEnd();
    ASSERT_TRUE(end) << setup.output();
    ASSERT_TRUE(WIFEXITED(*end) && WEXITSTATUS(*end) == 0) << setup.output();
    EXPECT_NE(setup.output().find("Wrote"), std::string::npos) << setup.output();
    EXPECT_NE(setup.output().find("passed:  2 student(s)"), std::string::npos) << setup.output();

    const std::string rootsSession = "session:" + std::to_string(setup.pid()) + "\n";
    const std::string stationUid = std::to_string(ownerOf(r.root / "srv/station").uid);
    struct Child {
        const char* probe;
        std::string uid;
    };
    for (const Child& c :
         {Child{"rulevion-jetwriter", "65534"}, Child{"rulevion-jetread", stationUid}}) {
        SCOPED_TRACE(c.probe);
        const std::string said = readFile(probes / c.probe);
        EXPECT_NE(said.find("tty:none"), std::string::npos) << said;
        EXPECT_EQ(said.find(rootsSession), std::string::npos) << said << setup.output();
        EXPECT_NE(said.find("uid:" + c.uid + "\n"), std::string::npos) << said;
    }
    EXPECT_NE(readFile(probes / "rulevion-jetwriter").find("stdin:other"), std::string::npos);
}

// The password from a file keeps it off the command line, where every user sees it in ps.
TEST(StationSetup, TakesThePasswordFromTheFirstLineOfAFile) {
    REQUIRE_ROOT();
    enum Kind { File, Link, Missing, Folder };
    struct Case {
        const char* name;
        Kind kind;
        std::string bytes;
        std::int32_t password;  // written to the station when exitCode is 0
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"line_end", File, "1234\n", 1234, 0, ""},
        {"windows_line_end_and_more_lines", File, "4321\r\nsecond line\n", 4321, 0, ""},
        {"no_line_end", File, "77", 77, 0, ""},
        {"empty_first_line", File, "\n1234\n", 0, 1, "has no password on its first line"},
        {"line_too_long", File, std::string(300, '1') + "\n", 0, 1, "is longer than 256 bytes"},
        {"symbolic_link", Link, "1234\n", 0, 1, "is a symbolic link, which is not followed"},
        {"missing", Missing, "", 0, 1, "cannot be read: No such file or directory"},
        {"folder", Folder, "", 0, 1, "is not a regular file"},
        {"letters", File, "12a\n", 0, 1, "is not digits only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Root r;
        const fs::path file = r.dir / "password";
        if (c.kind == File) writeFile(file, c.bytes);
        if (c.kind == Link) {
            writeFile(r.dir / "real-password", c.bytes);
            fs::create_symlink(r.dir / "real-password", file);
        }
        if (c.kind == Folder) fs::create_directory(file);
        const std::string before = systemState(r.root);
        const ToolResult res = r.setup({"--password-file", file.string()});
        ASSERT_EQ(res.exitCode, c.exitCode) << res.out << res.err;
        if (c.exitCode == 0) {
            EXPECT_EQ(readFile(r.root / "srv/station/vdmdat01.bin"),
                      trainer::passwordFileBytes(c.password));
            continue;
        }
        EXPECT_NE(res.err.find(c.message), std::string::npos) << res.err;
        EXPECT_NE(res.err.find("nothing is changed"), std::string::npos) << res.err;
        EXPECT_EQ(systemState(r.root), before);
    }
    Root r;
    writeFile(r.dir / "password", "1\n");
    const ToolResult both =
        r.setup({"--password", "1", "--password-file", (r.dir / "password").string()});
    EXPECT_EQ(both.exitCode, 2) << both.err;
}

// Root's umask is the technician's (077 in the image's build): the writer, as nobody, still
// reads root's copy of the list.
TEST(StationSetup, WritesTheDatabaseUnderARestrictiveUmask) {
    REQUIRE_ROOT();
    Root r;
    const mode_t before = ::umask(077);
    const ToolResult res = r.setup({"--list", r.list.string(), "--password", "1234"});
    ::umask(before);
    ASSERT_EQ(res.exitCode, 0) << res.out << res.err;
    EXPECT_TRUE(fs::is_regular_file(r.root / "mnt/c/dat_ulmo/as_dbase/trener/01/dbtrener.mdb"));
}

TEST(StationSetup, SpeaksRussianUnderARussianLocale) {
    REQUIRE_ROOT();
    Root r;
    const std::string path = r.bin.string() + ":" + (getenv("PATH") ? getenv("PATH") : "");
    const ToolResult res = runStation({"setup", "--root", r.root.string(), "--password", "1"},
                                      r.dir.path(), {{"PATH", path}, {"LC_ALL", "ru_RU.UTF-8"}});
    ASSERT_EQ(res.exitCode, 0) << res.out << res.err;
    EXPECT_NE(res.out.find("изменено:"), std::string::npos) << res.out;
    EXPECT_NE(res.out.find("Осталось сделать:"), std::string::npos) << res.out;
    EXPECT_EQ(res.out.find("changed:"), std::string::npos) << res.out;
}

// What the station's user may leave in his folders between two runs of setup: a link, a second
// name of root's file, a pipe, a device or a stranger's file. None of it may lead root's write
// or chown anywhere: setup refuses, names the path, and everything outside stays as it was.
TEST(StationSetup, WritesNothingThroughWhatTheStationsUserPlanted) {
    REQUIRE_ROOT();
    struct Case {
        const char* name;
        std::function<void(Root&, const fs::path& outside)> plant;
        std::vector<std::string> args;  // of the run after the planting
        int exitCode;
        const char* message;    // in stderr
        const char* untouched;  // the planted name, whose owner and mode stay
    };
    const std::string newList = std::string(kClassList) + "777;Сидоров Иван;8\n";
    const char* folder01 = "mnt/c/dat_ulmo/as_dbase/trener/01";
    const Case cases[] = {
        // The station's user owns trener/01 and swaps it for a link to a root-only folder.
        {"link_one_folder_up",
         [&](Root& r, const fs::path& outside) {
             fs::remove_all(r.root / folder01);
             fs::create_symlink(outside, r.root / folder01);
         },
         {"--list", "LIST"}, 1,
         "mnt/c/dat_ulmo/as_dbase/trener/01 is a symbolic link, which setup does not follow",
         nullptr},
        // A link where the file is: the new file takes the link's name, nothing is written
        // where it led.
        {"link_as_the_database",
         [&](Root& r, const fs::path& outside) {
             fs::remove(r.root / folder01 / "dbtrener.mdb");
             fs::create_symlink(outside / "file", r.root / folder01 / "dbtrener.mdb");
         },
         {"--list", "LIST"}, 0, "", nullptr},
        // Root's own file under a second name, with the bytes setup would write: a chown of
        // it would give root's file away.
        {"second_name_of_a_root_file",
         [&](Root& r, const fs::path& outside) {
             fs::remove(r.root / "srv/station/vdm03.pdf");
             fs::create_hard_link(outside / "file", r.root / "srv/station/vdm03.pdf");
         },
         {}, 1, "srv/station/vdm03.pdf has 2 names (hard links)", nullptr},
        {"pipe_as_the_password_file",
         [&](Root& r, const fs::path&) {
             fs::remove(r.root / "srv/station/vdmdat01.bin");
             ASSERT_EQ(mkfifo((r.root / "srv/station/vdmdat01.bin").c_str(), 0600), 0);
         },
         {"--password", "99"}, 1, "srv/station/vdmdat01.bin is not a plain file",
         "srv/station/vdmdat01.bin"},
        // A device the station's user owned could be read and written by him at will.
        {"device_as_the_monitor_file",
         [&](Root& r, const fs::path&) {
             fs::remove(r.root / "srv/station/__monitor.txt");
             ASSERT_EQ(mknod((r.root / "srv/station/__monitor.txt").c_str(), S_IFCHR | 0600,
                             makedev(1, 3)),
                       0);
         },
         {}, 1, "srv/station/__monitor.txt is not a plain file", "srv/station/__monitor.txt"},
        {"strangers_file",
         [&](Root& r, const fs::path&) {
             ASSERT_EQ(chown((r.root / "srv/station/vdm03.pdf").c_str(), 4321, 4321), 0);
         },
         {}, 1, "srv/station/vdm03.pdf belongs to uid 4321", "srv/station/vdm03.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Root r;
        const ToolResult first = r.setup({"--list", r.list.string(), "--password", "1234"});
        ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
        // Root's own, out of the station's user's reach, with the bytes of the help document.
        const fs::path outside = r.root / "secret";
        fs::create_directory(outside);
        fs::permissions(outside, fs::perms::owner_all);
        writeFile(outside / "file", "%PDF-1.4 help\n");
        fs::permissions(outside / "file", fs::perms::owner_read | fs::perms::owner_write);
        c.plant(r, outside);
        const std::string outsideBefore = systemState(outside);
        const Owner plantedBefore = c.untouched ? ownerOf(r.root / c.untouched) : Owner{};

        writeFile(r.list, newList);
        std::vector<std::string> args = c.args;
        for (std::string& arg : args)
            if (arg == "LIST") arg = r.list.string();
        const ToolResult res = r.setup(args);
        EXPECT_EQ(res.exitCode, c.exitCode) << res.out << res.err;
        EXPECT_NE(res.err.find(c.message), std::string::npos) << res.err;
        EXPECT_EQ(systemState(outside), outsideBefore);
        if (c.untouched) {
            const Owner planted = ownerOf(r.root / c.untouched);
            EXPECT_EQ(planted.uid, plantedBefore.uid);
            EXPECT_EQ(planted.gid, plantedBefore.gid);
            EXPECT_EQ(planted.mode, plantedBefore.mode);
        }
        if (c.exitCode == 0) {
            EXPECT_EQ(fs::symlink_status(r.root / folder01 / "dbtrener.mdb").type(),
                      fs::file_type::regular);
        }
    }
}

// The station's user can make his help document as large as the disk allows without writing
// a byte: setup must neither read it nor stop at it.
TEST(StationSetup, ReplacesAHugeFileWithoutReadingIt) {
    REQUIRE_ROOT();
    Root r;
    const ToolResult first = r.setup({"--password", "1234"});
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    const fs::path help = r.root / "srv/station/vdm03.pdf";
    ASSERT_EQ(truncate(help.c_str(), off_t(40) << 30), 0);

    const ToolResult res = r.setup({});
    ASSERT_EQ(res.exitCode, 0) << res.out << res.err;
    EXPECT_NE(res.out.find("changed:    the help document vdm03.pdf"), std::string::npos)
        << res.out;
    EXPECT_EQ(readFile(help), readFile(r.root / "usr/share/rulevion/vdm03.pdf"));
}

// The station folder is the station's user's; the folders setup makes to hold it are not.
TEST(StationSetup, AStationFolderUnderAMissingFolderLeavesThatFolderRoots) {
    REQUIRE_ROOT();
    Root r;
    const ToolResult res = r.setup({"--folder", "/opt/x/station", "--password", "1"});
    ASSERT_EQ(res.exitCode, 0) << res.out << res.err;
    for (const char* above : {"opt", "opt/x"}) {
        SCOPED_TRACE(above);
        EXPECT_EQ(ownerOf(r.root / above).uid, 0u);
        EXPECT_EQ(ownerOf(r.root / above).mode, 0755u);
    }
    EXPECT_NE(ownerOf(r.root / "opt/x/station").uid, 0u);
}

// The packaged file shows, commented out, the very commands setup writes.
TEST(StationSetup, ThePackagedConfigurationShowsTheCommandsSetupWrites) {
    const std::string conf = readFile(fs::path(RULEVION_SOURCE_DIR) / "packaging/station.conf");
    EXPECT_NE(conf.find("\n#exercises=" + std::string(station::kDefaultExercises) + "\n"),
              std::string::npos)
        << conf;
    EXPECT_NE(conf.find("\n#trainer=" + std::string(station::kDefaultTrainer) + "\n"),
              std::string::npos)
        << conf;
}

TEST(StationSetup, SetsAKeyOfAConfigurationFile) {
    struct Case {
        const char* text;
        const char* key;
        const char* value;
        bool keep;
        const char* expected;
    };
    const Case cases[] = {
        {"", "folder", "/srv/station", false, "folder=/srv/station\n"},
        {"a=1\nfolder=/old\nb=2", "folder", "/srv", false, "a=1\nfolder=/srv\nb=2\n"},
        {"# the folder\n#folder=/x\nb=2\n", "folder", "/srv", false,
         "# the folder\n#folder=/x\nfolder=/srv\nb=2\n"},
        {"folder=/a\nfolder=/b\n", "folder", "/c", false, "folder=/a\nfolder=/c\n"},
        {"exercises=/opt/run\n", "exercises", "wine x", true, "exercises=/opt/run\n"},
        {"NODM_USER=root\n", "NODM_USER", "station", false, "NODM_USER=station\n"},
        // A key that only begins like another is another key.
        {"folders=1\n", "folder", "/srv", false, "folders=1\nfolder=/srv\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(station::withKey(QString::fromUtf8(c.text), QString::fromUtf8(c.key),
                                   QString::fromUtf8(c.value), c.keep)
                      .toStdString(),
                  c.expected);
    }
}

}  // namespace
