/*
 * Starts the launcher program. It installs the crash guard and prepares the display before
 * QApplication exists, then loads Qt's Russian texts and the font substitutes. It then builds the
 * program-wide station session, trainer password state, message catalogue and sign-in state, and
 * runs the launcher app. The app makes main panels through the lambda, which wires each panel to
 * the station before onPanel sees it.
 */
#include "ProgramStart.h"

#include "CrashGuard.h"
#include "DialogUnits.h"
#include "LauncherApp.h"
#include "MainPanelDialog.h"
#include "MessageCatalogue.h"
#include "PasswordState.h"
#include "SignInState.h"
#include "StationSession.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

namespace app {

int runProgram(int& argc, char** argv,
               const std::function<void(panel::MainPanelDialog&)>& onPanel) {
    handoff::installCrashGuard();
    session::StationSession::prepareDisplay();
    QApplication qtApp(argc, argv);
    // The window system's own words (a field's context menu) in Russian, where installed.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    // A false result only prints a warning to stderr; the program carries on.
    if (!ui::installFontSubstitutes())
        std::fputs("rulevion-menu: Liberation Sans is not installed; texts may not show\n", stderr);

    // Program-wide state; the texts are complete before the application object starts its work.
    session::StationSession station;
    ui::WindowServices& services = station.services();
    trainer::PasswordState password;
    // Building the catalogue here converts its texts once, before any window asks for them.
    catalogue::catalogue();
    signin::SignInState signIn;
    // The factory captures these locals by reference; they live until app.run() returns, as
    // runProgram's scope outlasts the app.
    LauncherApp app([&] {
        auto panel = std::make_unique<panel::MainPanelDialog>(services, signIn, password);
        station.adopt(*panel, panel->typingField());
        panel->whenSignInAttempted([&station] { station.signInAttempted(); });
        if (onPanel) onPanel(*panel);
        return panel;
    });
    app.run();
    // The result is always 0, whatever happened while the app ran.
    return 0;
}

}  // namespace app
