/*
 * Tests the trainer's password file at three levels: how bytes parse into a status and a password,
 * the exact bytes the writer produces and their round trip, and what the password dialog does with
 * each kind of file in the station folder. Failures end the process, so those dialogs run in a
 * child of runWithDeadline. Hooks on RecordingServices check the state when the box appears and
 * again at the end, and the parent checks that the hand-off file went from 5 to 1. A last test
 * uses the real window services under EXPECT_EXIT and matches the line each box prints on stderr.
 */
#include "Child.h"
#include "HandOff.h"
#include "MessageCatalogue.h"
#include "PasswordFile.h"
#include "QtWindowServices.h"
#include "TrainerFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <utility>

namespace fs = std::filesystem;
using trainer::PasswordFileStatus;

namespace {

constexpr std::uint32_t kMagic = trainer::kPasswordMagic;
// The write test shows the real magic on disk as 3E 89 00 00; this value puts the same four bytes
// in reverse order.
constexpr std::uint32_t kSwappedMagic = 0x3E890000;  // bytes 00 00 89 3E

// Whether this process holds the password file open, as the kernel sees it.
bool passwordFileOpen() {
    const fs::path target = fs::current_path() / trainer::kPasswordFile;
    std::error_code ec;
    // If /proc/self/fd cannot be listed, the loop runs zero times and the answer is false; an
    // entry whose link cannot be read just fails to match.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        if (fs::read_symlink(entry.path(), linkError) == target) return true;
    }
    return false;
}

struct ParseCase {
    const char* name;
    std::string bytes;
    PasswordFileStatus status;
    std::int32_t password;
};

TEST(PasswordFileParse, DecodesOnlyCompleteFilesWithTheMagic) {
    // The first four bytes of a file made with the right magic, so the short cases cut from it
    // stay tied to kMagic.
    const std::string magic = passwordFileBytes(kMagic, 0).substr(0, 4);
    // The table shows the order of the checks: under 4 bytes gives NoMagic, 4 to 7 bytes give
    // NoPassword whatever the magic, and from 8 bytes on the full 32-bit magic decides. Setting
    // just bit 16 on top of the right magic is already rejected.
    const ParseCase cases[] = {
        {"empty", "", PasswordFileStatus::NoMagic, 0},
        {"3 bytes", magic.substr(0, 3), PasswordFileStatus::NoMagic, 0},
        {"magic only", magic, PasswordFileStatus::NoPassword, 0},
        {"7 bytes, wrong magic", std::string("\0\0\x89\x3E\1\2\3", 7),
         PasswordFileStatus::NoPassword, 0},
        {"8 bytes", passwordFileBytes(kMagic, 4711), PasswordFileStatus::Ok, 4711},
        {"tail ignored", passwordFileBytes(kMagic, 4711, "\xFF\xFF\x00junk"),
         PasswordFileStatus::Ok, 4711},
        {"negative", passwordFileBytes(kMagic, -1), PasswordFileStatus::Ok, -1},
        {"lowest", passwordFileBytes(kMagic, INT32_MIN), PasswordFileStatus::Ok, INT32_MIN},
        {"highest", passwordFileBytes(kMagic, INT32_MAX), PasswordFileStatus::Ok, INT32_MAX},
        {"swapped magic", passwordFileBytes(kSwappedMagic, 4711), PasswordFileStatus::WrongMagic,
         0},
        {"magic in the high half", passwordFileBytes(kMagic | 0x10000, 4711),
         PasswordFileStatus::WrongMagic, 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const trainer::PasswordRecord record = trainer::parsePasswordFile(c.bytes);
        EXPECT_EQ(record.status, c.status);
        // A password is compared only for Ok, since the other statuses carry none.
        if (c.status == PasswordFileStatus::Ok) {
            EXPECT_EQ(record.password, c.password);
        }
    }
}

// What the technician's tool writes is what the trainer reads back, for the extremes the field
// can hold too; the bytes are written out so that a change of the magic shows.
TEST(PasswordFileWrite, WritesTheMagicThenThePasswordAndReadsBack) {
    // The password is stored little-endian after the magic: 4711 is 0x1267, so 67 12 00 00;
    // INT32_MAX gives FF FF FF 7F, and -1 in two's complement gives FF FF FF FF.
    const std::pair<std::int32_t, std::string> cases[] = {
        {0, std::string("\x3E\x89\0\0\0\0\0\0", 8)},
        {4711, std::string("\x3E\x89\0\0\x67\x12\0\0", 8)},
        {INT32_MAX, std::string("\x3E\x89\0\0\xFF\xFF\xFF\x7F", 8)},
        {-1, std::string("\x3E\x89\0\0\xFF\xFF\xFF\xFF", 8)},
    };
    for (const auto& [password, bytes] : cases) {
        SCOPED_TRACE(password);
        const std::string written = trainer::passwordFileBytes(password);
        EXPECT_EQ(written, bytes);
        const trainer::PasswordRecord record = trainer::parsePasswordFile(written);
        EXPECT_EQ(record.status, PasswordFileStatus::Ok);
        EXPECT_EQ(record.password, password);
    }
}

// One file in the station folder against what the dialog makes of it. kAccepted: the file is
// accepted and the dialog waits for the password.
constexpr catalogue::TextId kAccepted{-1};

struct FileCase {
    const char* name;
    std::optional<std::string> bytes;  // none: no file at all
    catalogue::TextId messageId;
    bool openAtBox;  // the failure's box comes while the file is still open
};

// Lets gtest name a case by its label instead of dumping its bytes.
void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

class PasswordFileDialogTest : public TrainerTest,
                               public ::testing::WithParamInterface<FileCase> {};

TEST_P(PasswordFileDialogTest, FailureEndsTheRunWithReturnAcceptedFileWaitsForInput) {
    const FileCase& c = GetParam();
    if (c.bytes) writeFile(dir / trainer::kPasswordFile, *c.bytes);
    // The hand-off file starts at 5 and the state holds stale values, so the test can see whether
    // the dialog clears them and whether it touches the hand-off.
    writeFile(dir / "vdm_out.txt", "5");
    state.typedPassword = "left over";
    state.storedPassword = 99;

    // An accepted file shows no box: the stale typed text is cleared before input, OK stores the
    // typed 4711, and the hand-off stays at 5.
    if (c.messageId == kAccepted) {
        const int result = runDialog(services, state, [&](trainer::TrainerPasswordDialog& dialog) {
            EXPECT_EQ(state.typedPassword, "");
            QTest::keyClicks(dialog.findChild<QLineEdit*>("passwordEdit"), "4711");
            QTest::mouseClick(dialog.findChild<QPushButton*>("okButton"), Qt::LeftButton);
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(state.storedPassword, 4711);
        EXPECT_TRUE(services.boxes.empty());
        EXPECT_EQ(readFile(dir / "vdm_out.txt"), "5");
        return;
    }

    // The fatal exit ends the process: the dialog runs in a child, which checks what it can
    // see only from inside at its end.
    const ChildResult child = runWithDeadline([&] {
        trainer::TrainerPasswordDialog dialog(services, state);
        // Forces a native window to exist, so the end check on WA_WState_Created shows whether the
        // run destroyed it.
        dialog.createWinId();
        services.answerOk();
        // Runs while the box is being shown: the dialog must still be hidden, the hand-off still
        // 5, the stale state cleared, and the file open or closed as the case says.
        services.onBox = [&](const ui::RecordingServices::Box&) {
            EXPECT_FALSE(dialog.isVisible()) << "input could be taken before the file was read";
            EXPECT_EQ(readFile(dir / "vdm_out.txt"), "5") << "handed over before the box";
            EXPECT_EQ(passwordFileOpen(), c.openAtBox);
            EXPECT_EQ(state.storedPassword, 0);
            EXPECT_EQ(state.typedPassword, "");
        };
        // Runs inside endProcess just before the child ends, the last point where the child can
        // check itself; it reports "ended", whereas a dialog that returns reports something else.
        services.onEnd = [&](int) {
            ASSERT_EQ(services.boxes.size(), 1u);
            EXPECT_EQ(services.boxes[0].owner, &dialog);
            EXPECT_EQ(services.boxes[0].title, catalogue::messageText(catalogue::kBoxTitle));
            EXPECT_EQ(services.boxes[0].text, catalogue::messageText(c.messageId));
            EXPECT_EQ(services.boxes[0].type, ui::kBoxError);
            EXPECT_FALSE(passwordFileOpen());
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_FALSE(dialog.testAttribute(Qt::WA_WState_Created))
                << "the window outlived the run";
            reportToParent("ended");
        };
        dialog.exec();
        return std::string("the dialog returned");
    });
    // The parent sees only how the child ended and what it reported; the hand-off value 1 written
    // on disk is read from here.
    ASSERT_TRUE(child.finished) << "the dialog hung";
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(child.report, "ended");
    EXPECT_EQ(readFile(dir / "vdm_out.txt"), "1");
}

const std::string kMagicBytes = passwordFileBytes(kMagic, 0).substr(0, 4);

// Missing file: cannot open, and nothing is held open at the box. Under 8 bytes, even with a wrong
// magic: cannot read, with the file still open. Eight or more bytes with a wrong magic: broken,
// already closed. The right magic with 8 or 12 bytes is accepted, because the tail is ignored even
// when it repeats the magic. The case names become test names, so they use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, PasswordFileDialogTest,
    ::testing::Values(
        FileCase{"missing", std::nullopt, catalogue::kCannotOpenPasswordFile, false},
        FileCase{"empty", std::string(), catalogue::kCannotReadPasswordFile, true},
        FileCase{"one_byte", kMagicBytes.substr(0, 1), catalogue::kCannotReadPasswordFile, true},
        FileCase{"two_bytes", kMagicBytes.substr(0, 2), catalogue::kCannotReadPasswordFile, true},
        FileCase{"three_bytes", kMagicBytes.substr(0, 3), catalogue::kCannotReadPasswordFile, true},
        FileCase{"four_bytes", kMagicBytes, catalogue::kCannotReadPasswordFile, true},
        FileCase{"five_bytes", kMagicBytes + "\x01", catalogue::kCannotReadPasswordFile, true},
        FileCase{"six_bytes", kMagicBytes + "\x01\x02", catalogue::kCannotReadPasswordFile, true},
        FileCase{"seven_bytes", kMagicBytes + "\x01\x02\x03", catalogue::kCannotReadPasswordFile,
                 true},
        FileCase{"seven_bytes_wrong_magic", std::string("\0\0\x89\x3E\1\2\3", 7),
                 catalogue::kCannotReadPasswordFile, true},
        FileCase{"swapped_magic", passwordFileBytes(kSwappedMagic, 4711),
                 catalogue::kBrokenPasswordFile, false},
        FileCase{"zero_magic_twelve_bytes", passwordFileBytes(0, 4711, "abcd"),
                 catalogue::kBrokenPasswordFile, false},
        FileCase{"eight_bytes", passwordFileBytes(kMagic, 4711), kAccepted, false},
        FileCase{"twelve_bytes", passwordFileBytes(kMagic, 4711, std::string("\x3E\x89\0\0", 4)),
                 kAccepted, false}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

// The hand-off file cannot be written either: the file's message, then the hand-off's own,
// and still the fatal exit.
TEST_F(TrainerTest, FailureWithAnUnwritableHandOffShowsBothMessagesInTurn) {
    // A folder at the hand-off's name keeps it from being opened as a file, while no password file
    // exists either.
    fs::create_directory(dir / "vdm_out.txt");
    const ChildResult child = runWithDeadline([&] {
        trainer::TrainerPasswordDialog dialog(services, state);
        services.answerOk(2);
        services.onEnd = [&](int) {
            ASSERT_EQ(services.boxes.size(), 2u);
            EXPECT_EQ(services.boxes[0].text,
                      catalogue::messageText(catalogue::kCannotOpenPasswordFile));
            EXPECT_EQ(services.boxes[0].owner, &dialog);
            EXPECT_EQ(services.boxes[1].text,
                      catalogue::messageText(catalogue::kCannotOpenHandOff));
            // The hand-off's box has no owner, unlike the password file's box, which belongs to
            // the dialog.
            EXPECT_EQ(services.boxes[1].owner, nullptr);
            reportToParent("ended");
        };
        dialog.exec();
        return std::string("the dialog returned");
    });
    ASSERT_TRUE(child.finished) << "the dialog hung";
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(child.report, "ended");
}

// Short names for the stderr lines, so the death test can match on a name rather than on the
// message text.
const std::pair<catalogue::TextId, const char*> kBoxNames[] = {
    {catalogue::kCannotOpenPasswordFile, "cannot-open"},
    {catalogue::kCannotReadPasswordFile, "cannot-read"},
    {catalogue::kBrokenPasswordFile, "broken"},
    {catalogue::kCannotOpenHandOff, "hand-off-cannot-open"},
    {catalogue::kCannotWriteHandOff, "hand-off-cannot-write"},
};

// The real window system's end of the process; boxes are answered at once and named on stderr.
class AnsweringServices : public ui::QtWindowServices {
public:
    // Ignores the title, prints one line per box and always answers Ok, so the real run goes on to
    // its exit without anyone clicking.
    int messageBox(QWidget* owner, const std::string& text, const std::string&,
                   ui::BoxType type) override {
        const char* name = "unexpected";
        for (const auto& [id, candidate] : kBoxNames)
            if (text == catalogue::messageText(id)) name = candidate;
        const char* kind = type == ui::kBoxError ? "error" : "other";
        std::fprintf(stderr, "box %s owner=%s type=%s\n", name, owner ? "dialog" : "none", kind);
        return ui::kAnswerOk;
    }
};

TEST_F(TrainerTest, FailureEndsTheRealProcessWithStatusZeroAndReturn) {
    // The fast style forks and runs the statement right in the child, so the child inherits the
    // fixture's state and current directory.
    GTEST_FLAG_SET(death_test_style, "fast");
    const struct {
        const char* name;
        std::optional<std::string> bytes;
        const char* box;
    } cases[] = {
        {"missing", std::nullopt, "^box cannot-open owner=dialog type=error\n$"},
        {"swapped magic", passwordFileBytes(kSwappedMagic, 1),
         "^box broken owner=dialog type=error\n$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case may have left a password file, so each case starts without one.
        fs::remove(dir / trainer::kPasswordFile);
        if (c.bytes) writeFile(dir / trainer::kPasswordFile, *c.bytes);
        writeFile(dir / "vdm_out.txt", "5");
        EXPECT_EXIT(
            {
                alarm(10);  // a run that does not end is a failure, not a hang
                AnsweringServices real;
                trainer::TrainerPasswordDialog dialog(real, state);
                dialog.exec();
                std::fprintf(stderr, "returned\n");
            },
            ::testing::ExitedWithCode(0), c.box);
        // Checked after the child has exited: the exit path must have written 1 to the hand-off
        // even though the real process ended.
        EXPECT_EQ(readFile(dir / "vdm_out.txt"), "1");
    }
}

}  // namespace
