#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <functional>
#include <optional>
#include <vector>

// What root starts on behalf of another user (the station's user, or nobody for a school's file)
// runs in a session of its own with no terminal of root's: a process with root's controlling
// terminal could push keystrokes into root's shell (TIOCSTI). Its output comes back through
// pipes that root copies to its own.
namespace station {

struct ChildCredentials {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;  // supplementary; empty: none
};

// The unprivileged account every Debian system has, taken by number: nothing to look up.
inline constexpr uid_t kNobody = 65534;
inline ChildCredentials nobody() {
    return {kNobody, kNobody, {}};
}

inline constexpr int kChildCouldNotStart = -1;  // no child, or its rights could not be taken
inline constexpr int kChildDied = -2;           // ended by a signal

// Runs `work` in a child: a new session, stdin /dev/null, stdout and stderr through pipes,
// and with `as` its groups, group and uid, with no way back. Returns what `work` returned
// (0 to 254) or one of the failures above. The child's bytes reach this process's stdout and
// stderr with control characters other than tab and line end shown as '?': root's terminal
// obeys no escape sequence of theirs.
int runInOwnSession(const std::optional<ChildCredentials>& as, const std::function<int()>& work);

// The same for a program, started in `cwd` with exactly `env`.
int runProgramInOwnSession(const std::optional<ChildCredentials>& as, const QString& program,
                           const QStringList& args, const QProcessEnvironment& env,
                           const QString& cwd);

}  // namespace station
