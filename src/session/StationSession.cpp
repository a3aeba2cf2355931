/*
 * Sets up the window services for the menu. Inside a station session, message boxes and help go
 * through a StationScreen wrapped around the inner services; outside one, they go straight to the
 * inner services. The session also hands the panel to that screen and reports the command that
 * failed before the panel started. When a sign-in is attempted, it shows a retry hint.
 */
#include "StationSession.h"

#include "MessageCatalogue.h"
#include "PanelFit.h"
#include "DialogUnits.h"
#include "StationScreen.h"
#include "Text.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <cstdio>

namespace session {

namespace {
// Boxes read as part of the scaled panel, not in the small desktop font beside it.
constexpr int kBoxFontPoints = 14;
}  // namespace

int SessionServices::messageBox(QWidget* owner, const std::string& text, const std::string& title,
                                ui::BoxType type) {
    // Outside a session the box goes straight to the inner services. Inside one, the screen
    // supplies the owner the box is shown over.
    if (!screen_) return inner_.messageBox(owner, text, title, type);
    return screen_->showBox(owner, [&](QWidget* boxOwner) {
        return inner_.messageBox(boxOwner, text, title, type);
    });
}

void SessionServices::openDocument(const std::string& fileName) {
    if (!screen_) {
        inner_.openDocument(fileName);
        return;
    }
    // The name is resolved against the current folder, so the viewer always gets an absolute path.
    const QString path = QDir::current().absoluteFilePath(ui::toQString(fileName));
    if (screen_->showHelp(path)) return;
    // When the viewer cannot load the document, the technician gets the path on stderr and the
    // user gets a box.
    std::fprintf(stderr, "rulevion-menu: the help document %s cannot be read\n",
                 QFile::encodeName(path).constData());
    messageBox(screen_, catalogue::messageText(catalogue::kCannotOpenHelp),
               catalogue::messageText(catalogue::kBoxTitle), ui::kBoxError);
}

void showFailureBox(ui::WindowServices& services, QWidget* owner, FailedCommand failed) {
    catalogue::TextId id = catalogue::kTrainerFailed;
    switch (failed) {
        // With no failed command, no box is shown.
        case FailedCommand::None: return;
        case FailedCommand::Trainer: id = catalogue::kTrainerFailed; break;
        case FailedCommand::Exercises: id = catalogue::kExercisesFailed; break;
    }
    services.messageBox(owner, catalogue::messageText(id),
                        catalogue::messageText(catalogue::kBoxTitle), ui::kBoxError);
}

StationSession::StationSession(ui::WindowServices* inner)
    : inSession_(inStationSession()), failed_(failedCommand()) {
    // Without services from the caller, the session makes its own Qt services and keeps them in
    // own_.
    if (!inner) {
        own_ = std::make_unique<ui::QtWindowServices>();
        inner = own_.get();
    }
    // The box font is set only inside a session, before the screen is made.
    if (inSession_) {
        useSessionBoxFont();
        screen_ = std::make_unique<StationScreen>();
    }
    services_ = std::make_unique<SessionServices>(*inner, screen_.get());
}

StationSession::~StationSession() = default;

void StationSession::prepareDisplay() {
    // Scaling is prepared only inside a station session.
    if (inStationSession()) prepareScale();
}

void useSessionBoxFont() {
    QApplication::setFont(ui::dialogFont(kBoxFontPoints, true), "QMessageBox");
}

void StationSession::adopt(QDialog& panel, QWidget* typingField) {
    // Outside a session there is no screen to adopt the panel, but a failure box is still shown.
    if (screen_) screen_->adopt(panel, typingField);
    if (failed_ == FailedCommand::None) return;
    // Once the panel's run has begun, so that the box stands over the menu it returns to.
    QTimer::singleShot(0, &panel,
                       [this, owner = &panel] { showFailureBox(*services_, owner, failed_); });
}

void StationSession::signInAttempted() {
    if (screen_) screen_->showHint(ui::toQString(catalogue::messageText(catalogue::kRetryHint)));
}

}  // namespace session
