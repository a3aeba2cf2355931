// The station's user as a system not booted (a chroot) knows it: its own passwd and group files,
// whatever the machine's users are.
#include <gtest/gtest.h>

#include "PasswordFile.h"
#include "StationTool.h"
#include "StationUser.h"
#include "TempDir.h"

#include <QString>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Every machine has a uid 65534 (nobody:nogroup on Debian); here it is another user, with
// another group and a supplementary group of its own.
constexpr uid_t kUid = 65534;
constexpr gid_t kGid = 4343;
constexpr gid_t kCourse = 4444;

struct ChrootUsers {
    TempDir dir;
    fs::path root = dir / "root";

    ChrootUsers() {
        // The check drops to the chroot's user, who must reach the station in it.
        fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
        fs::create_directories(root / "etc");
        writeFile(root / "etc/passwd",
                  "root:x:0:0:root:/root:/bin/bash\n"
                  "# a comment\n"
                  "pupil:x:65534:4343:Pupil:/home/pupil:/bin/bash\n"
                  "other:x:1001:1001::/home/other:/bin/sh\n");
        writeFile(root / "etc/group",
                  "root:x:0:\npupil:x:4343:\nkurs:x:4444:other,pupil\nlehrer:x:4545:other\n");
    }
};

TEST(StationUser, ARootsUsersComeFromItsOwnFiles) {
    ChrootUsers c;
    const QString root = QString::fromStdString(c.root.string());
    for (const char* key : {"pupil", "65534"}) {
        SCOPED_TRACE(key);
        const std::optional<station::StationUser> user =
            station::lookUpUser(QString::fromLatin1(key), root);
        ASSERT_TRUE(user);
        EXPECT_EQ(user->name, QStringLiteral("pupil"));
        EXPECT_EQ(user->uid, kUid);
        EXPECT_EQ(user->gid, kGid);
        EXPECT_EQ(user->groups, (std::vector<gid_t>{kGid, kCourse}));
        EXPECT_EQ(user->home, QStringLiteral("/home/pupil"));
    }
    EXPECT_FALSE(station::lookUpUser(QStringLiteral("nobody"), root));
    EXPECT_FALSE(station::lookUpUser(QStringLiteral("4343"), root));
}

// check --root as root judges for the chroot's owner of the station folder with the chroot's
// name, group and supplementary groups: the monitor file is readable through the
// supplementary group alone, the password file through the group alone.
TEST(StationUser, CheckInARootTakesTheRootsUserForTheFoldersOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "the check takes another user's rights: root only";
    ChrootUsers c;
    const fs::path folder = c.root / "srv/station";
    fs::create_directories(folder);
    writeFile(folder / "__monitor.txt", "monitor\nmonitor\n1\n");
    writeFile(folder / "vdmdat01.bin", trainer::passwordFileBytes(1234));
    ASSERT_EQ(chown(folder.c_str(), kUid, kGid), 0);
    ASSERT_EQ(chown((folder / "__monitor.txt").c_str(), 0, kCourse), 0);
    ASSERT_EQ(chown((folder / "vdmdat01.bin").c_str(), 0, kGid), 0);
    for (const char* name : {"__monitor.txt", "vdmdat01.bin"})
        fs::permissions(folder / name,
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    writeFile(c.dir / "station.conf", "");

    const ToolResult res = runStation({"--config", (c.dir / "station.conf").string(), "--root",
                                       c.root.string(), "check", folder.string()},
                                      c.dir.path(), {{"VDM_DRIVES", (c.root / "mnt").string()}});
    EXPECT_NE(res.out.find("Checked for the station's user pupil (uid 65534)"), std::string::npos)
        << res.out << res.err;
    EXPECT_NE(res.out.find("__monitor.txt: the database is on drive C:"), std::string::npos)
        << res.out;
    EXPECT_EQ(res.out.find("vdmdat01.bin exists but cannot be read"), std::string::npos) << res.out;
}

}  // namespace
