/*
 * Starts the rulevion-station tool for the tests in one of two ways: run to its end through
 * runProcess, or left running in a QProcess. Every path builds its environment with
 * stationOptions: a fixed locale and configuration paths that lead nowhere, with the caller's
 * variables laid on top. runStationAsUser and StationProcess also point HOME and XDG_STATE_HOME
 * into the test's folder. When the tests run as root, both hand that folder to nobody with lchown
 * and start the tool through setpriv, so the tool's file checks see an unprivileged user.
 * folderState takes a snapshot of a folder, so a test can compare it before and after a run.
 */
#include "StationTool.h"

#include "TempDir.h"

#include <QProcessEnvironment>

#include <set>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Nobody's uid and gid. asNobody uses it for both owner and group, and setpriv gets it as --reuid
// and --regid.
constexpr uid_t kNobody = 65534;

ProcessOptions stationOptions(const fs::path& cwd, const std::map<std::string, std::string>& env) {
    ProcessOptions options;
    options.cwd = cwd;
    // Places that do not exist: a configured machine must not change what the tests see.
    const std::string nowhere = "/nonexistent/rulevion-tests";
    options.env = {{"LC_ALL", "C"},
                   {"LANGUAGE", ""},
                   {"RULEVION_CONFIG_DIR", nowhere + "/etc"},
                   {"XDG_CONFIG_HOME", nowhere + "/config"},
                   {"RULEVION_FSTAB", nowhere + "/fstab"},
                   {"VDM_DRIVES", ""}};
    // The caller's values are assigned after the defaults, so env can replace any of them; e.g.
    // passing VDM_DRIVES=/tmp/x gives that instead of the empty value.
    for (const auto& [name, value] : env) options.env[name] = value;
    // One minute, handed to runProcess with the rest of the options.
    options.timeoutMs = 60000;
    return options;
}

}  // namespace

std::map<std::string, std::string> stationEnvironment(const std::map<std::string, std::string>& env) {
    // The cwd plays no part here; only the merged variables are returned.
    return stationOptions({}, env).env;
}

ToolResult runStation(const std::vector<std::string>& args, const fs::path& cwd,
                      const std::map<std::string, std::string>& env, bool asUnprivileged) {
    ProcessOptions options = stationOptions(cwd, env);
    options.asUnprivileged = asUnprivileged;
    return runProcess(STATION_TOOL, args, options);
}

fs::path stationLogFile(const fs::path& dir) {
    // Matches the XDG_STATE_HOME that userEnvironment sets to dir/state; e.g. dir /tmp/t gives
    // /tmp/t/state/rulevion/station.log.
    return dir / "state" / "rulevion" / "station.log";
}

namespace {

void userEnvironment(const fs::path& dir, std::map<std::string, std::string>& env) {
    // emplace leaves alone a HOME the caller already put in env, so a test can still point it
    // elsewhere; the same holds for the two variables below.
    env.emplace("HOME", dir.string());
    env.emplace("XDG_STATE_HOME", (dir / "state").string());
    // The shell wants a display for the menu; the tests' menus need none.
    env.emplace("QT_QPA_PLATFORM", "offscreen");
}

// Under root: hands dir to nobody and returns the command that runs the tool as nobody.
std::vector<std::string> asNobody(const fs::path& dir, const std::vector<std::string>& args) {
    std::error_code ec;
    // The folder itself first, then everything under it; lchown changes symlinks themselves, not
    // their targets. Any failed chown yields an empty command.
    if (lchown(dir.c_str(), kNobody, kNobody) != 0) return {};
    // An error while walking the tree ends the loop through ec instead of throwing.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec))
        if (lchown(it->path().c_str(), kNobody, kNobody) != 0) return {};
    // setpriv sets nobody's uid and gid and clears the supplementary groups before it execs the
    // tool, so only the modes for nobody or for others grant access.
    std::vector<std::string> command{"--reuid=" + std::to_string(kNobody),
                                     "--regid=" + std::to_string(kNobody), "--clear-groups", "--",
                                     STATION_TOOL};
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

}  // namespace

ToolResult runStationAsUser(const std::vector<std::string>& args, const fs::path& dir,
                            const fs::path& cwd, std::map<std::string, std::string> env) {
    userEnvironment(dir, env);
    // Not root, so there is nothing to drop and the plain run is used; HOME and the state folder
    // still point into dir.
    if (geteuid() != 0) return runStation(args, cwd, env);
    // The same environment as runStation, but the program is setpriv and the tool's path sits
    // inside its argument list.
    return runProcess("setpriv", asNobody(dir, args), stationOptions(cwd, env));
}

StationProcess::StationProcess(const std::vector<std::string>& args, const fs::path& dir,
                               const fs::path& cwd, std::map<std::string, std::string> env)
    : dir_(dir) {
    userEnvironment(dir, env);
    process_.setProcessEnvironment(environmentWith(stationOptions(cwd, env).env));
    process_.setWorkingDirectory(QString::fromStdString(cwd.string()));
    // Output goes to files, not pipes, so err() can read stderr after the fact without the test
    // draining anything.
    process_.setStandardOutputFile(QString::fromStdString((dir / "station-stdout.txt").string()));
    process_.setStandardErrorFile(QString::fromStdString((dir / "station-stderr.txt").string()));
    std::vector<std::string> command = args;
    std::string program = STATION_TOOL;
    if (geteuid() == 0) {
        command = asNobody(dir, args);
        program = "setpriv";
    }
    QStringList list;
    for (const std::string& a : command) list << QString::fromStdString(a);
    process_.start(QString::fromStdString(program), list);
    // Waits up to ten seconds; a test should check started() before it signals pid().
    started_ = process_.waitForStarted(10000);
}

StationProcess::~StationProcess() {
    // Only a process still running is killed, and it then gets up to five seconds to be reaped.
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
}

bool StationProcess::waitForEnd(int timeoutMs) {
    // On timeout the process is killed, so no stray tool outlives the test.
    if (process_.waitForFinished(timeoutMs)) return true;
    process_.kill();
    process_.waitForFinished(5000);
    return false;
}

std::string StationProcess::err() const {
    // Read from the file set in the constructor, so it holds whatever the tool has written so far.
    return readFile(dir_ / "station-stderr.txt");
}

std::string folderState(const fs::path& folder) {
    // A set sorts the lines, so the result does not depend on the order in which the directory
    // walk returns entries.
    std::set<std::string> entries;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        std::string line = fs::relative(it->path(), folder).string();
        // Only regular files get a size and a modification time; directories and links show by
        // path alone. A file rewritten with the same content still changes its line through the
        // time.
        if (it->is_regular_file(ec))
            line += " " + std::to_string(it->file_size(ec)) + " " +
                    std::to_string(it->last_write_time(ec).time_since_epoch().count());
        entries.insert(line);
    }
    std::string state;
    for (const std::string& e : entries) state += e + "\n";
    return state;
}
