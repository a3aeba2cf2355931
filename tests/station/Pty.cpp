/*
 * Runs a program or a function in a child process whose standard streams are the slave side of a
 * new pseudo-terminal, so tests can drive it like a user at a terminal. start opens the pair and
 * forks. The parent reads the child's output into a buffer through the master and writes
 * keystrokes to it. waitFor and waitForEnd reap the child with non-blocking waitpid, then drain
 * what is left to read; the destructor kills and reaps a child not yet reaped.
 */
#include "Pty.h"

#include "Process.h"

#include <QProcessEnvironment>
#include <QStringList>

#include <chrono>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero because poll treats a negative timeout as waiting forever.
int msLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

PtyProcess::PtyProcess(const std::string& program, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env,
                       const std::filesystem::path& cwd) {
    // Made before fork: the child only calls the system.
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<std::string> pairs;
    for (const QString& entry : environmentWith(env).toStringList())
        pairs.push_back(entry.toStdString());
    // These point into words and pairs, which must outlive start; the lambda captures them by
    // reference and runs in the child's copy of memory.
    std::vector<char*> argv, envp;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (std::string& p : pairs) envp.push_back(p.data());
    envp.push_back(nullptr);
    const std::string dir = cwd.string();
    start([&] {
        // Distinct codes let a test tell a failed chdir (126) from a failed execve (127). execve
        // does not search PATH, so program must be a path.
        if (chdir(dir.c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    });
}

PtyProcess::PtyProcess(const std::function<int()>& work) {
    start([&] {
        const int status = work();
        std::fflush(nullptr);
        _exit(status);
    });
}

void PtyProcess::start(const std::function<void()>& inChild) {
    // On failure no child is started.
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    // Keeps the exec'd program from inheriting the master.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    // Flushing first stops buffered stdio output from being written by both processes.
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        // setsid leaves the child without a terminal, which TIOCSCTTY needs to make the slave its
        // controlling one.
        if (setsid() < 0 || ioctl(slave_, TIOCSCTTY, 0) != 0) _exit(125);
        for (int fd = 0; fd < 3; ++fd) dup2(slave_, fd);
        if (slave_ > 2) close(slave_);
        inChild();
        _exit(0);
    }
}

PtyProcess::~PtyProcess() {
    if (pid_ > 0 && !ended_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
}

bool PtyProcess::readSome(int timeoutMs) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
}

bool PtyProcess::waitFor(const std::string& text, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (output_.find(text) == std::string::npos) {
        if (msLeft(deadline) == 0 || ended_) return false;
        readSome(std::min(msLeft(deadline), 100));
        // After the child ends its output is complete, so a missing text then fails at once
        // instead of waiting out the deadline.
        if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_) {
            ended_ = true;
            while (readSome(0)) {
            }
        }
    }
    return true;
}

void PtyProcess::type(const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

std::optional<int> PtyProcess::waitForEnd(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!ended_) {
        if (msLeft(deadline) == 0) {
            // On timeout the child is killed and reaped; nullopt tells this apart from a real
            // status.
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            ended_ = true;
            return std::nullopt;
        }
        readSome(std::min(msLeft(deadline), 100));
        if (waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    }
    while (readSome(0)) {
    }
    // Raw waitpid status, to be decoded with WIFEXITED and WEXITSTATUS.
    return status_;
}

termios PtyProcess::terminal() const {
    termios t{};
    // The parent keeps the slave open, so mode changes the child made, such as turning echo off,
    // show here.
    tcgetattr(slave_, &t);
    return t;
}
