#include "ChildAsUser.h"

#include <QFile>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace station {
namespace {

constexpr int kCouldNotBecome = 255;

void writeAll(int fd, const char* bytes, ssize_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size_t(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        size -= n;
    }
}

// What is still copied once the child has ended, from a grandchild that kept its pipes: no
// process of another user keeps root waiting.
constexpr qint64 kAfterEndLimit = 1 << 20;

// Copies what is there to read from `from` to `to`, counting it in `copied`; false at its end.
bool copyChunk(int from, int to, qint64& copied) {
    char buffer[4096];
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) return false;
    copied += n;
    for (ssize_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(buffer[i]);
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) buffer[i] = '?';
    }
    writeAll(to, buffer, n);
    return true;
}

// The child's output until it has ended; a grandchild that keeps the pipes open is not waited
// for. Returns the child's wait status, or -1.
int copyUntilEnd(pid_t child, int out, int err) {
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    const int targets[2] = {STDOUT_FILENO, STDERR_FILENO};
    bool ended = false;
    int status = 0;
    qint64 copied = 0, atEnd = 0;
    while ((fds[0].fd >= 0 || fds[1].fd >= 0) && (!ended || copied - atEnd < kAfterEndLimit)) {
        const int ready = ::poll(fds, 2, ended ? 0 : 200);
        if (ready < 0 && errno != EINTR) break;
        for (int i = 0; i < 2 && ready > 0; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            if (!copyChunk(fds[i].fd, targets[i], copied)) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
        if (ended && ready == 0) break;
        if (!ended && ::waitpid(child, &status, WNOHANG) == child) {
            ended = true;
            atEnd = copied;
        }
    }
    for (const pollfd& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    while (!ended) {
        if (::waitpid(child, &status, 0) == child) break;
        if (errno != EINTR) return -1;
    }
    return status;
}

// In the child, before `work`: nothing of root's terminal, session or signal handling is left.
bool detach(int out, int err) {
    if (::setsid() < 0) return false;
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0 || ::dup2(null, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
        ::dup2(err, STDERR_FILENO) < 0)
        return false;
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) ::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    return ::sigprocmask(SIG_SETMASK, &none, nullptr) == 0;
}

// Groups first: once the uid is dropped they can no longer be changed.
bool become(const ChildCredentials& as) {
    return ::setgroups(as.groups.size(), as.groups.data()) == 0 && ::setgid(as.gid) == 0 &&
           ::setuid(as.uid) == 0 && (as.uid == 0 || ::setuid(0) != 0);
}

}  // namespace

int runInOwnSession(const std::optional<ChildCredentials>& as, const std::function<int()>& work) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return kChildCouldNotStart;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return kChildCouldNotStart;
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        if (!detach(out[1], err[1]) || (as && !become(*as))) _exit(kCouldNotBecome);
        const int status = work();
        std::fflush(nullptr);
        _exit(status & 0xFF);
    }
    ::close(out[1]);
    ::close(err[1]);
    if (child < 0) {
        ::close(out[0]);
        ::close(err[0]);
        return kChildCouldNotStart;
    }
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    ::fcntl(err[0], F_SETFL, O_NONBLOCK);
    const int status = copyUntilEnd(child, out[0], err[0]);
    if (status < 0 || !WIFEXITED(status)) return kChildDied;
    return WEXITSTATUS(status) == kCouldNotBecome ? kChildCouldNotStart : WEXITSTATUS(status);
}

int runProgramInOwnSession(const std::optional<ChildCredentials>& as, const QString& program,
                           const QStringList& args, const QProcessEnvironment& env,
                           const QString& cwd) {
    // Everything the child needs is made here: after fork it only calls the system.
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString& a : args) words.push_back(a.toLocal8Bit());
    std::vector<QByteArray> pairs;
    for (const QString& key : env.keys())
        pairs.push_back((key + QLatin1Char('=') + env.value(key)).toLocal8Bit());
    std::vector<char*> argv, envp;
    for (QByteArray& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (QByteArray& p : pairs) envp.push_back(p.data());
    envp.push_back(nullptr);
    const QByteArray dir = QFile::encodeName(cwd);
    return runInOwnSession(as, [&] {
        // Nothing root has open goes with the program.
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        if (::chdir(dir.constData()) != 0) return int(kCouldNotBecome);
        ::execve(argv[0], argv.data(), envp.data());
        return int(kCouldNotBecome);
    });
}

}  // namespace station
