// The school's share on drive C: and the programs copied there: setup's fstab line and
// credentials on a system laid out in a scratch folder (--root), and what check says of them.
#include <gtest/gtest.h>

#include "Pty.h"
#include "SchoolShare.h"
#include "StationTool.h"
#include "TempDir.h"

#include <filesystem>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Plain byte copy of s, so test inputs that are not UTF-8 reach withShareLine unchanged.
QByteArray bytes(const std::string& s) {
    return QByteArray::fromStdString(s);
}

// The line setup puts directly above its own fstab line. The expected texts below find setup's
// line only through it.
const std::string kMarker = station::kShareMarker;

// withShareLine rewrites only the marker and the line after it. Every other byte of the file must
// come back unchanged, whether the share line is added, replaced, repeated or removed.
TEST(SchoolShare, TheFstabLineIsSetupsAloneAndTheRestStaysByteForByte) {
    const std::string line = "//s/dat /mnt/c cifs guest 0 0";
    // Bytes that are no UTF-8, blanks at the ends and no line end at the end must all survive.
    const std::string others =
        "# fstab\r\nUUID=1 / ext4 defaults 0 1\n\t# \xff\xfe old\n"
        "/dev/sdb1  /mnt  ext4 defaults 0 2  ";
    // An empty line asks for removal. For example, "removed_gives_back_the_file_as_it_was" starts
    // from others + "\n" + marker + line and expects others + "\n": the line end added when
    // setup's line was appended is kept. "a_second_mark_left_by_hand_is_dropped" keeps the first
    // marker and drops the second pair.
    const struct {
        const char* name;
        std::string fstab;
        std::string line;  // empty: setup's line removed
        std::string expected;
    } cases[] = {
        {"added_to_an_empty_file", "", line, kMarker + "\n" + line + "\n"},
        {"added_after_a_last_line_without_its_end", others, line,
         others + "\n" + kMarker + "\n" + line + "\n"},
        {"replaced_where_it_stands",
         "a b c\n" + kMarker + "\nold:/x /mnt/c nfs defaults 0 0\n" + others, line,
         "a b c\n" + kMarker + "\n" + line + "\n" + others},
        {"the_same_again", others + "\n" + kMarker + "\n" + line + "\n", line,
         others + "\n" + kMarker + "\n" + line + "\n"},
        // The line end setup put after the last line when it added its own stays.
        {"removed_gives_back_the_file_as_it_was", others + "\n" + kMarker + "\n" + line + "\n", "",
         others + "\n"},
        {"removed_from_the_middle", "a b c\n" + kMarker + "\n" + line + "\nd e f\n", "",
         "a b c\nd e f\n"},
        {"removed_when_there_is_none", others, "", others},
        {"a_second_mark_left_by_hand_is_dropped",
         kMarker + "\n" + line + "\nx y z\n" + kMarker + "\n" + line + "\n", line,
         kMarker + "\n" + line + "\nx y z\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString why;
        // On refusal the result is empty and why says the reason.
        const auto text =
            station::withShareLine(bytes(c.fstab), bytes(c.line), QStringLiteral("/mnt/c"), why);
        ASSERT_TRUE(text) << why.toStdString();
        EXPECT_EQ(text->toStdString(), c.expected);
    }

    // A mount on drive C: that is not setup's is never replaced or doubled, written as it may be.
    for (const std::string& theirs : {std::string("//other/x /mnt/c cifs defaults 0 0"),
                                      std::string("srv:/e /mnt//c/ nfs 0 0")}) {
        SCOPED_TRACE(theirs);
        QString why;
        // Setup's line must not be added even though the input has no marker at all.
        EXPECT_FALSE(station::withShareLine(bytes(theirs + "\n"), bytes(line),
                                            QStringLiteral("/mnt/c"), why));
        EXPECT_NE(why.toStdString().find("in a line that is not setup's"), std::string::npos);
    }
}

// parseShare accepts CIFS and NFS sources and turns the backslash form into slashes:
// "\\\\server\\dat" gives "//server/dat". It refuses a source with no share name, with a blank or
// a line break (either would break the fstab line), a host:path without the leading slash, and a
// plain local path.
TEST(SchoolShare, NamesAndLines) {
    const struct {
        const char* text;
        bool ok;
        station::SchoolShare::Kind kind;
        const char* source;
    } shares[] = {
        {"//server/dat", true, station::SchoolShare::Kind::Cifs, "//server/dat"},
        {"//10.0.0.5/dat/ulmo", true, station::SchoolShare::Kind::Cifs, "//10.0.0.5/dat/ulmo"},
        {"\\\\server\\dat", true, station::SchoolShare::Kind::Cifs, "//server/dat"},
        {"server:/srv/dat", true, station::SchoolShare::Kind::Nfs, "server:/srv/dat"},
        {"[fd00::1]:/dat", true, station::SchoolShare::Kind::Nfs, "[fd00::1]:/dat"},
        {"//server", false, {}, ""},
        {"//server/my share", false, {}, ""},  // a blank would end the fstab field
        {"//server/dat\n/ / none", false, {}, ""},
        {"server:dat", false, {}, ""},
        {"/srv/dat", false, {}, ""},
    };
    for (const auto& c : shares) {
        SCOPED_TRACE(c.text);
        QString why;
        const auto share = station::parseShare(QString::fromUtf8(c.text), why);
        ASSERT_EQ(share.has_value(), c.ok) << why.toStdString();
        if (!share) continue;
        EXPECT_EQ(share->kind, c.kind);
        EXPECT_EQ(share->source.toStdString(), c.source);
    }

    // The mount point's blank must be written as \040, fstab's octal escape. The credentials file,
    // uid and gid must come first in the options.
    const std::string cifs =
        station::shareFstabLine({station::SchoolShare::Kind::Cifs, QStringLiteral("//s/dat")},
                                QStringLiteral("/srv/my drives/c"), 1001, 1002,
                                QLatin1String(station::kShareCredentialsFile))
            .toStdString();
    EXPECT_EQ(cifs.rfind("//s/dat /srv/my\\040drives/c cifs credentials=/etc/rulevion/"
                         "share-credentials,uid=1001,gid=1002,",
                         0),
              0u)
        << cifs;
    for (const char* option : {",nofail,", ",_netdev,", ",x-systemd.automount,",
                               ",x-systemd.mount-timeout=", ",iocharset=utf8,", ",nosuid,"})
        EXPECT_NE(cifs.find(option), std::string::npos) << option << " in " << cifs;
    // No protocol version is pinned in the options.
    EXPECT_EQ(cifs.find("vers="), std::string::npos) << cifs;
    // The dump and pass fields, both zero.
    EXPECT_EQ(cifs.substr(cifs.size() - 4), " 0 0");
    // NFS takes no credentials, so the credentials argument is empty and the options begin with
    // nosuid.
    const std::string nfs =
        station::shareFstabLine({station::SchoolShare::Kind::Nfs, QStringLiteral("s:/dat")},
                                QStringLiteral("/mnt/c"), 1001, 1002, {})
            .toStdString();
    EXPECT_EQ(nfs.rfind("s:/dat /mnt/c nfs nosuid,nodev,nofail,_netdev,x-systemd.automount,", 0),
              0u)
        << nfs;

    // What fstab holds is read back as written, blanks unescaped.
    const auto read = station::shareLineIn(bytes("x y z\n" + kMarker + "\n" + cifs + "\n"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->mountPoint.toStdString(), "/srv/my drives/c");
    EXPECT_EQ(read->type.toStdString(), "cifs");
    EXPECT_FALSE(station::shareLineIn(bytes(cifs + "\n")));

    QString why;
    EXPECT_EQ(station::shareCredentials(QStringLiteral("SCHOOL\\teacher"),
                                        QStringLiteral("p=ss; $word"), why)
                  ->toStdString(),
              "username=teacher\npassword=p=ss; $word\ndomain=SCHOOL\n");
    // A line break in the password would start another key line in the file, so it is refused. The
    // reason given must not quote the password.
    EXPECT_FALSE(station::shareCredentials(QStringLiteral("teacher"), QStringLiteral("a\nb"), why));
    EXPECT_EQ(why.toStdString().find("a\nb"), std::string::npos);
    EXPECT_FALSE(station::shareCredentials(QString(), QStringLiteral("x"), why));
}

// A bare Debian as far as setup looks at it, with an fstab of the system's own.
struct Root {
    // Each Root gets its own scratch folder. root is the system setup sees through --root, while
    // password lives beside it, outside the system.
    TempDir dir;
    fs::path root = dir / "root";
    fs::path fstab = root / "etc/fstab";
    fs::path credentials = root / "etc/rulevion/share-credentials";
    fs::path password = dir / "share-password";
    // No line end at the end and a byte that is no UTF-8: both stay as they are.
    std::string systemLines =
        "# /etc/fstab \xe9t\xe9\nUUID=1 / ext4 errors=remount-ro 0 1\n"
        "UUID=2 none swap sw 0 0";

    // The scratch folder is made 0755. It then holds the smallest passwd, group, shadow and
    // gshadow with only root, a station.conf, the system's fstab and a two-line password file.
    // Only the first line of that file must end up in the credentials.
    Root() {
        fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
        write("etc/passwd", "root:x:0:0:root:/root:/bin/bash\n");
        write("etc/group", "root:x:0:\n");
        write("etc/shadow", "root:*:19000:0:99999:7:::\n");
        write("etc/gshadow", "root:*::\n");
        write("etc/rulevion/station.conf", "#exercises=wine 'C:\\dat_ulmo\\vdm.exe'\n");
        write("etc/fstab", systemLines);
        writeFile(password, "Pa$$ word;1\nsecond line\n");
    }

    void write(const std::string& path, const std::string& bytes) {
        fs::create_directories((root / path).parent_path());
        writeFile(root / path, bytes);
    }

    // Prepends the fixed options, so each test passes only what it varies. It runs with the
    // scratch folder as working directory.
    ToolResult setup(std::vector<std::string> args) const {
        args.insert(args.begin(), {"setup", "--root", root.string(), "--password", "1234"});
        return runStation(args, dir.path());
    }
};

struct Mode {
    uid_t uid;
    gid_t gid;
    mode_t mode;
};

// lstat reports a link itself, not its target. The mask keeps the permission and special bits and
// drops the file type: a regular file 0100600 gives 0600. A failed lstat fails the test but still
// returns zeros.
Mode modeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
    return {st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777)};
}

#define REQUIRE_ROOT() \
    if (geteuid() != 0) GTEST_SKIP() << "setup makes users: root only"

// The first run writes the line and credentials. Later runs with the same share, with no
// --share-user, or with no --share at all must report "as it was" and leave both files byte for
// byte.
TEST(SchoolShareSetup, WritesKeepsReplacesAndRemovesItsFstabLine) {
    REQUIRE_ROOT();
    Root r;
    const ToolResult first = r.setup({"--share", "//school/dat", "--share-user", "SCHOOL\\teacher",
                                      "--share-password-file", r.password.string()});
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    EXPECT_NE(first.out.find("changed:    the school's share //school/dat is mounted on /mnt/c"),
              std::string::npos)
        << first.out;
    // The expected prefix is the system's lines, then the line end setup had to add, since
    // systemLines has none, then the marker and setup's line.
    const std::string fstab = readFile(r.fstab);
    ASSERT_EQ(fstab.rfind(r.systemLines + "\n" + kMarker +
                              "\n//school/dat /mnt/c cifs "
                              "credentials=/etc/rulevion/share-credentials,",
                          0),
              0u)
        << fstab;
    // srv/station's owner and group, made by setup, are what the cifs line must mount the share
    // as.
    const Mode station = modeOf(r.root / "srv/station");
    EXPECT_NE(fstab.find(",uid=" + std::to_string(station.uid) +
                         ",gid=" + std::to_string(station.gid) + ","),
              std::string::npos)
        << fstab;
    EXPECT_EQ(readFile(r.credentials), "username=teacher\npassword=Pa$$ word;1\ndomain=SCHOOL\n");
    const Mode credentials = modeOf(r.credentials);
    EXPECT_EQ(credentials.uid, 0u);
    EXPECT_EQ(credentials.gid, 0u);
    EXPECT_EQ(credentials.mode, 0600u);
    // Neither the password nor its file's name's text is said.
    EXPECT_EQ((first.out + first.err).find("Pa$$"), std::string::npos);
    // The scratch system has no cifs-utils: setup says what to install.
    EXPECT_NE(first.out.find("apt install cifs-utils"), std::string::npos) << first.out;

    // A second run, and one without the user, keep the line and the credentials as they are.
    for (const std::vector<std::string>& again :
         {std::vector<std::string>{"--share", "//school/dat", "--share-user", "SCHOOL\\teacher",
                                   "--share-password-file", r.password.string()},
          std::vector<std::string>{"--share", "//school/dat"}}) {
        const ToolResult second = r.setup(again);
        ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
        EXPECT_NE(second.out.find("as it was:  the school's share //school/dat"), std::string::npos)
            << second.out;
        EXPECT_EQ(readFile(r.fstab), fstab);
        EXPECT_EQ(readFile(r.credentials),
                  "username=teacher\npassword=Pa$$ word;1\ndomain=SCHOOL\n");
    }
    // No --share: the share stays as set.
    ASSERT_EQ(r.setup({}).exitCode, 0);
    EXPECT_EQ(readFile(r.fstab), fstab);

    // NFS takes the line's place and needs no credentials.
    const ToolResult nfs = r.setup({"--share", "files:/srv/dat"});
    ASSERT_EQ(nfs.exitCode, 0) << nfs.out << nfs.err;
    const std::string nfsFstab = readFile(r.fstab);
    EXPECT_EQ(nfsFstab.rfind(r.systemLines + "\n" + kMarker + "\nfiles:/srv/dat /mnt/c nfs ", 0),
              0u)
        << nfsFstab;
    // symlink_status, so that even a dangling link left in the credentials' place counts as still
    // there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(r.credentials)));
    EXPECT_NE(nfs.out.find("apt install nfs-common"), std::string::npos) << nfs.out;

    const ToolResult none = r.setup({"--share", "none"});
    ASSERT_EQ(none.exitCode, 0) << none.out << none.err;
    // Removing the share gives back the system's lines plus the one line end setup added.
    EXPECT_EQ(readFile(r.fstab), r.systemLines + "\n");
    const ToolResult noneAgain = r.setup({"--share", "none"});
    EXPECT_NE(noneAgain.out.find("as it was:  no school's share on /mnt/c"), std::string::npos)
        << noneAgain.out;
}

// Each case plants one thing setup must not touch. The planted file's content must survive,
// nothing about "school" may be written into it, and no credentials file may appear.
TEST(SchoolShareSetup, RefusesLinksAndAMountThatIsNotItsOwn) {
    REQUIRE_ROOT();
    const std::vector<std::string> share = {"--share", "//school/dat",          "--share-user",
                                            "teacher", "--share-password-file", ""};
    struct Case {
        const char* name;
        std::function<void(Root&)> plant;
        const char* message;
        const char* kept;  // the file that must keep what it held
    };
    const Case cases[] = {
        {"fstab_a_link",
         [](Root& r) {
             // The link is relative, so it resolves to a file beside fstab. Its content must stay
             // as written.
             r.write("etc/fstab.real", "UUID=1 / ext4 defaults 0 1\n");
             fs::remove(r.fstab);
             fs::create_symlink("fstab.real", r.fstab);
         },
         "/etc/fstab is a symbolic link, which setup does not follow", "etc/fstab.real"},
        {"credentials_a_link",
         [](Root& r) {
             r.write("etc/secret", "root's own\n");
             // Link to a file outside etc/rulevion that root owns. Writing credentials through it
             // would overwrite root's file.
             fs::create_symlink("../secret", r.credentials);
         },
         "share-credentials is a symbolic link, which setup does not follow", "etc/secret"},
        {"another_mount_on_drive_c",
         [](Root& r) { r.write("etc/fstab", "//other/x /mnt/c cifs guest 0 0\n"); },
         "mounts //other/x on /mnt/c already, in a line that is not setup's", "etc/fstab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Root r;
        c.plant(r);
        const std::string kept = readFile(r.root / c.kept);
        std::vector<std::string> args = share;
        args.back() = r.password.string();
        const ToolResult refused = r.setup(args);
        EXPECT_EQ(refused.exitCode, 1) << refused.out << refused.err;
        EXPECT_NE(refused.err.find(c.message), std::string::npos) << refused.err;
        EXPECT_EQ(readFile(r.root / c.kept), kept);
        EXPECT_EQ(readFile(r.root / c.kept).find("school"), std::string::npos);
        // Nor is the password written down for a line that is refused.
        if (!fs::is_symlink(r.credentials)) EXPECT_FALSE(fs::exists(r.credentials));
    }

    // Refused before any change: a share that is none, a user without a password to read.
    Root r;
    // "//school" names a server but no share, so parseShare refuses it before setup changes
    // anything.
    const ToolResult bad = r.setup({"--share", "//school"});
    EXPECT_EQ(bad.exitCode, 1) << bad.out << bad.err;
    EXPECT_NE(bad.err.find("names no share"), std::string::npos) << bad.err;
    // A user but no password file, and no terminal to ask on, is refused before any change.
    const ToolResult noPassword = r.setup({"--share", "//school/dat", "--share-user", "teacher"});
    EXPECT_EQ(noPassword.exitCode, 1) << noPassword.out << noPassword.err;
    EXPECT_NE(noPassword.err.find("--share-password-file FILE"), std::string::npos)
        << noPassword.err;
    // Neither refusal may create the station's folder, or add even the missing line end to fstab.
    EXPECT_FALSE(fs::exists(r.root / "srv/station"));
    EXPECT_EQ(readFile(r.fstab), r.systemLines);
}

// Without a file the password is typed twice at a prompt that does not show it.
TEST(SchoolShareSetup, AsksForTheSharesPasswordWithoutShowingIt) {
    REQUIRE_ROOT();
    // Runs once with matching entries and once with entries that differ in their last letter.
    for (const bool same : {true, false}) {
        SCOPED_TRACE(same ? "the same twice" : "two that differ");
        Root r;
        // No --share-password-file, so setup has to ask on its terminal.
        PtyProcess setup(STATION_TOOL,
                         {"setup", "--root", r.root.string(), "--password", "1234", "--share",
                          "//school/dat", "--share-user", "teacher"},
                         stationEnvironment({}), r.dir.path());
        ASSERT_TRUE(setup.started());
        ASSERT_TRUE(setup.waitFor("The password of teacher on the school's server: "))
            << setup.output();
        setup.type("typed secret\n");
        ASSERT_TRUE(setup.waitFor("The same password again: ")) << setup.output();
        setup.type(same ? "typed secret\n" : "typed secreT\n");
        const std::optional<int> end = setup.waitForEnd();
        ASSERT_TRUE(end) << setup.output();
        // "typed secre" is common to both entries, so a shown copy of either would match.
        EXPECT_EQ(setup.output().find("typed secre"), std::string::npos) << setup.output();
        if (same) {
            EXPECT_TRUE(WIFEXITED(*end) && WEXITSTATUS(*end) == 0) << setup.output();
            // The user has no domain part, so the file has no domain= line.
            EXPECT_EQ(readFile(r.credentials), "username=teacher\npassword=typed secret\n");
        } else {
            EXPECT_TRUE(WIFEXITED(*end) && WEXITSTATUS(*end) == 1) << setup.output();
            EXPECT_NE(setup.output().find("not typed the same twice; nothing is changed"),
                      std::string::npos)
                << setup.output();
            EXPECT_FALSE(fs::exists(r.root / "srv/station"));
            EXPECT_EQ(readFile(r.fstab), r.systemLines);
        }
    }
}

// The source holds two regular files, one of them only owner-readable, plus a link to a file
// outside, a link to a folder and a FIFO. On drive C:, a link stands where vdm.exe goes and points
// at a root-owned file.
TEST(SchoolShareSetup, CopiesTheProgramsAndNothingALinkLeadsTo) {
    REQUIRE_ROOT();
    Root r;
    const fs::path source = r.dir / "programs";
    fs::create_directories(source / "dat_ulmo/sounds");
    writeFile(source / "dat_ulmo/vdm.exe", "MZ vdm");
    writeFile(source / "dat_ulmo/sounds/engine.wav", "RIFF");
    // The source file is 0400, but the copies must come out 0644 owned by root. The mode is set by
    // setup, not copied.
    fs::permissions(source / "dat_ulmo/vdm.exe", fs::perms::owner_read);  // the build's own mode
    writeFile(r.dir / "shadow", "root:secret\n");
    fs::create_symlink(r.dir / "shadow", source / "dat_ulmo/shadow");
    fs::create_directory_symlink(r.dir.path(), source / "dat_ulmo/outside");
    ASSERT_EQ(mkfifo((source / "dat_ulmo/pipe").c_str(), 0644), 0);
    // The station's user's drive C: with a link where a program goes.
    r.write("etc/secret", "root's own\n");
    fs::create_directories(r.root / "mnt/c/dat_ulmo");
    // Copying through this link would overwrite etc/secret. The copy must replace the link with a
    // regular file instead.
    fs::create_symlink(r.root / "etc/secret", r.root / "mnt/c/dat_ulmo/vdm.exe");

    const ToolResult copied = r.setup({"--programs", source.string()});
    ASSERT_EQ(copied.exitCode, 0) << copied.out << copied.err;
    const fs::path c = r.root / "mnt/c";
    EXPECT_EQ(readFile(c / "dat_ulmo/vdm.exe"), "MZ vdm");
    EXPECT_FALSE(fs::is_symlink(c / "dat_ulmo/vdm.exe"));
    EXPECT_EQ(readFile(r.root / "etc/secret"), "root's own\n");
    EXPECT_EQ(readFile(c / "dat_ulmo/sounds/engine.wav"), "RIFF");
    for (const char* p : {"dat_ulmo/vdm.exe", "dat_ulmo/sounds/engine.wav"}) {
        SCOPED_TRACE(p);
        const Mode m = modeOf(c / p);
        EXPECT_EQ(m.uid, 0u);
        EXPECT_EQ(m.mode, 0644u);
    }
    EXPECT_EQ(modeOf(c / "dat_ulmo/sounds").mode, 0755u);
    // Links and the FIFO are left out and each is named on stderr. Only the two regular files are
    // counted, hence "(2 files".
    for (const char* p : {"dat_ulmo/shadow", "dat_ulmo/outside", "dat_ulmo/pipe"}) {
        SCOPED_TRACE(p);
        EXPECT_FALSE(fs::exists(fs::symlink_status(c / p)));
        EXPECT_NE(copied.err.find(p), std::string::npos) << copied.err;
    }
    EXPECT_NE(copied.out.find("changed:    the school's programs from " + source.string() +
                              " on /mnt/c (2 files"),
              std::string::npos)
        << copied.out;

    // An unchanged source counts as no change the second time.
    const ToolResult again = r.setup({"--programs", source.string()});
    ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
    EXPECT_NE(again.out.find("as it was:  the school's programs"), std::string::npos) << again.out;

    const ToolResult missing = r.setup({"--programs", (r.dir / "nowhere").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("cannot be opened"), std::string::npos) << missing.err;
}

// Runs without root. The check is pointed at a scratch fstab, drives and config through
// environment variables, and the credentials file is readable by group and others.
TEST(SchoolShareCheck, SaysTheShareIsNotMountedAndItsCredentialsAreOpen) {
    TempDir dir;
    const fs::path drives = dir / "drives";
    const fs::path folder = dir / "station";
    fs::create_directories(drives / "c");
    fs::create_directories(folder);
    writeFile(dir / "cred", "username=x\npassword=y\n");
    fs::permissions(dir / "cred", fs::perms::owner_read | fs::perms::owner_write |
                                      fs::perms::group_read | fs::perms::others_read);
    TempDir etc;
    writeFile(etc / "station.conf", "exercises=wine 'C:\\dat_ulmo\\vdm.exe'\ntrainer=true\n");
    // Each call rewrites the scratch fstab before running check, so the two calls below see
    // different files.
    const auto check = [&](const std::string& fstab) {
        writeFile(dir / "fstab", fstab);
        return runStation({"check", folder.string()}, dir.path(),
                          {{"VDM_DRIVES", drives.string()},
                           {"HOME", dir.path().string()},
                           {"RULEVION_CONFIG_DIR", etc.path().string()},
                           {"RULEVION_FSTAB", (dir / "fstab").string()}});
    };
    const std::string line = "//school/dat " + (drives / "c").string() +
                             " cifs credentials=" + (dir / "cred").string() + ",nofail 0 0\n";
    const ToolResult result = check("UUID=1 / ext4 defaults 0 1\n" + kMarker + "\n" + line);
    EXPECT_NE(result.out.find("the school's share //school/dat is not mounted on " +
                              (drives / "c").string()),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("hold its password and may be read by others than root"),
              std::string::npos)
        << result.out;
    // The warning comes with the command that fixes the mode.
    EXPECT_NE(result.out.find("chmod 600 " + (dir / "cred").string()), std::string::npos);

    // The same line that is not setup's is the station check's business alone.
    const ToolResult unmarked = check("UUID=1 / ext4 defaults 0 1\n" + line);
    EXPECT_EQ(unmarked.out.find("the school's share"), std::string::npos) << unmarked.out;
    EXPECT_EQ(unmarked.out.find("credentials"), std::string::npos) << unmarked.out;
}

}  // namespace
