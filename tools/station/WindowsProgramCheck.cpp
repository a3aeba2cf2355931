/*
 * Judges whether the Wine on a station can start a configured Windows program, and writes check
 * lines saying why not, or that it can. Judge::run reads the program's PE header and picks Wine's
 * 32- or 64-bit half by the header's machine. It then checks that the Wine is laid out as Debian's
 * and that the needed half is installed. Last it walks the imported DLLs breadth-first through
 * Wine's DLL folder, the program's folder and the prefix. All system paths are joined under
 * places_.root, so a chroot is judged by its own files. defaultWinePrefix gives the prefix from
 * WINEPREFIX, the effective user's home or HOME.
 */
#include "WindowsProgramCheck.h"

#include "WinePrefix.h"

#include "PeImage.h"
#include "StationUser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <unistd.h>

#include <deque>
#include <map>
#include <optional>

namespace station {
namespace {

struct WindowsProgramCheck {
    Q_DECLARE_TR_FUNCTIONS(WindowsProgramCheck)
};
using Tr = WindowsProgramCheck;
using Result = CheckLine::Result;

// Debian's Wine: the wine command starts /usr/lib/wine/wine (package wine32:i386) when it is
// there, else /usr/lib/wine/wine64 (wine64); each half's Windows DLLs come with libwine of
// that architecture. The loader that cannot run a program hands it to the other half.
struct WineHalf {
    // Both paths have no leading slash, so system() places them under places_.root.
    const char* loader;
    const char* dlls;
};
constexpr WineHalf kWine32{"usr/lib/wine/wine", "usr/lib/i386-linux-gnu/wine/i386-windows"};
constexpr WineHalf kWine64{"usr/lib/wine/wine64", "usr/lib/x86_64-linux-gnu/wine/x86_64-windows"};

// A program imports a few dozen DLLs; those it brings along import a few more.
constexpr int kMaxDllsRead = 64;

// Refusal::None, and any value this switch does not name, fall through to the library's own
// wording.
QString refusalText(pe::Refusal refusal) {
    using pe::Refusal;
    switch (refusal) {
        case Refusal::None: break;
        case Refusal::CannotOpen: return Tr::tr("the file cannot be opened");
        case Refusal::NotAPlainFile: return Tr::tr("not a plain file");
        case Refusal::CannotRead: return Tr::tr("the file cannot be read");
        case Refusal::NoMzHeader: return Tr::tr("not a Windows program: no MZ header");
        case Refusal::NoPeHeader:
            return Tr::tr("not a Windows program: an MS-DOS program, no PE header");
        case Refusal::SixteenBit: return Tr::tr("a 16-bit Windows program");
        case Refusal::HeaderCutShort: return Tr::tr("the file ends inside the program's header");
        case Refusal::BadOptionalHeader:
            return Tr::tr("the PE header's optional header is damaged");
        case Refusal::MachineMismatch:
            return Tr::tr("the PE header's machine does not match its optional header");
        case Refusal::TooManySections:
            return Tr::tr("the header claims more sections than Windows loads");
        case Refusal::SectionTableOutsideFile:
            return Tr::tr("the section table lies outside the file");
        case Refusal::ImportTableOutsideFile:
            return Tr::tr("the import table lies outside the file");
        case Refusal::ImportTableWithoutEnd: return Tr::tr("the import table has no end");
        case Refusal::ImportNameOutsideFile:
            return Tr::tr("an imported DLL's name lies outside the file");
        case Refusal::ImportNameWithoutEnd: return Tr::tr("an imported DLL's name has no end");
        case Refusal::ImportNameInvalid:
            return Tr::tr("an imported DLL's name is empty or holds control characters");
    }
    return QString::fromLatin1(pe::describe(refusal));
}

QString machineText(const pe::Image& image) {
    switch (image.machine) {
        case pe::Machine::I386: return Tr::tr("a 32-bit (i386) Windows program");
        case pe::Machine::Amd64: return Tr::tr("a 64-bit (AMD64) Windows program");
        case pe::Machine::Other: break;
    }
    // The machine code is shown as four hex digits, zero-padded: 0xabc is shown as "0abc".
    return Tr::tr("a Windows program for another processor (machine 0x%1)")
        .arg(image.machineCode, 4, 16, QLatin1Char('0'));
}

// Names as Windows compares them: ASCII letters in either case.
QString folded(const QString& name) {
    return name.toLower();
}

// A folder's files by their folded names.
std::map<QString, QString> filesIn(const QString& folder) {
    std::map<QString, QString> files;
    // QDir of an empty string is the current directory, so an empty folder yields no files rather
    // than that directory's.
    if (folder.isEmpty()) return files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        files.emplace(folded(name), dir.filePath(name));
    return files;
}

bool apiSet(const QString& name) {
    const QString n = folded(name);
    // API-set names are resolved inside Wine, with no file of that name, so they count as
    // provided.
    return n.startsWith(QLatin1String("api-ms-win-")) || n.startsWith(QLatin1String("ext-ms-"));
}

class Judge {
public:
    Judge(const WindowsProgram& program, const WinePlaces& places)
        : program_(program), places_(places) {}

    std::vector<CheckLine> run() {
        const pe::Reading reading =
            pe::readImageFile(QFile::encodeName(program_.host).toStdString());
        // A 16-bit program comes back as a refusal, so it is tested before the general failure
        // that follows.
        if (reading.refusal == pe::Refusal::SixteenBit) return sixteenBit();
        if (!reading) {
            wontStart(Tr::tr("%1=%2: %3 (%4) is no program Wine can start: %5, so %6 cannot "
                             "start: install the program there again from the school's copy")
                          .arg(program_.key, program_.command, program_.path, program_.host,
                               refusalText(reading.refusal), program_.what));
            return lines_;
        }
        const pe::Image& image = reading.image;
        // Only i386 and AMD64 have a half; any other machine ends the check with a line of its
        // own.
        const WineHalf* half = image.machine == pe::Machine::I386    ? &kWine32
                               : image.machine == pe::Machine::Amd64 ? &kWine64
                                                                     : nullptr;
        if (!half) {
            wontStart(Tr::tr("%1=%2: %3 is %4, which Wine on this PC cannot run, so %5 cannot "
                             "start")
                          .arg(program_.key, program_.command, program_.path, machineText(image),
                               program_.what));
            return lines_;
        }
        // debianWine adds its own Problem line when it returns false, so nothing more is added
        // here.
        if (!debianWine()) return lines_;
        if (!installed(*half)) {
            wontStart(Tr::tr("%1=%2: %3 is %4, but Wine's %5 half is not installed, so %6 "
                             "cannot start: %7")
                          .arg(program_.key, program_.command, program_.path, machineText(image),
                               half == &kWine32 ? Tr::tr("32-bit") : Tr::tr("64-bit"),
                               program_.what, installAdvice(*half)));
            return lines_;
        }
        checkImports(image, *half);
        return lines_;
    }

private:
    void wontStart(const QString& text) {
        lines_.push_back({Result::WontStart, text, program_.what});
    }

    QString system(const char* path) const {
        return QDir(places_.root).filePath(QLatin1String(path));
    }

    bool installed(const WineHalf& half) const {
        // A half counts as installed only when its loader is an executable file and its DLL folder
        // holds ntdll.dll.
        const QFileInfo loader(system(half.loader));
        return loader.isFile() && loader.isExecutable() &&
               QFileInfo(QDir(system(half.dlls)).filePath(QStringLiteral("ntdll.dll"))).isFile();
    }

    QString installAdvice(const WineHalf& half) const {
        // The 64-bit half is one package; the 32-bit one first needs the i386 architecture, and
        // its steps are joined with && so each runs only after the one before succeeds.
        if (&half == &kWine64) return asRoot(QStringLiteral("apt install wine64"), places_.byRoot);
        QStringList steps;
        for (const char* step :
             {"dpkg --add-architecture i386", "apt update", "apt install wine32:i386"})
            steps << asRoot(QLatin1String(step), places_.byRoot);
        return steps.join(QStringLiteral(" && "));
    }

    // Another Wine than Debian's keeps its halves elsewhere; what it brings is not judged.
    bool debianWine() {
        // Either loader being present is enough to judge the Wine as Debian's.
        if (QFileInfo::exists(system(kWine32.loader)) || QFileInfo::exists(system(kWine64.loader)))
            return true;
        lines_.push_back(
            {Result::Problem,
             Tr::tr("%1=: wine, %2 is %3; this Wine is not Debian's (neither %4 nor %5 is there), "
                    "so whether it runs the program is not checked")
                 .arg(program_.key, program_.path, program_.host, system(kWine32.loader),
                      system(kWine64.loader)),
             {}});
        return false;
    }

    std::vector<CheckLine> sixteenBit() {
        // A 16-bit program needs only Wine's 32-bit half; its imports are not read.
        if (!debianWine()) return lines_;
        if (!installed(kWine32)) {
            wontStart(Tr::tr("%1=%2: %3 is a 16-bit Windows program, which Wine runs only with "
                             "its 32-bit half, and that is not installed, so %4 cannot start: %5")
                          .arg(program_.key, program_.command, program_.path, program_.what,
                               installAdvice(kWine32)));
            return lines_;
        }
        lines_.push_back(
            {Result::Passed,
             Tr::tr("%1=: wine, %2 is %3, a 16-bit Windows program, which Wine's 32-bit half "
                    "runs (its DLLs are not checked)")
                 .arg(program_.key, program_.path, program_.host),
             {}});
        return lines_;
    }

    // The folders of the prefix where Windows looks for a DLL of the program's machine: in a
    // 64-bit prefix a 32-bit program's system32 is syswow64.
    QStringList prefixFolders(const WineHalf& half) const {
        // Without a prefix only Wine's DLLs and the program's folder are searched.
        if (places_.prefix.isEmpty()) return {};
        const QDir windows(QDir(places_.prefix).filePath(QStringLiteral("drive_c/windows")));
        const QString syswow64 = windows.filePath(QStringLiteral("syswow64"));
        // A 32-bit program in a 64-bit prefix (one with syswow64) looks in syswow64 then windows;
        // any other case looks in system32 then windows.
        const bool wow = &half == &kWine32 && QFileInfo(syswow64).isDir();
        return {wow ? syswow64 : windows.filePath(QStringLiteral("system32")), windows.path()};
    }

    // Every DLL the program imports, and those the DLLs it brings along import, must be Wine's
    // or a file of the program's machine in its folder or the prefix.
    void checkImports(const pe::Image& image, const WineHalf& half) {
        const std::map<QString, QString> wine = filesIn(system(half.dlls));
        const QString folder = QFileInfo(program_.host).absolutePath();
        // The search order is the program's folder, then the prefix folders in the order given;
        // the first match wins.
        std::vector<std::map<QString, QString>> own{filesIn(folder)};
        for (const QString& dir : prefixFolders(half)) own.push_back(filesIn(dir));

        QSet<QString> seen;
        QStringList missing;
        QStringList unusable;
        int found = 0;
        int read = 0;
        // A queue makes the walk breadth-first, and the folded names in seen keep each DLL to one
        // visit, even across import cycles.
        std::deque<std::string> queue(image.imports.begin(), image.imports.end());
        while (!queue.empty()) {
            const QString name = QString::fromLatin1(queue.front());
            queue.pop_front();
            if (seen.contains(folded(name))) continue;
            seen.insert(folded(name));
            // A DLL found among Wine's is counted but not read, so its own imports are not
            // followed.
            if (apiSet(name) || wine.count(folded(name))) {
                ++found;
                continue;
            }
            QString file;
            for (const std::map<QString, QString>& files : own)
                if (const auto it = files.find(folded(name)); it != files.end()) {
                    file = it->second;
                    break;
                }
            if (file.isEmpty()) {
                missing << name;
                continue;
            }
            if (read++ == kMaxDllsRead) {
                ++found;  // too many to read them all; the loader will judge the rest
                continue;
            }
            // A DLL brought along must be a readable image of the program's own machine: a 64-bit
            // DLL in a 32-bit program's folder is unusable.
            const pe::Reading dll = pe::readImageFile(QFile::encodeName(file).toStdString());
            if (!dll)
                unusable << Tr::tr("%1 (%2)").arg(file, refusalText(dll.refusal));
            else if (dll.image.machine != image.machine)
                unusable << Tr::tr("%1 (%2)").arg(file, machineText(dll.image));
            else {
                ++found;
                // A usable DLL's imports join the queue, so its needs are judged by the same
                // rules.
                queue.insert(queue.end(), dll.image.imports.begin(), dll.image.imports.end());
            }
        }
        // Missing and unusable DLLs each give a line of their own, so one run can report both.
        if (!missing.isEmpty())
            wontStart(Tr::tr("%1=%2: %3 imports %4, which neither Wine nor the program's folder "
                             "provides, so %5 cannot start: the school's installation of the "
                             "program brings them; copy them into %6")
                          .arg(program_.key, program_.command, program_.path,
                               missing.join(QStringLiteral(", ")), program_.what, folder));
        if (!unusable.isEmpty())
            wontStart(Tr::tr("%1=%2: %3 needs DLLs that Wine cannot load for it: %4, so %5 "
                             "cannot start: copy them again from the school's installation of "
                             "the program")
                          .arg(program_.key, program_.command, program_.path,
                               unusable.join(QStringLiteral(", ")), program_.what));
        // The passing line's count covers API sets, Wine's DLLs and the usable DLLs found beside
        // the program.
        if (missing.isEmpty() && unusable.isEmpty())
            lines_.push_back(
                {Result::Passed,
                 Tr::tr("%1=: wine, %2 is %3, %4; Wine, the program's folder and the Wine "
                        "prefix provide all %n DLL(s) it needs",
                        nullptr, found)
                     .arg(program_.key, program_.path, program_.host, machineText(image)),
                 {}});
    }

    const WindowsProgram& program_;
    const WinePlaces& places_;
    // Every path through run returns these lines, which each step appends to.
    std::vector<CheckLine> lines_;
};

}  // namespace

QString defaultWinePrefix(const QString& root) {
    const QString set = qEnvironmentVariable("WINEPREFIX");
    if (!set.isEmpty()) return set;
    QString home;
    // The effective user is looked up in the root's own user files when root is set, so the home
    // is the one that system knows.
    if (const std::optional<StationUser> self = lookUpUser(QString::number(geteuid()), root))
        home = self->home;
    if (home.isEmpty())
        return QDir(qEnvironmentVariable("HOME")).filePath(QLatin1String(kWinePrefixFolder));
    const QString prefix = QDir(home).filePath(QLatin1String(kWinePrefixFolder));
    // For a home beginning with "/", mid(1) drops that slash so the path is joined under root:
    // root /mnt/st and home /home/pupil give /mnt/st/home/pupil/ followed by the prefix folder.
    return root.isEmpty() ? prefix : QDir(root).filePath(prefix.mid(1));
}

std::vector<CheckLine> checkWindowsProgram(const WindowsProgram& program,
                                           const WinePlaces& places) {
    // A new Judge each call, so no lines carry over from one program to the next.
    return Judge(program, places).run();
}

}  // namespace station
