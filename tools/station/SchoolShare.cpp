/*
 * Sets up and checks the network share that drive C: is mounted from, and copies a programs folder
 * onto drive C: when there is no share. parseShare turns the --share text into a SchoolShare.
 * prepareShare runs first and only collects the CIFS password into shareCredentials_, writing
 * nothing. share() then builds the fstab line with shareFstabLine and merges it into fstab with
 * withShareLine, which refuses when another line already mounts on the same point. It writes the
 * credentials file before fstab. shareLineIn reads the marked line back, both for a run without
 * --share and for checkSchoolShare, which judges the credentials file and, on a booted system, the
 * mount and the programs the commands name on C:.
 */
#include "SchoolShare.h"

#include "Console.h"
#include "Cp1251.h"
#include "Drives.h"
#include "Mounts.h"
#include "PasswordInput.h"
#include "SessionCheck.h"
#include "SetupSteps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <tuple>

namespace station {
namespace {

// Only its static tr() is used: it gives this file's messages their own translation context.
struct Share {
    Q_DECLARE_TR_FUNCTIONS(Share)
};
// The parts a check line names are the session check's, translated once.
struct SessionCheck {
    Q_DECLARE_TR_FUNCTIONS(SessionCheck)
};

using Result = CheckLine::Result;

constexpr const char* kName = kProgramName;
constexpr const char* kFstab = "/etc/fstab";
// No fstab comes near this; a larger one is not the system's.
constexpr qint64 kLargestFstab = 1 << 20;
// The school's programs are a few hundred files of some megabytes; a source far beyond these
// is the wrong folder (a whole disk, say), and copying it would fill the station's.
constexpr qint64 kLargestProgramFile = qint64(1) << 30;
// Eight times 2^30, 8589934592 bytes in all; it is built as qint64 because 8 << 30 does not fit an
// int.
constexpr qint64 kLargestProgramsTotal = qint64(8) << 30;
// These bound ProgramsCopy's whole walk. The depth counts folders below the one named, which is
// depth 0.
constexpr int kMostProgramFiles = 100000;
constexpr int kDeepestProgramFolder = 32;
// A missing or slow server holds neither the boot nor a student's start longer than this.
constexpr int kMountTimeoutSeconds = 30;

// A field of fstab as it must be written: blanks and backslashes as octal escapes.
QByteArray fstabField(const QString& text) {
    QByteArray out;
    // Each byte of the UTF-8 text is looked at, so non-ASCII names pass unchanged. A space becomes
    // backslash 040, a tab 011, a line end 012 and a backslash 134: always three octal digits,
    // padded with zeros.
    for (const char c : text.toUtf8()) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\')
            out += '\\' + QByteArray::number(uchar(c), 8).rightJustified(3, '0');
        else
            out += c;
    }
    return out;
}

// Undoes fstabField: a backslash followed by three octal digits whose value is below 256 becomes
// that byte, so a\040b gives "a b". A backslash with fewer than three characters after it, or with
// digits such as 777 (511), is kept as it is.
QString unescapedField(const QByteArray& field) {
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int value = digits.size() == 3 ? digits.toInt(&ok, 8) : 0;
            if (ok && value < 256) {
                out += char(value);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return QString::fromUtf8(out);
}

QList<QByteArray> fieldsOf(const QByteArray& line) {
    // simplified() turns runs of blanks and tabs into one space and trims the ends, so the split
    // gives fstab's fields in order.
    return line.simplified().split(' ');
}

// Blank lines count as comments too, so they are never taken apart into fields.
bool isComment(const QByteArray& line) {
    const QByteArray t = line.trimmed();
    return t.isEmpty() || t.startsWith('#');
}

QString cleanMountPoint(const QString& path) {
    // Lets /drives/c/ and /drives//c compare equal to /drives/c.
    return QDir::cleanPath(path);
}

}  // namespace

std::optional<SchoolShare> parseShare(const QString& text, QString& why) {
    // A share as Windows names it (\\server\share) is the same share.
    QString source = text;
    // Only a text opening with two backslashes is turned, and then every backslash in it is:
    // \\srv\prog\dat becomes //srv/prog/dat.
    if (source.startsWith(QLatin1String("\\\\")))
        source.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A blank or control character anywhere refuses the text, whichever form it otherwise has.
    static const QRegularExpression blank(QStringLiteral("[\\s\\x00-\\x1f\\x7f]"));
    // Two slashes, a server name without a slash, then a share not starting with a slash.
    // //srv/prog and //srv/prog/dat pass; //srv/ and //srv//x do not.
    static const QRegularExpression cifs(QStringLiteral("^//[^/]+/[^/].*$"));
    // A host of letters, digits, dots, underscores and dashes, or a bracketed IPv6 address, then
    // :/ and any path. srv:/export and [fe80::1]:/x pass. No CIFS text can match this, as a host
    // holds no slash.
    static const QRegularExpression nfs(
        QStringLiteral("^([A-Za-z0-9._-]+|\\[[0-9A-Fa-f:.]+\\]):/.*$"));
    if (!blank.match(source).hasMatch()) {
        if (cifs.match(source).hasMatch()) return SchoolShare{SchoolShare::Kind::Cifs, source};
        if (nfs.match(source).hasMatch()) return SchoolShare{SchoolShare::Kind::Nfs, source};
    }
    // The message names the text as given, before any backslashes were turned.
    why = Share::tr(
              "%1 names no share: give //server/share (a Windows server's share, CIFS), "
              "server:/folder (NFS) or none")
              .arg(text);
    return std::nullopt;
}

QByteArray shareFstabLine(const SchoolShare& share, const QString& mountPoint, uid_t uid, gid_t gid,
                          const QString& credentials) {
    // nofail and _netdev: the boot goes on without the server; the automount mounts the share
    // when a program is first started from it, by which time the network is up.
    const QByteArray common =
        "nosuid,nodev,nofail,_netdev,x-systemd.automount,"
        "x-systemd.mount-timeout=" +
        QByteArray::number(kMountTimeoutSeconds);
    // NFS lines get only the common options; the guest, credentials, uid and mode options are
    // CIFS's alone.
    QByteArray options;
    if (share.kind == SchoolShare::Kind::Cifs) {
        // The station's user owns what it sees, as the trainer's tools write the students
        // database on drive C:; other users may only read. The server's own rights still
        // decide what may be written there. No vers=: client and server agree on one.
        options = (credentials.isEmpty() ? QByteArray("guest")
                                         : "credentials=" + fstabField(credentials)) +
                  ",uid=" + QByteArray::number(uid) + ",gid=" + QByteArray::number(gid) +
                  ",forceuid,forcegid,file_mode=0644,dir_mode=0755,iocharset=utf8," + common;
    } else {
        options = common;
    }
    // Six fields: source, mount point, type, options, then 0 0 for no dump and no check pass. Each
    // field is escaped, so a blank in a path stays inside its field.
    return fstabField(share.source) + ' ' + fstabField(mountPoint) + ' ' +
           (share.kind == SchoolShare::Kind::Cifs ? "cifs" : "nfs") + ' ' + options + " 0 0";
}

std::optional<QByteArray> withShareLine(const QByteArray& fstab, const QByteArray& line,
                                        const QString& mountPoint, QString& why) {
    QList<QByteArray> lines = fstab.split('\n');
    // A file that does not end with a line end keeps its last line so.
    const bool openEnd = !fstab.isEmpty() && !fstab.endsWith('\n');
    // A final line end leaves an empty last piece after the split. It is dropped so it is neither
    // joined as a line nor taken as the file's last line. An empty fstab leaves no lines at all.
    if (!openEnd) lines.removeLast();
    const QString wanted = cleanMountPoint(mountPoint);
    QList<QByteArray> out;
    qsizetype place = -1;
    qsizetype lastKept = -1;  // where the file's own last line is in out
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Every marker takes the line under it along, whatever that line holds, so repeated
        // markers collapse into one. The new pair goes where the first marker stood, which keeps
        // setup's line in its place across runs.
        if (lines[i] == kShareMarker) {
            if (place < 0) place = out.size();
            ++i;  // setup's line, under its mark
            continue;
        }
        // Only checked when a line is being set: removing setup's line never refuses. Another
        // line's second field is unescaped and cleaned before comparing, so a hand-written
        // /drives/c/ matches /drives/c.
        if (!line.isEmpty() && !isComment(lines[i])) {
            const QList<QByteArray> fields = fieldsOf(lines[i]);
            if (fields.size() >= 2 && cleanMountPoint(unescapedField(fields[1])) == wanted) {
                why = Share::tr(
                          "%1 mounts %2 on %3 already, in a line that is not setup's: "
                          "remove that line, or keep it and run setup without --share")
                          .arg(QLatin1String(kFstab), unescapedField(fields[0]), wanted);
                return std::nullopt;
            }
        }
        out << lines[i];
        // Remembers where the file's final line landed so its missing line end can be kept. It
        // stays -1 when that line was setup's or its marker.
        if (i == lines.size() - 1) lastKept = out.size() - 1;
    }
    if (!line.isEmpty()) {
        // With no marker in the file, the pair is appended at the end.
        if (place < 0) place = out.size();
        out.insert(place, kShareMarker);
        out.insert(place + 1, line);
        // Two lines inserted at or before the last kept line move it two places down.
        if (lastKept >= place) lastKept += 2;
    }
    QByteArray text = out.join('\n');
    // Every line gets a line end except an open-ended file's last line that is still last. For
    // example, open-ended a, b with no marker becomes a, b, marker and line, each ending a line,
    // because b is no longer last. An empty result stays empty.
    if (!out.isEmpty() && !(openEnd && lastKept == out.size() - 1)) text += '\n';
    return text;
}

std::optional<ShareLine> shareLineIn(const QByteArray& fstab) {
    const QList<QByteArray> lines = fstab.split('\n');
    // Only the first marker counts. If the line under it has fewer than four fields or is a
    // comment, the answer is nothing, even when a later marker has a good line. A marker at the
    // very end of the file has only an empty line under it.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] != kShareMarker) continue;
        const QList<QByteArray> fields = fieldsOf(lines[i + 1]);
        if (fields.size() < 4 || isComment(lines[i + 1])) return std::nullopt;
        return ShareLine{unescapedField(fields[0]), unescapedField(fields[1]),
                         unescapedField(fields[2]), unescapedField(fields[3])};
    }
    return std::nullopt;
}

std::optional<QByteArray> shareCredentials(const QString& user, const QString& password,
                                           QString& why) {
    static const QRegularExpression control(QStringLiteral("[\\x00-\\x1f\\x7f]"));
    QString name = user, domain;
    // Cut at the first backslash: SCHOOL\teacher gives the domain SCHOOL and the name teacher. A
    // leading backslash leaves the domain empty, so no domain line is written.
    const qsizetype cut = name.indexOf(QLatin1Char('\\'));
    if (cut >= 0) {
        domain = name.left(cut);
        name = name.mid(cut + 1);
    }
    // Control characters are looked for in the whole text, domain included, as the file holds one
    // key per line. A second backslash after the cut also refuses the user.
    if (name.isEmpty() || control.match(user).hasMatch() || name.contains(QLatin1Char('\\'))) {
        why = Share::tr("%1 is no user of a Windows server (NAME or DOMAIN\\NAME)").arg(user);
        return std::nullopt;
    }
    // The password is never named: it may be the one meant, a typing mistake away.
    if (password.contains(QLatin1Char('\n')) || password.contains(QLatin1Char('\r')) ||
        password.contains(QChar(0))) {
        why = Share::tr("the share's password holds a line end, which mount.cifs cannot read");
        return std::nullopt;
    }
    // One key=value per line, each closed by a line end: username, password, then domain only when
    // one was given.
    QByteArray text = "username=" + name.toUtf8() + "\npassword=" + password.toUtf8() + '\n';
    if (!domain.isEmpty()) text += "domain=" + domain.toUtf8() + '\n';
    return text;
}

// --- setup ------------------------------------------------------------------------------------

bool SetupSteps::prepareShare() {
    // Nothing to prepare when no share is asked for, or when none asks for its removal.
    if (o_.share.isEmpty() || o_.share == QLatin1String("none")) return true;
    QString why;
    const std::optional<SchoolShare> share = parseShare(o_.share, why);
    if (!share) {
        print(stderr,
              Share::tr("%1 setup: %2; nothing is changed\n").arg(QLatin1String(kName), why));
        return false;
    }
    // Only a CIFS share named with --share-user needs a password. NFS and a guest's share go on
    // without one.
    if (share->kind != SchoolShare::Kind::Cifs || o_.shareUser.isEmpty()) return true;
    QString password;
    if (!o_.sharePasswordFile.isEmpty()) {
        const std::optional<QString> read = readPasswordFile(o_.sharePasswordFile, why);
        if (!read) {
            print(stderr,
                  Share::tr("%1 setup: %2; nothing is changed\n").arg(QLatin1String(kName), why));
            return false;
        }
        password = *read;
    } else {
        // Without a terminal the password can come only from a file, so setup refuses rather than
        // wait on stdin.
        if (!isatty(STDIN_FILENO)) {
            print(stderr, Share::tr("%1 setup: the password of %2 on the school's server: give "
                                    "it with --share-password-file FILE; nothing is changed\n")
                              .arg(QLatin1String(kName), o_.shareUser));
            return false;
        }
        QString again;
        HiddenLine got = readHiddenLine(
            Share::tr("The password of %1 on the school's server: ").arg(o_.shareUser), password);
        // The second prompt comes only after the first was typed. Any other result from either
        // read, or two different texts, refuses.
        if (got == HiddenLine::Typed)
            got = readHiddenLine(Share::tr("The same password again: "), again);
        if (got != HiddenLine::Typed || password != again) {
            print(stderr, Share::tr("%1 setup: the share's password was not typed the same "
                                    "twice; nothing is changed\n")
                              .arg(QLatin1String(kName)));
            return false;
        }
    }
    const std::optional<QByteArray> text = shareCredentials(o_.shareUser, password, why);
    if (!text) {
        print(stderr,
              Share::tr("%1 setup: %2; nothing is changed\n").arg(QLatin1String(kName), why));
        return false;
    }
    // Held in memory for share() to write; nothing reaches the disk in this step.
    shareCredentials_ = *text;
    return true;
}

bool SetupSteps::share() {
    // The same folder programs() copies into, so a share and a copy would land on one place.
    const QString mountPoint = o_.drives + QStringLiteral("/c");
    const QString credentials = QLatin1String(kShareCredentialsFile);
    // Both are read first, which refuses a link planted at either name.
    const std::optional<QByteArray> fstab = files_.read(QLatin1String(kFstab), kLargestFstab);
    // A read that gives nothing with an empty error goes on as an empty fstab. Only a read with an
    // error stops the step.
    if (!fstab && !files_.error().isEmpty()) return filesFailed();
    if (o_.share.isEmpty()) {
        // Without --share nothing is written; the share already set up is only remembered for
        // later steps.
        if (const std::optional<ShareLine> set = shareLineIn(fstab.value_or(QByteArray())))
            shareOnC_ = set->source;
        return true;
    }
    const std::optional<QByteArray> known = files_.read(credentials, 4096);
    if (!known && !files_.error().isEmpty()) return filesFailed();

    QByteArray line;
    std::optional<SchoolShare> share;
    // none leaves both share and line empty, so withShareLine removes setup's line and the
    // credentials file goes below.
    if (o_.share != QLatin1String("none")) {
        QString why;
        share = parseShare(o_.share, why);
        if (!share) return fail(why);
    }
    // A second run without --share-user keeps the user and password given before.
    const bool useCredentials = share && share->kind == SchoolShare::Kind::Cifs &&
                                (!shareCredentials_.isEmpty() || known);
    if (share)
        line = shareFstabLine(*share, mountPoint, account_.uid, account_.gid,
                              useCredentials ? credentials : QString());
    // The line is settled before anything is written: a refused one changes nothing.
    QString why;
    const std::optional<QByteArray> text =
        withShareLine(fstab.value_or(QByteArray()), line, mountPoint, why);
    if (!text) return fail(why);
    bool changed = false;
    // Credentials come before fstab, so a failure there leaves fstab unchanged. With no new
    // password, the existing file is adopted with mode 0600 rather than rewritten.
    if (useCredentials && !(shareCredentials_.isEmpty()
                                ? files_.adopt(credentials, FileOwner{}, 0600, changed)
                                : files_.write(credentials, shareCredentials_, FileOwner{},
                                               changed, 0600)))
        return filesFailed();
    // Any case without credentials (NFS, a guest's CIFS or none) removes a credentials file left
    // from before.
    if (!useCredentials && known && !files_.remove(credentials, changed)) return filesFailed();
    // fstab is written only when its bytes differ. changed is shared by all three writes, so
    // step() reports a change from any of them.
    if (*text != fstab.value_or(QByteArray()) &&
        !files_.write(QLatin1String(kFstab), *text, FileOwner{}, changed))
        return filesFailed();
    if (!share) {
        step(changed,
             Share::tr("no school's share on %1 in %2").arg(mountPoint, QLatin1String(kFstab)));
        return true;
    }
    step(changed, share->kind == SchoolShare::Kind::Nfs
                      ? Share::tr("the school's share %1 (NFS) is mounted on %2 (%3)")
                            .arg(share->source, mountPoint, QLatin1String(kFstab))
                  : useCredentials
                      ? Share::tr("the school's share %1 is mounted on %2 (%3) as the user in %4")
                            .arg(share->source, mountPoint, QLatin1String(kFstab), credentials)
                      : Share::tr("the school's share %1 is mounted on %2 (%3) as a guest, with "
                                  "no user and password (--share-user NAME gives them)")
                            .arg(share->source, mountPoint, QLatin1String(kFstab)));
    shareOnC_ = share->source;
    todo_ << Share::tr(
                 "the programs on drive C: come from the share %1 once it is mounted, on "
                 "the school's network: run rulevion-station check there")
                 .arg(share->source);
    const bool nfs = share->kind == SchoolShare::Kind::Nfs;
    const QString helper = nfs ? QStringLiteral("mount.nfs") : QStringLiteral("mount.cifs");
    // A helper missing from both sbin folders only adds a to-do. The fstab line is written
    // already.
    if (!QFileInfo::exists(at(QStringLiteral("/sbin/") + helper)) &&
        !QFileInfo::exists(at(QStringLiteral("/usr/sbin/") + helper)))
        todo_ << Share::tr("the share cannot be mounted without %1: apt install %2")
                     .arg(helper,
                          nfs ? QStringLiteral("nfs-common") : QStringLiteral("cifs-utils"));
    return true;
}

namespace {

// Owns one descriptor and closes it when it goes out of scope. -1 stands for none, which the bool
// test reports. It cannot be copied, so each descriptor is closed once.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

}  // namespace

// The programs' folder walked one name at a time from its descriptor: a link is never followed,
// only folders and plain files are copied, each as root's and readable by all.
struct SetupSteps::ProgramsCopy {
    SetupSteps& steps;
    QString source;
    QString target;
    // Counted over the whole walk, not per folder, against kMostProgramFiles and
    // kLargestProgramsTotal.
    int files = 0;
    qint64 bytes = 0;
    bool changed = false;
    // Names not copied (links, other non-plain files, names not UTF-8); the walk goes on past them
    // and programs() prints them.
    QStringList skipped;
    QString error;

    bool folder(int fd, const QString& relative, int depth) {
        // The top folder is depth 0, so a folder 33 levels below it refuses the whole copy.
        if (depth > kDeepestProgramFolder)
            return fail(Share::tr("%1 has folders more than %2 deep, which no school's programs "
                                  "have: name the programs' own folder")
                            .arg(source)
                            .arg(kDeepestProgramFolder));
        const QString here = target + relative;
        // The target folder is made before the source is listed, so even an empty source folder
        // appears on C:.
        if (!steps.files_.makeFolder(here, changed)) return fail(steps.files_.error());
        // fdopendir takes over the descriptor it is given and closedir closes it. Listing a
        // duplicate keeps fd open for entry()'s fstatat and openat.
        const int listed = ::dup(fd);
        DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
        if (!dir) {
            if (listed >= 0) ::close(listed);
            return fail(Share::tr("%1 cannot be read: %2").arg(source + relative, errnoText()));
        }
        // The names are gathered and the listing closed before any entry is handled, so only one
        // listing is open however deep the recursion goes.
        QList<QByteArray> names;
        errno = 0;
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..") names << name;
        }
        ::closedir(dir);
        // Sorted bytewise, so each run copies and counts in the same order, and the same file is
        // the one that crosses a limit.
        std::sort(names.begin(), names.end());
        for (const QByteArray& name : names)
            if (!entry(fd, name, relative, depth)) return false;
        return true;
    }

    bool entry(int folderFd, const QByteArray& name, const QString& relative, int depth) {
        const QString decoded = QFile::decodeName(name);
        const QString shown = source + relative + QLatin1Char('/') + decoded;
        // A name whose decoded form does not encode back to the same bytes is skipped rather than
        // failed.
        if (QFile::encodeName(decoded) != name) {
            skipped << Share::tr("%1: a name that is not UTF-8").arg(shown);
            return true;
        }
        struct stat st {};
        // AT_SYMLINK_NOFOLLOW describes a link itself, so a link is reported below as skipped and
        // is never opened.
        if (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return fail(Share::tr("%1: %2").arg(shown, errnoText()));
        const QString path = relative + QLatin1Char('/') + decoded;
        if (S_ISDIR(st.st_mode)) {
            // O_NOFOLLOW with O_DIRECTORY makes a folder swapped for a link since the look fail to
            // open, which stops the copy.
            Fd sub(::openat(folderFd, name.constData(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!sub) return fail(Share::tr("%1: %2").arg(shown, errnoText()));
            return folder(sub.get(), path, depth + 1);
        }
        if (!S_ISREG(st.st_mode)) {
            skipped << (S_ISLNK(st.st_mode) ? Share::tr("%1: a link, not followed").arg(shown)
                                            : Share::tr("%1: not a plain file").arg(shown));
            return true;
        }
        // Non-blocking: a pipe put there since the look must not hold setup.
        Fd file(::openat(folderFd, name.constData(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        if (!file || ::fstat(file.get(), &opened) != 0)
            return fail(Share::tr("%1: %2").arg(shown, errnoText()));
        // The open file must be the one looked at: still a plain file, with the same inode and
        // device. Otherwise the copy stops.
        if (!S_ISREG(opened.st_mode) || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev)
            return fail(
                Share::tr("%1 was replaced while setup copied it: run setup again").arg(shown));
        // One file over 2^30 bytes refuses the copy before it is counted.
        if (qint64(opened.st_size) > kLargestProgramFile)
            return fail(Share::tr("%1 is larger than %2 bytes, which no school's program is")
                            .arg(shown)
                            .arg(kLargestProgramFile));
        // The size is added before the check, so the file that takes the total past 8 GiB is the
        // one refused. Likewise the 100001st file fails.
        bytes += qint64(opened.st_size);
        if (++files > kMostProgramFiles || bytes > kLargestProgramsTotal)
            return fail(Share::tr("%1 holds more than %2 files or %3 bytes, which no school's "
                                  "programs do: name the programs' own folder")
                            .arg(source)
                            .arg(kMostProgramFiles)
                            .arg(kLargestProgramsTotal));
        // The descriptor already checked is copied, with the size that fstat gave.
        if (!steps.files_.copyFrom(file.get(), qint64(opened.st_size), target + path, FileOwner{},
                                   changed))
            return fail(steps.files_.error());
        return true;
    }

    // Records the reason; each caller returns false at once, so the first failure ends the whole
    // walk.
    bool fail(const QString& why) {
        error = why;
        return false;
    }

    // Reads errno as it stands when called, so it must be built before any other call can change
    // errno.
    static QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }
};

bool SetupSteps::programs() {
    // No --programs: nothing is copied and nothing is checked.
    if (o_.programs.isEmpty()) return true;
    const QString target = o_.drives + QStringLiteral("/c");
    // Copied over a share mounted there, they would land on the school's server.
    if (!chrooted() && isMountedOn(readMounts(), QFile::encodeName(target).toStdString()))
        return fail(Share::tr("%1 is a share mounted now, so the programs are not copied onto "
                              "it: put them on the school's server, or unmount it first")
                        .arg(target));
    // The folder named is the technician's; below it nothing is followed.
    Fd top(::open(QFile::encodeName(o_.programs).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!top)
        return fail(Share::tr("the programs' folder %1 cannot be opened: %2")
                        .arg(o_.programs, ProgramsCopy::errnoText()));
    // All counters start at zero and changed at false.
    ProgramsCopy copy{*this, o_.programs, target, 0, 0, false, {}, {}};
    if (!copy.folder(top.get(), QString(), 0)) return fail(copy.error);
    // Skipped names are only printed; they do not fail the step.
    for (const QString& name : copy.skipped)
        print(stderr, Share::tr("%1 setup: not copied: %2\n").arg(QLatin1String(kName), name));
    step(copy.changed, Share::tr("the school's programs from %1 on %2 (%3 files, root's, "
                                 "readable by all)")
                           .arg(o_.programs, target)
                           .arg(copy.files));
    return true;
}

// --- check ------------------------------------------------------------------------------------

std::vector<CheckLine> checkSchoolShare(const StationConfig& config, const QString& root) {
    // Only when root resolves to / is this the running system, whose mounts can be looked at.
    const bool booted = QDir(root).canonicalPath() == QLatin1String("/");
    QByteArray fstab;
    if (booted) {
        fstab = QByteArray::fromStdString(readFstab());
    } else {
        QFile file(QDir(root).filePath(QStringLiteral("etc/fstab")));
        // A missing or unreadable fstab leaves the text empty, so no share line is found and no
        // check line is added.
        if (file.open(QIODevice::ReadOnly)) fstab = file.read(kLargestFstab);
    }
    const std::optional<ShareLine> line = shareLineIn(fstab);
    // No marked line: the share is not judged at all.
    if (!line) return {};
    std::vector<CheckLine> lines;
    const auto add = [&](Result result, const QString& text, const QString& part = {}) {
        lines.push_back({result, text, part});
    };

    // The path runs up to the next comma. The options field was already unescaped by shareLineIn.
    static const QRegularExpression credentialsOption(QStringLiteral("(?:^|,)credentials=([^,]+)"));
    const QRegularExpressionMatch m = credentialsOption.match(line->options);
    if (m.hasMatch()) {
        const QString path = m.captured(1);
        // The path is looked up under root, so a system that is not booted is judged too.
        const QString onSystem = QDir::cleanPath(root + QLatin1Char('/') + path);
        struct stat st {};
        // lstat describes a link itself, so a link in place of the file fails the next test as not
        // a plain file.
        if (::lstat(QFile::encodeName(onSystem).constData(), &st) != 0)
            add(Result::Problem, Share::tr("the share's credentials %1 are missing, so the share "
                                           "cannot be mounted: run setup again with --share and "
                                           "--share-user")
                                     .arg(path));
        else if (!S_ISREG(st.st_mode) || st.st_uid != 0 || (st.st_mode & 077) != 0)
            add(Result::Problem,
                Share::tr("the share's credentials %1 hold its password and may be read by others "
                          "than root (owner uid %2, mode %3): chown root:root %1; chmod 600 %1")
                    .arg(path)
                    .arg(st.st_uid)
                    .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')));
        else
            add(Result::Passed, Share::tr("the share's credentials %1, root's alone").arg(path));
    }
    // Not booted: only the credentials file is judged, as nothing can be mounted there.
    if (!booted) return lines;

    // The programs on drive C: the commands start, with the part each is.
    struct Program {
        QString key, windowsPath, part;
    };
    std::vector<Program> programs;
    static const QRegularExpression onC(QStringLiteral("^[Cc]:[\\\\/]"));
    // For each command, only its first word starting with C: and a slash or backslash is kept,
    // with the part that cannot start without it.
    for (const auto& [key, command, part] :
         {std::tuple{"exercises", config.exercises, SessionCheck::tr("the driving exercises")},
          std::tuple{"trainer", config.trainer, SessionCheck::tr("the trainer's tools")}}) {
        for (const QString& word : shellWords(command))
            if (onC.match(word).hasMatch()) {
                programs.push_back({QLatin1String(key), word, part});
                break;
            }
    }

    // Looking inside mounts an automounted share; a server that does not answer is waited for
    // no longer than the line's timeout.
    const QByteArray point = QFile::encodeName(line->mountPoint);
    // Only the side effect counts; what readdir returns is not looked at.
    if (DIR* dir = ::opendir(point.constData())) {
        ::readdir(dir);
        ::closedir(dir);
    }
    const std::optional<std::string> type = mountedTypeOn(readMounts(), point.toStdString());
    // An automount point not yet mounted still shows autofs as its type. That, or no mount at all,
    // counts as not mounted. With no program on C: one Problem line is added; otherwise one
    // WontStart line is added per program, naming its part.
    if (!type || *type == "autofs") {
        const QString text =
            Share::tr(
                "the school's share %1 is not mounted on %2 (from %3): the server, its "
                "name, the network or the user and password; try: mount %2")
                .arg(line->source, line->mountPoint, QLatin1String(kFstab));
        if (programs.empty()) add(Result::Problem, text);
        for (const Program& p : programs) add(Result::WontStart, text, p.part);
        return lines;
    }
    add(Result::Passed, Share::tr("the school's share %1 is mounted on %2 (%3)")
                            .arg(line->source, line->mountPoint, QString::fromStdString(*type)));
    const QString drivesOfC = cleanMountPoint(line->mountPoint);
    for (const Program& p : programs) {
        const QString host = QFile::decodeName(QByteArray::fromStdString(
            signin::hostPath(text::fromUtf8(p.windowsPath.toStdString())).string()));
        // Only programs whose mapped path lies below the mount point are judged here. The added
        // slash keeps /drives/cd from counting as below /drives/c.
        if (!QDir::cleanPath(host).startsWith(drivesOfC + QLatin1Char('/'))) continue;
        if (QFileInfo(host).isFile())
            add(Result::Passed, Share::tr("the share holds %1 (%2=)").arg(p.windowsPath, p.key));
        else
            add(Result::WontStart,
                Share::tr("the share %1 on %2 holds no %3 (%4=): the share must hold what drive "
                          "C: holds, the folder dat_ulmo with the programs")
                    .arg(line->source, line->mountPoint, p.windowsPath, p.key),
                p.part);
    }
    return lines;
}

}  // namespace station
