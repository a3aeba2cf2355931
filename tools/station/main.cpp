// rulevion-station: the station check and the station's shell.
#include "Console.h"
#include "Drives.h"
#include "SchoolShare.h"
#include "SessionCheck.h"
#include "StationCheck.h"
#include "StationConfig.h"
#include "StationLog.h"
#include "StationSession.h"
#include "StationSetup.h"
#include "StationShell.h"
#include "StationUser.h"
#include "WinePrefix.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// Gives tr() to the free functions below, which belong to no QObject, so their messages are looked
// up in the translations under the context Main.
struct Main {
    Q_DECLARE_TR_FUNCTIONS(Main)
};

constexpr const char* kName = station::kProgramName;
using station::print;

// The help text: %1 is the program's name, %2 the system configuration file and %3 the log file.
// setup appears here, but main hands it to setupMain before parse ever runs, so its options are
// not parsed in this file.
QString usage() {
    return Main::tr(
               "Usage: %1 [--config FILE] check [--user USER] [FOLDER]\n"
               "       %1 [--config FILE] run [FOLDER]\n"
               "       %1 [--config FILE] session [FOLDER]\n"
               "       %1 log\n"
               "       %1 [--config FILE] prefix [FOLDER]\n"
               "       %1 setup [--list FILE] [--password-file FILE] … (see %1 setup --help)\n"
               "       %1 --help | --version\n"
               "\n"
               "check  tests the station in FOLDER (default: folder= of the configuration,\n"
               "       else the current folder) along the program's own road: monitor\n"
               "       file, drive, database, table Students, password file, help document\n"
               "       and its viewer, a writable folder, the commands and the session. One\n"
               "       line per check, judged for the station's user: run by root, for USER,\n"
               "       else for the owner of the station folder. Exit status 0 when students\n"
               "       can sign in and train, 3 when they can sign in but the exercises or\n"
               "       the trainer's tools will not start, 1 when nobody can sign in.\n"
               "       Nothing in the folder is changed.\n"
               "run    the station's shell: starts the menu in FOLDER (default: folder= of the\n"
               "       configuration), runs the command the configuration names for its\n"
               "       decision and starts the menu again, until the menu decides to leave.\n"
               "       Problems go to stderr, the system log and the log file. Never as root.\n"
               "session  the X session \"Rulevion station\" (rulevion-station-session): sets the\n"
               "       keyboard layouts (layouts=, layout-switch=), starts the window manager\n"
               "       (window-manager=) and runs the shell with RULEVION_SESSION=1; when it\n"
               "       ends, so does everything it started.\n"
               "log    shows the log file, %3.\n"
               "prefix makes the Wine prefix the Windows programs run in (~/.wine), as the\n"
               "       station's user, never as root, or repairs what differs: the drives\n"
               "       (C:\\dat_ulmo, the other drive folders, S: the station folder, no Z:),\n"
               "       no crash dialog, no menu entries. Setup runs it, or a unit at boot.\n"
               "setup  makes this machine a station, as root: user, folder, students database,\n"
               "       password, configuration, autologin and the X server's flags.\n"
               "\n"
               "--config FILE  read FILE instead of %2\n"
               "               and ~/.config/rulevion/station.conf (the latter wins, but is\n"
               "               read only when root owns it and its folders and the user can\n"
               "               change none of them)\n"
               "--root DIR     check: the display manager, the X server and the session are\n"
               "               those of the system in DIR (a chroot), its users too\n"
               "\n"
               "A FOLDER given here, and VDM_DRIVES in the environment, win over the\n"
               "configuration's folder= and drives=.\n"
               "\n"
               "Exit status 2: a usage error.\n")
        .arg(QLatin1String(kName), station::systemConfigFile(), station::logFilePath());
}

// Every usage error goes to stderr with the hint to --help and ends the command with exit status
// 2, the status the help text promises for usage errors.
int usageError(const QString& what) {
    print(stderr, Main::tr("%1: %2\nTry '%1 --help'.\n").arg(QLatin1String(kName), what));
    return 2;
}

// What parse leaves for the commands: verb is always one of check, run, session, log or prefix
// once parse returns nullopt, and folder stays empty when none was named.
struct Arguments {
    QString verb;
    QString folder;
    QString configFile;
    QString root;  // check: the system around the station is in this folder, not in /
    QString user;  // check: whom to judge for
};

// Returns an exit status when the command is done with the arguments alone.
std::optional<int> parse(const QStringList& args, Arguments& parsed) {
    // --help and --version are looked for before anything else is judged, so they win wherever
    // they stand: "prefix --bogus --help" prints the help and exits 0 instead of failing on
    // --bogus.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            print(stdout, usage());
            return 0;
        }
        if (arg == QLatin1String("--version") || arg == QLatin1String("-V")) {
            print(stdout, QStringLiteral("%1 %2\n").arg(QLatin1String(kName),
                                                        QLatin1String(RULEVION_VERSION)));
            return 0;
        }
    }
    QStringList words;
    // The second pass collects options and the plain words; the first word becomes the verb and at
    // most one more is the folder.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--config")) {
            // Taking the option's value advances i, so the value is never seen as a word; an
            // option at the very end has nothing to take and is a usage error.
            if (++i == args.size()) return usageError(Main::tr("--config needs a file"));
            parsed.configFile = args[i];
        } else if (arg.startsWith(QLatin1String("--config="))) {
            // 9 is the length of "--config=", so "--config=/etc/x.conf" gives "/etc/x.conf".
            // --root has no such joined form: "--root=DIR" falls to the unknown option below.
            parsed.configFile = arg.mid(9);
        } else if (arg == QLatin1String("--root")) {
            if (++i == args.size()) return usageError(Main::tr("--root needs a folder"));
            parsed.root = args[i];
        } else if (arg == QLatin1String("--user")) {
            if (++i == args.size()) return usageError(Main::tr("--user needs a user"));
            parsed.user = args[i];
        } else if (arg.startsWith(QLatin1String("--user="))) {
            // 7 is the length of "--user=", so "--user=pupil" gives "pupil".
            parsed.user = arg.mid(7);
        } else if (arg == QLatin1String("--")) {
            // Everything after "--" is a word, so a folder whose name starts with '-' can still be
            // named.
            words << args.mid(i + 1);
            break;
        } else if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            return usageError(Main::tr("unknown option %1").arg(arg));
        } else {
            words << arg;
        }
    }
    if (words.isEmpty())
        return usageError(Main::tr("say check, run, session, log, prefix or setup"));
    parsed.verb = words.takeFirst();
    // setup is not among these: main dispatches it only as the first argument, so "--config F
    // setup" ends here as an unknown command.
    const QStringList verbs{QStringLiteral("check"), QStringLiteral("run"),
                            QStringLiteral("session"), QStringLiteral("log"),
                            QStringLiteral("prefix")};
    if (!verbs.contains(parsed.verb))
        return usageError(Main::tr("unknown command %1").arg(parsed.verb));
    // log is refused a folder before the general check below, so its message says what is wrong
    // with it in particular.
    if (parsed.verb == QLatin1String("log") && !words.isEmpty())
        return usageError(Main::tr("log takes no arguments"));
    // --user only changes whom check judges for; every other verb refuses it rather than ignoring
    // it.
    if (!parsed.user.isEmpty() && parsed.verb != QLatin1String("check"))
        return usageError(Main::tr("--user is for check only"));
    if (words.size() > 1) return usageError(Main::tr("one station folder at most"));
    if (!words.isEmpty()) parsed.folder = words.first();
    return std::nullopt;
}

// The menu as the package installs it: beside this command, else on PATH.
QString defaultMenuCommand() {
    const QString name = QStringLiteral("rulevion-menu");
    QString path = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    // The copy beside this executable comes first, so an installed package finds its own menu even
    // when PATH holds another.
    if (!QFileInfo(path).isExecutable()) path = QStandardPaths::findExecutable(name);
    // Found nowhere, the bare name is returned and left to be searched at the moment the command
    // runs.
    if (path.isEmpty()) return name;
    // The path is put in single quotes for the command line, each quote inside becoming '\'':
    // /opt/a'b/rulevion-menu gives '/opt/a'\''b/rulevion-menu', still one word.
    path.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

// The user's own configuration that is not read, and why; empty when there is none.
QString ignoredUserFile(const station::ConfigFiles& files) {
    // The reason comes from readDefaultConfigFiles; the text is reported by check as a problem
    // line and by run at every start.
    if (files.ignored.isEmpty()) return {};
    return Main::tr("%1 is not read: %2; only files the station's user cannot change decide "
                    "what the station runs")
        .arg(files.ignored, files.ignoredReason);
}

// check as root judges the station's user's own file, as that user's session would read it.
station::ConfigReader configReader(const Arguments& args) {
    station::ConfigReader reader = station::currentReader();
    // Any verb other than check, or a check not run by root, reads the files as the current user
    // would.
    if (args.verb != QLatin1String("check") || geteuid() != 0) return reader;
    // The folder defaults to the current one, as in check, but config is not loaded yet here, so
    // folder= cannot be used.
    const QString folder = args.folder.isEmpty() ? QDir::currentPath() : args.folder;
    const std::optional<station::StationUser> owner = station::folderOwner(folder, args.root);
    if (!owner) return reader;
    // Under --root the owner's home is taken inside the chroot: root /mnt/st and home
    // /home/station give /mnt/st/home/station.
    const QString home = args.root.isEmpty()
                             ? owner->home
                             : QDir::cleanPath(args.root + QLatin1Char('/') + owner->home);
    return {owner->uid, QDir(home).filePath(QStringLiteral(".config"))};
}

// Fills config and the text about an unread user file; returns false only when a file named with
// --config cannot be read, which main turns into exit status 2.
bool loadConfig(const Arguments& args, station::StationConfig& config, QString& ignored) {
    QStringList problems;
    if (!args.configFile.isEmpty()) {
        // A --config file replaces both default files, so no user file is considered and ignored
        // stays empty.
        if (!station::readConfigFile(args.configFile, config, problems)) {
            print(stderr, Main::tr("%1: the configuration file %2 cannot be read\n")
                              .arg(QLatin1String(kName), args.configFile));
            return false;
        }
    } else {
        const station::ConfigFiles files =
            station::readDefaultConfigFiles(configReader(args), config, problems);
        ignored = ignoredUserFile(files);
    }
    // Problems inside the files are printed but do not stop the command.
    for (const QString& problem : problems)
        print(stderr, QStringLiteral("%1: %2\n").arg(QLatin1String(kName), problem));
    // The menu and everything the shell starts find the drives where the station keeps them;
    // a VDM_DRIVES given to this command wins over the files.
    if (!config.drives.isEmpty() && qEnvironmentVariableIsEmpty("VDM_DRIVES"))
        qputenv("VDM_DRIVES", QFile::encodeName(config.drives));
    return true;
}

// The station's own user, as far as it can be told: the owner of the station folder.
QString stationUserHint(const QString& folder) {
    // A folder owned by root gives no hint, and neither does a uid without a passwd entry: both
    // return empty.
    struct stat st {};
    if (stat(QFile::encodeName(folder).constData(), &st) == 0 && st.st_uid != 0)
        if (const passwd* pw = getpwuid(st.st_uid)) return QString::fromLocal8Bit(pw->pw_name);
    return {};
}

QString currentUserName() {
    const passwd* pw = getpwuid(geteuid());
    // Without a passwd entry the uid itself stands as the name.
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(geteuid());
}

// The user autologin must start: whoever checks, or for root the folder's owner.
QString checkingUser(const QString& folder, const QString& root) {
    // With a chroot the name comes from the chroot's own users: root judges for the folder's owner
    // uid, anyone else for itself, and a uid the chroot does not know gives an empty name.
    if (!root.isEmpty()) {
        struct stat st {};
        const uid_t uid = geteuid() == 0 && stat(QFile::encodeName(folder).constData(), &st) == 0
                              ? st.st_uid
                              : geteuid();
        const std::optional<station::StationUser> user =
            station::lookUpUser(QString::number(uid), root);
        return user ? user->name : QString();
    }
    // Without a chroot, root judges for the folder's owner unless that owner is root or unknown,
    // in which case it falls through to root's own name.
    if (geteuid() == 0) {
        const QString owner = stationUserHint(folder);
        if (!owner.isEmpty()) return owner;
    }
    const passwd* pw = getpwuid(geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

// The lines and the verdict, judged as whoever runs this.
int judge(const QString& folder, const station::StationConfig& config, bool byRoot,
          const QString& root, const QString& ignored) {
    // places carries the folder, the user autologin must start, the chroot and whether root runs
    // the check, for the session and school share checks.
    station::SessionPlaces places;
    places.folder = QDir(folder).absolutePath();
    places.user = checkingUser(places.folder, root);
    if (!root.isEmpty()) places.root = root;
    places.byRoot = byRoot;
    // The lines keep this order: the station's own checks, then the session's, then the school
    // share's, then the unread user file.
    std::vector<station::CheckLine> lines =
        station::checkStation(folder, byRoot, station::bootsIntoSession(places));
    for (station::CheckLine& line : station::checkSession(config, places))
        lines.push_back(std::move(line));
    for (station::CheckLine& line : station::checkSchoolShare(config, places.root))
        lines.push_back(std::move(line));
    // The unread user file joins the lines as a Problem, so it is printed among them and passed to
    // the verdict like any other line.
    if (!ignored.isEmpty()) lines.push_back({station::CheckLine::Result::Problem, ignored, {}});
    for (const station::CheckLine& line : lines)
        print(stdout, station::formatLine(line) + QLatin1Char('\n'));
    print(stdout, station::verdictText(lines) + QLatin1Char('\n'));
    // The exit status follows from the verdict over all lines, the 0, 3 or 1 the help text
    // describes.
    return station::exitStatus(station::verdictOf(lines));
}

int check(const Arguments& args, const station::StationConfig& config, const QString& ignored) {
    // The folder run would use, so that the check looks where the menu will start.
    const QString folder = !args.folder.isEmpty()     ? args.folder
                           : !config.folder.isEmpty() ? config.folder
                                                      : QDir::currentPath();
    // byRoot is fixed here, before runAsUser, so judge still knows root started the check after
    // the rights are taken.
    const bool byRoot = geteuid() == 0;
    std::optional<station::StationUser> user;
    if (!args.user.isEmpty()) {
        user = station::lookUpUser(args.user, args.root);
        // A named user missing from the system, or from the chroot with --root, is a usage error
        // with status 2.
        if (!user) return usageError(Main::tr("there is no user %1 on this system").arg(args.user));
    } else if (byRoot) {
        // In a chroot the station's user is the chroot's, whoever has that uid on this machine.
        user = station::folderOwner(folder, args.root);
    }
    // Root checking for a user other than root runs judge with that user's rights; a uid 0 owner,
    // or no owner found, leaves root judging as itself below.
    if (byRoot && user && user->uid != 0) {
        print(stdout, Main::tr("Checked for the station's user %1 (uid %2): root takes its "
                               "rights for the check.\n")
                          .arg(user->name)
                          .arg(user->uid));
        const int status =
            station::runAsUser(*user, [&] { return judge(folder, config, byRoot, args.root, ignored); });
        // A negative status means judge did not run to its end; both such cases are reported and
        // give status 1, as if nobody could sign in.
        if (status >= 0) return status;
        print(stderr, status == station::kCouldNotBecomeUser
                          ? Main::tr("%1: could not take the rights of the user %2 for the "
                                     "check\n")
                                .arg(QLatin1String(kName), user->name)
                          : Main::tr("%1: the check with the rights of the user %2 ended "
                                     "abnormally\n")
                                .arg(QLatin1String(kName), user->name));
        return 1;
    }
    // Only root gets past a --user naming someone else; root with a uid 0 user passes because the
    // uids match.
    if (user && user->uid != geteuid())
        return usageError(Main::tr("only root may check for another user than itself"));
    // In a chroot the names are the chroot's own.
    QString name = currentUserName();
    if (!args.root.isEmpty()) {
        const std::optional<station::StationUser> self =
            station::lookUpUser(QString::number(geteuid()), args.root);
        // Under --root a uid the chroot does not know prints as the uid alone.
        name = self ? self->name : QString();
    }
    print(stdout, Main::tr("Checked for the user %1 (uid %2), who runs the check.\n")
                      .arg(name.isEmpty() ? QString::number(geteuid()) : name)
                      .arg(geteuid()));
    return judge(folder, config, byRoot, args.root, ignored);
}

// A station run as root would give its students root's rights; a station without a display
// would fail at every start of the menu.
std::optional<int> refuseToStart(const Arguments& args, const QString& folder) {
    if (geteuid() == 0) {
        const QString user = stationUserHint(folder);
        // The hint names the command the user actually typed: the session script for session, else
        // this program with its verb.
        const QString verb = args.verb == QLatin1String("session")
                                 ? station::sessionScriptName()
                                 : QStringLiteral("%1 %2").arg(QLatin1String(kName), args.verb);
        print(stderr, user.isEmpty()
                          ? Main::tr("%1: the station does not run as root; start %2 as the "
                                     "station's own user (adduser station, chown it the station "
                                     "folder)\n")
                                .arg(QLatin1String(kName), verb)
                          : Main::tr("%1: the station does not run as root; start %2 as %3, the "
                                     "owner of %4: su %3 -c '%2'\n")
                                .arg(QLatin1String(kName), verb, user, folder));
        return 1;
    }
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    // Only the platforms that need a display server are checked: an unset QT_QPA_PLATFORM defaults
    // to one, while a platform such as offscreen passes without DISPLAY.
    const bool needsDisplay = platform.isEmpty() || platform.startsWith(QLatin1String("xcb")) ||
                              platform.startsWith(QLatin1String("wayland"));
    if (needsDisplay && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        print(stderr, Main::tr("%1: no display (DISPLAY is not set), so the menu cannot show: "
                               "start the station in its X session \"Rulevion station\"\n")
                          .arg(QLatin1String(kName)));
        return 1;
    }
    return std::nullopt;
}

int run(const Arguments& args, const station::StationConfig& config, const QString& ignored) {
    // The menu removes result files where it starts: never in a folder nobody chose, such as
    // the home folder a desktop starts programs in.
    const QString given = args.folder.isEmpty() ? config.folder : args.folder;
    if (given.isEmpty())
        return usageError(Main::tr("no station folder: name one, or set folder= in %1")
                              .arg(station::systemConfigFile()));
    // The absolute path is what the root and display checks report and what the shell and session
    // receive.
    const QString folder = QDir(given).absolutePath();
    if (const std::optional<int> refused = refuseToStart(args, folder)) return *refused;
    // menu= of the configuration wins; otherwise the installed menu found beside this command or
    // on PATH.
    const QString menu = config.menu.isEmpty() ? defaultMenuCommand() : config.menu;
    station::StationReporter reporter;
    // Said at every start, so that a file someone planted shows in the log.
    if (!ignored.isEmpty()) reporter.report(ignored);
    // run and session share every step above and differ only in whether the window manager and
    // keyboard are set up around the shell.
    if (args.verb == QLatin1String("session"))
        return station::runSession(config, folder, menu, reporter);
    return station::runShell(config, folder, menu, reporter);
}

// Like run, prefix needs a station folder named or in folder= and does not use the current one.
int prefix(const Arguments& args, const station::StationConfig& config) {
    const QString given = args.folder.isEmpty() ? config.folder : args.folder;
    if (given.isEmpty())
        return usageError(Main::tr("no station folder: name one, or set folder= in %1")
                              .arg(station::systemConfigFile()));
    // loadConfig has run first, so VDM_DRIVES already holds drives= of the configuration when the
    // environment had none.
    return station::prefixMain(QDir(given).absolutePath(),
                               QFile::decodeName(signin::drivesRoot().string().c_str()));
}

int showLog() {
    const station::LogFile log(station::logFilePath());
    const QByteArray text = log.readAll();
    // An empty or missing log is reported on stderr but is not a failure: the status stays 0.
    if (text.isEmpty()) {
        print(stderr,
              Main::tr("%1: nothing is logged in %2\n").arg(QLatin1String(kName), log.path()));
        return 0;
    }
    // The log's bytes are written unchanged, without decoding, and flushed so that all of them
    // reach a pipe before exit.
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The translator is loaded from the resources for the system locale as kName_ plus the
    // language; without a match the messages stay in English.
    QCoreApplication app(argc, argv);
    QTranslator translator;
    if (translator.load(QLocale(), QLatin1String(kName), QStringLiteral("_"),
                        QStringLiteral(":/i18n")))
        QCoreApplication::installTranslator(&translator);

    const QStringList words = QCoreApplication::arguments();
    // setup must be the very first argument; everything after it goes to setupMain untouched by
    // parse.
    if (words.size() > 1 && words[1] == QLatin1String("setup"))
        return station::setupMain(words.mid(2));
    Arguments args;
    if (const std::optional<int> done = parse(QCoreApplication::arguments(), args)) return *done;
    // log needs no configuration, so it is served before any file is read and a bad --config
    // cannot stop it.
    if (args.verb == QLatin1String("log")) return showLog();
    station::StationConfig config;
    QString ignored;
    if (!loadConfig(args, config, ignored)) return 2;
    if (args.verb == QLatin1String("prefix")) return prefix(args, config);
    // Everything that is neither log, prefix nor check is run or session, which run tells apart.
    return args.verb == QLatin1String("check") ? check(args, config, ignored)
                                               : run(args, config, ignored);
}
