/*
 * Makes root's changes inside the system at root_ without following any link below it. openFolder
 * walks a path from root_ one name at a time with openat and O_NOFOLLOW, optionally making missing
 * folders. look then inspects the last name relative to that folder's descriptor, and the public
 * calls read, adopt, remove or replace what it finds. Replacement writes a temporary file beside
 * the target and renames it over the name. Every failure goes through fail into error_, and
 * station_ (root's uid 0 until setStation) decides whose files may be touched.
 */
#include "RootFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace station {
namespace {

// Setup's own context: these are setup's messages, whichever file holds them.
struct Setup {
    Q_DECLARE_TR_FUNCTIONS(Setup)
};

// Large enough to compare and copy at disk speed, small enough for any file.
constexpr std::size_t kChunk = 1 << 16;

QString errnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Owns one descriptor, or none as -1, and closes it when destroyed.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    // Swaps rather than closes: the descriptor this held moves into other and is closed when other
    // dies. At the end of openFolder's loop, the parent folder is closed this way when next leaves
    // scope.
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Hands the descriptor to the caller, who must close it; openFolder returns its result this
    // way.
    int release() { return std::exchange(fd_, -1); }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The names of an absolute path, one folder at a time; nothing for a path that leaves its
// folder ("..").
std::optional<QStringList> components(const QString& path) {
    // For example "/etc/./default//nodm" gives etc, default, nodm, and "/a/../b" gives nothing. An
    // empty path or "/" gives an empty list, so openFolder returns root_'s own descriptor.
    QStringList names;
    for (const QString& name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (name == QLatin1String(".")) continue;
        if (name == QLatin1String("..")) return std::nullopt;
        names << name;
    }
    return names;
}

QString symlinkRefused(const QString& shown) {
    return Setup::tr(
               "%1 is a symbolic link, which setup does not follow: remove it and run "
               "setup again")
        .arg(shown);
}

// Reads up to size bytes at offset; fewer only at the end of the file. -1 on an error.
qint64 readAt(int fd, char* buffer, std::size_t size, off_t offset) {
    // pread reads at an absolute offset and leaves the file position alone, so one descriptor can
    // be read by several callers. A short read is retried until size bytes arrive or the file
    // ends.
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, buffer + done, size - done, offset + off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += std::size_t(n);
    }
    return qint64(done);
}

// A write that returns 0 counts as a failure, so a device that takes nothing cannot loop forever.
bool writeAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= std::size_t(n);
    }
    return true;
}

}  // namespace

// What a file is to hold: bytes in memory, or the bytes of an open file of known size.
struct RootFiles::Source {
    // When bytes is set it is used and fd is ignored; otherwise fd is read. size is the length
    // both sides agree on.
    const QByteArray* bytes = nullptr;
    int fd = -1;
    qint64 size = 0;

    // The chunk at offset, into buffer; its length, or -1 on a read error.
    qint64 chunk(char* buffer, qint64 offset) const {
        // For example, with size 100000 and offset 65536 this is min(65536, 34464) = 34464. An fd
        // source may return fewer bytes when its file has shrunk.
        const std::size_t wanted = std::size_t(std::min<qint64>(qint64(kChunk), size - offset));
        if (!bytes) return readAt(fd, buffer, wanted, off_t(offset));
        std::memcpy(buffer, bytes->constData() + offset, wanted);
        return qint64(wanted);
    }
};

QString RootFiles::at(const QString& path) const {
    // Used only for messages. With root_ "/mnt/img" and path "/etc/default/nodm" this gives
    // "/mnt/img/etc/default/nodm", and with root_ "/" cleanPath folds "//etc" to "/etc".
    return QDir::cleanPath(root_ + QLatin1Char('/') + path);
}

// Always returns false, so a caller can end with return fail(...).
bool RootFiles::fail(const QString& why) {
    error_ = why;
    return false;
}

int RootFiles::openFolder(const QString& path, bool make, qsizetype stationFrom, bool adopt,
                          bool& changed, bool* missing) {
    const std::optional<QStringList> names = components(path);
    if (!names) {
        fail(Setup::tr("%1 is not a plain path (it holds \"..\")").arg(path));
        return -1;
    }
    // The system's root is the technician's choice; below it nothing is followed.
    Fd folder(::open(QFile::encodeName(root_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        fail(Setup::tr("%1: %2").arg(root_, errnoText(errno)));
        return -1;
    }
    QString walked;
    for (qsizetype i = 0; i < names->size(); ++i) {
        walked += QLatin1Char('/') + names->at(i);
        const QByteArray name = QFile::encodeName(names->at(i));
        // Depth counts from 0. With stationFrom 2 and path "/srv/station/db", only "db" (i = 2)
        // counts as the station's.
        const bool stations = i >= stationFrom;
        bool made = false;
        Fd next(::openat(folder.get(), name.constData(),
                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // The folder is made 0700, so no one else can use it before it gets its owner and mode
        // below. EEXIST means it appeared in between; it is reopened with made left false.
        if (!next && errno == ENOENT && make) {
            made = ::mkdirat(folder.get(), name.constData(), 0700) == 0;
            if (!made && errno != EEXIST) {
                fail(Setup::tr("the folder %1 cannot be made: %2")
                         .arg(at(walked), errnoText(errno)));
                return -1;
            }
            next = Fd(::openat(folder.get(), name.constData(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        }
        if (!next) {
            const int error = errno;
            struct stat st {};
            // A missing folder sets *missing only when the caller asked for it, and then error_ is
            // left untouched.
            if (error == ENOENT && missing) {
                *missing = true;
            } else if ((error == ELOOP || error == ENOTDIR) &&
                       ::fstatat(folder.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                fail(S_ISLNK(st.st_mode)
                         ? symlinkRefused(at(walked))
                         : Setup::tr("%1 is a file where a folder belongs").arg(at(walked)));
            } else {
                fail(Setup::tr("%1: %2").arg(at(walked), errnoText(error)));
            }
            return -1;
        }
        // Folders setup makes above the station's own stay root's: a station folder under
        // /opt/x must not give the station's user /opt/x.
        const bool last = i == names->size() - 1;
        // Only folders made here, or the last one when adopting, get an owner and mode; existing
        // folders on the way keep theirs.
        if (made || (adopt && last)) {
            const FileOwner owner = stations ? station_ : FileOwner{};
            struct stat st {};
            if (::fstat(next.get(), &st) != 0) {
                fail(Setup::tr("%1: %2").arg(at(walked), errnoText(errno)));
                return -1;
            }
            // A folder made here is 0700, so this always fires for it and opens it to 0755. An
            // existing folder is left alone when it already matches.
            if (st.st_uid != owner.uid || st.st_gid != owner.gid || (st.st_mode & 07777) != 0755) {
                if (::fchown(next.get(), owner.uid, owner.gid) != 0 ||
                    ::fchmod(next.get(), 0755) != 0) {
                    fail(Setup::tr("%1 cannot be given its owner and mode: %2")
                             .arg(at(walked), errnoText(errno)));
                    return -1;
                }
                changed = true;
            }
            changed = changed || made;
        }
        // Moves the descent one folder down; the previous folder's descriptor is closed as next
        // goes out of scope.
        folder = std::move(next);
    }
    return folder.release();
}

bool RootFiles::makeFolder(const QString& path, bool& changed) {
    // No path is 2^30 names deep, so every folder made is root's.
    const int fd = openFolder(path, true, qsizetype(1) << 30, false, changed);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
}

bool RootFiles::makeStationFolder(const QString& path, const QString& top, bool adopt,
                                  bool& changed) {
    const std::optional<QStringList> above = components(top);
    // stationFrom is the number of names in top, so only folders below top's last name are the
    // station's. For example, with top "/home/s" and path "/home/s/db" only "db" is.
    const int fd = openFolder(path, true, above ? above->size() : 0, adopt, changed);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
}

namespace {

// The folder's descriptor and the last name of a path, the folders on the way walked.
struct Parent {
    QString folder;
    QString name;
};

// For example "/etc/default/nodm" gives folder "/etc/default" and name "nodm". "/nodm" gives an
// empty folder, which openFolder walks as root_ itself.
Parent split(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    return {clean.left(slash), clean.mid(slash + 1)};
}

// Why setup leaves this file alone; empty when it may adopt, replace or read it.
QString untouchable(const struct stat& st, const QString& shown, uid_t station) {
    // The checks run in order, and the first that matches gives the reason.
    if (!S_ISREG(st.st_mode))
        return Setup::tr(
                   "%1 is not a plain file (a folder, a pipe, a device or a socket), "
                   "which setup does not touch: remove it and run setup again")
            .arg(shown);
    // A second name would let the change reach a file elsewhere, whose name was not walked.
    if (st.st_nlink != 1)
        return Setup::tr(
                   "%1 has %2 names (hard links), so a change would reach the file under "
                   "its other names too, which setup does not do: remove it and run setup "
                   "again")
            .arg(shown)
            .arg(qulonglong(st.st_nlink));
    // When station is 0, as copy passes, only root's files pass this check.
    if (st.st_uid != 0 && st.st_uid != station)
        return Setup::tr(
                   "%1 belongs to uid %2, neither root nor the station's user, which "
                   "setup does not touch: remove it and run setup again")
            .arg(shown)
            .arg(st.st_uid);
    return {};
}

enum class Found { Missing, Link, File, Refused };

// The name in folder without following it: a plain file is opened (fd, st), anything else
// only looked at. Refused comes with why.
Found look(int folder, const QByteArray& name, const QString& shown, uid_t station, Fd& fd,
           struct stat& st, QString& why) {
    // The name is looked at first without opening it. Only a plain file is then opened, with
    // O_NOFOLLOW, and checked to be the same file.
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return Found::Missing;
        why = Setup::tr("%1: %2").arg(shown, errnoText(errno));
        return Found::Refused;
    }
    if (S_ISLNK(st.st_mode)) return Found::Link;
    why = untouchable(st, shown, station);
    if (!why.isEmpty()) return Found::Refused;
    // Non-blocking: a pipe put there since the look must not hold setup.
    fd = Fd(::openat(folder, name.constData(),
                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    if (!fd || ::fstat(fd.get(), &opened) != 0) {
        why = errno == ELOOP ? symlinkRefused(shown)
                             : Setup::tr("%1: %2").arg(shown, errnoText(errno));
        return Found::Refused;
    }
    // Device and inode that differ from the first look mean the name was swapped between the look
    // and the open.
    if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
        why = Setup::tr("%1 was replaced while setup looked at it: run setup again").arg(shown);
        return Found::Refused;
    }
    // The checks run again on the opened file, since its owner or links may have changed since the
    // first look.
    st = opened;
    why = untouchable(st, shown, station);
    return why.isEmpty() ? Found::File : Found::Refused;
}

// Whether the open file holds what source holds; a size that differs settles it unread.
template <typename Source>
std::optional<bool> sameBytes(int fd, const struct stat& st, const Source& source, QString& why,
                              const QString& shown) {
    // A size that differs ends it as different with nothing read. Otherwise both sides are
    // compared one chunk at a time.
    if (qint64(st.st_size) != source.size) return false;
    std::vector<char> mine(kChunk), theirs(kChunk);
    for (qint64 offset = 0; offset < source.size;) {
        const qint64 wanted = source.chunk(theirs.data(), offset);
        const qint64 got =
            readAt(fd, mine.data(), std::size_t(std::max<qint64>(wanted, 0)), off_t(offset));
        // Since offset < size, wanted is positive unless the source failed to read. errno then
        // holds readAt's reason.
        if (wanted <= 0 || got < 0) {
            why = Setup::tr("%1 cannot be read: %2").arg(shown, errnoText(errno));
            return std::nullopt;
        }
        // A short read of the file means it shrank while being compared, so it counts as
        // different.
        if (got != wanted || std::memcmp(mine.data(), theirs.data(), std::size_t(got)) != 0)
            return false;
        offset += got;
    }
    return true;
}

bool giveOwner(int fd, const struct stat& st, FileOwner owner, mode_t mode, bool& changed) {
    // The mode is compared with the special bits included, so a 04644 file is reset to 0644.
    if (st.st_uid == owner.uid && st.st_gid == owner.gid && (st.st_mode & 07777) == mode)
        return true;
    // changed is set before trying, so it is true even when fchown or fchmod then fails.
    changed = true;
    return ::fchown(fd, owner.uid, owner.gid) == 0 && ::fchmod(fd, mode) == 0;
}

// A name beside the file for what takes its place, that no one has yet.
Fd temporary(int folder, const QString& name, QByteArray& tempName) {
    // Each try uses 24 random bits as six hex digits, such as ".nodm.setup-0a3f9c". O_EXCL with
    // O_NOFOLLOW means any name already there, a link too, gives EEXIST and another try. Any other
    // error returns the empty Fd with errno set.
    for (int tries = 0; tries < 100; ++tries) {
        tempName = QFile::encodeName(
            QStringLiteral(".%1.setup-%2")
                .arg(name)
                .arg(QRandomGenerator::system()->generate() & 0xFFFFFF, 6, 16, QLatin1Char('0')));
        Fd fd(::openat(folder, tempName.constData(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd || errno != EEXIST) return fd;
    }
    return Fd();
}

}  // namespace

bool RootFiles::exists(const QString& path) {
    const Parent p = split(path);
    bool changed = false, missing = false;
    // missing keeps a folder that is absent from being reported. error_ is still set for other
    // failures, since it is not cleared here.
    Fd folder(openFolder(p.folder, false, 0, false, changed, &missing));
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW lets a link count as existing even when it points nowhere.
    return folder && ::fstatat(folder.get(), QFile::encodeName(p.name).constData(), &st,
                               AT_SYMLINK_NOFOLLOW) == 0;
}

std::optional<QByteArray> RootFiles::read(const QString& path, qint64 maxBytes) {
    // Cleared so that a missing file, or a missing folder on the way, returns nothing with an
    // empty error(). That is what tells "missing" from a failure.
    error_.clear();
    const Parent p = split(path);
    bool changed = false, missing = false;
    Fd folder(openFolder(p.folder, false, 0, false, changed, &missing));
    if (!folder) return std::nullopt;
    Fd fd;
    struct stat st {};
    QString why;
    switch (look(folder.get(), QFile::encodeName(p.name), at(path), station_.uid, fd, st, why)) {
        case Found::Missing: return std::nullopt;
        case Found::Link: fail(symlinkRefused(at(path))); return std::nullopt;
        case Found::Refused: fail(why); return std::nullopt;
        case Found::File: break;
    }
    // Checked before allocating, so a huge file never reaches memory.
    if (qint64(st.st_size) > maxBytes) {
        fail(Setup::tr("%1 is larger than %2 bytes, which no such file is: remove it and run "
                       "setup again")
                 .arg(at(path))
                 .arg(maxBytes));
        return std::nullopt;
    }
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    const qint64 got = readAt(fd.get(), bytes.data(), std::size_t(bytes.size()), 0);
    if (got < 0) {
        fail(Setup::tr("%1 cannot be read: %2").arg(at(path), errnoText(errno)));
        return std::nullopt;
    }
    // The file may have shrunk since fstat. Bytes added after the fstat are not read.
    bytes.truncate(qsizetype(got));
    return bytes;
}

bool RootFiles::adopt(const QString& path, FileOwner owner, mode_t mode, bool& changed) {
    const Parent p = split(path);
    Fd folder(openFolder(p.folder, false, 0, false, changed));
    if (!folder) return false;
    Fd fd;
    struct stat st {};
    QString why;
    switch (look(folder.get(), QFile::encodeName(p.name), at(path), station_.uid, fd, st, why)) {
        // Unlike read, a file that is missing is an error here, reported with ENOENT's text.
        case Found::Missing: return fail(Setup::tr("%1: %2").arg(at(path), errnoText(ENOENT)));
        case Found::Link: return fail(symlinkRefused(at(path)));
        case Found::Refused: return fail(why);
        case Found::File: break;
    }
    if (!giveOwner(fd.get(), st, owner, mode, changed))
        return fail(
            Setup::tr("%1 cannot be given its owner and mode: %2").arg(at(path), errnoText(errno)));
    return true;
}

bool RootFiles::write(const QString& path, const QByteArray& bytes, FileOwner owner, bool& changed,
                      mode_t mode) {
    return write(path, Source{&bytes, -1, qint64(bytes.size())}, owner, changed, mode);
}

// The caller keeps the descriptor. pread leaves its position where it was.
bool RootFiles::copyFrom(int fd, qint64 size, const QString& path, FileOwner owner, bool& changed) {
    return write(path, Source{nullptr, fd, size}, owner, changed);
}

bool RootFiles::remove(const QString& path, bool& changed) {
    const Parent p = split(path);
    bool missing = false;
    Fd folder(openFolder(p.folder, false, 0, false, changed, &missing));
    // A folder missing on the way means there is nothing to remove, so this succeeds. Any other
    // walking failure returns false with error_ set.
    if (!folder) return missing;
    const QByteArray name = QFile::encodeName(p.name);
    Fd fd;
    struct stat st {};
    QString why;
    switch (look(folder.get(), name, at(path), station_.uid, fd, st, why)) {
        case Found::Missing: return true;
        // A link is refused rather than removed, since a link here was not put there by setup's
        // plain-file writes.
        case Found::Link: return fail(symlinkRefused(at(path)));
        case Found::Refused: return fail(why);
        case Found::File: break;
    }
    if (::unlinkat(folder.get(), name.constData(), 0) != 0)
        return fail(Setup::tr("%1 cannot be removed: %2").arg(at(path), errnoText(errno)));
    changed = true;
    return true;
}

bool RootFiles::copy(const QString& source, const QString& path, FileOwner owner, bool& changed) {
    const Parent from = split(source);
    // Walking to the source makes nothing, and its changed flag is kept apart so that reading can
    // never report a change.
    bool unchanged = false;
    Fd folder(openFolder(from.folder, false, 0, false, unchanged));
    if (!folder) return false;
    Fd fd;
    struct stat st {};
    QString why;
    switch (look(folder.get(), QFile::encodeName(from.name), at(source), 0, fd, st, why)) {
        case Found::Missing: return fail(Setup::tr("%1: %2").arg(at(source), errnoText(ENOENT)));
        case Found::Link: return fail(symlinkRefused(at(source)));
        case Found::Refused: return fail(why);
        case Found::File: break;
    }
    // fd stays open here for the whole write, since Source holds only its number.
    return write(path, Source{nullptr, fd.get(), qint64(st.st_size)}, owner, changed);
}

bool RootFiles::write(const QString& path, const Source& source, FileOwner owner, bool& changed,
                      mode_t mode) {
    const Parent p = split(path);
    // Missing folders on the way are made, all root's.
    Fd folder(openFolder(p.folder, true, qsizetype(1) << 30, false, changed));
    if (!folder) return false;
    const QByteArray name = QFile::encodeName(p.name);
    Fd fd;
    struct stat st {};
    QString why;
    switch (look(folder.get(), name, at(path), station_.uid, fd, st, why)) {
        case Found::Refused: return fail(why);
        case Found::File: {
            const std::optional<bool> same = sameBytes(fd.get(), st, source, why, at(path));
            if (!same) return fail(why);
            // A file that differs is left to the replacement below. A file that matches only has
            // its owner and mode brought in line.
            if (!*same) break;
            if (!giveOwner(fd.get(), st, owner, mode, changed))
                return fail(Setup::tr("%1 cannot be given its owner and mode: %2")
                                .arg(at(path), errnoText(errno)));
            return true;
        }
        // A link is replaced, never written through: the new file takes the link's name.
        case Found::Link:
        case Found::Missing: break;
    }
    // The old file is closed before it is replaced.
    fd = Fd();

    QByteArray tempName;
    Fd temp = temporary(folder.get(), p.name, tempName);
    if (!temp) return fail(Setup::tr("%1 cannot be written: %2").arg(at(path), errnoText(errno)));
    // The owner and mode are set before the first byte is written, so a 0600 secret is never
    // readable by others. The file is also created 0600.
    bool ok = ::fchown(temp.get(), owner.uid, owner.gid) == 0 && ::fchmod(temp.get(), mode) == 0;
    std::vector<char> buffer(kChunk);
    // A chunk of 0 or -1 means the source ended early or failed, which sets ok to false and ends
    // the loop.
    for (qint64 offset = 0; ok && offset < source.size;) {
        const qint64 n = source.chunk(buffer.data(), offset);
        ok = n > 0 && writeAll(temp.get(), buffer.data(), std::size_t(n));
        offset += n;
    }
    // The bytes reach the disk before the rename, so after a crash the name never leads to an
    // empty or partial file.
    ok = ok && ::fsync(temp.get()) == 0;
    // close is on the left of &&, so the descriptor is closed even when an earlier step failed.
    ok = ::close(temp.release()) == 0 && ok;
    // renameat replaces whatever has the name in one step, a link included, and never writes
    // through it.
    ok = ok && ::renameat(folder.get(), tempName.constData(), folder.get(), name.constData()) == 0;
    if (!ok) {
        // errno is kept before unlinkat can overwrite it, so the message gives the first failure.
        const int error = errno;
        ::unlinkat(folder.get(), tempName.constData(), 0);
        return fail(Setup::tr("%1 cannot be written: %2").arg(at(path), errnoText(error)));
    }
    changed = true;
    return true;
}

bool RootFiles::symlink(const QString& path, const QByteArray& target, bool& changed) {
    const Parent p = split(path);
    Fd folder(openFolder(p.folder, true, qsizetype(1) << 30, false, changed));
    if (!folder) return false;
    const QByteArray name = QFile::encodeName(p.name);
    // Reads at most 4096 bytes of the present link. If the name is not a link or is missing, n is
    // negative and the link is made.
    QByteArray now(4096, Qt::Uninitialized);
    const ssize_t n = ::readlinkat(folder.get(), name.constData(), now.data(), size_t(now.size()));
    // A link that already has this target leaves changed as it was.
    if (n >= 0 && QByteArray(now.constData(), qsizetype(n)) == target) return true;
    for (int tries = 0; tries < 100; ++tries) {
        const QByteArray tempName = QFile::encodeName(
            QStringLiteral(".%1.setup-%2")
                .arg(p.name)
                .arg(QRandomGenerator::system()->generate() & 0xFFFFFF, 6, 16, QLatin1Char('0')));
        // EEXIST means the random name is taken, so the next try picks another. Any other error
        // ends the loop with errno kept for the message.
        if (::symlinkat(target.constData(), folder.get(), tempName.constData()) != 0) {
            if (errno == EEXIST) continue;
            break;
        }
        if (::renameat(folder.get(), tempName.constData(), folder.get(), name.constData()) != 0) {
            const int error = errno;
            ::unlinkat(folder.get(), tempName.constData(), 0);
            // errno is restored so that the message gives rename's reason and not unlinkat's.
            errno = error;
            break;
        }
        changed = true;
        return true;
    }
    // After 100 names that were all taken, errno is still EEXIST.
    return fail(Setup::tr("%1 cannot be made: %2").arg(at(path), errnoText(errno)));
}

}  // namespace station
