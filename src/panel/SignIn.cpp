/*
 * Handles the OK press of the sign-in. It reads the typed number and runs the student lookup once
 * per run, then passes on the lookup's stderr line and engine errors. After that it either ends
 * the process, shows a not-found box, or writes the sign-in record and shows the student in the
 * entry. Every fatal path shows its box first and only then leaves through the hand-off's fatal
 * exit.
 */
#include "SignIn.h"

#include "HandOff.h"
#include "MessageCatalogue.h"
#include "SignInRecord.h"
#include "WindowServices.h"

#include <cstdio>

using namespace signin;

namespace panel {

namespace {

void showMessage(ui::WindowServices& services, SignInView& view, const std::string& text) {
    services.messageBox(view.owner(), text, catalogue::catalogue().caption, ui::kBoxSignInError);
}

// Shows the slot's message with the appended text after it, then ends the process; the caller
// never regains control.
[[noreturn]] void fail(ui::WindowServices& services, SignInView& view, catalogue::SlotId slot,
                       const std::string& appended = {}) {
    showMessage(services, view, catalogue::catalogue().slotTexts[slot] + appended);
    handoff::fatalExit(services);
}

// A record that did not reach the disk whole is removed: the exercise programs must find either
// the full record or none. The box shows while the file is still open.
void writeSignInRecord(ui::WindowServices& services, SignInView& view,
                       const signin::SignInState& state) {
    SignInRecordFile record;
    if (!record.create()) fail(services, view, catalogue::kCannotCreateRecord);
    if (record.write(state) && record.close()) return;
    showMessage(services, view, catalogue::catalogue().slotTexts[catalogue::kCannotWriteRecord]);
    record.discard();
    handoff::fatalExit(services);
}

}  // namespace

void onSignIn(ui::WindowServices& services, SignInView& view, signin::SignInState& state,
              signin::DatabaseObjects& db) {
    state.recordBookText = view.entryText();
    if (isBlankEntry(state.recordBookText)) return;
    // A blank entry returns before the flag is set, so it does not use up the attempt. The flag is
    // set before the lookup, so a failing or not-found lookup still spends the run's one try.
    if (state.signInAttempted) return;
    state.signInAttempted = true;

    const LookupResult result = lookUpStudent(state, db);
    if (result.stderrLine) std::fprintf(stderr, "%s\n", result.stderrLine->c_str());
    for (const std::string& error : result.engineErrors) services.engineErrorBox(error);
    switch (result.end) {
        // fail does not return, so the Failed case never falls through into NotFound.
        case LookupResult::End::Failed: fail(services, view, result.failure, result.appended);
        case LookupResult::End::NotFound:
            showMessage(services, view,
                        catalogue::catalogue().slotTexts[catalogue::kStudentNotFound]);
            return;
        case LookupResult::End::Found: break;
    }
    // The record is written before the label changes. A failed write therefore ends the process
    // while the panel still shows the typed number.
    writeSignInRecord(services, view, state);
    view.setLabelText(catalogue::messageText(catalogue::kSignedInLabel));
    view.setEntryText(signedInEntry(state));
}

}  // namespace panel
