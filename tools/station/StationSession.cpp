#include "StationSession.h"

#include "ShellContract.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/dpms.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace station {
namespace {

struct Session {
    Q_DECLARE_TR_FUNCTIONS(Session)
};

// How long each part of the end may take before it is killed: the shell after a stop (it passes
// the stop on to the menu or the command), the window manager, and what is left after both.
constexpr std::chrono::milliseconds kShellDeadline{5000};
constexpr std::chrono::milliseconds kWindowManagerDeadline{3000};
constexpr std::chrono::milliseconds kLeftoverDeadline{3000};
constexpr std::chrono::milliseconds kKilledDeadline{2000};

// A program the session needs for a moment; its output goes to the report on failure.
bool runTool(const QString& program, const QStringList& args, Reporter& reporter,
             const QString& what) {
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        reporter.report(Session::tr("%1: %2 is not installed").arg(what, program));
        return false;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
    }
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return true;
    reporter.report(Session::tr("%1: %2 %3 failed: %4")
                        .arg(what, program, args.join(QLatin1Char(' ')),
                             QString::fromLocal8Bit(p.readAll()).simplified()));
    return false;
}

// A station shows its menu all day; the screen must not go blank or dark under a student.
void keepScreenOn(xcb_connection_t* display) {
    xcb_set_screen_saver(display, 0, 0, XCB_BLANKING_NOT_PREFERRED, XCB_EXPOSURES_DEFAULT);
    const xcb_query_extension_reply_t* dpms = xcb_get_extension_data(display, &xcb_dpms_id);
    if (dpms && dpms->present) xcb_dpms_disable(display);
    xcb_flush(display);
}

// The keymap setxkbmap prints, with Backspace and F1…F12 giving nothing at their Ctrl+Alt level;
// empty when it holds no symbols section.
QByteArray withConsoleChordsSwallowed(const QByteArray& keymap) {
    const qsizetype section = keymap.indexOf("xkb_symbols");
    const qsizetype include = section < 0 ? -1 : keymap.indexOf("include", section);
    const qsizetype open = include < 0 ? -1 : keymap.indexOf('"', include);
    const qsizetype close = open < 0 ? -1 : keymap.indexOf('"', open + 1);
    if (close < 0) return {};
    QByteArray keys = "\n    key <BKSP> { type= \"CTRL+ALT\", symbols[Group1]= [ BackSpace, "
                      "BackSpace, NoSymbol, NoSymbol, VoidSymbol ] };";
    for (int f = 1; f <= 12; ++f) {
        const QByteArray name = "F" + QByteArray::number(f);
        keys += "\n    key <FK" + QByteArray::number(f).rightJustified(2, '0') +
                "> { type= \"CTRL+ALT\", symbols[Group1]= [ " + name + ", " + name + ", " + name +
                ", " + name + ", VoidSymbol ] };";
    }
    return keymap.left(close + 1) + keys + keymap.mid(close + 1);
}

// Without this Ctrl+Alt+Backspace reaches the menu as Ctrl+Backspace (the field loses a word)
// and Ctrl+Alt+F1…F12 as function keys; with the key giving nothing, no client sees them, and
// no server action is bound that a server without DontZap would obey.
void swallowConsoleChords(const QStringList& layoutArgs, Reporter& reporter) {
    const QString what = Session::tr("Ctrl+Alt+Backspace and Ctrl+Alt+F1…F12 still reach the menu");
    QProcess print;
    print.start(QStringLiteral("setxkbmap"), QStringList(layoutArgs) << QStringLiteral("-print"));
    print.waitForFinished(20000);
    const QByteArray keymap = withConsoleChordsSwallowed(print.readAllStandardOutput());
    if (print.exitStatus() != QProcess::NormalExit || print.exitCode() != 0 || keymap.isEmpty()) {
        reporter.report(Session::tr("%1: setxkbmap -print failed: %2")
                            .arg(what, QString::fromLocal8Bit(print.readAllStandardError())
                                           .simplified()));
        return;
    }
    QProcess compile;
    compile.setProcessChannelMode(QProcess::MergedChannels);
    compile.start(QStringLiteral("xkbcomp"),
                  {QStringLiteral("-w0"), QStringLiteral("-"), qEnvironmentVariable("DISPLAY")});
    compile.write(keymap);
    compile.closeWriteChannel();
    if (!compile.waitForFinished(20000)) compile.kill();
    if (compile.exitStatus() != QProcess::NormalExit || compile.exitCode() != 0)
        reporter.report(Session::tr("%1: xkbcomp failed: %2")
                            .arg(what, compile.error() == QProcess::FailedToStart
                                           ? compile.errorString()
                                           : QString::fromLocal8Bit(compile.readAll()).simplified()));
}

void setUpKeyboard(const StationConfig& config, Reporter& reporter) {
    // An empty -option first clears what the X server was started with (Ctrl+Alt+Backspace
    // among them); srvrkeys:none takes the console switch off Ctrl+Alt+F1…F12.
    const QStringList locked{QStringLiteral("-option"), QString(), QStringLiteral("-option"),
                             QStringLiteral("srvrkeys:none")};
    if (!config.layouts.isEmpty()) {
        QStringList args = QStringList{QStringLiteral("-layout"), config.layouts} + locked;
        if (!config.layoutSwitch.isEmpty())
            args << QStringLiteral("-option") << config.layoutSwitch;
        if (runTool(QStringLiteral("setxkbmap"), args, reporter,
                    Session::tr("the keyboard layouts %1 cannot be set").arg(config.layouts))) {
            swallowConsoleChords(args, reporter);
            return;
        }
    }
    // Whatever the layouts: no layouts, or ones setxkbmap refused, still leave the console keys
    // locked.
    if (runTool(QStringLiteral("setxkbmap"), locked, reporter,
                Session::tr("the console keys cannot be locked")))
        swallowConsoleChords(locked, reporter);
}

// Signals the session handles itself; blocked from before its first child, so that none is
// lost: they wait in the signalfd until read.
sigset_t handledSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : {SIGTERM, SIGHUP, SIGINT, SIGCHLD}) sigaddset(&set, sig);
    return set;
}

// The session's children each begin a session of their own: at the end, what each started is
// killed a process group at a time, which nothing it forks escapes.
pid_t startInBackground(const QString& command, const sigset_t& childMask) {
    const QByteArray cmd = command.toLocal8Bit();
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        pthread_sigmask(SIG_SETMASK, &childMask, nullptr);
        execl("/bin/sh", "sh", "-c", cmd.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

QString processName(int pid) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed()
                                          : QString();
}

struct ProcessStat {
    int parent = -1;
    int group = -1;
    int session = -1;
};

// A process's parent, group and session, from /proc/PID/stat; parent -1 when it is gone.
ProcessStat statOf(int pid) {
    ProcessStat stat;
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return stat;
    char line[1024];
    const ssize_t n = read(fd, line, sizeof line - 1);
    close(fd);
    if (n <= 0) return stat;
    line[n] = '\0';
    // "pid (comm) state ppid pgrp session …": comm may hold spaces and brackets, so read after
    // the last.
    const char* close = std::strrchr(line, ')');
    if (!close ||
        std::sscanf(close + 1, " %*c %d %d %d", &stat.parent, &stat.group, &stat.session) != 3)
        return {};
    return stat;
}

// The ids in /proc, lowest first.
std::vector<int> processIds() {
    std::vector<int> pids;
    DIR* proc = opendir("/proc");
    if (!proc) return pids;
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid > 0 && *end == '\0') pids.push_back(static_cast<int>(pid));
    }
    closedir(proc);
    std::sort(pids.begin(), pids.end());
    return pids;
}

// Waits for the session's children while its signals arrive: reaps every child that ended
// (orphans come to the session, a subreaper) and notes a stop.
class Children {
public:
    explicit Children(int signalFd) : fd_(signalFd) {}

    // Waits up to timeoutMs (-1: for ever) for a signal, then reaps; returns at the first.
    void wait(int timeoutMs) {
        // Without its descriptor (signalfd failed) the session still looks every 100 ms.
        if (fd_ < 0 && (timeoutMs < 0 || timeoutMs > 100)) timeoutMs = 100;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) > 0) {
            signalfd_siginfo info{};
            while (read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
                if (info.ssi_signo != SIGCHLD && !stop_) stop_ = static_cast<int>(info.ssi_signo);
        }
        reap();
    }
    void reap() {
        pid_t pid;
        while ((pid = waitpid(-1, nullptr, WNOHANG)) > 0) ended_.insert(pid);
    }
    bool ended(pid_t pid) const { return ended_.count(pid) != 0; }
    bool stopRequested() const { return stop_ != 0; }
    int stopSignal() const { return stop_; }

    // Waits until pid ended or the deadline passed; false then.
    bool waitFor(pid_t pid, std::chrono::milliseconds deadline) {
        const auto until = std::chrono::steady_clock::now() + deadline;
        reap();
        for (auto now = std::chrono::steady_clock::now(); !ended(pid) && now < until;
             now = std::chrono::steady_clock::now())
            wait(static_cast<int>(
                     std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count()) +
                 1);
        return ended(pid);
    }

    // Every process below the session, however far down and whatever its environment: an
    // orphan is the session's child again, since the session is their subreaper. Zombies count,
    // as they still hold their id. With a signal, each is sent it the moment it is found, and so
    // is its whole process group when it is in a session other than this one's: such a session
    // was begun below this one, so all of it is below, and a group's signal reaches a child its
    // member forks at that moment too, where one to the member alone may come just too late.
    std::vector<int> descendants(int signal = 0) {
        reap();
        const int self = getpid();
        const int ownSession = getsid(0);
        std::set<int> below{self};
        std::set<int> groups;                // signalled in this scan
        std::map<int, ProcessStat> others;  // not known to be below yet
        const auto found = [&](int pid, const ProcessStat& stat) {
            below.insert(pid);
            if (signal == 0) return;
            if (stat.session != ownSession && stat.group > 1 && groups.insert(stat.group).second)
                kill(-stat.group, signal);
            kill(pid, signal);
        };
        // A child mostly has a higher id than its parent, so most are known below in one pass.
        for (const int pid : processIds()) {
            if (pid == self) continue;
            const ProcessStat stat = statOf(pid);
            if (stat.parent < 0) continue;
            if (below.count(stat.parent) != 0)
                found(pid, stat);
            else
                others[pid] = stat;
        }
        // The rest: ids that wrapped round, parents met after their children.
        for (bool more = true; more;) {
            more = false;
            for (auto it = others.begin(); it != others.end();) {
                if (below.count(it->second.parent) == 0) {
                    ++it;
                    continue;
                }
                found(it->first, it->second);
                it = others.erase(it);
                more = true;
            }
        }
        below.erase(self);
        return {below.begin(), below.end()};
    }

private:
    int fd_;
    std::set<pid_t> ended_;
    int stop_ = 0;  // the first stop signal
};

// Ends a child that must end: politely first, then for good. Returns whether it ended politely.
bool endChild(Children& children, pid_t pid, std::chrono::milliseconds deadline) {
    if (children.ended(pid)) return true;
    kill(pid, SIGTERM);
    if (children.waitFor(pid, deadline)) return true;
    kill(pid, SIGKILL);
    children.waitFor(pid, kKilledDeadline);
    return false;
}

// Kills what is left below the session until nothing is. Each round kills a process the moment
// its scan finds it, never from an older list whose ids may since have been reused; a child born
// just too late for one round is met by the next. False when something is still there at the
// deadline (a process stuck in the kernel).
bool killUntilNoneLeft(Children& children) {
    const auto until = std::chrono::steady_clock::now() + kKilledDeadline;
    for (;;) {
        if (children.descendants(SIGKILL).empty()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        // A process killed for good is gone once it is reaped.
        children.wait(10);
    }
}

QString namesOf(const std::vector<int>& pids) {
    QStringList names;
    for (const int pid : pids) names << QStringLiteral("%1 (%2)").arg(processName(pid)).arg(pid);
    return names.join(QStringLiteral(", "));
}

// Ends what the session started and left running: politely first, then for good.
void endLeftovers(Children& children, Reporter& reporter) {
    std::vector<int> left = children.descendants();
    if (left.empty()) return;
    reporter.report(Session::tr("the session ends what is still running: %1").arg(namesOf(left)));
    // A child born while the others end is asked too.
    std::set<int> asked;
    const auto until = std::chrono::steady_clock::now() + kLeftoverDeadline;
    do {
        for (const int pid : left)
            if (asked.insert(pid).second) kill(pid, SIGTERM);
        children.wait(50);
    } while (!(left = children.descendants()).empty() && std::chrono::steady_clock::now() < until);
    if (left.empty() || killUntilNoneLeft(children)) return;
    reporter.report(Session::tr("the session cannot end everything it started: %1 still running "
                                "%2 s after it was killed")
                        .arg(namesOf(children.descendants()))
                        .arg(std::chrono::duration_cast<std::chrono::seconds>(kKilledDeadline)
                                 .count()));
}

// What the session holds from its start to its end.
struct Started {
    // Held for the whole session: an X server resets (and forgets the keyboard layouts) when its
    // last client leaves, which would otherwise happen between the set-up and the menu.
    xcb_connection_t* display = nullptr;
    int signalFd = -1;
    sigset_t childMask{};  // the signal mask the session's children start with
    pid_t windowManager = -1;
};

void startWindowManager(const StationConfig& config, Started& started, Reporter& reporter) {
    if (config.windowManager.isEmpty()) return;
    const QString program =
        config.windowManager.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    if (QStandardPaths::findExecutable(program).isEmpty())
        reporter.report(Session::tr("the window manager %1 is not installed, so help and "
                                    "boxes may not get the keyboard")
                            .arg(program));
    started.windowManager =
        startInBackground(QStringLiteral("exec ") + config.windowManager, started.childMask);
    if (started.windowManager < 0)
        reporter.report(
            Session::tr("the window manager %1 cannot be started").arg(config.windowManager));
}

// Takes the display, readies the environment and the signals for the session's children, locks
// the keyboard and starts the window manager. False when the display cannot be reached.
bool startSession(const StationConfig& config, Started& started, Reporter& reporter) {
    started.display = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(started.display)) {
        xcb_disconnect(started.display);
        reporter.report(Session::tr("the display %1 cannot be reached, so the menu cannot show: "
                                    "the session ends")
                            .arg(qEnvironmentVariable("DISPLAY")));
        return false;
    }
    reporter.report(Session::tr("the session starts on display %1")
                        .arg(qEnvironmentVariable("DISPLAY")));
    // The menu and what it starts learn from it that they run in the session.
    qputenv(shellcontract::kSessionVariable, shellcontract::kSessionValue);
    // With no session bus, a Qt program would autolaunch one that outlives the session; the
    // station needs none. A bus the display manager provides is its own to end.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");

    // Whatever leaves the session's process tree, by double fork or setsid, comes back to it
    // when its parent ends, so that the session can end it however it changed its environment.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // The stop signals from here on; SIGCHLD only after the keyboard's QProcess is done with.
    sigset_t stops = handledSignals();
    sigdelset(&stops, SIGCHLD);
    pthread_sigmask(SIG_BLOCK, &stops, &started.childMask);
    for (const int sig : {SIGTERM, SIGHUP, SIGINT, SIGCHLD}) sigdelset(&started.childMask, sig);

    keepScreenOn(started.display);
    setUpKeyboard(config, reporter);

    const sigset_t handled = handledSignals();
    pthread_sigmask(SIG_BLOCK, &handled, nullptr);
    started.signalFd = signalfd(-1, &handled, SFD_CLOEXEC | SFD_NONBLOCK);
    startWindowManager(config, started, reporter);
    return true;
}

// Runs the shell in a child of its own, so that this process is free to reap orphans and to keep
// deadlines while the menu runs, until the shell ends: by the menu's decision, or by a stop the
// session passes on to it. A shell that outlives the stop's deadline is killed. Like the window
// manager, it begins a session of its own.
void runShellToItsEnd(const StationConfig& config, const QString& folder,
                      const QString& menuCommand, const Started& started, Children& children,
                      Reporter& reporter) {
    children.wait(0);
    if (children.stopRequested()) return;
    std::fflush(nullptr);
    const pid_t shell = fork();
    if (shell == 0) {
        setsid();
        // It keeps the signals blocked; it reads them itself.
        close(started.signalFd);
        const int status = runShell(config, folder, menuCommand, reporter);
        std::fflush(nullptr);
        _exit(status);
    }
    bool passedOn = false;
    auto stopBy = std::chrono::steady_clock::time_point::max();
    while (shell > 0 && !children.ended(shell)) {
        if (children.stopRequested() && !passedOn) {
            kill(shell, SIGTERM);
            passedOn = true;
            stopBy = std::chrono::steady_clock::now() + kShellDeadline;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= stopBy) {
            // A menu or command that ignores SIGTERM must not hold the station; the leftovers
            // are ended for good at the session's end.
            reporter.report(Session::tr("what the shell runs did not end within %1 s of the stop; "
                                        "it was killed")
                                .arg(std::chrono::duration_cast<std::chrono::seconds>(
                                         kShellDeadline)
                                         .count()));
            kill(shell, SIGKILL);
            children.waitFor(shell, kKilledDeadline);
            return;
        }
        children.wait(passedOn ? static_cast<int>(
                                     std::chrono::duration_cast<std::chrono::milliseconds>(
                                         stopBy - now)
                                         .count()) +
                                     1
                               : -1);
    }
}

// Ends the window manager and whatever is still below the session, says why the session ends
// and lets the display go.
void endSession(Started& started, Children& children, Reporter& reporter) {
    if (started.windowManager > 0 &&
        !endChild(children, started.windowManager, kWindowManagerDeadline))
        reporter.report(Session::tr("the window manager did not end within %1 s; it was killed")
                            .arg(std::chrono::duration_cast<std::chrono::seconds>(
                                     kWindowManagerDeadline)
                                     .count()));
    endLeftovers(children, reporter);
    if (children.stopRequested())
        reporter.report(Session::tr("the session ends: stopped by signal %1 (%2)")
                            .arg(children.stopSignal())
                            .arg(QString::fromLocal8Bit(strsignal(children.stopSignal()))));
    else
        reporter.report(Session::tr("the session ends: the menu decided to leave"));
    close(started.signalFd);
    xcb_disconnect(started.display);
}

}  // namespace

int runSession(const StationConfig& config, const QString& folder, const QString& menuCommand,
               Reporter& reporter) {
    Started started;
    if (!startSession(config, started, reporter)) return 1;
    Children children(started.signalFd);
    runShellToItsEnd(config, folder, menuCommand, started, children, reporter);
    endSession(started, children, reporter);
    return 0;
}

}  // namespace station
