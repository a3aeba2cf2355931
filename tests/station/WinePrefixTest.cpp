// The Wine prefix: made and repaired by rulevion-station prefix as the station's user, with fake
// Wine programs on PATH that record their calls and lay out what a real wineboot does; and
// setup's part on the running system, with fake dpkg, apt-get and locale-gen.
#include <gtest/gtest.h>

#include "SetupSteps.h"
#include "StationTool.h"
#include "TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each fake logs "name args | the variables the prefix command must set" to $FAKE_LOG.
const char* kLogCall =
    "#!/bin/sh\n"
    "printf '%s\\n' \"$(basename \"$0\") $* | LC_ALL=$LC_ALL WINEDEBUG=$WINEDEBUG "
    "WINEDLLOVERRIDES=$WINEDLLOVERRIDES DISPLAY=${DISPLAY-none}\" >> \"$FAKE_LOG\"\n";

// As wineboot --init lays a prefix out: its registry (the crash dialog on), C: and Z:, and the
// system's DLLs, one of them under two names.
const char* kWineboot =
    "p=\"$WINEPREFIX\"\n"
    "mkdir -p \"$p/dosdevices\" \"$p/drive_c/windows/system32\"\n"
    "printf 'WINE REGISTRY Version 2\\n' > \"$p/system.reg\"\n"
    "printf 'WINE REGISTRY Version 2\\n\\n[Software\\\\\\\\Wine\\\\\\\\WineDbg] 1700000000\\n"
    "\"ShowCrashDialog\"=dword:00000001\\n' > \"$p/user.reg\"\n"
    "ln -s ../drive_c \"$p/dosdevices/c:\"\n"
    "ln -s / \"$p/dosdevices/z:\"\n"
    "head -c 3145728 /dev/zero > \"$p/drive_c/windows/system32/shell32.dll\"\n"
    "ln \"$p/drive_c/windows/system32/shell32.dll\" \"$p/drive_c/windows/shell32.dll\"\n";

// wine regedit /S C:\file.reg: the file's keys into user.reg, as Wine names them there.
const char* kWine =
    "[ \"$1\" = regedit ] && [ \"$2\" = /S ] || exit 9\n"
    "f=\"$WINEPREFIX/drive_c/${3#C:\\\\}\"\n"
    "[ -f \"$f\" ] || exit 8\n"
    "sed -e '/^REGEDIT4/d' -e 's/^\\[HKEY_CURRENT_USER\\\\\\(.*\\)\\]$/[\\1] 1700000001/' "
    "-e '/^\\[/s/\\\\/\\\\\\\\/g' \"$f\" >> \"$WINEPREFIX/user.reg\"\n";

// A temporary HOME with fake wineboot, wineserver and wine in bin, a folder of drives for
// VDM_DRIVES, and the station folder; the prefix lands in dir/.wine.
struct Station {
    TempDir dir;
    fs::path bin = dir / "bin";
    fs::path drives = dir / "drives";
    fs::path folder = dir / "station";
    fs::path prefix = dir / ".wine";  // HOME is dir
    fs::path log = dir / "calls.log";

    Station() {
        // Each fake logs its calls and does just enough for the prefix command: wineboot lays out
        // a prefix, wineserver does nothing, and wine imports a registry file.
        fake("wineboot", kWineboot);
        fake("wineserver", "");
        fake("wine", kWine);
        // d and e become drives D: and E:, and c/dat_ulmo becomes drive_c/dat_ulmo. cd, with its
        // two-letter name, and f, a plain file, must get no drive, as the first test checks.
        for (const char* drive : {"c/dat_ulmo", "d", "e", "cd"})
            fs::create_directories(drives / drive);
        writeFile(drives / "f", "a file, no drive");
        fs::create_directories(folder);
    }

    void fake(const char* name, const std::string& body) {
        fs::create_directories(bin);
        writeFile(bin / name, std::string(kLogCall) + body);
        // Executable for everyone, because under root the tool runs as nobody.
        fs::permissions(bin / name, fs::perms::all);
    }

    // dir is both the user's folder and the cwd, so HOME is dir. PATH finds the fakes first, and
    // DISPLAY is set to :0 so the logs can show that the command removes it.
    ToolResult prefixCommand() {
        return runStationAsUser({"prefix", folder.string()}, dir.path(), dir.path(),
                                {{"PATH", bin.string() + ":/usr/bin:/bin"},
                                 {"VDM_DRIVES", drives.string()},
                                 {"FAKE_LOG", log.string()},
                                 {"DISPLAY", ":0"}});
    }

    // Empty until a fake has been called.
    std::string calls() const { return fs::exists(log) ? readFile(log) : std::string(); }
    // Where a link in the prefix points, or (none) when the entry is missing or is not a link.
    std::string link(const char* inPrefix) const {
        return fs::is_symlink(prefix / inPrefix) ? fs::read_symlink(prefix / inPrefix).string()
                                                 : std::string("(none)");
    }
};

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(WinePrefix, MadeOnceWithTheStationsDrivesThenLeftAsItIs) {
    Station s;
    const ToolResult first = s.prefixCommand();
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    EXPECT_TRUE(has(first.out,
                    "making the Wine prefix for the Windows programs; this takes a few "
                    "minutes the first time\n"))
        << first.out;
    // The variables every Wine call must get: a Russian UTF-8 locale, Wine's debug output off,
    // mscoree and mshtml disabled, winemenubuilder disabled, and no DISPLAY.
    const std::string env =
        " | LC_ALL=ru_RU.UTF-8 WINEDEBUG=-all "
        "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d DISPLAY=none\n";
    const std::string calls = s.calls();
    // Before regedit come exactly wineboot --init and one wineserver -w, each with these
    // variables.
    EXPECT_EQ(calls.substr(0, calls.find("wine regedit")),
              "wineboot --init" + env + "wineserver -w" + env)
        << calls;
    // The registry file is put on C: under a rulevion- name and imported silently; wineserver is
    // then waited for again.
    EXPECT_TRUE(has(calls, "wine regedit /S C:\\rulevion-")) << calls;
    EXPECT_TRUE(has(calls, ".reg" + env + "wineserver -w" + env)) << calls;
    // The registry file was the prefix's own, and is gone.
    for (const auto& entry : fs::directory_iterator(s.prefix / "drive_c"))
        EXPECT_NE(entry.path().extension(), ".reg") << entry.path();

    // C: is kept as wineboot made it.
    EXPECT_EQ(s.link("dosdevices/c:"), "../drive_c");
    EXPECT_EQ(s.link("dosdevices/d:"), (s.drives / "d").string());
    EXPECT_EQ(s.link("dosdevices/e:"), (s.drives / "e").string());
    // S: is the station folder.
    EXPECT_EQ(s.link("dosdevices/s:"), s.folder.string());
    EXPECT_EQ(s.link("drive_c/dat_ulmo"), (s.drives / "c/dat_ulmo").string());
    // Z: is removed, and f and cd from the drives folder get no letter.
    for (const char* none : {"dosdevices/z:", "dosdevices/f:", "dosdevices/cd:"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(s.prefix / none))) << none;
    const std::string userReg = readFile(s.prefix / "user.reg");
    // The fake wine appends imported keys with a later timestamp, so this line shows the crash
    // dialog was turned off through regedit.
    EXPECT_TRUE(has(userReg,
                    "[Software\\\\Wine\\\\WineDbg] 1700000001\n"
                    "\"ShowCrashDialog\"=dword:00000000\n"))
        << userReg;
    for (const char* line : {"changed:    the Wine prefix ", "changed:    drive S: leads to ",
                             "changed:    no drive Z: (the whole file system)",
                             "changed:    the registry: no crash dialog, no menu entries",
                             // 3 MB under two names, counted once, and a few small files.
                             "/.wine takes 3.0 MB\n"})
        EXPECT_TRUE(has(first.out, line)) << line << "\n" << first.out;

    // A second run starts no Wine program and changes nothing.
    const std::string before = folderState(s.prefix);
    // folderState includes file times, so equal states mean the run did not even rewrite a file
    // with the same content.
    const ToolResult second = s.prefixCommand();
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_FALSE(has(second.out, "changed:")) << second.out;
    EXPECT_FALSE(has(second.out, "making the Wine prefix")) << second.out;
    // No new line in the log, so no Wine program ran.
    EXPECT_EQ(s.calls(), calls);
    EXPECT_EQ(folderState(s.prefix), before);
}

TEST(WinePrefix, RepairsOnlyWhatDiffers) {
    Station s;
    ASSERT_EQ(s.prefixCommand().exitCode, 0);
    // One kind of damage each: a missing drive, a drive that leads elsewhere, an added Z:, an
    // empty folder where a link belongs, and a registry without the setting.
    fs::remove(s.prefix / "dosdevices/s:");
    fs::remove(s.prefix / "dosdevices/d:");
    fs::create_symlink("/media/cdrom", s.prefix / "dosdevices/d:");
    fs::create_symlink("/", s.prefix / "dosdevices/z:");
    // A drive_c/dat_ulmo left empty by an older set-up is replaced by the link.
    fs::remove(s.prefix / "drive_c/dat_ulmo");
    fs::create_directory(s.prefix / "drive_c/dat_ulmo");
    writeFile(s.prefix / "user.reg", "WINE REGISTRY Version 2\n");
    // A fresh log, so the second run's calls can be seen on their own.
    fs::remove(s.log);

    const ToolResult r = s.prefixCommand();
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::string calls = s.calls();
    // The prefix exists, so wineboot is not run; the registry lacks the setting, so regedit runs
    // again.
    EXPECT_FALSE(has(calls, "wineboot")) << calls;
    EXPECT_TRUE(has(calls, "wine regedit /S")) << calls;
    // E: was left alone and is reported as it was, next to the changes.
    for (const char* line : {"as it was:  the Wine prefix ", "as it was:  drive E: leads to ",
                             "changed:    drive D: leads to ", "changed:    drive S: leads to ",
                             "changed:    C:\\dat_ulmo leads to ",
                             "changed:    no drive Z:", "changed:    the registry"})
        EXPECT_TRUE(has(r.out, line)) << line << "\n" << r.out;
    EXPECT_EQ(s.link("dosdevices/d:"), (s.drives / "d").string());
    EXPECT_EQ(s.link("drive_c/dat_ulmo"), (s.drives / "c/dat_ulmo").string());
    EXPECT_FALSE(fs::exists(fs::symlink_status(s.prefix / "dosdevices/z:")));
}

// What a program or a person keeps in the prefix is never removed to make a link.
TEST(WinePrefix, KeepsAFolderWithFilesWhereALinkBelongs) {
    Station s;
    // A folder holding a file where drive_c/dat_ulmo's link belongs, with a system.reg such as a
    // made prefix has.
    fs::create_directories(s.prefix / "drive_c/dat_ulmo");
    writeFile(s.prefix / "drive_c/dat_ulmo/results.txt", "kept");
    writeFile(s.prefix / "system.reg", "WINE REGISTRY Version 2\n");
    const ToolResult r = s.prefixCommand();
    // The tool stops with exit code 1 and names the folder, and the file is still there.
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(has(r.err, "drive_c/dat_ulmo is there and is no link: move it away")) << r.err;
    EXPECT_EQ(readFile(s.prefix / "drive_c/dat_ulmo/results.txt"), "kept");
}

TEST(WinePrefix, FailsClearlyWithoutWineAndNeverAsRoot) {
    Station s;
    // Without wineboot the command fails before anything of the prefix is written.
    fs::remove(s.bin / "wineboot");
    const ToolResult noWine = s.prefixCommand();
    EXPECT_EQ(noWine.exitCode, 1);
    EXPECT_TRUE(has(noWine.err, "wineboot is not installed, so the Wine prefix cannot be made"))
        << noWine.err;
    EXPECT_FALSE(fs::exists(s.prefix / "system.reg"));

    if (geteuid() != 0) GTEST_SKIP() << "the refusal is root's";
    TempDir dir;
    // A plain runStation, so root keeps its rights; HOME is the temporary folder, where no .wine
    // may appear.
    const ToolResult asRoot =
        runStation({"prefix", dir.path().string()}, dir.path(), {{"HOME", dir.path().string()}});
    EXPECT_EQ(asRoot.exitCode, 1);
    EXPECT_TRUE(has(asRoot.err, "is never made as root")) << asRoot.err;
    EXPECT_FALSE(fs::exists(dir / ".wine"));
}

// setup's part for Wine on the running system, on a scratch root with the system's tools faked.
class WineSetup : station::SetupSteps {
public:
    // SetupSteps takes its options at construction; the lambda builds them with root set to the
    // scratch root.
    explicit WineSetup(const fs::path& root)
        : SetupSteps([&] {
              station::SetupOptions o;
              o.root = QString::fromStdString(root.string());
              return o;
          }()) {}
    // Private inheritance hides the rest of SetupSteps; these three expose the two steps and the
    // commands left for the administrator.
    bool packages() { return winePackages(); }
    bool locale() { return wineLocale(true); }
    const QStringList& todo() const { return todo_; }
};

class ScopedPath {
public:
    // Setup finds dpkg, apt-get and the rest through PATH, so the fakes' folder comes first while
    // this object lives; the destructor puts the old PATH back.
    explicit ScopedPath(const std::string& path) : old_(std::getenv("PATH")) {
        setenv("PATH", path.c_str(), 1);
    }
    ~ScopedPath() { setenv("PATH", old_.c_str(), 1); }

private:
    std::string old_;
};

// dpkg knows what the test says (i386 enabled, packages installed), apt-get installs what it is
// asked for once its lists know i386, locale -a lists what locale-gen generated.
struct SystemTools {
    TempDir dir;
    fs::path root = dir / "root";
    fs::path bin = dir / "bin";
    // The fakes' shared state: foreign holds dpkg's architectures, lists what apt-get update
    // fetched, installed the packages, and generated the built locales.
    fs::path state = dir / "state";
    fs::path log = dir / "calls.log";

    SystemTools() {
        fs::create_directories(state);
        fs::create_directories(root / "etc");
        writeFile(root / "etc/locale.gen", "# en_US.UTF-8 UTF-8\n# ru_RU.UTF-8 UTF-8\n");
        // dpkg prints the foreign architectures recorded so far and appends one on
        // --add-architecture.
        tool("dpkg",
             "case \"$1\" in\n"
             "  --print-foreign-architectures) cat \"$S/foreign\" 2>/dev/null || true ;;\n"
             "  --add-architecture) echo \"$2\" >> \"$S/foreign\" ;;\n"
             "esac\n");
        // dpkg-query reports a package as installed only when its third argument is a line in
        // installed.
        tool("dpkg-query",
             "grep -qx \"$3\" \"$S/installed\" 2>/dev/null && printf 'ii ' && exit 0\n"
             "echo \"dpkg-query: no packages found matching $3\" >&2; exit 1\n");
        // update copies foreign into lists, so an i386 package installs only after an update that
        // followed --add-architecture; otherwise install exits with 100.
        tool("apt-get",
             "case \"$1\" in\n"
             "  update) cp \"$S/foreign\" \"$S/lists\" 2>/dev/null; exit 0 ;;\n"
             "  install) shift 2\n"
             "    for p in \"$@\"; do case \"$p\" in *:i386) grep -qx i386 \"$S/lists\" "
             "2>/dev/null || exit 100 ;; esac; done\n"
             "    for p in \"$@\"; do echo \"$p\" >> \"$S/installed\"; done ;;\n"
             "esac\n");
        // locale -a lists C, C.utf8 and whatever locale-gen produced.
        tool("locale", "echo C; echo C.utf8; cat \"$S/generated\" 2>/dev/null\n");
        // locale-gen produces ru_RU.utf8 only when that line in the root's locale.gen is
        // uncommented.
        tool("locale-gen",
             "grep -q '^ru_RU.UTF-8 UTF-8' \"$R/etc/locale.gen\" && "
             "echo ru_RU.utf8 > \"$S/generated\"\n");
    }

    void tool(const char* name, const std::string& body) {
        fs::create_directories(bin);
        // Each tool knows the state folder and the root, and logs its name and arguments before
        // its body runs.
        writeFile(bin / name, "#!/bin/sh\nS='" + state.string() + "'; R='" + root.string() +
                                  "'\necho \"$(basename \"$0\") $*\" >> '" + log.string() + "'\n" +
                                  body);
        fs::permissions(bin / name, fs::perms::all);
    }

    std::string calls() const { return fs::exists(log) ? readFile(log) : std::string(); }
};

TEST(WineSetup, EnablesI386InstallsWineAndGeneratesTheLocaleOnce) {
    SystemTools t;
    const ScopedPath path(t.bin.string() + ":/usr/bin:/bin");
    {
        WineSetup setup(t.root);
        // First run: i386 is missing, so it is added, the lists are updated and the packages
        // installed.
        EXPECT_TRUE(setup.packages()) << setup.todo().join('\n').toStdString();
        EXPECT_TRUE(setup.locale());
        EXPECT_TRUE(setup.todo().isEmpty()) << setup.todo().join('\n').toStdString();
    }
    const std::string calls = t.calls();
    // The new architecture's packages are unknown until apt's lists are fetched again.
    EXPECT_TRUE(has(calls, "dpkg --add-architecture i386\n")) << calls;
    EXPECT_TRUE(has(calls,
                    "apt-get update\napt-get install -y --no-install-recommends wine "
                    "wine64 wine32:i386 locales\n"))
        << calls;
    EXPECT_TRUE(has(calls, "locale-gen")) << calls;
    // Only the ru_RU line is uncommented; en_US stays as it was.
    EXPECT_EQ(readFile(t.root / "etc/locale.gen"), "# en_US.UTF-8 UTF-8\nru_RU.UTF-8 UTF-8\n");

    // Everything in place: only looks.
    fs::remove(t.log);
    {
        // A second run against the state the first one left: every step passes by looking alone.
        WineSetup setup(t.root);
        EXPECT_TRUE(setup.packages());
        EXPECT_TRUE(setup.locale());
    }
    const std::string again = t.calls();
    for (const char* change : {"--add-architecture", "apt-get", "locale-gen"})
        EXPECT_FALSE(has(again, change)) << again;
}

TEST(WineSetup, AFailedInstallLeavesWhatToRun) {
    SystemTools t;
    // Every install fails as if the i386 packages were unknown.
    t.tool("apt-get", "echo 'E: Unable to locate package wine32:i386' >&2; exit 100\n");
    // i386 is already enabled, so the failure has nothing to do with the architecture.
    writeFile(t.state / "foreign", "i386\n");
    const ScopedPath path(t.bin.string() + ":/usr/bin:/bin");
    WineSetup setup(t.root);
    EXPECT_FALSE(setup.packages());
    // Known lists first, then fresh ones, then it gives up.
    EXPECT_TRUE(has(t.calls(),
                    "apt-get install -y --no-install-recommends wine wine64 "
                    "wine32:i386 locales\napt-get update\n"))
        << t.calls();
    ASSERT_EQ(setup.todo().size(), 1);
    EXPECT_TRUE(has(setup.todo().first().toStdString(),
                    "dpkg --add-architecture i386; apt-get update; apt-get install "
                    "--no-install-recommends wine wine64 wine32:i386 locales"))
        << setup.todo().first().toStdString();
}

}  // namespace
