/*
 * Checks that QtWindowServices shows real QMessageBox boxes with the title, text, icon, buttons,
 * default button, owner and stacking that each box type calls for. It also checks that an engine
 * error gives a plain box, and that the text helpers round-trip through their single-byte form.
 * inspectThenPress arms a timer before making the blocking call, so the box is read and one of its
 * buttons is clicked from inside the box's own event loop. The blocking call then returns, and its
 * answer is compared with the expected one.
 */
#include "Cp1251.h"
#include "QtWindowServices.h"
#include "Text.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

// What the real box looked like while it was up, and which button the test pressed.
struct Seen {
    // Stays false if the timer never found a modal QMessageBox, so every test asserts it before
    // reading the other fields.
    bool shown = false;
    QWidget* parent = nullptr;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
    bool topmost = false;
};

// Looks at the real modal box as soon as it is up, then presses one of its buttons.
Seen inspectThenPress(QMessageBox::StandardButton press, const std::function<void()>& show) {
    // The timer is armed before show() because show() blocks until the box closes; poll re-arms
    // itself every 10 ms until a QMessageBox is the active modal widget. poll refers to itself by
    // reference, which holds because it lives until this function returns.
    Seen seen;
    std::function<void()> poll = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, poll);
            return;
        }
        seen.shown = true;
        seen.parent = box->parentWidget();
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
        if (box->defaultButton()) seen.defaultButton = box->defaultButton()->text();
        seen.topmost = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        // button(press) must name a button the box actually has, because its result is clicked
        // without a check.
        box->button(press)->click();
    };
    QTimer::singleShot(0, poll);
    show();
    return seen;
}

// The text has trailing blanks and blank lines, so any trimming or reflowing by the box would show
// up.
const std::string kTitle = text::fromUtf8("Сообщение программы \"Рулевион\"");
const std::string kText = text::fromUtf8("ОШИБКА\n\nТекст   \n\n");

TEST(QtWindowServices, BoxTypesMapToIconsButtonsAndStacking) {
    ui::QtWindowServices services;
    QWidget owner;
    struct Case {
        ui::BoxType type;
        QWidget* owner;
        QMessageBox::StandardButton press;
        int answer;
        QMessageBox::Icon icon;
        QStringList buttons;
        QString defaultButton;
        bool topmost;
    } cases[] = {
        // clang-format off
        {ui::kBoxError, &owner, QMessageBox::Ok, ui::kAnswerOk, QMessageBox::Warning,
         {"OK"}, "OK", false},
        {ui::kBoxError, nullptr, QMessageBox::Ok, ui::kAnswerOk, QMessageBox::Warning,
         {"OK"}, "OK", false},
        {ui::kBoxSignInError, &owner, QMessageBox::Ok, ui::kAnswerOk, QMessageBox::Warning,
         {"OK"}, "OK", true},
        {ui::kBoxDrivingQuestion, &owner, QMessageBox::Yes, ui::kAnswerYes, QMessageBox::Question,
         {"Да", "Нет"}, "Нет", true},
        {ui::kBoxDrivingQuestion, &owner, QMessageBox::No, ui::kAnswerNo, QMessageBox::Question,
         {"Да", "Нет"}, "Нет", true},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.type));
        int answer = 0;
        const Seen seen = inspectThenPress(
            c.press, [&] { answer = services.messageBox(c.owner, kText, kTitle, c.type); });
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(seen.parent, c.owner);
        // Compared against a QString built directly from UTF-8, so the conversion from the
        // internal string is checked too.
        EXPECT_EQ(seen.title, QString::fromUtf8("Сообщение программы \"Рулевион\""));
        EXPECT_EQ(seen.text, ui::toQString(kText));  // blanks and line feeds kept
        EXPECT_EQ(seen.icon, c.icon);
        // Both lists are sorted so the check does not depend on the order in which the box lists
        // its buttons.
        QStringList buttons = seen.buttons;
        buttons.sort();
        QStringList expected = c.buttons;
        expected.sort();
        EXPECT_EQ(buttons, expected);
        EXPECT_EQ(seen.defaultButton, c.defaultButton);
        EXPECT_EQ(seen.topmost, c.topmost);
    }
}

// The engine box takes the application's display name as its title, with no icon and a single OK
// button.
TEST(QtWindowServices, EngineBoxIsAPlainOkBoxWithTheApplicationTitle) {
    ui::QtWindowServices services;
    const Seen seen = inspectThenPress(QMessageBox::Ok, [&] {
        services.engineErrorBox(text::fromUtf8("Файл базы данных повреждён."));
    });
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, QApplication::applicationDisplayName());
    EXPECT_EQ(seen.text, QString::fromUtf8("Файл базы данных повреждён."));
    EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen.buttons, QStringList{"OK"});
}

TEST(Text, CharactersWithoutCp1251FormBecomeQuestionMarks) {
    // Letters that the single-byte form holds, such as Ё and №, survive; each of the two CJK
    // characters becomes one question mark.
    EXPECT_EQ(ui::fromQString(QString::fromUtf8("Ёж №5 日本")), text::fromUtf8("Ёж №5 ??"));
    // Every byte value from 1 to 255 except 0x98 must come back unchanged through toQString and
    // then fromQString.
    const std::string all = [] {
        std::string s;
        for (int b = 1; b < 256; ++b)
            if (b != 0x98) s += static_cast<char>(b);
        return s;
    }();
    EXPECT_EQ(ui::fromQString(ui::toQString(all)), all);
}

}  // namespace
