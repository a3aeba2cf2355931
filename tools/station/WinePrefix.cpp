/*
 * Builds the station's expected Wine prefix layout and holds helpers shared with the check:
 * whether a command starts Wine, which drive letters exist, the registry settings as written and
 * as recognised, and reading a link. prefixMain refuses to run as root; PrefixRun::run makes the
 * prefix with wineboot if system.reg is missing, and imports the registry settings with regedit if
 * user.reg lacks them. It then sets every drive link, removes the whole-file-system link and
 * prints the prefix's disk usage. Each step prints whether it changed anything, the first failing
 * step stops with exit status 1, and every Wine program run shares the environment env_ built once
 * in run.
 */
#include "WinePrefix.h"

#include "Console.h"
#include "SessionCheck.h"
#include "StationUser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <utility>

namespace station {
namespace {

struct WinePrefix {
    // Exists only to give tr() the translation context WinePrefix.
    Q_DECLARE_TR_FUNCTIONS(WinePrefix)
};

constexpr const char* kName = kProgramName;

// Wine's own names of the two registry keys, under HKEY_CURRENT_USER.
constexpr const char* kCrashKey = "Software\\Wine\\WineDbg";
// Both keys are written by wineRegistryFile and searched for by registryHolds, so the two stay in
// step.
constexpr const char* kOverridesKey = "Software\\Wine\\DllOverrides";

// Must be called right after the failing call, before anything else can change errno.
QString errnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

// Example: "LC_ALL=C exec /usr/bin/wine64 x.exe" loses LC_ALL=C and exec, and "wine64" starts with
// "wine", so this is true; any file name starting with "wine" counts, and an empty command is
// false.
bool runsWine(const QString& command) {
    QStringList words = shellWords(command);
    // Assignments and exec in front are the shell's; the program comes after them.
    static const QRegularExpression assignment(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*="));
    while (!words.isEmpty() &&
           (assignment.match(words.first()).hasMatch() || words.first() == QLatin1String("exec")))
        words.removeFirst();
    return !words.isEmpty() &&
           QFileInfo(words.first()).fileName().startsWith(QLatin1String("wine"));
}

// The links come in a fixed order: C:\dat_ulmo first, then one per letter, then the station drive
// last. Example: drives "/mnt" and letters d and e give drive_c/dat_ulmo to /mnt/c/dat_ulmo,
// dosdevices/d: to /mnt/d, dosdevices/e: to /mnt/e, then the station drive to folder.
WinePrefixLayout winePrefixLayout(const QString& home, const QString& folder, const QString& drives,
                                  const QStringList& letters) {
    WinePrefixLayout layout;
    layout.prefix = QDir::cleanPath(home + QLatin1Char('/') + QLatin1String(kWinePrefixFolder));
    // C: itself stays Wine's own drive_c: Wine breaks when it leads elsewhere.
    layout.links.push_back({QStringLiteral("drive_c/dat_ulmo"),
                            QDir::cleanPath(drives + QStringLiteral("/c/dat_ulmo")),
                            QStringLiteral("C:\\dat_ulmo")});
    for (const QString& letter : letters)
        layout.links.push_back({QStringLiteral("dosdevices/%1:").arg(letter),
                                QDir::cleanPath(drives + QLatin1Char('/') + letter),
                                WinePrefix::tr("drive %1:").arg(letter.toUpper())});
    layout.links.push_back(
        {QStringLiteral("dosdevices/%1:").arg(QLatin1Char(kStationDriveLetter)),
         QDir::cleanPath(folder),
         WinePrefix::tr("drive %1:").arg(QChar::fromLatin1(kStationDriveLetter).toUpper())});
    return layout;
}

// Only one-letter lowercase folders count. c is left out because C: is handled through dat_ulmo,
// and the station letter is left out because it has its own link. Sorting by name keeps the drive
// order stable, and a missing folder gives no letters.
QStringList driveLetters(const QString& dir) {
    QStringList letters;
    for (const QString& name : QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (name.size() == 1 && name[0] >= QLatin1Char('a') && name[0] <= QLatin1Char('z') &&
            name != QLatin1String("c") && name[0] != QLatin1Char(kStationDriveLetter))
            letters << name;
    return letters;
}

// A REGEDIT4 file for regedit: the crash dialog off, and an empty override for
// winemenubuilder.exe, which keeps Wine from running it.
QByteArray wineRegistryFile() {
    return QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER\\") + kCrashKey +
           "]\n\"ShowCrashDialog\"=dword:00000000\n\n[HKEY_CURRENT_USER\\" + kOverridesKey +
           "]\n\"winemenubuilder.exe\"=\"\"\n";
}

// Sections and values are compared case-insensitively, and both settings must be found with the
// station's values; an empty file gives false.
bool registryHolds(const QByteArray& userReg) {
    // user.reg names a key with its backslashes doubled: [Software\\Wine\\WineDbg] 1700000000
    const auto header = [](const char* key) {
        return QByteArray("[") + QByteArray(key).replace("\\", "\\\\") + "]";
    };
    const QByteArray crash = header(kCrashKey).toLower();
    const QByteArray overrides = header(kOverridesKey).toLower();
    bool crashOff = false, builderOff = false;
    QByteArray section;
    for (const QByteArray& raw : userReg.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            // Text after the closing bracket, such as the time Wine writes, is dropped; a line
            // without ']' gives an empty section that matches neither key.
            section = line.left(line.indexOf(']') + 1).toLower();
            continue;
        }
        // The last value counts, as Wine reads the file.
        const QByteArray value = line.toLower();
        if (section == crash && value.startsWith("\"showcrashdialog\"="))
            crashOff = value == "\"showcrashdialog\"=dword:00000000";
        if (section == overrides && value.startsWith("\"winemenubuilder.exe\"="))
            builderOff = value == "\"winemenubuilder.exe\"=\"\"";
    }
    return crashOff && builderOff;
}

// An empty result covers no link, a read error, and a target that fills the whole buffer and may
// be cut short.
QString linkTarget(const QString& path) {
    char buffer[4096];
    const ssize_t n = readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return n > 0 && n < ssize_t(sizeof buffer) ? QFile::decodeName(QByteArray(buffer, n))
                                               : QString();
}

namespace {

class PrefixRun {
public:
    PrefixRun(const QString& folder, const QString& drives) : folder_(folder), drives_(drives) {}

    // The prefix must be a folder of this user's if it exists; a missing one is made by the first
    // step.
    int run() {
        const QString home = homeFolder();
        if (home.isEmpty()) return fail(WinePrefix::tr("this user has no home folder"));
        layout_ = winePrefixLayout(home, folder_, drives_, driveLetters(drives_));
        const QString& prefix = layout_.prefix;
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert(QStringLiteral("WINEPREFIX"), prefix);
        // WINEDEBUG=-all silences Wine's debug channels, so only real output passes through.
        env_.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        env_.insert(QStringLiteral("WINEDLLOVERRIDES"), QLatin1String(kPrefixDllOverrides));
        env_.insert(QStringLiteral("LC_ALL"), QLatin1String(kWineLocale));
        // Nothing here needs a window; with no display there is none to wait for.
        env_.remove(QStringLiteral("DISPLAY"));
        env_.remove(QStringLiteral("WAYLAND_DISPLAY"));

        struct stat st {};
        // A path that cannot be stat'ed is taken as absent and left for wineboot to make.
        if (stat(QFile::encodeName(prefix).constData(), &st) == 0 &&
            (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()))
            return fail(WinePrefix::tr("%1 is not a folder of this user's, and Wine runs only "
                                       "in its user's own prefix: move it away")
                            .arg(prefix));
        if (!made() || !registry() || !links()) return 1;
        // Bytes over 1048576 with one decimal: 314572800 bytes print as 300.0.
        print(stdout, WinePrefix::tr("the Wine prefix %1 takes %2 MB\n")
                          .arg(prefix)
                          .arg(double(diskUsage(prefix)) / (1 << 20), 0, 'f', 1));
        return 0;
    }

private:
    // HOME is used only when absolute; otherwise the passwd entry of the effective uid; empty when
    // neither gives one.
    static QString homeFolder() {
        const QString home = qEnvironmentVariable("HOME");
        if (home.startsWith(QLatin1Char('/'))) return QDir::cleanPath(home);
        const passwd* pw = getpwuid(geteuid());
        return pw && pw->pw_dir ? QFile::decodeName(pw->pw_dir) : QString();
    }

    QString file(const QString& inPrefix) const { return QDir(layout_.prefix).filePath(inPrefix); }

    // Always 1, so run can return it directly; the bool steps ignore it and return false.
    int fail(const QString& why) {
        print(stderr, WinePrefix::tr("%1 prefix: %2\n").arg(QLatin1String(kName), why));
        return 1;
    }

    void step(bool changed, const QString& what) {
        print(stdout, changed ? WinePrefix::tr("changed:    %1\n").arg(what)
                              : WinePrefix::tr("as it was:  %1\n").arg(what));
    }

    // A Wine program found on PATH, run to its end with the prefix's environment; its output
    // passes through. False, said, when it cannot be found, run, or fails.
    bool runWine(const QString& program, const QStringList& args) {
        const QString path = QStandardPaths::findExecutable(program);
        if (path.isEmpty()) {
            fail(WinePrefix::tr("%1 is not installed, so the Wine prefix cannot be made: run "
                                "%2 setup as root, which installs Wine")
                     .arg(program, QLatin1String(kName)));
            return false;
        }
        QProcess p;
        p.setProcessEnvironment(env_);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.setStandardInputFile(QProcess::nullDevice());
        // The working directory is this user's home, not wherever the command was started.
        p.setWorkingDirectory(QDir::homePath());
        p.start(path, args);
        // With -1 there is no timeout; waitForFinished also returns false when the program never
        // started, which errorString then explains.
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            fail(WinePrefix::tr("%1 %2 failed: %3")
                     .arg(program, args.join(QLatin1Char(' ')),
                          p.error() == QProcess::FailedToStart ? p.errorString()
                          : p.exitStatus() != QProcess::NormalExit
                              ? WinePrefix::tr("it crashed")
                              : WinePrefix::tr("exit status %1").arg(p.exitCode())));
            return false;
        }
        return true;
    }

    // wineboot writes the registry only when it is done; its system.reg tells a finished prefix
    // from one an earlier start left half made.
    bool made() {
        const QString systemReg = file(QStringLiteral("system.reg"));
        if (QFileInfo::exists(systemReg)) {
            step(false, WinePrefix::tr("the Wine prefix %1").arg(layout_.prefix));
            return true;
        }
        print(stdout, WinePrefix::tr("making the Wine prefix for the Windows programs; this "
                                     "takes a few minutes the first time\n"));
        // wineserver -w waits for the server to end, so the registry files are on disk before
        // system.reg is looked for.
        if (!runWine(QStringLiteral("wineboot"), {QStringLiteral("--init")}) ||
            !runWine(QStringLiteral("wineserver"), {QStringLiteral("-w")}))
            return false;
        if (!QFileInfo::exists(systemReg)) {
            fail(WinePrefix::tr("wineboot ended but wrote no %1").arg(systemReg));
            return false;
        }
        step(true, WinePrefix::tr("the Wine prefix %1").arg(layout_.prefix));
        return true;
    }

    QByteArray userReg() const {
        QFile in(file(QStringLiteral("user.reg")));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    bool registry() {
        const QString what = WinePrefix::tr("the registry: no crash dialog, no menu entries");
        if (registryHolds(userReg())) {
            step(false, what);
            return true;
        }
        // In drive C:, since regedit reads Windows paths; the prefix's drive Z: is gone.
        QTemporaryFile reg(file(QStringLiteral("drive_c/rulevion-XXXXXX.reg")));
        if (!reg.open() || reg.write(wineRegistryFile()) != wineRegistryFile().size() ||
            !reg.flush()) {
            fail(WinePrefix::tr("%1 cannot be written: %2").arg(reg.fileName(), reg.errorString()));
            return false;
        }
        const QString windowsName = QStringLiteral("C:\\") + QFileInfo(reg.fileName()).fileName();
        // The server writes user.reg when it ends.
        if (!runWine(QStringLiteral("wine"),
                     {QStringLiteral("regedit"), QStringLiteral("/S"), windowsName}) ||
            !runWine(QStringLiteral("wineserver"), {QStringLiteral("-w")}))
            return false;
        // Read again only after wineserver has ended, since the server writes user.reg then.
        if (!registryHolds(userReg())) {
            fail(WinePrefix::tr("regedit ended but %1 does not hold the values")
                     .arg(file(QStringLiteral("user.reg"))));
            return false;
        }
        step(true, what);
        return true;
    }

    // A link replaced by a new one that takes its name at once; a folder or file in its
    // place is the user's data and stays.
    bool link(const WineLink& wanted) {
        const QString path = file(wanted.path);
        const QByteArray name = QFile::encodeName(path);
        const QString what = WinePrefix::tr("%1 leads to %2").arg(wanted.shown, wanted.target);
        struct stat st {};
        if (lstat(name.constData(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                // An empty folder is what an older set-up or a program left; it holds nothing.
                if (!S_ISDIR(st.st_mode) || rmdir(name.constData()) != 0) {
                    fail(WinePrefix::tr("%1 is there and is no link: move it away, then run "
                                        "this again")
                             .arg(path));
                    return false;
                }
            } else if (linkTarget(path) == wanted.target) {
                step(false, what);
                return true;
            }
        }
        // A fresh prefix may lack dosdevices or drive_c, so the parent is made first.
        QDir().mkpath(QFileInfo(path).path());
        // The new link is made under a side name and renamed over the old one, so the name never
        // goes missing; a leftover side name is unlinked first because symlink fails on an
        // existing name.
        const QByteArray fresh = name + ".rulevion-new";
        unlink(fresh.constData());
        if (symlink(QFile::encodeName(wanted.target).constData(), fresh.constData()) != 0 ||
            rename(fresh.constData(), name.constData()) != 0) {
            fail(WinePrefix::tr("%1 cannot be made: %2").arg(path, errnoText()));
            unlink(fresh.constData());
            return false;
        }
        step(true, what);
        return true;
    }

    bool links() {
        for (const WineLink& wanted : layout_.links)
            if (!link(wanted)) return false;
        const QString absent = file(layout_.absent);
        const QString what = WinePrefix::tr("no drive Z: (the whole file system)");
        struct stat st {};
        // Nothing at the path, not even a dangling link, means the drive is already absent.
        if (lstat(QFile::encodeName(absent).constData(), &st) != 0) {
            step(false, what);
            return true;
        }
        // Only a link is removed; a file or folder there stops the run.
        if (!S_ISLNK(st.st_mode) || unlink(QFile::encodeName(absent).constData()) != 0) {
            fail(WinePrefix::tr("%1 cannot be removed: %2")
                     .arg(absent,
                          S_ISLNK(st.st_mode) ? errnoText() : WinePrefix::tr("it is no link")));
            return false;
        }
        step(true, what);
        return true;
    }

    // As du counts: the blocks of everything in the folder, a file with several names once,
    // no link followed.
    static qint64 diskUsage(const QString& dir) {
        namespace fs = std::filesystem;
        // Files are keyed by device and inode, so a file with several hard links is counted once;
        // st_blocks is in 512-byte units.
        std::set<std::pair<dev_t, ino_t>> seen;
        qint64 bytes = 0;
        const auto count = [&](const fs::path& p) {
            struct stat st {};
            if (lstat(p.c_str(), &st) == 0 && seen.insert({st.st_dev, st.st_ino}).second)
                bytes += qint64(st.st_blocks) * 512;
        };
        const fs::path top(QFile::encodeName(dir).toStdString());
        count(top);
        std::error_code ec;
        // Folders that cannot be read are skipped; any other error ends the walk with what was
        // counted, and symlinked folders are not entered.
        for (fs::recursive_directory_iterator
                 it(top, fs::directory_options::skip_permission_denied, ec),
             end;
             !ec && it != end; it.increment(ec))
            count(it->path());
        return bytes;
    }

    QString folder_;
    QString drives_;
    WinePrefixLayout layout_;
    QProcessEnvironment env_;
};

}  // namespace

// Making the prefix as root would leave it owned by root, which the station's user then could not
// use.
int prefixMain(const QString& folder, const QString& drives) {
    if (geteuid() == 0) {
        // The station's user owns the station folder, as setup leaves it.
        const std::optional<StationUser> owner = folderOwner(folder);
        // The user is found from the station folder's owner; when there is none, or root owns the
        // folder, the advice names "station".
        const QString user = owner && owner->uid != 0 ? owner->name : QStringLiteral("station");
        print(stderr, WinePrefix::tr("%1 prefix: the Wine prefix is the station's user's and is "
                                     "never made as root: run it as that user, su %2 -c "
                                     "'%1 prefix'\n")
                          .arg(QLatin1String(kName), user));
        return 1;
    }
    return PrefixRun(folder, drives).run();
}

}  // namespace station
