/*
 * Checks that a station boots into its X session and can start what its configuration names. A
 * checker adds CheckLines in a fixed order: both commands, the installed session, the help PDF,
 * the window manager, the keyboard, autologin and the X server flags. File paths are taken under
 * places.root, so a system that is not booted can be judged. A program named without a slash is
 * looked up in the running process's PATH. shellWords splits commands here and in the share check.
 * checkSession adds the Wine prefix's lines after the checker's, and bootsIntoSession reuses the
 * autologin reading with an empty configuration.
 */
#include "SessionCheck.h"

#include "Cp1251.h"
#include "Drives.h"
#include "WindowsProgramCheck.h"
#include "WineCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <map>

namespace station {
namespace {

// Gives the messages the SessionCheck translation context, the one the share check also uses for
// the parts it names.
struct SessionCheck {
    Q_DECLARE_TR_FUNCTIONS(SessionCheck)
};
using Result = CheckLine::Result;

class SessionChecker {
public:
    SessionChecker(const StationConfig& config, const SessionPlaces& places)
        : config_(config), places_(places) {}

    std::vector<CheckLine> run() {
        checkCommand("exercises", config_.exercises, SessionCheck::tr("the driving exercises"));
        checkCommand("trainer", config_.trainer, SessionCheck::tr("the trainer's tools"));
        checkSessionInstalled();
        checkHelpInSession();
        checkWindowManager();
        checkKeyboard();
        checkAutologin();
        checkServerFlags();
        return lines_;
    }

    // True when an installed manager, lightdm or nodm, logs the station's user into the session. A
    // manager that is not installed counts for nothing.
    bool bootsIntoSession() const {
        const bool lightdm = QFileInfo::exists(system(QStringLiteral("usr/sbin/lightdm")));
        const bool nodm = QFileInfo::exists(system(QStringLiteral("usr/sbin/nodm")));
        return (lightdm && lightdmAutologin().isEmpty()) || (nodm && nodmAutologin().isEmpty());
    }

private:
    void add(Result result, const QString& text) { lines_.push_back({result, text, {}}); }
    // The line names the part that cannot start, so the menu can say which one.
    void wontStart(const QString& what, const QString& text) {
        lines_.push_back({Result::WontStart, text, what});
    }

    // For example, a root of /mnt/s turns usr/sbin/lightdm into /mnt/s/usr/sbin/lightdm.
    QString system(const QString& path) const { return QDir(places_.root).filePath(path); }

    // A bare name is searched in the running system's PATH, not under root. A name with a slash is
    // taken from the station folder when relative, and as it is when absolute. It must be an
    // executable file.
    QString findProgram(const QString& program) const {
        if (!program.contains(QLatin1Char('/'))) return QStandardPaths::findExecutable(program);
        const QFileInfo info(QDir(places_.folder).filePath(program));
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }

    void checkCommand(const char* key, const QString& command, const QString& what) {
        if (command.trimmed().isEmpty()) {
            wontStart(what,
                      SessionCheck::tr("%1= is not set, so %2 do not start and the menu says so: "
                                       "set it in the station's configuration")
                          .arg(QLatin1String(key), what));
            return;
        }
        QStringList words = shellWords(command);
        // Assignments and exec in front are the shell's; the program comes after them.
        static const QRegularExpression assignment(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*="));
        // For example, LANG=ru_RU.UTF-8 exec wine C:\x.exe leaves wine as the program and the
        // Windows path as its argument.
        while (!words.isEmpty() && (assignment.match(words.first()).hasMatch() ||
                                    words.first() == QLatin1String("exec")))
            words.removeFirst();
        // A command made only of assignments and exec adds no line.
        if (words.isEmpty()) return;
        const QString program = words.takeFirst();
        const QString found = findProgram(program);
        if (found.isEmpty()) {
            wontStart(what,
                      SessionCheck::tr("%1=%2: the program %3 is not installed or not executable, "
                                       "so %4 cannot start")
                          .arg(QLatin1String(key), command, program, what));
            return;
        }
        // Any file name starting with wine, such as wine64, goes on to the Windows path check; any
        // other program found passes as it is.
        if (!QFileInfo(program).fileName().startsWith(QLatin1String("wine"))) {
            add(Result::Passed, SessionCheck::tr("%1=: %2").arg(QLatin1String(key), found));
            return;
        }
        checkWindowsProgram(key, command, words, what);
    }

    // wine's argument: a Windows path the drives must map onto a file.
    void checkWindowsProgram(const char* key, const QString& command, const QStringList& args,
                             const QString& what) {
        static const QRegularExpression windowsPath(QStringLiteral("^[A-Za-z]:[\\\\/]"));
        // Only the first argument that looks like a Windows path is judged; the return below ends
        // the loop after it.
        for (const QString& arg : args) {
            if (!windowsPath.match(arg).hasMatch()) continue;
            const std::filesystem::path host =
                signin::hostPath(text::fromUtf8(arg.toStdString()));
            const QString shown = QFile::decodeName(QByteArray::fromStdString(host.string()));
            if (QFileInfo(shown).isFile())
                judgeWindowsProgram({QLatin1String(key), command, arg, shown, what});
            else
                wontStart(what,
                          SessionCheck::tr("%1=%2: %3 is %4 on this system, which does not exist, "
                                           "so %5 cannot start: install the program there, or "
                                           "correct drives= or the command")
                              .arg(QLatin1String(key), command, arg, shown, what));
            return;
        }
        add(Result::Passed,
            SessionCheck::tr("%1=: wine (no Windows path to check)").arg(QLatin1String(key)));
    }

    void judgeWindowsProgram(const WindowsProgram& program) {
        WinePlaces wine{places_.root, places_.winePrefix, places_.byRoot};
        // With no prefix given, the default one for root is used, with an empty root standing for
        // the booted system.
        if (wine.prefix.isEmpty())
            wine.prefix = defaultWinePrefix(places_.root == QLatin1String("/") ? QString()
                                                                                : places_.root);
        for (CheckLine& line : station::checkWindowsProgram(program, wine))
            lines_.push_back(std::move(line));
    }

    void checkSessionInstalled() {
        const QString desktop = system(
            QStringLiteral("usr/share/xsessions/%1.desktop").arg(QLatin1String(kSessionName)));
        // Both are needed: the script found in PATH and the .desktop file under root.
        if (QStandardPaths::findExecutable(sessionScriptName()).isEmpty() ||
            !QFileInfo::exists(desktop))
            add(Result::Problem,
                SessionCheck::tr("the X session \"Rulevion station\" is not installed (%1, "
                                 "%2): install the package rulevion-menu")
                    .arg(sessionScriptName(), desktop));
        else
            add(Result::Passed, SessionCheck::tr("X session \"Rulevion station\""));
    }

    // In the session the menu shows the help itself: it needs a PDF, no viewer.
    void checkHelpInSession() {
        QFile pdf(QDir(places_.folder).filePath(QStringLiteral("vdm03.pdf")));
        if (!pdf.open(QIODevice::ReadOnly)) return;  // the station's own check names it
        // The first five bytes must be the PDF signature; a short or other file is a problem.
        if (pdf.read(5) == "%PDF-")
            add(Result::Passed, SessionCheck::tr("help in the session: vdm03.pdf, shown by the "
                                                 "menu itself"));
        else
            add(Result::Problem, SessionCheck::tr("vdm03.pdf is not a PDF, so the help shows "
                                                  "nothing: cp /usr/share/rulevion/vdm03.pdf "
                                                  "into the station folder"));
    }

    void checkWindowManager() {
        // Only the command's first word is looked for; its arguments are not judged.
        const QString program = shellWords(config_.windowManager).value(0);
        if (program.isEmpty())
            add(Result::Problem,
                SessionCheck::tr("window-manager= is empty: without a window manager the "
                                 "help and the boxes may not get the keyboard"));
        else if (findProgram(program).isEmpty())
            add(Result::Problem,
                SessionCheck::tr("the window manager %1 is not installed, so the help and "
                                 "the boxes may not get the keyboard: apt install %1")
                    .arg(program));
        else
            add(Result::Passed, SessionCheck::tr("window manager %1").arg(program));
    }

    // Stops at the first problem: empty layouts, then a missing setxkbmap, then unknown layouts,
    // then an unknown switch option.
    void checkKeyboard() {
        if (config_.layouts.isEmpty()) {
            add(Result::Problem,
                SessionCheck::tr("layouts= is empty: the session keeps the X server's "
                                 "keyboard, which may not type Cyrillic"));
            return;
        }
        if (QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty()) {
            add(Result::Problem,
                SessionCheck::tr("setxkbmap is missing, so the session cannot set the "
                                 "keyboard layouts: apt install x11-xkb-utils"));
            return;
        }
        QStringList missing;
        for (const QString& layout : config_.layouts.split(QLatin1Char(','))) {
            // The variant in parentheses is cut off, so us(intl) looks for the symbols file us. An
            // empty item, as in ,ru, counts as missing.
            const QString name = layout.section(QLatin1Char('('), 0, 0).trimmed();
            if (name.isEmpty() ||
                !QFileInfo::exists(system(QStringLiteral("usr/share/X11/xkb/symbols/") + name)))
                missing << layout.trimmed();
        }
        if (!missing.isEmpty()) {
            add(Result::Problem,
                SessionCheck::tr("layouts=%1: no keyboard layout %2 (apt install xkb-data, "
                                 "or correct the name)")
                    .arg(config_.layouts, missing.join(QStringLiteral(", "))));
            return;
        }
        if (!config_.layoutSwitch.isEmpty() && !knownOption(config_.layoutSwitch)) {
            add(Result::Problem,
                SessionCheck::tr("layout-switch=%1 is not a keyboard option of this "
                                 "system: see /usr/share/X11/xkb/rules/evdev.lst, e.g. "
                                 "grp:alt_shift_toggle")
                    .arg(config_.layoutSwitch));
            return;
        }
        add(Result::Passed,
            SessionCheck::tr("keyboard layouts %1, switched by %2")
                .arg(config_.layouts, config_.layoutSwitch.isEmpty() ? SessionCheck::tr("nothing")
                                                                     : config_.layoutSwitch));
    }

    // The first word of each line of the rules list is compared. When the list cannot be read,
    // every option counts as unknown.
    bool knownOption(const QString& option) const {
        QFile list(system(QStringLiteral("usr/share/X11/xkb/rules/evdev.lst")));
        if (!list.open(QIODevice::ReadOnly)) return false;
        for (const QByteArray& line : list.readAll().split('\n'))
            if (line.trimmed().split(' ').value(0) == option.toUtf8()) return true;
        return false;
    }

    // lightdm is asked first, and the first manager that logs in gives the one passed line. Only
    // when every installed manager fails are their reasons joined into one Problem.
    void checkAutologin() {
        const bool lightdm = QFileInfo::exists(system(QStringLiteral("usr/sbin/lightdm")));
        const bool nodm = QFileInfo::exists(system(QStringLiteral("usr/sbin/nodm")));
        if (!lightdm && !nodm) {
            add(Result::Problem,
                SessionCheck::tr("no display manager (lightdm or nodm) is installed, so the "
                                 "machine does not boot into the menu: see the guide, "
                                 "\"Boot into the menu\""));
            return;
        }
        QStringList wrong;
        if (lightdm) {
            const QString why = lightdmAutologin();
            if (why.isEmpty()) {
                add(Result::Passed,
                    SessionCheck::tr("lightdm starts the session for %1").arg(places_.user));
                return;
            }
            wrong << why;
        }
        if (nodm) {
            const QString why = nodmAutologin();
            if (why.isEmpty()) {
                add(Result::Passed,
                    SessionCheck::tr("nodm starts the session for %1").arg(places_.user));
                return;
            }
            wrong << why;
        }
        add(Result::Problem, wrong.join(QStringLiteral("; ")));
    }

    // The X server's own keys: a console switch, and its end by Ctrl+Alt+Backspace where the
    // keyboard still binds it. Later files win, as the server reads them.
    void checkServerFlags() {
        // xorg.conf comes first, then each conf.d folder in name order.
        QStringList files{system(QStringLiteral("etc/X11/xorg.conf"))};
        for (const char* dir : {"usr/share/X11/xorg.conf.d", "etc/X11/xorg.conf.d"}) {
            const QDir d(system(QLatin1String(dir)));
            for (const QString& name :
                 d.entryList({QStringLiteral("*.conf")}, QDir::Files, QDir::Name))
                files << d.filePath(name);
        }
        std::map<QString, bool> flags;
        static const QRegularExpression option(
            QStringLiteral("^\\s*Option\\s+\"([^\"]+)\"(?:\\s+\"([^\"]*)\")?"),
            QRegularExpression::CaseInsensitiveOption);
        for (const QString& file : files) {
            QFile in(file);
            if (!in.open(QIODevice::ReadOnly)) continue;
            bool inFlags = false;
            for (const QByteArray& raw : in.readAll().split('\n')) {
                // Text after # is cut off before the line is read.
                const QString line = QString::fromUtf8(raw).section(QLatin1Char('#'), 0, 0).trimmed();
                if (line.startsWith(QLatin1String("Section"), Qt::CaseInsensitive))
                    inFlags = line.contains(QLatin1String("\"ServerFlags\""), Qt::CaseInsensitive);
                else if (line.startsWith(QLatin1String("EndSection"), Qt::CaseInsensitive))
                    inFlags = false;
                const QRegularExpressionMatch m = option.match(line);
                if (!inFlags || !m.hasMatch()) continue;
                // Keys are lowercased, so case does not matter. An Option with no value, or any
                // value but false, off, no or 0, counts as on: Option "DontZap" alone sets it.
                const QString value = m.captured(2).toLower();
                flags[m.captured(1).toLower()] =
                    !(value == QLatin1String("false") || value == QLatin1String("off") ||
                      value == QLatin1String("no") || value == QLatin1String("0"));
            }
        }
        QStringList missing;
        // Both flags must be present and on; one missing or off is named in the problem.
        for (const char* flag : {"DontVTSwitch", "DontZap"}) {
            const auto it = flags.find(QString::fromLatin1(flag).toLower());
            if (it == flags.end() || !it->second) missing << QLatin1String(flag);
        }
        if (missing.isEmpty())
            add(Result::Passed, SessionCheck::tr("the X server switches no consoles and ignores "
                                                 "Ctrl+Alt+Backspace (DontVTSwitch, DontZap)"));
        else
            add(Result::Problem,
                SessionCheck::tr("the X server's ServerFlags lack %1, so a student may reach a "
                                 "console or end the session before the session's keyboard is "
                                 "set: rulevion-station setup writes them, or see the guide, "
                                 "\"Boot into the menu\"")
                    .arg(missing.join(QStringLiteral(", "))));
    }

    // Empty when lightdm logs the station's user into the session; else what is wrong.
    QString lightdmAutologin() const {
        // lightdm reads these in this order, a later value winning.
        QStringList files;
        for (const char* dir : {"usr/share/lightdm/lightdm.conf.d", "etc/lightdm/lightdm.conf.d"}) {
            const QDir d(system(QLatin1String(dir)));
            for (const QString& name :
                 d.entryList({QStringLiteral("*.conf")}, QDir::Files, QDir::Name))
                files << d.filePath(name);
        }
        files << system(QStringLiteral("etc/lightdm/lightdm.conf"));
        QString user;
        QString session;
        for (const QString& file : files) {
            QFile in(file);
            if (!in.open(QIODevice::ReadOnly)) continue;
            bool seat = false;
            for (const QByteArray& raw : in.readAll().split('\n')) {
                const QString line = QString::fromUtf8(raw).trimmed();
                if (line.startsWith(QLatin1Char('['))) {
                    // Only the [Seat:*] and [SeatDefaults] sections count; any other section's
                    // keys are ignored until the next seat section.
                    seat = line == QLatin1String("[Seat:*]") ||
                           line == QLatin1String("[SeatDefaults]");
                    continue;
                }
                if (!seat || line.startsWith(QLatin1Char('#'))) continue;
                const QString key = line.section(QLatin1Char('='), 0, 0).trimmed();
                const QString value = line.section(QLatin1Char('='), 1).trimmed();
                // Across files and sections the last value read is kept.
                if (key == QLatin1String("autologin-user")) user = value;
                if (key == QLatin1String("autologin-session")) session = value;
            }
        }
        if (user == places_.user && session == QLatin1String(kSessionName)) return {};
        return SessionCheck::tr(
                   "lightdm does not start the session for %1 (autologin-user=%2, "
                   "autologin-session=%3): write /etc/lightdm/lightdm.conf.d/"
                   "50-rulevion-station.conf as the guide shows")
            .arg(places_.user, user, session);
    }

    QString nodmAutologin() const {
        QFile in(system(QStringLiteral("etc/default/nodm")));
        QString enabled, user, session;
        if (in.open(QIODevice::ReadOnly)) {
            for (const QByteArray& raw : in.readAll().split('\n')) {
                const QString line = QString::fromUtf8(raw).trimmed();
                // One pair of surrounding quotes is removed, so NODM_USER="student" gives student.
                // A line without = yields an empty value.
                QString value = line.section(QLatin1Char('='), 1).trimmed();
                if (value.size() >= 2 &&
                    (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))))
                    value = value.mid(1, value.size() - 2);
                const QString key = line.section(QLatin1Char('='), 0, 0).trimmed();
                if (key == QLatin1String("NODM_ENABLED")) enabled = value;
                if (key == QLatin1String("NODM_USER")) user = value;
                if (key == QLatin1String("NODM_XSESSION")) session = value;
            }
        }
        // The session is compared by file name only, so the script passes from any folder. A
        // missing file leaves all three values empty, which fails.
        if (enabled == QLatin1String("true") && user == places_.user &&
            QFileInfo(session).fileName() == sessionScriptName())
            return {};
        return SessionCheck::tr(
                   "nodm does not start the session for %1 (NODM_ENABLED=%2, NODM_USER=%3, "
                   "NODM_XSESSION=%4): set them in /etc/default/nodm as the guide shows")
            .arg(places_.user, enabled, user, session);
    }

    const StationConfig& config_;
    const SessionPlaces& places_;
    std::vector<CheckLine> lines_;
};

}  // namespace

QString sessionScriptName() {
    return QFileInfo(QLatin1String(kSessionScript)).fileName();
}

// Splits as a POSIX shell does for quotes and backslashes, with no expansions. Single quotes keep
// everything inside them. Inside double quotes a backslash escapes only a double quote, a
// backslash, $ or a backtick, so two backslashes give one. Outside quotes a backslash keeps the
// next character. An unclosed quote keeps the rest of the text in the word.
QStringList shellWords(const QString& command) {
    QStringList words;
    QString word;
    bool inWord = false;
    QChar quote;
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else if (quote == QLatin1Char('"') && c == QLatin1Char('\\') &&
                     i + 1 < command.size() && QStringLiteral("\"\\$`").contains(command[i + 1]))
                word += command[++i];
            else
                word += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            // Setting inWord here makes an empty pair of quotes give an empty word.
            inWord = true;
        } else if (c == QLatin1Char('\\') && i + 1 < command.size()) {
            // A lone backslash at the very end fails this test and is kept as an ordinary
            // character below.
            word += command[++i];
            inWord = true;
        } else if (c.isSpace()) {
            if (inWord) words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words << word;
    return words;
}

std::vector<CheckLine> checkSession(const StationConfig& config, const SessionPlaces& places) {
    std::vector<CheckLine> lines = SessionChecker(config, places).run();
    // The Wine prefix's lines always come after the checker's.
    for (CheckLine& line : checkWinePrefix(config, places)) lines.push_back(std::move(line));
    return lines;
}

bool bootsIntoSession(const SessionPlaces& places) {
    // An empty configuration is enough, as the autologin reading uses only the places.
    return SessionChecker(StationConfig(), places).bootsIntoSession();
}

}  // namespace station
