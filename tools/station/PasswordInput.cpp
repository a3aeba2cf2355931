#include "PasswordInput.h"

#include <QCoreApplication>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace station {
namespace {

struct PasswordInput {
    Q_DECLARE_TR_FUNCTIONS(PasswordInput)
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

}  // namespace station
