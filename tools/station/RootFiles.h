#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <optional>
#include <utility>

// Root's writes into the system setup makes a station of. The station's user owns some folders
// on the way (the station folder, the database's folders on drive C:) and may put a link, a
// pipe, a second name of a root file or a huge file anywhere there. So every path is walked
// from the system's root one folder at a time without following a link, and every change is
// made relative to the folder's descriptor: nothing a link leads to is written, owned or read.
namespace station {

struct FileOwner {
    uid_t uid = 0;
    gid_t gid = 0;
};

// Paths are the system's own ("/etc/default/nodm"). A link on the way is refused; a file that
// is not plain, has a second name (a hard link) or belongs to neither root nor the station's
// user is refused too, never read, owned or replaced. Each call that fails says why in error().
class RootFiles {
public:
    // root: the folder that is "/" for the system set up.
    explicit RootFiles(QString root) : root_(std::move(root)) {}

    // The one user besides root whose files setup adopts or replaces.
    void setStation(FileOwner station) { station_ = station; }

    // Root's name for a path of the system, as messages give it.
    QString at(const QString& path) const;

    // Why the last call that returned false or nothing failed, for a technician to read.
    const QString& error() const { return error_; }

    // The folder, made with the folders above it that are missing, all root's.
    bool makeFolder(const QString& path, bool& changed);
    // The same, but the folders made below top are the station's, and with adopt the folder
    // itself becomes the station's even when it is there already; above top all stays root's.
    bool makeStationFolder(const QString& path, const QString& top, bool adopt, bool& changed);

    // Whether anything, a link too, has that name.
    bool exists(const QString& path);

    // The file's bytes, at most maxBytes of them; nothing, with no error, when it is missing.
    // A file that is larger, or is not a plain file of root's or the station's, is an error.
    std::optional<QByteArray> read(const QString& path, qint64 maxBytes);

    // Gives a file that is there its owner and mode.
    bool adopt(const QString& path, FileOwner owner, mode_t mode, bool& changed);

    // The file holds bytes (or the bytes of the system's file source), owner's, mode 0644: a
    // file that differs is replaced by a new one, written in full before it takes the name.
    // A secret gets mode 0600, which the new file has from its first byte on.
    bool write(const QString& path, const QByteArray& bytes, FileOwner owner, bool& changed,
               mode_t mode = 0644);
    bool copy(const QString& source, const QString& path, FileOwner owner, bool& changed);
    // The same from an open file of size bytes that is not the system's (the school's programs
    // on the machine that builds an image).
    bool copyFrom(int fd, qint64 size, const QString& path, FileOwner owner, bool& changed);

    // A plain file gone; nothing to do when it is missing. A link there is refused.
    bool remove(const QString& path, bool& changed);

    // path is a symbolic link to target.
    bool symlink(const QString& path, const QByteArray& target, bool& changed);

private:
    struct Source;

    // The folder's descriptor, walked to from the system's root; -1 when it cannot be (error
    // set, or missing set when a folder on the way is not there and make is false). make: the
    // missing folders are made, the station's from the depth stationFrom on, else root's.
    int openFolder(const QString& path, bool make, qsizetype stationFrom, bool adopt, bool& changed,
                   bool* missing = nullptr);
    bool write(const QString& path, const Source& source, FileOwner owner, bool& changed,
               mode_t mode = 0644);
    bool fail(const QString& why);

    QString root_;
    FileOwner station_;
    QString error_;
};

}  // namespace station
