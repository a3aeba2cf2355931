#include "PasswordInput.h"

#include "Console.h"

#include <QCoreApplication>
#include <QFile>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace station {
namespace {

struct PasswordInput {
    Q_DECLARE_TR_FUNCTIONS(PasswordInput)
};

// What a signal handler needs to give the terminal its echo back.
termios savedTerminal{};
volatile sig_atomic_t echoIsOff = 0;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void restoreAndEnd(int sig) {
    if (echoIsOff) ::tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    // The handler was reset on entry and the signal is not blocked in it: this ends the
    // process as the signal would have.
    ::raise(sig);
}

// The echo off while it lives, and the handlers that restore it.
class HiddenInput {
public:
    HiddenInput() {
        if (::tcgetattr(STDIN_FILENO, &savedTerminal) != 0) return;
        armed_ = true;
        struct sigaction action {};
        action.sa_handler = restoreAndEnd;
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        // A signal ignored before (nohup) stays ignored.
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
            if (::sigaction(kEndingSignals[i], nullptr, &previous_[i]) == 0 &&
                previous_[i].sa_handler != SIG_IGN)
                ::sigaction(kEndingSignals[i], &action, nullptr);
        termios quiet = savedTerminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        echoIsOff = 1;
        ok_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
    }
    HiddenInput(const HiddenInput&) = delete;
    HiddenInput& operator=(const HiddenInput&) = delete;
    ~HiddenInput() {
        if (!armed_) return;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
        echoIsOff = 0;
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
            ::sigaction(kEndingSignals[i], &previous_[i], nullptr);
    }
    bool ok() const { return ok_; }

private:
    struct sigaction previous_[std::size(kEndingSignals)]{};
    bool armed_ = false;
    bool ok_ = false;
};

QString errnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

std::optional<QString> readPasswordFile(const QString& path, QString& error) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = errno == ELOOP ? PasswordInput::tr(
                                     "the password file %1 is a symbolic link, which is not "
                                     "followed")
                                     .arg(path)
                               : PasswordInput::tr("the password file %1 cannot be read: %2")
                                     .arg(path, errnoText(errno));
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = PasswordInput::tr("the password file %1 is not a regular file").arg(path);
        return std::nullopt;
    }
    // One byte past the limit and the line end tell a line that is too long.
    QByteArray bytes(kPasswordLineLimit + 2, '\0');
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int why = errno;
            ::close(fd);
            error = PasswordInput::tr("the password file %1 cannot be read: %2")
                        .arg(path, errnoText(why));
            return std::nullopt;
        }
        if (n == 0) break;
        got += n;
    }
    ::close(fd);
    bytes.truncate(got);
    const qsizetype end = bytes.indexOf('\n');
    QByteArray line = end < 0 ? bytes : bytes.left(end);
    if (line.endsWith('\r')) line.chop(1);
    if (line.size() > kPasswordLineLimit || (end < 0 && got == kPasswordLineLimit + 2)) {
        error = PasswordInput::tr(
                    "the first line of the password file %1 is longer than %2 "
                    "bytes")
                    .arg(path)
                    .arg(kPasswordLineLimit);
        return std::nullopt;
    }
    if (line.isEmpty()) {
        error =
            PasswordInput::tr("the password file %1 has no password on its first line").arg(path);
        return std::nullopt;
    }
    return QString::fromUtf8(line);
}

HiddenLine readHiddenLine(const QString& prompt, QString& line) {
    line.clear();
    QByteArray bytes;
    bool tooLong = false, ended = false;
    {
        const HiddenInput hidden;
        if (!hidden.ok()) return HiddenLine::Ended;
        // Asked only once the echo is off: what is typed on seeing the prompt is never shown.
        print(stderr, prompt);
        // A byte at a time: what follows the line end stays unread.
        for (char c = 0;;) {
            const ssize_t n = ::read(STDIN_FILENO, &c, 1);
            if (n < 0 && errno == EINTR) continue;
            ended = n <= 0;
            if (ended || c == '\n') break;
            if (bytes.size() < kPasswordLineLimit + 1)
                bytes.append(c);
            else
                tooLong = true;
        }
    }
    print(stderr, QStringLiteral("\n"));
    if (bytes.endsWith('\r')) bytes.chop(1);
    if (tooLong || bytes.size() > kPasswordLineLimit) return HiddenLine::TooLong;
    if (ended && bytes.isEmpty()) return HiddenLine::Ended;
    line = QString::fromLocal8Bit(bytes).trimmed();
    return HiddenLine::Typed;
}

}  // namespace station
