/*
 * Checks how signin::hostPath places a Windows path, passed as CP1251 bytes, under the drives root
 * named by VDM_DRIVES, and how signin::drivesRoot falls back when that variable is unset or empty.
 * The table test gives every case a fresh root, creates that case's folders and compares the
 * result with the root joined to the expected relative path. Together the cases fix the folder
 * choice, the matching of components in other case, and the handling of separators, "." and "..".
 */
#include "Cp1251.h"
#include "Drives.h"
#include "ScopedEnv.h"
#include "Station.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;
using signin::hostPath;

namespace {

TEST(DrivesTest, WindowsPathsLandInTheDriveFolders) {
    // The ".." cases show the path stays inside the drive folder: C:\..\..\a still ends at c/a,
    // while a\..\b goes back one level to c/b.
    struct Case {
        const char* name;
        std::vector<std::string> folders;  // made under the drives root, in this order (UTF-8)
        std::string windowsPath;           // UTF-8, converted to CP1251 for the call
        std::string expected;              // relative to the drives root
    } cases[] = {
        {"plain drive folder",
         {"c/dat_ulmo/as_dbase/trener/01"},
         kPathC,
         "c/dat_ulmo/as_dbase/trener/01/dbtrener.mdb"},
        {"dosdevices drive folder",
         {"c:/dat_ulmo/as_dbase/trener/01"},
         kPathC,
         "c:/dat_ulmo/as_dbase/trener/01/dbtrener.mdb"},
        {"plain folder wins over dosdevices",
         {"c/x", "c:/dat_ulmo"},
         kPathC,
         "c/dat_ulmo/as_dbase/trener/01/dbtrener.mdb"},
        {"no drive folder at all", {}, kPathC, "c/dat_ulmo/as_dbase/trener/01/dbtrener.mdb"},
        {"lower-case drive letter", {"d"}, "d:\\a", "d/a"},
        {"components in other case",
         {"c:/DAT_ULMO/As_DBase/TRENER/01/DBTRENER.MDB"},
         kPathC,
         "c:/DAT_ULMO/As_DBase/TRENER/01/DBTRENER.MDB"},
        {"exact name preferred", {"c/Data", "c/data", "c/DATA"}, "C:\\data", "c/data"},
        {"first of several case variants", {"c/Data", "c/DATA"}, "C:\\data", "c/DATA"},
        {"Cyrillic component",
         {"c/Данные/БАЗА"},
         "C:\\данные\\база\\Ёж.mdb",
         "c/Данные/БАЗА/Ёж.mdb"},
        {"missing component kept as written",
         {"c/dat_ulmo"},
         "C:\\DAT_ULMO\\Missing\\x",
         "c/dat_ulmo/Missing/x"},
        {"forward slashes and doubled separators", {"c/a/b"}, "C:/a\\\\b", "c/a/b"},
        {"dot components", {"c/a/b"}, "C:\\a\\.\\b", "c/a/b"},
        {"dot-dot stays inside the drive", {"c/a"}, "C:\\..\\..\\a", "c/a"},
        {"dot-dot goes up one level", {"c/a", "c/b"}, "C:\\a\\..\\b", "c/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new TempDir and ScopedEnv for every case, so folders made for one case cannot answer
        // the next.
        TempDir root;
        ScopedEnv drives("VDM_DRIVES", root.path().string());
        for (const std::string& folder : c.folders) fs::create_directories(root / folder);
        // A component with no matching folder is kept as written, as in "Missing" and the Cyrillic
        // file name.
        EXPECT_EQ(hostPath(text::fromUtf8(c.windowsPath)), root / c.expected);
    }
}

// Unset and empty both mean /mnt. That is the host's real folder, so whether c or c: exists there
// is not controlled, and either layout is accepted.
TEST(DrivesTest, DrivesRootDefaultsToMnt) {
    for (std::optional<std::string> value :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        ScopedEnv drives("VDM_DRIVES", value);
        EXPECT_EQ(signin::drivesRoot(), fs::path("/mnt"));
        const fs::path path = hostPath("C:\\rv-no-such-folder-3f9a\\f.mdb");
        EXPECT_TRUE(path == "/mnt/c/rv-no-such-folder-3f9a/f.mdb" ||
                    path == "/mnt/c:/rv-no-such-folder-3f9a/f.mdb")
            << path;
    }
}

TEST(DrivesTest, PathWithoutDriveStaysRelative) {
    TempDir root;
    ScopedEnv drives("VDM_DRIVES", root.path().string());
    // Without a drive letter the path is not put under the root, though the backslash still splits
    // sub from db.mdb.
    EXPECT_TRUE(hostPath("dbtrener.mdb").is_relative());
    EXPECT_EQ(hostPath("sub\\db.mdb").filename(), "db.mdb");
}

}  // namespace
