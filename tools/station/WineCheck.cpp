/*
 * Checks, for the user this process runs as, the Wine prefix the station's Windows programs use.
 * It checks that the prefix exists and belongs to that user, that it has the station's drive links
 * and no whole-file-system link, and that its user.reg holds the crash-dialog and menu-entry
 * settings. checkWinePrefix runs this only when the exercises or trainer command starts Wine.
 * WineChecker::run looks up the user, builds the expected layout with winePrefixLayout, and
 * appends one CheckLine per finding in step order. When places name a root other than "/", paths
 * are translated between the checked system's view and this process's view.
 */
#include "WineCheck.h"

#include "Console.h"
#include "Drives.h"
#include "StationUser.h"
#include "WinePrefix.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace station {
namespace {

// Exists only to give tr() the translation context WineCheck.
struct WineCheck {
    Q_DECLARE_TR_FUNCTIONS(WineCheck)
};
using Result = CheckLine::Result;

// Carries the places, the user's name and the expected layout from step to step; lines_ collects
// the results in the order the steps add them.
class WineChecker {
public:
    // places_ is kept as a reference, so the places must outlive the checker, as they do in
    // checkWinePrefix's single expression.
    explicit WineChecker(const SessionPlaces& places) : places_(places) {}

    std::vector<CheckLine> run() {
        // The user is looked up by effective uid; under another root the lookup gets that root, so
        // the home comes from the checked system.
        const std::optional<StationUser> user =
            lookUpUser(QString::number(geteuid()), chrooted() ? places_.root : QString());
        // Without a home there is no prefix to look at, so this single line is the whole result.
        if (!user) {
            add(Result::Problem, WineCheck::tr("the user %1 has no home folder on this system, "
                                               "so Wine has no prefix for the Windows programs")
                                     .arg(geteuid()));
            return lines_;
        }
        name_ = user->name;
        const QString drives = QFile::decodeName(signin::drivesRoot().string().c_str());
        // winePrefixLayout works in system paths, so the station folder and the drives folder, as
        // seen here, are converted back first; the letters are read from the drives folder as seen
        // here.
        layout_ = winePrefixLayout(user->home, systemPath(places_.folder), systemPath(drives),
                                   driveLetters(drives));
        // links and registry read inside the prefix, so both are skipped when prefix() found it
        // missing or foreign.
        if (prefix()) {
            links();
            registry();
        }
        add(Result::Passed, WineCheck::tr("the Windows programs get code page %1 (the shell "
                                          "gives them LC_ALL=%2)")
                                .arg(kWineAnsiCodePage)
                                .arg(QLatin1String(kWineLocale)));
        return lines_;
    }

private:
    void add(Result result, const QString& text, const QString& part = {}) {
        lines_.push_back({result, text, part});
    }

    // A root that does not exist has an empty canonical path, which also counts as chrooted.
    bool chrooted() const {
        return !places_.root.isEmpty() && QDir(places_.root).canonicalPath() != QLatin1String("/");
    }

    // Where a path of the system is as this process sees it, and back.
    QString here(const QString& systemPath) const {
        // Example: root "/mnt/sys" and system path "/home/u/.wine" give "/mnt/sys/home/u/.wine".
        return chrooted() ? QDir::cleanPath(places_.root + QLatin1Char('/') + systemPath)
                          : systemPath;
    }
    QString systemPath(const QString& seenHere) const {
        if (!chrooted()) return QDir::cleanPath(seenHere);
        const QString root = QDir::cleanPath(places_.root);
        const QString path = QDir::cleanPath(seenHere);
        // Only paths strictly below the root lose it: with root "/mnt/sys", "/mnt/sys/srv/x"
        // becomes "/srv/x"; the root itself and outside paths come back unchanged.
        return path.startsWith(root + QLatin1Char('/')) ? path.mid(root.size()) : path;
    }
    QString inPrefix(const QString& path) const {
        return here(QDir(layout_.prefix).filePath(path));
    }

    QString fix() const {
        return WineCheck::tr("run %1 setup as root, or %1 prefix as %2")
            .arg(QLatin1String(kProgramName), name_);
    }

    // The order decides the verdict: a missing system.reg with the unit link present passes, a
    // missing one without it is a problem, and only an existing prefix is checked for its owner.
    bool prefix() {
        const QString prefix = here(layout_.prefix);
        struct stat st {};
        if (!QFileInfo::exists(QDir(prefix).filePath(QStringLiteral("system.reg"))) &&
            QFileInfo(here(QLatin1String(kPrefixUnitLink))).isSymLink()) {
            add(Result::Passed, WineCheck::tr("no Wine prefix %1 yet: %2 makes it at the next "
                                              "boot, before the menu shows")
                                    .arg(prefix, QLatin1String(kPrefixUnit)));
            return false;
        }
        if (!QFileInfo::exists(QDir(prefix).filePath(QStringLiteral("system.reg")))) {
            // The programs would make it themselves, but only after minutes, too late for the
            // first start on a slow machine, and with Mono and Gecko install prompts.
            add(Result::Problem,
                WineCheck::tr("there is no Wine prefix %1 yet: the first Windows program "
                              "started would make it, which takes minutes and may fail, and "
                              "asks to install Mono and Gecko: %2")
                    .arg(prefix, fix()));
            return false;
        }
        // A prefix that cannot be stat'ed counts as foreign too; the owner is compared with the
        // effective uid.
        if (stat(QFile::encodeName(prefix).constData(), &st) != 0 || st.st_uid != geteuid()) {
            add(Result::WontStart,
                WineCheck::tr("the Wine prefix %1 is not %2's, and Wine starts no program in "
                              "another user's prefix: chown -R %2 %1")
                    .arg(prefix, name_),
                WineCheck::tr("the Windows programs"));
            return false;
        }
        add(Result::Passed, WineCheck::tr("Wine prefix %1, %2's").arg(prefix, name_));
        return true;
    }

    // Each link's readlink text must equal the expected target exactly, so a link reaching the
    // same folder by another spelling counts as wrong.
    void links() {
        QStringList wrong;
        bool programsLost = false;
        for (const WineLink& link : layout_.links) {
            const QString path = inPrefix(link.path);
            if (linkTarget(path) == link.target) continue;
            wrong << WineCheck::tr("%1 does not lead to %2").arg(link.shown, link.target);
            // Only a wrong C:\dat_ulmo link keeps the programs from starting; other wrong drives
            // are a problem only.
            if (link.path == QLatin1String("drive_c/dat_ulmo")) programsLost = true;
        }
        // The message counts the links past the first and last, the two it names: with 5 links it
        // adds ", 3 more".
        if (programsLost)
            add(Result::WontStart,
                WineCheck::tr("Wine's drives differ from the station's: %1; Wine finds no "
                              "program on C:\\dat_ulmo: %2")
                    .arg(wrong.join(QStringLiteral("; ")), fix()),
                WineCheck::tr("the Windows programs"));
        else if (!wrong.isEmpty())
            add(Result::Problem, WineCheck::tr("Wine's drives differ from the station's: %1: %2")
                                     .arg(wrong.join(QStringLiteral("; ")), fix()));
        else
            add(Result::Passed,
                WineCheck::tr("Wine's drives are the station's (C:\\dat_ulmo, "
                              "S: the station folder%1)")
                    .arg(layout_.links.size() > 2
                             ? WineCheck::tr(", %1 more").arg(layout_.links.size() - 2)
                             : QString()));
        // isSymLink also catches a dangling link, which exists() misses because it follows the
        // link.
        if (QFileInfo(inPrefix(layout_.absent)).isSymLink() ||
            QFileInfo::exists(inPrefix(layout_.absent)))
            add(Result::Problem,
                WineCheck::tr("Wine's drive Z: is the whole file system, so every Open dialog "
                              "of the programs reaches it: %1")
                    .arg(fix()));
    }

    void registry() {
        // A missing or unreadable user.reg reads as empty, which registryHolds rejects.
        QFile userReg(inPrefix(QStringLiteral("user.reg")));
        const QByteArray text =
            userReg.open(QIODevice::ReadOnly) ? userReg.readAll() : QByteArray();
        if (registryHolds(text))
            add(Result::Passed,
                WineCheck::tr("Wine shows no crash dialog and writes no menu entries"));
        else
            add(Result::Problem,
                WineCheck::tr("Wine's registry lacks the station's settings (no crash dialog, no "
                              "menu entries), so a crashed program would wait behind the crash "
                              "dialog, and the menu with it: %1")
                    .arg(fix()));
    }

    const SessionPlaces& places_;
    QString name_;
    WinePrefixLayout layout_;
    std::vector<CheckLine> lines_;
};

}  // namespace

// An empty list means neither command starts Wine, so no Wine line is shown at all.
std::vector<CheckLine> checkWinePrefix(const StationConfig& config, const SessionPlaces& places) {
    if (!runsWine(config.exercises) && !runsWine(config.trainer)) return {};
    return WineChecker(places).run();
}

}  // namespace station
