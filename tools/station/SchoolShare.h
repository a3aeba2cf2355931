#pragma once

#include "StationCheck.h"
#include "StationConfig.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <optional>
#include <vector>

// The school's share that holds the exercise programs (dat_ulmo\…), mounted on drive C: from a
// line of the system's fstab that setup writes and marks as its own, and the programs copied
// onto drive C: instead where there is no share.
namespace station {

// The share's user and password for mount.cifs, root's alone.
inline constexpr const char* kShareCredentialsFile = "/etc/rulevion/share-credentials";
// The comment line above setup's own fstab line; the line after it is setup's to replace.
inline constexpr const char* kShareMarker =
    "# rulevion-station setup: the school's share, drive C:";

struct SchoolShare {
    enum class Kind { Cifs, Nfs } kind = Kind::Cifs;
    QString source;  // //server/share[/folder] or server:/export
};

// "//server/share" (CIFS) or "server:/export" (NFS); nothing, with why, for anything else.
std::optional<SchoolShare> parseShare(const QString& text, QString& why);

// The fstab line mounting the share on mountPoint for the station's user: a server that is
// missing or slow never holds the boot up, as the share is mounted when first reached.
// credentials: the file mount.cifs reads the user and password from; empty: a guest's share.
QByteArray shareFstabLine(const SchoolShare& share, const QString& mountPoint, uid_t uid, gid_t gid,
                          const QString& credentials);

// fstab's bytes with setup's marked line set to line (empty: gone); every other line is kept
// byte for byte. Nothing, with why, when another line mounts something on mountPoint.
std::optional<QByteArray> withShareLine(const QByteArray& fstab, const QByteArray& line,
                                        const QString& mountPoint, QString& why);

struct ShareLine {
    QString source, mountPoint, type, options;
};
// Setup's marked line in fstab, its fields unescaped; nothing when there is none.
std::optional<ShareLine> shareLineIn(const QByteArray& fstab);

// The credentials file's text for mount.cifs; "DOMAIN\user" gives its domain its own line.
// Nothing, with why, for a user or password no line can hold.
std::optional<QByteArray> shareCredentials(const QString& user, const QString& password,
                                           QString& why);

// check: when fstab has setup's share line, whether the share is mounted on drive C: now, the
// programs the commands name on drive C: are there, and the credentials are root's alone. root:
// the system's root ("/" when booted; elsewhere nothing can be mounted and that is not judged).
std::vector<CheckLine> checkSchoolShare(const StationConfig& config, const QString& root);

}  // namespace station
