#pragma once

#include "RootFiles.h"
#include "StationConfig.h"
#include "StationSetup.h"
#include "StationUser.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The steps of setup that change the system, in the order they run. Each looks first, changes
// only what differs, says "changed:" or "as it was:", and on a failure says why and stops setup.
// Every file goes through RootFiles.
namespace station {

class SetupSteps {
public:
    explicit SetupSteps(SetupOptions options);

protected:
    bool user();           // the station's user, made when missing
    bool folder();         // the station folder, the help, the monitor and password files
    bool drives();         // the drive folders and the students database on drive C:
    bool configuration();  // the system's station.conf
    bool autologin();      // nodm's or lightdm's autologin into the session
    bool protections();    // the X server's flags, Ctrl+Alt+Del and SysRq off
    // The school's share and programs (SchoolShare.cpp): its password is asked before any
    // change; the fstab line and credentials; the programs copied onto drive C:.
    bool prepareShare();
    bool share();
    bool programs();
    bool wine();           // Wine, its locale and the prefix, when a command runs Wine
    void sayWhatIsLeft();

    // Root's path of an absolute path of the system set up.
    QString at(const QString& path) const { return files_.at(path); }
    bool chrooted() const;
    void step(bool changed, const QString& what);
    bool fail(const QString& why);
    // What wine() does on the running system: i386 enabled and Wine's packages installed,
    // the locale generated. False, with a line left to do, where they are not.
    bool winePackages();
    bool wineLocale(bool generate);  // false: locale.gen could not be written (said)

    // A small file's bytes, named as root sees it (at()); nothing when it is missing or is no
    // plain file of root's or the station's user's.
    std::optional<QByteArray> contents(const QString& rootsPath);

    SetupOptions o_;
    StationUser account_;
    StationConfig config_;
    QByteArray passwordBytes_;
    QByteArray database_;
    bool haveDatabase_ = false;
    QStringList todo_;
    QByteArray shareCredentials_;
    QString shareOnC_;  // the school's share fstab mounts on drive C:, once setup has looked

private:
    struct ProgramsCopy;

    bool nodmAutologin();
    bool lightdmAutologin();
    // Whether Wine's 32-bit loader runs on this machine.
    bool runs32Bit() const;
    // The prefix made now, as the station's user; a failure is left to do.
    void makePrefix();
    FileOwner station() const { return {account_.uid, account_.gid}; }
    // The text of one of the system's configuration files; nothing on a failure (said).
    std::optional<QString> configText(const QString& path);
    bool filesFailed() { return fail(files_.error()); }

    RootFiles files_;
};

}  // namespace station
