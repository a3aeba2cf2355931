#include "StationConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

namespace station {
namespace {

struct Config {
    Q_DECLARE_TR_FUNCTIONS(Config)
};

bool setKey(StationConfig& config, const QString& key, const QString& value, QString& error) {
    if (key == QLatin1String("folder"))
        config.folder = value;
    else if (key == QLatin1String("drives"))
        config.drives = value;
    else if (key == QLatin1String("menu"))
        config.menu = value;
    else if (key == QLatin1String("trainer"))
        config.trainer = value;
    else if (key == QLatin1String("exercises"))
        config.exercises = value;
    else if (key == QLatin1String("return"))
        config.back = value;
    else if (key == QLatin1String("layouts"))
        config.layouts = value;
    else if (key == QLatin1String("layout-switch"))
        config.layoutSwitch = value;
    else if (key == QLatin1String("window-manager"))
        config.windowManager = value;
    else if (key == QLatin1String("pause")) {
        bool ok = false;
        const int seconds = value.toInt(&ok);
        if (!ok || seconds < 0 || seconds > 3600) {
            error = Config::tr("pause takes a number of seconds from 0 to 3600");
            return false;
        }
        config.pauseLimit = seconds;
    } else {
        error = Config::tr("unknown key \"%1\"").arg(key);
        return false;
    }
    return true;
}

bool inGroup(uid_t uid, gid_t gid) {
    const passwd* pw = getpwuid(uid);
    if (!pw) return false;
    int count = 64;
    std::vector<gid_t> groups(count);
    if (getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &count) < 0) {
        groups.resize(count);
        getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &count);
    }
    groups.resize(std::max(count, 0));
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// Whether uid could replace what fd holds. A root-owned folder with the sticky bit (/tmp)
// lets others add entries but not rename or remove root's, so it passes.
bool writableBy(int fd, const struct stat& st, uid_t uid) {
    if (S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) && st.st_uid == 0 && uid != 0) return false;
    // For the process's own user, the kernel's answer, which knows ACLs and read-only mounts.
    if (uid == getuid()) {
        if (faccessat(fd, "", W_OK, AT_EMPTY_PATH) == 0) return true;
        if (errno != EINVAL && errno != ENOSYS) return false;
        // A kernel without faccessat2 asks through the descriptor's name in /proc.
        const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd);
        return faccessat(AT_FDCWD, proc.constData(), W_OK, 0) == 0;
    }
    if (uid == 0 || st.st_uid == uid) return true;
    if ((st.st_mode & S_IWGRP) && inGroup(uid, st.st_gid)) return true;
    return st.st_mode & S_IWOTH;
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset(other.fd_);
            other.fd_ = -1;
        }
        return *this;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// What a folder or the file at path says against being trusted; empty when root owns it and uid
// cannot change it.
QString judged(int fd, const QString& path, uid_t uid) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return Config::tr("%1 cannot be examined").arg(path);
    if (st.st_uid != 0) return Config::tr("%1 does not belong to root").arg(path);
    if (writableBy(fd, st, uid)) return Config::tr("the station's user can change %1").arg(path);
    return {};
}

QString joined(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Opens file for reading when root owns it and every folder it is reached through, the folders
// that hold the links on the way included, and uid can change none of them; -1 with why
// otherwise. The walk is the open: one name at a time from "/", each link read and followed as
// the kernel would, each folder judged by the descriptor the next name is looked up in. So what
// is judged is what is read, and a link in a folder the user can write is never passed.
int openTrusted(const QString& file, uid_t uid, QString& why) {
    const QString absolute = QFileInfo(file).absoluteFilePath();
    const QString shown = QDir::cleanPath(absolute);
    QString where = QStringLiteral("/");  // dir's path, for the messages
    Fd dir(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || !(why = judged(dir.get(), where, uid)).isEmpty()) {
        if (why.isEmpty()) why = Config::tr("%1 cannot be examined").arg(where);
        return -1;
    }
    QStringList pending = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    int links = 0;
    while (!pending.isEmpty()) {
        const QString name = pending.takeFirst();
        if (name == QLatin1String(".")) continue;
        const QByteArray encoded = QFile::encodeName(name);
        const QString path =
            name == QLatin1String("..") ? QFileInfo(where).path() : joined(where, name);
        // The last name is opened for reading at once, but never through a link.
        Fd next(pending.isEmpty() && name != QLatin1String("..")
                    ? openat(dir.get(), encoded.constData(),
                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)
                    : -1);
        if (next.get() < 0)
            next.reset(openat(dir.get(), encoded.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0) {
            why = errno == ENOENT ? Config::tr("%1 cannot be found").arg(shown)
                                  : Config::tr("%1 cannot be examined").arg(path);
            return -1;
        }
        struct stat st {};
        if (fstat(next.get(), &st) != 0) {
            why = Config::tr("%1 cannot be examined").arg(path);
            return -1;
        }
        if (S_ISLNK(st.st_mode)) {
            // A link cannot be changed, only replaced in its folder, which was judged; where it
            // leads is walked next, from "/" for an absolute target.
            char target[PATH_MAX];
            const ssize_t n = readlinkat(next.get(), "", target, sizeof target);
            if (++links > 40 || n <= 0 || n == static_cast<ssize_t>(sizeof target)) {
                why = Config::tr("%1 cannot be examined").arg(path);
                return -1;
            }
            const QString to = QFile::decodeName(QByteArray(target, static_cast<int>(n)));
            pending = to.split(QLatin1Char('/'), Qt::SkipEmptyParts) + pending;
            if (to.startsWith(QLatin1Char('/'))) {
                where = QStringLiteral("/");
                dir.reset(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (dir.get() < 0) {
                    why = Config::tr("%1 cannot be examined").arg(where);
                    return -1;
                }
            }
            continue;
        }
        if (!(why = judged(next.get(), path, uid)).isEmpty()) return -1;
        if (pending.isEmpty() && !S_ISDIR(st.st_mode)) return next.release();
        if (!S_ISDIR(st.st_mode)) {
            why = Config::tr("%1 cannot be examined").arg(path);
            return -1;
        }
        dir = std::move(next);
        where = path;
    }
    // The path ends in a folder (or in "..").
    why = Config::tr("%1 cannot be examined").arg(shown);
    return -1;
}

// A configuration is a few lines; a bigger file is not one.
constexpr qint64 kMaxConfigBytes = 64 * 1024;

void parseConfig(const QByteArray& bytes, const QString& file, StationConfig& config,
                 QStringList& problems) {
    int lineNumber = 0;
    for (const QByteArray& raw : bytes.split('\n')) {
        ++lineNumber;
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        QString error;
        if (eq <= 0)
            error = Config::tr("not a KEY=VALUE line");
        else
            setKey(config, line.left(eq).trimmed(), line.mid(eq + 1).trimmed(), error);
        if (!error.isEmpty())
            problems
                << Config::tr("%1, line %2: %3, passed over").arg(file).arg(lineNumber).arg(error);
    }
}

}  // namespace

bool readConfigFile(const QString& file, StationConfig& config, QStringList& problems) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    parseConfig(in.read(kMaxConfigBytes), file, config, problems);
    return true;
}

QString systemConfigFile() {
    const QString dir = qEnvironmentVariable("RULEVION_CONFIG_DIR");
    if (dir.isEmpty()) return QLatin1String(kSystemConfigFile);
    return QDir(dir).filePath(QStringLiteral("station.conf"));
}

ConfigReader currentReader() {
    return {getuid(), QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)};
}

namespace {

QString userConfigFile(const ConfigReader& reader) {
    if (reader.configHome.isEmpty()) return {};
    const QString user = QDir(reader.configHome).filePath(QStringLiteral("rulevion/station.conf"));
    return QFileInfo::exists(user) ? user : QString();
}

}  // namespace

ConfigFiles readDefaultConfigFiles(const ConfigReader& reader, StationConfig& config,
                                   QStringList& problems) {
    ConfigFiles files;
    files.read << systemConfigFile();
    readConfigFile(files.read.back(), config, problems);
    const QString user = userConfigFile(reader);
    if (user.isEmpty()) return files;
    const Fd in(openTrusted(user, reader.uid, files.ignoredReason));
    if (in.get() < 0) {
        files.ignored = user;
        return files;
    }
    QByteArray bytes(kMaxConfigBytes, Qt::Uninitialized);
    qsizetype have = 0;
    while (have < bytes.size()) {
        const ssize_t n =
            read(in.get(), bytes.data() + have, static_cast<size_t>(bytes.size() - have));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        have += n;
    }
    bytes.truncate(have);
    parseConfig(bytes, user, config, problems);
    files.read << user;
    return files;
}

}  // namespace station
