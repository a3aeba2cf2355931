/*
 * Finds the user a station runs as: its uid, primary group, supplementary groups and home. It
 * reads them either from the machine's user database or by parsing etc/passwd and etc/group under
 * a chroot folder. lookUpUser picks the source by whether root is empty, and both sources treat a
 * string of digits as a uid. folderOwner turns the station folder's owner into such a user, and
 * runAsUser hands that user's credentials to runInOwnSession.
 */
#include "StationUser.h"

#include "ChildAsUser.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace station {
namespace {

std::optional<StationUser> fromEntry(const passwd* pw) {
    if (!pw) return std::nullopt;
    StationUser user;
    user.name = QString::fromLocal8Bit(pw->pw_name);
    user.uid = pw->pw_uid;
    user.gid = pw->pw_gid;
    user.home = QFile::decodeName(pw->pw_dir);
    // getgrouplist fails when the buffer is too small and sets n to the count it needs, so the
    // next try uses n, or doubles when n did not grow: 32 fails with n = 40, then 40 fits; after
    // four failures only the primary group is kept.
    int count = 32;
    for (int tries = 0; tries < 4; ++tries) {
        std::vector<gid_t> groups(static_cast<std::size_t>(count));
        int n = count;
        if (getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &n) >= 0) {
            groups.resize(static_cast<std::size_t>(n));
            user.groups = std::move(groups);
            return user;
        }
        count = n > count ? n : count * 2;
    }
    user.groups = {pw->pw_gid};
    return user;
}

// The lines of one of the system's own files, split into their fields.
std::vector<QList<QByteArray>> entries(const QString& root, const char* file) {
    QFile in(QDir(root).filePath(QLatin1String(file)));
    std::vector<QList<QByteArray>> lines;
    if (!in.open(QIODevice::ReadOnly)) return lines;
    for (const QByteArray& line : in.readAll().split('\n'))
        if (!line.startsWith('#')) lines.push_back(line.split(':'));
    return lines;
}

// As getpwnam/getpwuid and getgrouplist, from the files of the system in root.
std::optional<StationUser> fromFiles(const QString& root, const QString& nameOrUid) {
    bool isNumber = false;
    // A name made only of digits is taken as a uid, as lookUpUser does for the machine's own
    // users.
    const uint wanted = nameOrUid.toUInt(&isNumber);
    std::optional<StationUser> user;
    for (const QList<QByteArray>& f : entries(root, "etc/passwd")) {
        if (f.size() < 7) continue;
        bool uidOk = false, gidOk = false;
        const uint uid = f[2].toUInt(&uidOk), gid = f[3].toUInt(&gidOk);
        // Lines whose uid or gid field is not a number are passed over rather than matched by name
        // alone.
        if (!uidOk || !gidOk) continue;
        const QString name = QString::fromUtf8(f[0]);
        if (isNumber ? uid != wanted : name != nameOrUid) continue;
        // The groups start with the primary gid, as getgrouplist lists it; the group file adds
        // only the other groups.
        user = StationUser{name, uid, gid, {gid}, QString::fromUtf8(f[5])};
        break;
    }
    if (!user) return std::nullopt;
    for (const QList<QByteArray>& f : entries(root, "etc/group")) {
        bool ok = false;
        // Lines with fewer than four fields, or a gid that is not a number, are passed over, and
        // so is a gid already listed, which keeps each group once.
        const uint gid = f.size() >= 4 ? f[2].toUInt(&ok) : 0;
        if (!ok || std::find(user->groups.begin(), user->groups.end(), gid) != user->groups.end())
            continue;
        // The member list is trimmed first, so a trailing space or carriage return does not spoil
        // the last name.
        for (const QByteArray& member : f[3].trimmed().split(','))
            if (QString::fromUtf8(member) == user->name) user->groups.push_back(gid);
    }
    return user;
}

}  // namespace

std::optional<StationUser> lookUpUser(const QString& nameOrUid, const QString& root) {
    if (!root.isEmpty()) return fromFiles(root, nameOrUid);
    bool isNumber = false;
    const uint uid = nameOrUid.toUInt(&isNumber);
    if (isNumber) return fromEntry(getpwuid(static_cast<uid_t>(uid)));
    return fromEntry(getpwnam(QFile::encodeName(nameOrUid).constData()));
}

std::optional<StationUser> folderOwner(const QString& folder, const QString& root) {
    struct stat st {};
    // A folder owned by uid 0 names no station user, so it yields nothing, just as a folder that
    // cannot be stat'ed does.
    if (stat(QFile::encodeName(folder).constData(), &st) != 0 || st.st_uid == 0)
        return std::nullopt;
    return lookUpUser(QString::number(st.st_uid), root);
}

int runAsUser(const StationUser& user, const std::function<int()>& work) {
    // Only runInOwnSession's two own failure statuses are replaced; any other status is what work
    // returned.
    const int status = runInOwnSession(ChildCredentials{user.uid, user.gid, user.groups}, work);
    return status == kChildCouldNotStart ? kCouldNotBecomeUser
           : status == kChildDied        ? kDiedAsUser
                                         : status;
}

}  // namespace station
