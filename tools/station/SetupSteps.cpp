#include "SetupSteps.h"

#include "Console.h"
#include "DatabasePaths.h"
#include "PasswordFile.h"
#include "SessionCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace station {
namespace {

// Exists only so that Setup::tr() has a translation context of its own.
struct Setup {
    Q_DECLARE_TR_FUNCTIONS(Setup)
};

constexpr const char* kName = kProgramName;
// One file name for setup's piece under xorg.conf.d, lightdm.conf.d, system.conf.d and sysctl.d,
// so each run writes over its own file and leaves the others alone.
constexpr const char* kOwnFile = "50-rulevion-station.conf";
constexpr const char* kHelpDocument = "/usr/share/rulevion/vdm03.pdf";
// No configuration file of a station comes near this; a larger one is no station's.
constexpr qint64 kLargestConfigFile = 1 << 20;

// The X server's own keys stay away from a student even before the session sets the keyboard:
// no console switch, no end of the server by Ctrl+Alt+Backspace, no blank screen.
constexpr const char* kServerFlags =
    "# Written by rulevion-station setup.\n"
    "Section \"ServerFlags\"\n"
    "    Option \"DontVTSwitch\" \"true\"\n"
    "    Option \"DontZap\"      \"true\"\n"
    "    Option \"BlankTime\"    \"0\"\n"
    "    Option \"StandbyTime\"  \"0\"\n"
    "    Option \"SuspendTime\"  \"0\"\n"
    "    Option \"OffTime\"      \"0\"\n"
    "EndSection\n";

// A masked ctrl-alt-del.target still lets seven presses within 2 s force a reboot.
constexpr const char* kBurstAction =
    "# Written by rulevion-station setup.\n"
    "[Manager]\n"
    "CtrlAltDelBurstAction=none\n";

// kernel.sysrq = 0 turns every SysRq function off once sysctl.d is applied.
constexpr const char* kSysRq =
    "# Written by rulevion-station setup: no SysRq keys at a student's station.\n"
    "kernel.sysrq = 0\n";

// Written only when __monitor.txt is missing; a file that is already there is adopted as it is.
constexpr const char* kMonitorDriveC = "monitor\nmonitor\n1\n";

// The drive-relative part of the database's path on drive C:, as the sign-in names it.
QString databaseOnDriveC() {
    // mid(3) drops the drive letter, the colon and the separator, and the backslashes become
    // slashes, so that "C:\data\x.mdb" would give "data/x.mdb", ready to append to the host folder
    // of drive C:.
    return QString::fromLatin1(signin::kDatabasePathC)
        .mid(3)
        .replace(QLatin1Char('\\'), QLatin1Char('/'));
}

}  // namespace

// If the user is not there yet, files_ has no station owner until user() sets one.
SetupSteps::SetupSteps(SetupOptions options) : o_(std::move(options)), files_(o_.root) {
    // What is read before the user step (the password file) may be the station's user's.
    if (const std::optional<StationUser> user = lookUpUser(o_.user, o_.root))
        files_.setStation({user->uid, user->gid});
}

// A root that is "/" through a symlink or "/./" counts as not chrooted; a root that does not exist
// gives an empty canonical path and so counts as chrooted.
bool SetupSteps::chrooted() const {
    return QDir(o_.root).canonicalPath() != QLatin1String("/");
}

void SetupSteps::step(bool changed, const QString& what) {
    print(stdout, changed ? Setup::tr("changed:    %1\n").arg(what)
                          : Setup::tr("as it was:  %1\n").arg(what));
}

// Returns false so that a step can end with "return fail(...)".
bool SetupSteps::fail(const QString& why) {
    print(stderr, Setup::tr("%1 setup: %2; the steps after it are not done\n")
                      .arg(QLatin1String(kName), why));
    return false;
}

// rootsPath is already under the root; it is turned back into the path as seen inside it, so with
// at("/") = /mnt, "/mnt/etc/x" is read as "/etc/x". A read with no error text, as for a file that
// is not there, prints nothing.
std::optional<QByteArray> SetupSteps::contents(const QString& rootsPath) {
    const std::optional<QByteArray> bytes = files_.read(
        QLatin1Char('/') + QDir(at(QStringLiteral("/"))).relativeFilePath(rootsPath),
        kLargestConfigFile);
    // The caller goes on as if the file were missing; why it is not used is said here.
    if (!bytes && !files_.error().isEmpty())
        print(stderr, QStringLiteral("%1 setup: %2\n").arg(QLatin1String(kName), files_.error()));
    return bytes;
}

// A read that fails with error text stops the step; a read with no error text gives an empty text,
// so a missing file is built up from nothing by withKey().
std::optional<QString> SetupSteps::configText(const QString& path) {
    const std::optional<QByteArray> bytes = files_.read(path, kLargestConfigFile);
    if (!bytes && !files_.error().isEmpty()) {
        filesFailed();
        return std::nullopt;
    }
    return bytes ? QString::fromUtf8(*bytes) : QString();
}

// Makes the account only when it is missing; inside a root other than "/" useradd works on that
// root's files through --prefix.
bool SetupSteps::user() {
    const QString passwd = at(QStringLiteral("/etc/passwd"));
    bool made = false;
    if (!lookUpUser(o_.user, o_.root)) {
        QStringList args;
        if (chrooted()) args << QStringLiteral("--prefix") << o_.root;
        args << QStringLiteral("--create-home") << QStringLiteral("--user-group")
             << QStringLiteral("--shell") << QStringLiteral("/bin/bash") << o_.user;
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("useradd"), args);
        // waitForFinished(-1) waits with no time limit; when useradd cannot start, the message
        // gives Qt's reason, otherwise useradd's own output.
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return fail(Setup::tr("the user %1 cannot be made: useradd %2: %3")
                            .arg(o_.user, args.join(QLatin1Char(' ')),
                                 p.error() == QProcess::FailedToStart
                                     ? p.errorString()
                                     : QString::fromLocal8Bit(p.readAll()).trimmed()));
        made = true;
    }
    // Looked up again after useradd so that the uid and gid are the ones it chose, and so that an
    // account useradd said it made but did not is caught.
    const std::optional<StationUser> account = lookUpUser(o_.user, o_.root);
    if (!account) return fail(Setup::tr("the user %1 is not in %2").arg(o_.user, passwd));
    // Checked for an account that already existed too, not only for one just made.
    if (account->uid == 0)
        return fail(Setup::tr("the user %1 has root's rights (uid 0), which a student must "
                              "never have: name another user with --user")
                        .arg(o_.user));
    account_ = *account;
    files_.setStation(station());
    step(made, Setup::tr("the station's user %1 (uid %2)").arg(o_.user).arg(account_.uid));
    return true;
}

// changed is reset before each file so that each printed line tells only of its own file.
bool SetupSteps::folder() {
    const QString dir = o_.folder;
    bool changed = false;
    // The folder is the station's user's; what holds it stays root's.
    if (!files_.makeStationFolder(dir, QFileInfo(dir).path(), true, changed)) return filesFailed();
    step(changed, Setup::tr("the station folder %1, %2's").arg(o_.folder, o_.user));

    // Checked under the root, not on the running system.
    if (files_.exists(QLatin1String(kHelpDocument))) {
        changed = false;
        if (!files_.copy(QLatin1String(kHelpDocument),
                         QDir(dir).filePath(QStringLiteral("vdm03.pdf")), station(), changed))
            return filesFailed();
        step(changed, Setup::tr("the help document vdm03.pdf"));
    } else {
        todo_ << Setup::tr(
                     "the help document %1 is missing: install the package "
                     "rulevion-menu again, then run setup again")
                     .arg(QLatin1String(kHelpDocument));
    }

    // The exercises' own set-up may have written the monitor file; theirs stays.
    const QString monitor = QDir(dir).filePath(QStringLiteral("__monitor.txt"));
    changed = false;
    // An existing monitor file only gets the station's user as owner and mode 0644; its contents
    // stay.
    if (files_.exists(monitor) ? !files_.adopt(monitor, station(), 0644, changed)
                               : !files_.write(monitor, kMonitorDriveC, station(), changed))
        return filesFailed();
    step(changed, Setup::tr("the monitor file __monitor.txt"));

    const QString passwordFile = QDir(dir).filePath(QLatin1String(trainer::kPasswordFile));
    changed = false;
    // With no password bytes to write, an existing file is only adopted.
    if (!passwordBytes_.isEmpty() ? !files_.write(passwordFile, passwordBytes_, station(), changed)
                                  : !files_.adopt(passwordFile, station(), 0644, changed))
        return filesFailed();
    step(changed, Setup::tr("the trainer's password file %1").arg(trainer::kPasswordFile));
    return true;
}

// The drives folder and the database's folders share one changed flag, so one line reports a
// change in either.
bool SetupSteps::drives() {
    const QString database = o_.drives + QStringLiteral("/c/") + databaseOnDriveC();
    bool changed = false;
    // The database's folders on drive C: are the station's user's, as the trainer's tools
    // write there; the drives folder stays root's.
    if (!files_.makeFolder(o_.drives, changed) ||
        !files_.makeStationFolder(QFileInfo(database).path(), o_.drives, false, changed))
        return filesFailed();
    step(changed, Setup::tr("the drive folders, %1 for drive C:").arg(o_.drives + "/c"));
    // Without a class list nothing is written; a database already there is left as it is and
    // raises no reminder.
    if (!haveDatabase_) {
        if (!files_.exists(database))
            todo_ << Setup::tr(
                "no students database yet: run setup again with the class "
                "list, --list FILE");
        return true;
    }
    changed = false;
    if (!files_.write(database, database_, station(), changed)) return filesFailed();
    step(changed, Setup::tr("the students database %1, from %2").arg(database, o_.list));
    return true;
}

// folder= and drives= are set from the options on every run; exercises= and trainer= get their
// defaults only when the file has no such key, so a value set by hand stays.
bool SetupSteps::configuration() {
    const QString path = QLatin1String(kSystemConfigFile);
    std::optional<QString> text = configText(path);
    if (!text) return false;
    *text = withKey(*text, QStringLiteral("folder"), o_.folder);
    *text = withKey(*text, QStringLiteral("drives"), o_.drives);
    *text = withKey(*text, QStringLiteral("exercises"), QLatin1String(kDefaultExercises), true);
    *text = withKey(*text, QStringLiteral("trainer"), QLatin1String(kDefaultTrainer), true);
    bool changed = false;
    if (!files_.write(path, text->toUtf8(), FileOwner{}, changed)) return filesFailed();
    step(changed,
         Setup::tr("the configuration %1 (folder=, drives=, exercises=, trainer=)").arg(path));
    StationConfig config;
    QStringList problems;
    // Read back from the written file so that config_ holds what the station will read; the
    // problems it lists are not used here.
    readConfigFile(at(path), config, problems);
    config_ = config;
    return true;
}

// Each display manager installed under the root is set up, both if both are there; with neither,
// the step still succeeds and leaves a reminder.
bool SetupSteps::autologin() {
    const bool nodm = QFileInfo::exists(at(QStringLiteral("/usr/sbin/nodm")));
    const bool lightdm = QFileInfo::exists(at(QStringLiteral("/usr/sbin/lightdm")));
    if (!nodm && !lightdm)
        todo_ << Setup::tr(
            "no display manager: apt install --no-install-recommends "
            "xserver-xorg nodm, then run setup again");
    if (nodm && !nodmAutologin()) return false;
    if (lightdm && !lightdmAutologin()) return false;
    return true;
}

bool SetupSteps::nodmAutologin() {
    const QString path = QStringLiteral("/etc/default/nodm");
    std::optional<QString> text = configText(path);
    if (!text) return false;
    *text = withKey(*text, QStringLiteral("NODM_ENABLED"), QStringLiteral("true"));
    *text = withKey(*text, QStringLiteral("NODM_USER"), o_.user);
    *text = withKey(*text, QStringLiteral("NODM_XSESSION"), QLatin1String(kSessionScript));
    bool changed = false;
    if (!files_.write(path, text->toUtf8(), FileOwner{}, changed)) return filesFailed();
    // nodm's maintainer scripts write the file from debconf's answers: the same answers
    // there keep an upgrade or a reconfiguration from undoing it.
    if (changed && !chrooted()) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("debconf-set-selections"), {});
        p.write(QStringLiteral("nodm nodm/enabled boolean true\n"
                               "nodm nodm/user string %1\n"
                               "nodm nodm/xsession string %2\n")
                    .arg(o_.user, QLatin1String(kSessionScript))
                    .toUtf8());
        p.closeWriteChannel();
        // A program that cannot start makes waitForFinished false, which is reported the same way
        // as a non-zero exit.
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            print(stderr,
                  Setup::tr("%1 setup: debconf-set-selections failed, so a "
                            "reconfiguration of nodm may undo its autologin: %2\n")
                      .arg(QLatin1String(kName), QString::fromLocal8Bit(p.readAll()).trimmed()));
    }
    step(changed, Setup::tr("nodm starts the session for %1 (%2)").arg(o_.user, path));
    return true;
}

// lightdm is given the session's name, the .desktop entry, where nodm is given the script's path.
bool SetupSteps::lightdmAutologin() {
    const QString name = QStringLiteral("/etc/lightdm/lightdm.conf.d/") + kOwnFile;
    const QString text = QStringLiteral(
                             "# Written by rulevion-station setup.\n"
                             "[Seat:*]\n"
                             "autologin-user=%1\n"
                             "autologin-user-timeout=0\n"
                             "autologin-session=%2\n"
                             "greeter-hide-users=true\n"
                             "allow-guest=false\n")
                             .arg(o_.user, QLatin1String(kSessionName));
    bool changed = false;
    if (!files_.write(name, text.toUtf8(), FileOwner{}, changed)) return filesFailed();
    step(changed, Setup::tr("lightdm starts the session for %1 (%2)").arg(o_.user, name));
    return true;
}

bool SetupSteps::protections() {
    const QString xorg = QStringLiteral("/etc/X11/xorg.conf.d/") + kOwnFile;
    bool changed = false;
    if (!files_.write(xorg, kServerFlags, FileOwner{}, changed)) return filesFailed();
    step(changed, Setup::tr("the X server switches no consoles and ignores "
                            "Ctrl+Alt+Backspace (%1)")
                      .arg(xorg));

    // systemctl mask, done by hand so that it works in a chroot too.
    changed = false;
    // A link to /dev/null is what systemctl mask makes.
    if (!files_.symlink(QStringLiteral("/etc/systemd/system/ctrl-alt-del.target"), "/dev/null",
                        changed))
        return filesFailed();
    const QString burst = QStringLiteral("/etc/systemd/system.conf.d/") + kOwnFile;
    // changed is not reset after the link, so the line below reports a change in either file.
    if (!files_.write(burst, kBurstAction, FileOwner{}, changed)) return filesFailed();
    step(changed,
         Setup::tr("Ctrl+Alt+Del does nothing (ctrl-alt-del.target masked, %1)").arg(burst));

    const QString sysrq = QStringLiteral("/etc/sysctl.d/") + kOwnFile;
    changed = false;
    if (!files_.write(sysrq, kSysRq, FileOwner{}, changed)) return filesFailed();
    step(changed, Setup::tr("the SysRq keys are off (%1)").arg(sysrq));
    return true;
}

void SetupSteps::sayWhatIsLeft() {
    QStringList left = todo_;
    // The Windows programs the commands name, on the drives: the share or a copy. Wine itself
    // is wine()'s.
    for (const QString& command : {config_.exercises, config_.trainer}) {
        const QStringList words = shellWords(command);
        if (words.isEmpty()) continue;
        // Static, so the pattern is compiled once for all calls.
        static const QRegularExpression windowsPath(QStringLiteral("^([A-Za-z]):[\\\\/](.*)$"));
        for (const QString& word : words) {
            const QRegularExpressionMatch m = windowsPath.match(word);
            if (!m.hasMatch()) continue;
            const QString host = o_.drives + QLatin1Char('/') + m.captured(1).toLower() +
                                 QLatin1Char('/') +
                                 m.captured(2).replace(QLatin1Char('\\'), QLatin1Char('/'));
            // On the share they are there once it is mounted, which check then sees.
            if (!QFileInfo::exists(at(host)) &&
                !(!shareOnC_.isEmpty() && m.captured(1).toLower() == QLatin1String("c")))
                left << Setup::tr(
                            "%1 is not there: mount the school's share that holds "
                            "the exercise programs on %2 (setup --share //server/share), "
                            "or copy them there (setup --programs DIR)")
                            .arg(host, o_.drives + QLatin1Char('/') + m.captured(1).toLower());
        }
    }
    // Always the last item, even when nothing else is left.
    left << Setup::tr("reboot: the station then starts into the menu");
    print(stdout, Setup::tr("\nLeft to do:\n"));
    for (const QString& item : left) print(stdout, QStringLiteral("  - %1\n").arg(item));
}

// Sets key=value in a text of such lines. The last uncommented line for the key is replaced, or
// left as it is when keep is true; without one, the line goes after the first commented one, else
// at the end. With text "a=1\n#b=2\nc=3", key b and value 5, the result is
// "a=1\n#b=2\nb=5\nc=3\n".
QString withKey(const QString& text, const QString& key, const QString& value, bool keep) {
    QStringList lines = text.split(QLatin1Char('\n'));
    // Dropping the empty piece after a final newline keeps the join below from doubling it; an
    // empty text gives no lines at all and so comes back as "key=value\n".
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    const QString wanted = key + QLatin1Char('=') + value;
    // The key is escaped so that its characters match as written; "keyx=" does not match, as only
    // blanks may come between key and "=".
    const QRegularExpression set(
        QStringLiteral("^\\s*%1\\s*=").arg(QRegularExpression::escape(key)));
    const QRegularExpression commented(
        QStringLiteral("^\\s*#\\s*%1\\s*=").arg(QRegularExpression::escape(key)));
    qsizetype found = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (set.match(lines[i]).hasMatch()) found = i;  // the last one is the one that counts
    if (found >= 0) {
        if (!keep) lines[found] = wanted;
    } else {
        for (qsizetype i = 0; i < lines.size() && found < 0; ++i)
            if (commented.match(lines[i]).hasMatch()) found = i;
        if (found >= 0)
            lines.insert(found + 1, wanted);
        else
            lines << wanted;
    }
    // The result always ends in exactly one newline.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace station
