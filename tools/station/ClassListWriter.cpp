#include "ClassListWriter.h"

#include "ChildAsUser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace station {
namespace {

struct ClassListWriter {
    Q_DECLARE_TR_FUNCTIONS(ClassListWriter)
};

// The writer's own limit on a list.
constexpr qint64 kListLimit = qint64{256} << 20;

QString errnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// Up to `limit` bytes, one past it telling that there were more.
std::optional<QByteArray> readUpTo(int fd, qint64 limit) {
    QByteArray bytes;
    char buffer[65536];
    while (bytes.size() <= limit) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        bytes.append(buffer, n);
    }
    return bytes;
}

bool writeAll(int fd, const QByteArray& bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// The writer's folder, owned by the writer inside a root-owned one it cannot rename: root works
// in it through descriptors only, whatever the writer left there.
class WorkFolder {
public:
    WorkFolder(const QString& in, uid_t writer, gid_t group) {
        path_ = QFile::encodeName(in + QStringLiteral("/rulevion-setup-XXXXXX"));
        if (!::mkdtemp(path_.data())) {
            path_.clear();
            return;
        }
        outer_ = ::open(path_.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (outer_ < 0 || ::fchmod(outer_, 0711) != 0 || ::mkdirat(outer_, "w", 0700) != 0) return;
        inner_ = ::openat(outer_, "w", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        owner_ = writer;
        group_ = group;
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    ~WorkFolder() {
        if (inner_ >= 0) {
            // Only what is in it, never what a link there leads to; folders the writer made
            // stay (empty of root's data).
            if (DIR* d = ::fdopendir(::dup(inner_))) {
                while (const dirent* e = ::readdir(d))
                    if (e->d_type != DT_DIR) ::unlinkat(inner_, e->d_name, 0);
                ::closedir(d);
            }
            ::close(inner_);
            ::unlinkat(outer_, "w", AT_REMOVEDIR);
        }
        if (outer_ >= 0) ::close(outer_);
        if (!path_.isEmpty()) ::rmdir(path_.constData());
    }
    bool valid() const { return inner_ >= 0; }
    int fd() const { return inner_; }
    QString path() const { return QFile::decodeName(path_) + QStringLiteral("/w"); }
    // Handed over once root's copy of the list is in.
    bool handOver() const { return owner_ == geteuid() || ::fchown(inner_, owner_, group_) == 0; }

private:
    QByteArray path_;
    int outer_ = -1;
    int inner_ = -1;
    uid_t owner_ = 0;
    gid_t group_ = 0;
};

}  // namespace

WrittenDatabase writeStudentsDatabase(const QString& writer, const QString& list) {
    using T = ClassListWriter;
    const auto failed = [&](const QString& why) {
        return WrittenDatabase{std::nullopt,
                               T::tr("the class list %1 cannot be used: %2").arg(list, why)};
    };
    const Fd in(::open(QFile::encodeName(list).constData(),
                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (in.get() < 0)
        return failed(errno == ELOOP ? T::tr("it is a symbolic link, which is not followed")
                                     : errnoText(errno));
    struct stat st {};
    if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return failed(T::tr("not a file"));
    const std::optional<QByteArray> bytes = readUpTo(in.get(), kListLimit);
    if (!bytes) return failed(errnoText(errno));
    if (bytes->size() > kListLimit) return failed(T::tr("larger than %1 MB").arg(kListLimit >> 20));

    // Root's rights stay with root: the writer gets nobody's.
    const bool root = geteuid() == 0;
    const ChildCredentials as = root ? nobody() : ChildCredentials{geteuid(), getegid(), {}};
    // Under root a TMPDIR of the technician's own (sudo -E) may be closed to nobody: /tmp is not.
    const QString tempFolder = root ? QStringLiteral("/tmp") : QDir::tempPath();
    WorkFolder work(tempFolder, as.uid, as.gid);
    if (!work.valid())
        return {std::nullopt,
                T::tr("no temporary folder in %1: %2").arg(tempFolder, errnoText(errno))};
    // The name stays: the writer and its messages go by it.
    const QByteArray name = QFile::encodeName(QFileInfo(list).fileName());
    const QByteArray outName = name == "dbtrener.mdb" ? "dbtrener-new.mdb" : "dbtrener.mdb";
    {
        const Fd copy(::openat(work.fd(), name.constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        // The writer reads it whatever root's umask is (077 in the image's build).
        if (copy.get() < 0 || ::fchmod(copy.get(), 0644) != 0 || !writeAll(copy.get(), *bytes) ||
            !work.handOver())
            return {std::nullopt, T::tr("the class list cannot be copied to %1: %2")
                                      .arg(work.path(), errnoText(errno))};
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Dated by the list, the same list gives the same file, and a second run changes nothing.
    env.insert(QStringLiteral("SOURCE_DATE_EPOCH"), QString::number(qint64(st.st_mtim.tv_sec)));
    env.insert(QStringLiteral("HOME"), work.path());
    env.insert(QStringLiteral("TMPDIR"), work.path());
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    const QString listArg =
        (name.startsWith('-') ? QStringLiteral("./") : QString()) + QFile::decodeName(name);
    const int status = runProgramInOwnSession(
        root ? std::optional(as) : std::nullopt, writer,
        {QStringLiteral("students"), listArg, QFile::decodeName(outName)}, env, work.path());
    if (status == kChildCouldNotStart) return {std::nullopt, T::tr("%1 cannot start").arg(writer)};
    if (status != 0) return {std::nullopt, {}};

    // The writer's folder is the writer's: no link, no other file's second name, no device.
    const Fd out(::openat(work.fd(), outName.constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat os {};
    if (out.get() < 0 || ::fstat(out.get(), &os) != 0 || !S_ISREG(os.st_mode) || os.st_nlink != 1 ||
        os.st_uid != as.uid)
        return {
            std::nullopt,
            T::tr("the database the writer made in %1 is not a file of its own").arg(work.path())};
    std::optional<QByteArray> database = readUpTo(out.get(), kDatabaseLimit);
    if (!database || database->size() > kDatabaseLimit)
        return {std::nullopt, T::tr("the database the writer made cannot be read, or is larger "
                                    "than %1 MB")
                                  .arg(kDatabaseLimit >> 20)};
    return {std::move(database), {}};
}

}  // namespace station
