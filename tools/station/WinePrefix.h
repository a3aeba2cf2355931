#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// The Wine prefix the station's Windows programs run in: the station's user's ~/.wine, made
// once before a student ever starts a program (making it takes minutes on a slow machine, and
// the program's own start would time out). Setup, the prefix command, the shell and the check
// all take its facts from here.
namespace station {

// The programs get Windows' Russian code pages (1251, 866) from this locale whatever the
// session's own is; Wine takes it even where the locale is not generated.
inline constexpr const char* kWineLocale = "ru_RU.UTF-8";
inline constexpr int kWineAnsiCodePage = 1251;

// Wine's menu builder would write desktop entries into the home; the shell keeps it off even
// for a prefix that lost its registry.
inline constexpr const char* kSessionDllOverrides = "winemenubuilder.exe=d";
// When the prefix is made: no Mono or Gecko install prompt either.
inline constexpr const char* kPrefixDllOverrides = "mscoree,mshtml=;winemenubuilder.exe=d";

// The packages that run 32-bit Windows programs on a 64-bit Debian, and the locale's.
inline constexpr const char* kWinePackages = "wine wine64 wine32:i386 locales";
// The 32-bit loader, which only wine32:i386 brings; /usr/bin/wine is there without it.
inline constexpr const char* kWine32Loader = "/usr/lib/wine/wine";

// The unit that makes or repairs the prefix at every boot, before the display manager, and
// the link that enables it (systemctl works in no chroot).
inline constexpr const char* kPrefixUnit = "rulevion-wine-prefix.service";
inline constexpr const char* kPrefixUnitFile = "/etc/systemd/system/rulevion-wine-prefix.service";
inline constexpr const char* kPrefixUnitTarget = "multi-user.target";
inline constexpr const char* kPrefixUnitLink =
    "/etc/systemd/system/multi-user.target.wants/rulevion-wine-prefix.service";

// The prefix's folder in the user's home, where Wine looks when WINEPREFIX is not set.
inline constexpr const char* kWinePrefixFolder = ".wine";

// The drive letter of the station folder inside Wine.
inline constexpr char kStationDriveLetter = 's';

// Whether the command (a station.conf command line) runs its program through Wine.
bool runsWine(const QString& command);

// A link the prefix must hold: its path inside the prefix and where it leads.
struct WineLink {
    QString path;    // "dosdevices/s:", "drive_c/dat_ulmo"
    QString target;  // an absolute path of the system
    QString shown;   // "drive S:", for messages
};

struct WinePrefixLayout {
    QString prefix;  // <home>/.wine
    std::vector<WineLink> links;
    // The whole file system as a drive: every Open dialog of the programs would reach it.
    QString absent = QStringLiteral("dosdevices/z:");
};

// The prefix of the user whose home is home: drive C:'s dat_ulmo leads to the drives' own,
// each other drive letter in letters ("d", "e", …) to its folder under drives, S: to the
// station folder. Paths are the system's own.
WinePrefixLayout winePrefixLayout(const QString& home, const QString& folder, const QString& drives,
                                  const QStringList& letters);

// The single-letter folders in dir other than c, in order: the drives besides C:.
QStringList driveLetters(const QString& dir);

// What the symbolic link at path holds, as written; empty when path is no link.
QString linkTarget(const QString& path);

// The registry the programs need, as a .reg file for regedit.
QByteArray wineRegistryFile();
// Whether user.reg's text holds it: the crash dialog off (a crashed program would otherwise
// wait for a click, and the shell with it), the menu builder off.
bool registryHolds(const QByteArray& userReg);

// The whole command "prefix": run as the station's user, never as root. FOLDER: the station
// folder; drives from VDM_DRIVES. Returns the exit status.
int prefixMain(const QString& folder, const QString& drives);

}  // namespace station
