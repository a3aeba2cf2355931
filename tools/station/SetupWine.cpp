// Setup's step for Wine: the packages and the locale on the running system, and the prefix,
// made now as the station's user where 32-bit programs run here, else at the first boot.
#include "SetupSteps.h"

#include "ChildAsUser.h"
#include "Console.h"
#include "WinePrefix.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <sys/stat.h>

namespace station {
namespace {

// Setup gives this file's messages a translation context through Q_DECLARE_TR_FUNCTIONS, so
// Setup::tr works without a QObject.
struct Setup {
    Q_DECLARE_TR_FUNCTIONS(Setup)
};

// Named as the system set up sees it: files_ and at() put it under the root being set up.
constexpr const char* kLocaleGen = "/etc/locale.gen";
// The unit runs this at boot, so ExecStart names the installed tool's path on the station, not the
// path this run was started from.
constexpr const char* kInstalledTool = "/usr/bin/rulevion-station";

// ok holds only for a normal exit with code 0; out stays empty unless the caller asked for the
// output.
struct Ran {
    bool ok = false;
    QByteArray out;
};

// A program of the running system, found on PATH; output: kept (and returned) or passed on.
// quiet: its complaints are an answer, not news.
Ran runTool(const QString& program, const QStringList& args, bool keepOutput, bool quiet = false) {
    // DEBIAN_FRONTEND=noninteractive keeps dpkg and apt-get from asking questions, and the null
    // stdin makes any prompt that is left read end of file instead of waiting on the terminal.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DEBIAN_FRONTEND"), QStringLiteral("noninteractive"));
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    // quiet captures both channels and shows neither, returning stdout only when keepOutput is
    // set. keepOutput alone captures stdout and shows stderr on the console. Otherwise both
    // channels go to the console.
    p.setProcessChannelMode(quiet        ? QProcess::SeparateChannels
                            : keepOutput ? QProcess::ForwardedErrorChannel
                                         : QProcess::ForwardedChannels);
    p.start(program, args);
    // The wait has no limit, since an apt-get install may run for minutes. A program that cannot
    // start makes waitForFinished false, so ok is false.
    const bool ok =
        p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return {ok, keepOutput ? p.readAllStandardOutput() : QByteArray()};
}

// Setup inside a chroot that names itself "/" (an image being built) installs nothing: what
// the image holds is the image build's choice, and apt there would fetch Wine unasked.
bool inTheBootedSystem() {
    // Compares "/" with the root of process 1: in a chroot their device or inode differ. When
    // /proc is not mounted the stat fails, and false means nothing is installed.
    struct stat here {}, booted {};
    if (stat("/", &here) != 0 || stat("/proc/1/root/", &booted) != 0) return false;
    return here.st_dev == booted.st_dev && here.st_ino == booted.st_ino;
}

QString wineInstallCommands() {
    return QStringLiteral(
               "dpkg --add-architecture i386; apt-get update; apt-get install "
               "--no-install-recommends %1")
        .arg(QLatin1String(kWinePackages));
}

// A oneshot systemd unit run as the station's user. %1 is the user, %2 the installed tool, %3 the
// target that wants it and %4 the 32-bit loader. ConditionPathExists skips the unit where that
// loader is absent, and Before= holds the display managers until the prefix is done.
QByteArray prefixUnit(const QString& user) {
    return QStringLiteral(
               "# Written by rulevion-station setup: the Wine prefix of the station's Windows\n"
               "# programs, made (minutes, the first time) or repaired before the menu shows.\n"
               "[Unit]\n"
               "Description=Wine prefix for the station's Windows programs\n"
               "Before=nodm.service lightdm.service display-manager.service\n"
               "ConditionPathExists=%4\n"
               "\n"
               "[Service]\n"
               "Type=oneshot\n"
               "User=%1\n"
               "ExecStart=%2 prefix\n"
               "TimeoutStartSec=30min\n"
               "\n"
               "[Install]\n"
               "WantedBy=%3\n")
        .arg(user, QLatin1String(kInstalledTool), QLatin1String(kPrefixUnitTarget),
             QLatin1String(kWine32Loader))
        .toUtf8();
}

}  // namespace

bool SetupSteps::wine() {
    if (!o_.wine && !runsWine(config_.exercises) && !runsWine(config_.trainer)) return true;
    bool installed = true;
    // Packages are installed only on the running system. Under another root, or in a chroot that
    // is not init's root, setup only looks for the loader and leaves the install to do.
    if (!chrooted() && inTheBootedSystem()) {
        installed = winePackages();
    } else if (!QFileInfo::exists(at(QLatin1String(kWine32Loader)))) {
        installed = false;
        todo_ << Setup::tr(
                     "Wine for 32-bit programs is not installed in %1: install it "
                     "there (%2)")
                     .arg(o_.root, wineInstallCommands());
    }
    // locale-gen works in a chroot that names itself "/"; for --root it is left to do.
    if (!wineLocale(!chrooted())) return false;
    // At every boot, before the menu: a prefix that is missing or lost its drives is made
    // or repaired before a student can start a program.
    bool changed = false;
    const QString unit = QLatin1String(kPrefixUnitFile);
    // The unit is written as root's (FileOwner{}) and enabled by the symlink. changed gathers both
    // results, so one step line reports them.
    if (!files_.write(unit, prefixUnit(o_.user), FileOwner{}, changed) ||
        !files_.symlink(QLatin1String(kPrefixUnitLink), unit.toUtf8(), changed))
        return filesFailed();
    step(changed, Setup::tr("the Wine prefix is made or repaired at every boot before the menu "
                            "(%1)")
                      .arg(unit));
    // The prefix is made now only on the running system with Wine in place; elsewhere the boot
    // unit makes it.
    if (chrooted() || !installed) return true;
    if (!runs32Bit()) {
        print(stdout, Setup::tr("This machine runs no 32-bit programs, so the Wine prefix is "
                                "made at the first boot of the station.\n"));
        return true;
    }
    makePrefix();
    return true;
}

bool SetupSteps::winePackages() {
    const QString dpkg = QStringLiteral("dpkg");
    const Ran foreign = runTool(dpkg, {QStringLiteral("--print-foreign-architectures")}, true);
    if (!foreign.ok) {
        todo_ << Setup::tr(
                     "dpkg cannot say which foreign architectures it takes: install "
                     "Wine by hand, %1")
                     .arg(wineInstallCommands());
        return false;
    }
    bool update = false;
    // Splitting on newlines compares whole lines, so only an exact "i386" line counts.
    if (!foreign.out.split('\n').contains("i386")) {
        if (!runTool(dpkg, {QStringLiteral("--add-architecture"), QStringLiteral("i386")}, false)
                 .ok) {
            todo_ << Setup::tr("the i386 architecture could not be added: %1")
                         .arg(wineInstallCommands());
            return false;
        }
        // A newly added architecture makes apt-get refresh its lists before it knows the i386
        // packages.
        update = true;
    }
    step(update, Setup::tr("packages for 32-bit programs (dpkg --add-architecture i386)"));

    QStringList missing;
    for (const QString& package : QString::fromLatin1(kWinePackages).split(QLatin1Char(' '))) {
        // Run quiet, because dpkg-query complains and exits nonzero for a package it never heard
        // of, and that only means "missing". The abbreviated status "ii" means wanted and
        // installed, so "rc" (removed, configuration left) also counts as missing.
        const Ran status = runTool(
            QStringLiteral("dpkg-query"),
            {QStringLiteral("-W"), QStringLiteral("-f=${db:Status-Abbrev}"), package}, true, true);
        if (!status.ok || !status.out.startsWith("ii")) missing << package;
    }
    if (!missing.isEmpty()) {
        const QString apt = QStringLiteral("apt-get");
        const QStringList install = QStringList{QStringLiteral("install"), QStringLiteral("-y"),
                                                QStringLiteral("--no-install-recommends")} +
                                    missing;
        bool done = false;
        // A package apt does not know yet (the new architecture's) needs fresh lists first.
        if (!update) done = runTool(apt, install, false).ok;
        if (!done)
            done = runTool(apt, {QStringLiteral("update")}, false).ok &&
                   runTool(apt, install, false).ok;
        if (!done) {
            todo_ << Setup::tr("Wine could not be installed (see apt-get's words above): %1")
                         .arg(wineInstallCommands());
            return false;
        }
    }
    step(!missing.isEmpty(), Setup::tr("the packages %1").arg(QLatin1String(kWinePackages)));
    return true;
}

// Makes locale.gen hold the locale uncommented: it uncomments the first commented line for it, or
// else appends one. A missing locale.gen is left to do and is no failure. False comes only from an
// unreadable file or a failed write.
bool SetupSteps::wineLocale(bool generate) {
    const QString path = QLatin1String(kLocaleGen);
    const QString name = QLatin1String(kWineLocale);
    if (!files_.exists(path)) {
        todo_ << Setup::tr("%1 is missing: install the package locales, then run setup again")
                     .arg(at(path));
        return true;
    }
    std::optional<QString> text = configText(path);
    if (!text) return false;
    const QString wanted = name + QStringLiteral(" UTF-8");
    static const QRegularExpression line(
        QStringLiteral("^\\s*(#)?\\s*ru_RU\\.UTF-8\\s+UTF-8\\s*$"));
    QStringList lines = text->split(QLatin1Char('\n'));
    // Drops the empty piece after the final newline, so join plus '\n' gives the file back without
    // an added blank line.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    qsizetype commented = -1;
    bool set = false;
    for (qsizetype i = 0; i < lines.size() && !set; ++i) {
        const QRegularExpressionMatch m = line.match(lines[i]);
        if (!m.hasMatch()) continue;
        if (m.captured(1).isEmpty())
            set = true;
        else if (commented < 0)
            commented = i;
    }
    bool changed = false;
    if (!set) {
        if (commented >= 0)
            lines[commented] = wanted;
        else
            lines << wanted;
        if (!files_.write(path, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(),
                          FileOwner{}, changed))
            return filesFailed();
    }
    // Without generating (a --root elsewhere), a changed locale.gen leaves a chroot locale-gen
    // line to do.
    if (!generate) {
        if (changed)
            todo_ << Setup::tr("generate the locale %1 in %2: chroot %2 locale-gen")
                         .arg(name, o_.root);
        step(changed, Setup::tr("the locale %1 in %2").arg(name, path));
        return true;
    }
    // locale -a says "ru_RU.utf8" for it.
    const Ran known = runTool(QStringLiteral("locale"), {QStringLiteral("-a")}, true);
    // Lower-casing and dropping hyphens makes both "ru_RU.UTF-8" and "ru_RU.utf8" read as
    // "ru_ru.utf8".
    const bool generated =
        known.ok &&
        known.out.toLower().replace('-', QByteArray()).split('\n').contains("ru_ru.utf8");
    if (!generated) {
        // A failed locale-gen is left to do and returns true, so setup goes on.
        if (!runTool(QStringLiteral("locale-gen"), {}, false).ok) {
            todo_ << Setup::tr(
                         "the locale %1 could not be generated (see above): run "
                         "locale-gen")
                         .arg(name);
            return true;
        }
        changed = true;
    }
    step(changed, Setup::tr("the locale %1 (%2, locale-gen)").arg(name, path));
    return true;
}

// The loader is taken under root (at()). It gets 30 seconds; on a timeout it is killed and reaped,
// and the answer is false.
bool SetupSteps::runs32Bit() const {
    // The 32-bit loader itself, which says its version and touches no prefix: it runs only
    // where the kernel runs 32-bit programs and the i386 libraries are in place.
    const QString loader = at(QLatin1String(kWine32Loader));
    if (!QFileInfo(loader).isExecutable()) return false;
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(loader, {QStringLiteral("--version")});
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Runs this program's "prefix" command as the station's user in its own session, from "/". The
// environment is root's with the user's HOME, USER and LOGNAME and the drives. Root's XDG folders,
// WINEPREFIX and display are removed so the prefix is made in the user's home and not tied to
// root's display.
void SetupSteps::makePrefix() {
    print(stdout, Setup::tr("\nThe Wine prefix, as %1:\n").arg(o_.user));
    const ChildCredentials as{account_.uid, account_.gid, account_.groups};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), account_.home);
    env.insert(QStringLiteral("USER"), o_.user);
    env.insert(QStringLiteral("LOGNAME"), o_.user);
    env.insert(QStringLiteral("VDM_DRIVES"), o_.drives);
    for (const char* rootsOwn : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME",
                                 "XDG_CACHE_HOME", "WINEPREFIX", "DISPLAY", "XAUTHORITY"})
        env.remove(QLatin1String(rootsOwn));
    const int status =
        runProgramInOwnSession(as, QCoreApplication::applicationFilePath(),
                               {QStringLiteral("prefix"), o_.folder}, env, QStringLiteral("/"));
    if (status != 0)
        todo_ << Setup::tr(
                     "the Wine prefix is not made (see above): run su %1 -c '%2 prefix', "
                     "or reboot, which makes it before the menu")
                     .arg(o_.user, QLatin1String(kProgramName));
}

}  // namespace station
