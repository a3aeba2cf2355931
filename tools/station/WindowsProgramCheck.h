#pragma once

#include "StationCheck.h"

#include <QString>

// Whether Wine on this system can start a Windows program the station runs: Wine's half for
// the program's machine, and every DLL it imports somewhere Wine looks.
namespace station {

// Where Debian's Wine and the user's Wine prefix are.
struct WinePlaces {
    QString root;         // the system's "/": Wine's loaders and DLL folders are below it
    QString prefix;       // the Wine prefix of the user who runs the programs
    bool byRoot = false;  // advice for root, without sudo
};

// The prefix Wine uses for whoever runs this: $WINEPREFIX, else .wine in his home (as the
// system in root gives it; the environment's HOME may be root's when root checks for him).
QString defaultWinePrefix(const QString& root);

struct WindowsProgram {
    QString key;      // exercises, trainer
    QString command;  // as configured
    QString path;     // the Windows path on the command line
    QString host;     // the file the drives map it to, which exists
    QString what;     // what will not start without it, as the verdict names it
};

// The program's lines: one that passes, or those that say why it will not start.
std::vector<CheckLine> checkWindowsProgram(const WindowsProgram& program, const WinePlaces& places);

}  // namespace station
