/*
 * Drives the trainer's password dialog through the fixture's runDialog, which hands each test the
 * live dialog in a callback and returns the dialog's result code. Each test first writes the
 * stored password with writePasswordFile, then types, clicks or presses keys inside the callback.
 * Afterwards it checks the result, the fixture's state, and the message boxes the recording
 * services captured. Where a wrong password is expected, services.answerOk is called before the
 * run so the wrong-password box has an OK answer ready. Keys sent by press go to whichever widget
 * has the focus, so tests that use it call waitForFocus first.
 */
#include "DialogUnits.h"
#include "MessageCatalogue.h"
#include "PasswordFile.h"
#include "Text.h"
#include "TrainerFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QWindow>

#include <cstdlib>
#include <functional>

namespace {

// The three lookups go by object name, so these names are part of what the tests pin down;
// findChild returns null when no child carries the name.
QLineEdit* field(trainer::TrainerPasswordDialog& dialog) {
    return dialog.findChild<QLineEdit*>("passwordEdit");
}
QPushButton* okButton(trainer::TrainerPasswordDialog& dialog) {
    return dialog.findChild<QPushButton*>("okButton");
}
QPushButton* cancelButton(trainer::TrainerPasswordDialog& dialog) {
    return dialog.findChild<QPushButton*>("cancelButton");
}

// The keyboard goes where the user's would: to the widget that has the focus.
void waitForFocus(trainer::TrainerPasswordDialog& dialog) {
    // An ASSERT in a void helper only returns from the helper, so after a failure here the calling
    // callback carries on with whatever widget happens to have the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
}
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The target is looked up on every call, so a Tab changes where the next press lands; the int
    // parameter lets callers pass key enum values and casts them back.
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
}

// Exactly one box is allowed per run: the wrong-password text and box title from the catalogue,
// the error type, and the shown dialog as owner, compared by pointer.
void expectWrongPasswordBox(const ui::RecordingServices& services, trainer::TrainerPasswordDialog* owner) {
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].text, catalogue::messageText(catalogue::kWrongPassword));
    EXPECT_EQ(services.boxes[0].title, catalogue::messageText(catalogue::kBoxTitle));
    EXPECT_EQ(services.boxes[0].type, ui::kBoxError);
    EXPECT_EQ(services.boxes[0].owner, owner);
}

// One row of the comparison table: the text typed, the value written to the password file, and
// whether OK must accept it.
struct TypedCase {
    const char* typed;
    std::int32_t stored;
    bool accepted;
};

TEST_F(TrainerTest, TypedPasswordIsComparedAsANumber) {
    // Equal numbers match whatever their spelling: "0123" against 123 and "" against 0 are
    // accepted, while "" against 123 is not. Values past int32 must fail rather than saturate or
    // wrap: "99999999999" would clamp to INT32_MAX, "2147483648" would wrap to INT32_MIN, and
    // "4294967296" is 2^32, which wraps to 0 in 32 bits.
    const TypedCase cases[] = {
        {"", 0, true},
        {"0", 0, true},
        {"000", 0, true},
        {"0123", 123, true},
        {"2147483647", INT32_MAX, true},
        {"124", 123, false},
        {"", 123, false},
        {"123", -123, false},
        {"99999999999", INT32_MAX, false},  // out of range, not clamped
        {"2147483648", INT32_MIN, false},   // out of range, not wrapped
        {"4294967296", 0, false},
    };
    for (const TypedCase& c : cases) {
        // Labels any failure inside the loop with the case, since every case runs the same code.
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\" against " + std::to_string(c.stored));
        // Each case writes its own stored value and opens a fresh dialog, so no case depends on
        // the one before.
        writePasswordFile(c.stored);
        // Cleared so that expectWrongPasswordBox counts only this case's box.
        services.boxes.clear();
        if (!c.accepted) services.answerOk();  // the wrong password's box
        trainer::TrainerPasswordDialog* shown = nullptr;
        const int result = runDialog(services, state, [&](trainer::TrainerPasswordDialog& dialog) {
            shown = &dialog;
            QTest::keyClicks(field(dialog), c.typed);
            // Every typed string here is made of digits only, so the field must keep it exactly,
            // leading zeros included.
            EXPECT_EQ(field(dialog)->text(), c.typed);
            QTest::mouseClick(okButton(dialog), Qt::LeftButton);
        });
        EXPECT_EQ(result, c.accepted ? QDialog::Accepted : QDialog::Rejected);
        // The raw typed text is kept in the state whether or not it was accepted.
        EXPECT_EQ(state.typedPassword, c.typed);
        if (c.accepted)
            EXPECT_TRUE(services.boxes.empty());
        else
            expectWrongPasswordBox(services, shown);
    }
    EXPECT_FALSE(handedOver());
}

// Each run reads the file again: a password changed between two runs holds at once.
TEST_F(TrainerTest, PasswordFileIsReadAfreshOnEveryRun) {
    // Each call opens a new dialog; the empty-field check shows that nothing typed in an earlier
    // run carries over.
    auto typeAndConfirm = [&](const char* typed) {
        return runDialog(services, state, [&](trainer::TrainerPasswordDialog& dialog) {
            EXPECT_EQ(field(dialog)->text(), "") << "a fresh dialog starts empty";
            QTest::keyClicks(field(dialog), typed);
            QTest::mouseClick(okButton(dialog), Qt::LeftButton);
        });
    };
    // Trace: 111 is accepted against 111; after the file changes to 222, typing 111 is rejected
    // with one box; 222 is then accepted and no second box appears, so the count stays at 1.
    writePasswordFile(111);
    EXPECT_EQ(typeAndConfirm("111"), QDialog::Accepted);
    writePasswordFile(222);
    services.answerOk();  // the wrong password's box
    EXPECT_EQ(typeAndConfirm("111"), QDialog::Rejected);
    EXPECT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(typeAndConfirm("222"), QDialog::Accepted);
    EXPECT_EQ(services.boxes.size(), 1u);
    // The value last read from the file, 222, is what the state holds after the final run.
    EXPECT_EQ(state.storedPassword, 222);
}

// One way of ending the dialog: act runs after typed has gone into the focused field, and result
// and wrongPasswordBox are what must follow.
struct KeyCase {
    const char* name;
    const char* typed;  // into the field, which has the focus
    std::function<void(trainer::TrainerPasswordDialog&)> act;
    int result;
    bool wrongPasswordBox;
};

// The right password is 4711 throughout.
TEST_F(TrainerTest, KeysAndCloseBoxEndTheDialogAsTheStationsDialogsDo) {
    // From the field, one Tab reaches Cancel and two reach OK, matching the tab-order test. Enter
    // on the focused Cancel button must reject, so Enter acts on the focused button; the layout
    // test checks that neither button is default or autoDefault.
    const KeyCase cases[] = {
        {"Enter in the field", "4711", [](auto&) { press(Qt::Key_Return); }, QDialog::Accepted,
         false},
        {"keypad Enter in the field", "4711",
         [](auto&) { press(Qt::Key_Enter, Qt::KeypadModifier); }, QDialog::Accepted, false},
        {"Enter with a wrong password", "4712", [](auto&) { press(Qt::Key_Return); },
         QDialog::Rejected, true},
        {"Escape", "4711", [](auto&) { press(Qt::Key_Escape); }, QDialog::Rejected, false},
        {"close box", "4711",
         [](trainer::TrainerPasswordDialog& dialog) {
             // Sends a close event to the dialog's window, as the window system does when the
             // close box is clicked; it must end the dialog with Rejected and no box.
             QCloseEvent close;
             QApplication::sendEvent(dialog.windowHandle(), &close);
         },
         QDialog::Rejected, false},
        {"Cancel clicked", "4711",
         [](trainer::TrainerPasswordDialog& dialog) {
             QTest::mouseClick(cancelButton(dialog), Qt::LeftButton);
         },
         QDialog::Rejected, false},
        {"Enter on the focused Cancel button", "4711",
         [](auto&) {
             press(Qt::Key_Tab);
             ASSERT_EQ(QApplication::focusWidget()->objectName(), "cancelButton");
             press(Qt::Key_Return);
         },
         QDialog::Rejected, false},
        {"Space on the focused OK button", "4711",
         [](auto&) {
             press(Qt::Key_Tab);
             press(Qt::Key_Tab);
             ASSERT_EQ(QApplication::focusWidget()->objectName(), "okButton");
             press(Qt::Key_Space);
         },
         QDialog::Accepted, false},
    };
    writePasswordFile(4711);
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        services.boxes.clear();
        if (c.wrongPasswordBox) services.answerOk();
        trainer::TrainerPasswordDialog* shown = nullptr;
        // The callback may stop early through an ASSERT; shown is set first so that the box owner
        // can still be compared.
        const int result = runDialog(services, state, [&](trainer::TrainerPasswordDialog& dialog) {
            shown = &dialog;
            waitForFocus(dialog);
            // The field must hold the focus when the dialog comes up, or the typed digits would go
            // to another widget.
            ASSERT_EQ(QApplication::focusWidget(), field(dialog));
            QTest::keyClicks(QApplication::focusWidget(), c.typed);
            c.act(dialog);
        });
        EXPECT_EQ(result, c.result);
        if (c.wrongPasswordBox)
            expectWrongPasswordBox(services, shown);
        else
            EXPECT_TRUE(services.boxes.empty());
    }
    EXPECT_FALSE(handedOver());
}

// Four checks with a Tab after each: field, Cancel, OK, then back to the field, so the order wraps
// around.
TEST_F(TrainerTest, TabOrderRunsFieldCancelOk) {
    writePasswordFile(1);
    runDialog(services, state, [&](trainer::TrainerPasswordDialog& dialog) {
        waitForFocus(dialog);
        const char* order[] = {"passwordEdit", "cancelButton", "okButton", "passwordEdit"};
        for (const char* name : order) {
            EXPECT_EQ(QApplication::focusWidget()->objectName(), name);
            press(Qt::Key_Tab);
        }
        // Tabbing alone never closes the dialog, so the callback ends it here with Rejected.
        dialog.reject();
    });
}

// Only digits reach the field, by any road, and no more of them than the check reads.
TEST_F(TrainerTest, FieldTakesOnlyDigitsWhetherTypedOrPasted) {
    writePasswordFile(123);
    const int result = runDialog(services, state, [&](trainer::TrainerPasswordDialog& dialog) {
        waitForFocus(dialog);
        QLineEdit* edit = field(dialog);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);

        // Letters, the minus sign and the blank are dropped as they are typed, leaving "123".
        QTest::keyClicks(edit, "1a2-b 3");
        EXPECT_EQ(edit->text(), "123");
        edit->clear();

        QApplication::clipboard()->setText("12ab3");
        QTest::keySequence(edit, QKeySequence::Paste);
        // A mixed paste may either be refused as a whole or filtered down to its digits; both are
        // accepted, as long as no letters get in.
        EXPECT_TRUE(edit->text().isEmpty() || edit->text() == "123") << edit->text().toStdString();
        edit->clear();
        // Inserting "-7" leaves the field empty, not "7", so an insert that is not all digits is
        // refused entirely.
        edit->insert("-7");
        EXPECT_EQ(edit->text(), "");

        QApplication::clipboard()->setText("0123");
        QTest::keySequence(edit, QKeySequence::Paste);
        // A leading zero in a pasted number must survive.
        EXPECT_EQ(edit->text(), "0123") << "a paste of digits must still work";

        edit->clear();
        // 250 sevens are cut to 199, and a further typed seven leaves the length at 199, so 199 is
        // the field's maximum length.
        QApplication::clipboard()->setText(QString(250, '7'));
        QTest::keySequence(edit, QKeySequence::Paste);
        EXPECT_EQ(edit->text(), QString(199, '7'));
        QTest::keyClicks(edit, "7");
        EXPECT_EQ(edit->text().size(), 199);

        // "0123" against the stored 123 compares as the number 123, so Return in the field must
        // accept.
        edit->setText("0123");
        press(Qt::Key_Return);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    // Cleared so the clipboard text does not reach later tests.
    QApplication::clipboard()->clear();
}

// The layout as it comes up: texts, window kind, geometry in dialog units, nothing clipped.
// With RV_SCREENSHOT_DIR set, the dialog is also saved there as a picture to look at.
TEST_F(TrainerTest, LayoutShowsAllTextsUnclipped) {
    writePasswordFile(1);
    runDialog(services, state, [&](trainer::TrainerPasswordDialog& dialog) {
        // Expected to be a top-level, application-modal window with a title bar and a close box,
        // but with no help button and a window frame.
        EXPECT_EQ(dialog.parentWidget(), nullptr);
        EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
        const Qt::WindowFlags flags = dialog.windowFlags();
        EXPECT_TRUE(flags & Qt::WindowTitleHint);
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);
        EXPECT_FALSE(flags & Qt::FramelessWindowHint);
        EXPECT_EQ(dialog.windowTitle(),
                  ui::toQString(catalogue::messageText(catalogue::kPasswordTitle)));

        auto* label = dialog.findChild<QLabel*>("promptLabel");
        auto* group = dialog.findChild<QGroupBox*>("groupBox");
        ASSERT_TRUE(label && group);
        EXPECT_EQ(label->text(), ui::toQString(catalogue::messageText(catalogue::kPasswordPrompt)));
        EXPECT_EQ(okButton(dialog)->text(),
                  ui::toQString(catalogue::messageText(catalogue::kOkCaption)));
        EXPECT_EQ(cancelButton(dialog)->text(),
                  ui::toQString(catalogue::messageText(catalogue::kCancelCaption)));
        EXPECT_TRUE(group->title().isEmpty());
        for (QPushButton* button : {okButton(dialog), cancelButton(dialog)}) {
            EXPECT_FALSE(button->isDefault());
            EXPECT_FALSE(button->autoDefault());
        }

        // Geometry is checked in dialog units that come from the dialog font, at size 10 and bold;
        // x() and y() turn units into pixels. For example, the whole dialog is 136 by 69 units.
        const ui::DialogUnits units = ui::DialogUnits::fromFont(ui::dialogFont(10, true));
        EXPECT_EQ(dialog.size(), QSize(units.x(136), units.y(69)));
        EXPECT_EQ(field(dialog)->geometry(), units.rect(7, 23, 119, 14));
        EXPECT_EQ(okButton(dialog)->geometry(), units.rect(3, 49, 60, 14));
        EXPECT_EQ(cancelButton(dialog)->geometry(), units.rect(72, 49, 60, 14));
        EXPECT_EQ(label->geometry(), units.rect(7, 9, 119, 8));
        // The containment checks keep the label and the field inside the group box, and the group
        // and buttons inside the dialog, whatever the units come to in pixels.
        EXPECT_TRUE(group->geometry().contains(label->geometry()));
        EXPECT_TRUE(group->geometry().contains(field(dialog)->geometry()));
        EXPECT_TRUE(dialog.rect().contains(group->geometry()));
        EXPECT_TRUE(dialog.rect().contains(cancelButton(dialog)->geometry()));

        // The label's font is measured for every text, so all widgets are expected to use the same
        // font.
        const QFontMetrics metrics(label->font());
        EXPECT_EQ(QFontInfo(label->font()).family(), "Liberation Sans");
        EXPECT_TRUE(QFontInfo(label->font()).bold());
        EXPECT_LE(metrics.horizontalAdvance(label->text()), label->contentsRect().width());
        EXPECT_LE(metrics.height(), label->contentsRect().height());
        for (QPushButton* button : {okButton(dialog), cancelButton(dialog)}) {
            // The style's button margin is counted on both sides of the caption, so the caption
            // must fit inside the button together with that margin.
            const int margin =
                button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
            EXPECT_LE(metrics.horizontalAdvance(button->text()) + 2 * margin, button->width());
            EXPECT_LE(metrics.height(), button->height());
        }
        EXPECT_LE(metrics.height(), field(dialog)->height());

        // Digits are typed first so that the saved picture also shows the masked echo in the
        // field.
        if (const char* out = std::getenv("RV_SCREENSHOT_DIR")) {
            QTest::keyClicks(field(dialog), "4711");
            dialog.grab().save(QString::fromLocal8Bit(out) + "/trainer-password-dialog.png");
        }
        dialog.reject();
    });
}

}  // namespace
