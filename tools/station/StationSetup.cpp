/*
 * Makes a machine a station from the words after "setup". setupMain parses and checks them into
 * SetupOptions and requires root. It reads any password file, then hands the options to SetupRun.
 * SetupRun::run first calls prepare, which checks the password, builds the students database and
 * calls prepareShare, all before any change to the system. It then runs the inherited SetupSteps
 * steps in a fixed order and stops at the first that fails. It ends by running the check as the
 * station's user. Exit status is 0 on success, 1 on a failed step and 2 on a usage error.
 */
#include "StationSetup.h"

#include "ChildAsUser.h"
#include "ClassListWriter.h"
#include "Console.h"
#include "DatabasePaths.h"
#include "PasswordFile.h"
#include "PasswordInput.h"
#include "SessionCheck.h"
#include "SetupSteps.h"
#include "StationConfig.h"
#include "StationUser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>

namespace station {
namespace {

// Holds no data; Q_DECLARE_TR_FUNCTIONS gives it a tr() so every message in this file is
// translated under the context "Setup".
struct Setup {
    Q_DECLARE_TR_FUNCTIONS(Setup)
};

constexpr const char* kName = kProgramName;
// The usage and the check name the system's configuration file so.
constexpr const char* kConfigFile = kSystemConfigFile;

// %1 is the program name and %2 the system configuration file. The share and programs options are
// described by shareUsage, which --help prints after this text.
QString usage() {
    return Setup::tr(
               "Usage: %1 setup [--list FILE] [--password-file FILE] [--user NAME]\n"
               "                        [--folder DIR] [--drives DIR] [--root DIR] [--wine]\n"
               "                        [--share SHARE [--share-user NAME]] [--programs DIR]\n"
               "\n"
               "Makes this machine a station, as root, once the package is installed: the\n"
               "station's user and folder, the monitor file (drive C:), the help document, the\n"
               "trainer's password file, the drive folders and the students database, the\n"
               "configuration %2, autologin into the session \"Rulevion station\" (nodm or\n"
               "lightdm, whichever is installed), the X server's flags against console switching\n"
               "and Ctrl+Alt+Backspace, Ctrl+Alt+Del and the SysRq keys turned off. When a\n"
               "command runs Wine: Wine for 32-bit programs (i386 packages), the locale\n"
               "ru_RU.UTF-8 and the Wine prefix, made now as the station's user where this\n"
               "machine runs 32-bit programs, and by a unit at every boot before the menu.\n"
               "Each step changes only what differs, so it may be run again at any time, for\n"
               "instance with a new class list. At the end it runs the check as the station's\n"
               "user and says what is left to do; then reboot.\n"
               "\n"
               "--list FILE     the class list, any format rulevion-jetwriter reads; without it\n"
               "                the students database there is stays\n"
               "--password-file FILE\n"
               "                the trainer's password (digits), the first line of FILE;\n"
               "                without it the password file there is stays, else it is\n"
               "                asked for (not shown as typed)\n"
               "--password N    the same on the command line, where every user sees it in\n"
               "                ps: use --password-file\n"
               "--user NAME     the station's user (default station), made when missing\n"
               "--folder DIR    the station folder (default /srv/station)\n"
               "--drives DIR    the folder holding the Windows drives (default /mnt)\n"
               "--root DIR      set up the system in DIR instead of / (a chroot)\n"
               "--wine          Wine and its prefix even when no command runs Wine\n"
               "\n"
               "Exit status: 0 when every step is done, 1 when one failed (it says which and\n"
               "why; nothing after it is changed), 2 for a usage error.\n")
        .arg(QLatin1String(kName), QLatin1String(kConfigFile));
}

// The school's share and programs, apart from the rest so that the usage above keeps its words.
QString shareUsage() {
    // Printed only by --help, directly after usage(), so it starts with a blank line.
    return Setup::tr(
        "\n"
        "The school's programs on drive C: (/mnt/c with the default --drives):\n"
        "--share //server/share   mount the school's share (CIFS) there from /etc/fstab, at\n"
        "                         boot or when first reached; server:/folder: NFS; none:\n"
        "                         setup's line is removed\n"
        "--share-user NAME        the share's user (NAME or DOMAIN\\NAME), kept with its\n"
        "                         password in /etc/rulevion/share-credentials, root's alone;\n"
        "                         without it a share set before keeps its user, else it is\n"
        "                         mounted as a guest\n"
        "--share-password-file FILE\n"
        "                         the share's password, the first line of FILE; without it\n"
        "                         it is asked for (not shown as typed)\n"
        "--programs DIR           copy the school's programs (the folder dat_ulmo and what\n"
        "                         is beside it) from DIR onto drive C:, for a station or\n"
        "                         image without a share\n");
}

// Every usage error goes to stderr with a pointer to --help and makes the exit status 2,
// separating it from a failed step (1).
int usageError(const QString& what) {
    print(stderr,
          Setup::tr("%1 setup: %2\nTry '%1 setup --help'.\n").arg(QLatin1String(kName), what));
    return 2;
}

// The trainer's password, typed twice without echo; nothing when the two differ, a line is too
// long or the input ends (said here, never with what was typed).
std::optional<QString> askPassword() {
    // The second prompt is shown only when the first line was typed. The result is the first line
    // only when both were typed and are equal.
    QString first, again;
    HiddenLine got = readHiddenLine(Setup::tr("The trainer's password (digits): "), first);
    if (got == HiddenLine::Typed)
        got = readHiddenLine(Setup::tr("The same password again: "), again);
    if (got == HiddenLine::Typed && first == again) return first;
    // The message depends on the last result. TooLong means a line was over the limit; Typed means
    // both lines arrived but differ; anything else means the input ended without a password. For
    // example, typing "123" and then ending the input gives "no password was typed".
    print(stderr, (got == HiddenLine::TooLong
                       ? Setup::tr("%1 setup: the line typed is longer than %2 characters, so it "
                                   "is no password; nothing is changed\n")
                             .arg(QLatin1String(kName))
                             .arg(kPasswordLineLimit)
                   : got == HiddenLine::Typed
                       ? Setup::tr("%1 setup: the two passwords differ; nothing is changed\n")
                             .arg(QLatin1String(kName))
                       : Setup::tr("%1 setup: no password was typed; nothing is changed\n")
                             .arg(QLatin1String(kName))));
    return std::nullopt;
}

// Why `text` cannot be the trainer's password; empty when it can. The text itself is never
// said: it may be the password meant, a typing mistake away.
QString passwordProblem(const QString& text, std::int32_t& value) {
    // Returns the reason as text and fills value with the number when the result is Ok. prepare
    // uses value only after an empty reason.
    switch (trainer::checkTypedPassword(text.toStdString(), value)) {
        case trainer::TypedPassword::Ok: return {};
        case trainer::TypedPassword::Empty: return Setup::tr("the password is empty");
        case trainer::TypedPassword::NotDigits:
            return Setup::tr("the password is not digits only, and the password field takes "
                             "digits only");
        case trainer::TypedPassword::TooLong:
            return Setup::tr("the password is longer than the %1 digits the password field "
                             "takes")
                .arg(trainer::passwordFieldLength());
        case trainer::TypedPassword::TooLarge:
            // 2147483647 is the largest std::int32_t, the type that value has.
            return Setup::tr("the password is larger than 2147483647");
    }
    // Reached only when the result matches none of the cases, and then answers like Ok.
    return {};
}

// Private inheritance: the steps, fields and helpers come from SetupSteps and are reached only
// through run.
class SetupRun : SetupSteps {
public:
    explicit SetupRun(SetupOptions options) : SetupSteps(std::move(options)) {}

    int run() {
        // prepare fills passwordBytes_ and the database fields, so it must come before the steps.
        if (!prepare()) return 1;
        // && stops at the first step that returns false, so no later step runs and the status is
        // 1. The order here is the order in which the steps change the system.
        if (!(user() && folder() && drives() && programs() && share() && configuration() &&
              autologin() && protections() && wine()))
            return 1;
        // Runs only after every step succeeded; whatever the check reports, the status stays 0.
        runCheck();
        sayWhatIsLeft();
        return 0;
    }

private:
    // What needs no change of the system: the password and the database, made before any
    // change, so that a bad list or password leaves the machine as it was.
    bool prepare() {
        const QString passwordFile =
            at(o_.folder + QLatin1Char('/') + QLatin1String(trainer::kPasswordFile));
        bool typedPassword = false;
        // With no password given, an existing password file that parses as Ok is kept and
        // passwordBytes_ stays untouched.
        if (o_.password.isEmpty()) {
            const std::optional<QByteArray> existing = contents(passwordFile);
            const bool usable = existing && trainer::parsePasswordFile(existing->toStdString())
                                                    .status == trainer::PasswordFileStatus::Ok;
            if (!usable) {
                // Without a terminal nobody can be asked, so setup fails before any change.
                if (!isatty(STDIN_FILENO)) {
                    print(stderr, Setup::tr("%1 setup: the station has no trainer's password "
                                            "yet: give it with --password-file FILE\n")
                                      .arg(QLatin1String(kName)));
                    return false;
                }
                const std::optional<QString> typed = askPassword();
                if (!typed) return false;
                o_.password = *typed;
                typedPassword = true;
            }
        }
        // typedPassword covers a password typed empty twice. The two lines match, so askPassword
        // returns an empty string, and passwordProblem then rejects it as empty instead of keeping
        // the old file.
        if (!o_.password.isEmpty() || typedPassword) {
            std::int32_t value = 0;
            const QString why = passwordProblem(o_.password, value);
            if (!why.isEmpty()) {
                print(stderr, Setup::tr("%1 setup: %2; nothing is changed\n")
                                  .arg(QLatin1String(kName), why));
                return false;
            }
            // The bytes are built from the checked number, not from the typed text.
            passwordBytes_ = QByteArray::fromStdString(trainer::passwordFileBytes(value));
        }
        // The database is built only when a class list was given; without one, database_ and
        // haveDatabase_ are left alone.
        if (!o_.list.isEmpty() && !writeDatabase()) return false;
        return prepareShare();
    }

    bool writeDatabase() {
        // A rulevion-jetwriter beside the running program is preferred to one found on PATH;
        // findExecutable gives an empty string when there is none.
        QString writer = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral("rulevion-jetwriter"));
        if (!QFileInfo(writer).isExecutable())
            writer = QStandardPaths::findExecutable(QStringLiteral("rulevion-jetwriter"));
        if (writer.isEmpty())
            return fail(Setup::tr("rulevion-jetwriter is not installed: install the package "
                                  "rulevion-menu"));
        WrittenDatabase written = writeStudentsDatabase(writer, o_.list);
        if (!written.bytes) {
            // An empty error selects the message that points to output already printed above it.
            // Otherwise the writer's error is shown.
            print(stderr, written.error.isEmpty()
                              ? Setup::tr("%1 setup: the class list %2 cannot be used (see "
                                          "above); nothing is changed\n")
                                    .arg(QLatin1String(kName), o_.list)
                              : Setup::tr("%1 setup: %2; nothing is changed\n")
                                    .arg(QLatin1String(kName), written.error));
            return false;
        }
        database_ = std::move(*written.bytes);
        // Set only here, after the bytes are stored.
        haveDatabase_ = true;
        return true;
    }

    // The check as the station's user sees the station, from the system set up.
    void runCheck() {
        // Prints a heading, then runs this same program's check subcommand as the station's user
        // and reports only a failure to start it.
        print(stdout, Setup::tr("\nThe check, as %1:\n").arg(o_.user));
        // The groups are the set-up system's, read from its own group file.
        ChildCredentials as{account_.uid, account_.gid, account_.groups};
        QStringList args;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // HOME, USER and LOGNAME are set to the station's user. XDG_CONFIG_HOME and VDM_DRIVES are
        // removed so values from root's environment do not reach the check.
        env.insert(QStringLiteral("HOME"), at(account_.home));
        env.insert(QStringLiteral("USER"), o_.user);
        env.insert(QStringLiteral("LOGNAME"), o_.user);
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.remove(QStringLiteral("VDM_DRIVES"));
        // Under a chroot the configuration file, the root and the drives folder are passed
        // explicitly. VDM_DRIVES is set only in this case.
        if (chrooted()) {
            // The system's paths are the root's here, which only the command line can say.
            args << QStringLiteral("--config") << at(QLatin1String(kConfigFile)) << QStringLiteral("--root")
                 << o_.root;
            env.insert(QStringLiteral("VDM_DRIVES"), at(o_.drives));
        }
        args << QStringLiteral("check") << at(o_.folder);
        // Runs in its own session with "/" as working directory.
        const int status = runProgramInOwnSession(as, QCoreApplication::applicationFilePath(), args,
                                                  env, QStringLiteral("/"));
        // Other exit statuses are not examined here.
        if (status == kChildCouldNotStart)
            print(stderr, Setup::tr("%1 setup: the check cannot start as %2\n")
                              .arg(QLatin1String(kName), o_.user));
    }
};

}  // namespace

int setupMain(const QStringList& args) {
    SetupOptions o;
    QString passwordFile;
    // Options may come in any order, and a repeated option keeps its last value.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Returns at once, but only if no earlier word was already rejected; for example, "--bogus
        // --help" gives the usage error and status 2.
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            print(stdout, usage() + shareUsage());
            return 0;
        }
        if (arg == QLatin1String("--wine")) {
            o.wine = true;
            continue;
        }
        QString* target = nullptr;
        // Each name takes a value either as the next word or after "=". For example,
        // "--user=kiosk" gives mid(6 + 1) = "kiosk". "--password-file" neither equals "--password"
        // nor starts with "--password=", so the two names never collide.
        for (const auto& [name, field] :
             {std::pair{"--list", &o.list}, std::pair{"--password", &o.password},
              std::pair{"--password-file", &passwordFile},
              std::pair{"--user", &o.user}, std::pair{"--folder", &o.folder},
              std::pair{"--drives", &o.drives}, std::pair{"--root", &o.root},
              std::pair{"--share", &o.share}, std::pair{"--share-user", &o.shareUser},
              std::pair{"--share-password-file", &o.sharePasswordFile},
              std::pair{"--programs", &o.programs}}) {
            if (arg == QLatin1String(name)) {
                // Consumes the following word as the value; when there is none the exit status is
                // 2.
                if (++i == args.size())
                    return usageError(Setup::tr("%1 needs a value").arg(QLatin1String(name)));
                target = field;
                *target = args[i];
            } else if (arg.startsWith(QLatin1String(name) + QLatin1Char('='))) {
                target = field;
                *target = arg.mid(qsizetype(std::strlen(name)) + 1);
            }
        }
        // target stays null only when no name in the table matched.
        if (!target) return usageError(Setup::tr("unknown argument %1").arg(arg));
    }
    // The name is at most 32 characters: a small letter or _ first, then small letters, digits, _
    // or -. "root" is refused.
    static const QRegularExpression userName(QStringLiteral("^[a-z_][a-z0-9_-]{0,31}$"));
    if (!userName.match(o.user).hasMatch() || o.user == QLatin1String("root"))
        return usageError(Setup::tr("%1 cannot be the station's user: a name of small Latin "
                                    "letters, digits, - and _, not root")
                              .arg(o.user));
    // Only --folder and --drives are checked this way. They must be absolute and contain no
    // newline, then cleanPath tidies them, e.g. "/srv//station/" becomes "/srv/station".
    for (QString* path : {&o.folder, &o.drives}) {
        if (!path->startsWith(QLatin1Char('/')) || path->contains(QLatin1Char('\n')))
            return usageError(Setup::tr("%1 is not an absolute path").arg(*path));
        *path = QDir::cleanPath(*path);
    }
    // --root is tested as given, relative paths included, and must already be a folder.
    if (!QFileInfo(o.root).isDir())
        return usageError(Setup::tr("--root %1 is not a folder").arg(o.root));
    // Relative --list and --programs values are resolved against the current working directory.
    if (!o.list.isEmpty()) o.list = QFileInfo(o.list).absoluteFilePath();
    if (!o.programs.isEmpty()) o.programs = QFileInfo(o.programs).absoluteFilePath();
    if ((!o.shareUser.isEmpty() || !o.sharePasswordFile.isEmpty()) && o.share.isEmpty())
        return usageError(Setup::tr("--share-user and --share-password-file need --share"));
    if (!o.password.isEmpty() && !passwordFile.isEmpty())
        return usageError(Setup::tr("--password and --password-file: give one of them"));
    // Comes after every usage check, so an unprivileged user still gets status 2 for a bad command
    // line.
    if (geteuid() != 0) {
        print(stderr, Setup::tr("%1 setup: only root can set a station up: sudo %1 setup …\n")
                          .arg(QLatin1String(kName)));
        return 1;
    }
    // The password file is read before anything is changed. A failure ends with status 1, and the
    // file's first line replaces any password option.
    if (!passwordFile.isEmpty()) {
        QString error;
        const std::optional<QString> password = readPasswordFile(passwordFile, error);
        if (!password) {
            print(stderr, Setup::tr("%1 setup: %2; nothing is changed\n")
                              .arg(QLatin1String(kName), error));
            return 1;
        }
        o.password = *password;
    }
    return SetupRun(std::move(o)).run();
}

}  // namespace station
