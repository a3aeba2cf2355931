/*
 * Tests of the hand-off file vdm_out.txt, which the fixture places in a temporary folder made the
 * current one. handOffAndClose writes one byte for its code and rejects the panel; handOffExitCode
 * writes "0"; fatalExit ends the process with status 0 and leaves "1". Paths that would end the
 * process run in a child through runWithDeadline, where the recording services' onEnd hook reports
 * back instead of ending; fatalExit itself runs under real window services in death tests. Each
 * failure is checked by which catalogue box it shows, with which owner, and by what is left in the
 * file.
 */
#include "Child.h"
#include "HandOff.h"
#include "MessageCatalogue.h"
#include "QtWindowServices.h"
#include "RecordingServices.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <QDialog>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using handoff::HandOffCode;

namespace {

// The id as the child reports it.
std::string idText(catalogue::TextId id) {
    return std::to_string(static_cast<int>(id));
}

class HandOffTest : public ::testing::Test {
protected:
    TempDir dir;
    // Declared after dir, and members are built in declaration order, so the folder exists before
    // it becomes the current one.
    ScopedCwd cwd{dir.path()};
    ui::RecordingServices services;
    QDialog panel;

    std::string handOff() { return readFile(dir / "vdm_out.txt"); }

    // Runs a path that ends the process in a child; its report is "ended" and the ids of the
    // boxes shown, or what happened instead.
    ChildResult endingInChild(const std::function<void()>& path, bool asUnprivileged = false) {
        // If the path returns instead of ending, the report starts with "returned", so a test
        // expecting "ended" catches a path that failed to end.
        return runWithDeadline(
            [&] {
                services.onEnd = [&](int) { reportToParent("ended" + shownIds()); };
                path();
                return "returned" + shownIds();
            },
            kChildDeadline, asUnprivileged);
    }
    std::string shownIds() {
        std::string ids;
        for (const auto& box : services.boxes) {
            // "-1" stands for a box whose text is none of the three hand-off messages; one box of
            // kCannotCreateHandOff makes the report "ended " followed by that id.
            std::string id = "-1";
            for (catalogue::TextId candidate :
                 {catalogue::kCannotCreateHandOff, catalogue::kCannotOpenHandOff,
                  catalogue::kCannotWriteHandOff})
                if (box.text == catalogue::messageText(candidate)) id = idText(candidate);
            ids += " " + id;
        }
        return ids;
    }
};

TEST_F(HandOffTest, EachCodeLeavesExactlyOneByteAndEndsThePanel) {
    for (HandOffCode code :
         {HandOffCode::Leave, HandOffCode::Return, HandOffCode::Trainer, HandOffCode::Driving}) {
        // Earlier content and a result of -1 first, so the one-byte file proves the old text was
        // replaced and Rejected proves the panel was closed by this call.
        writeFile(dir / "vdm_out.txt", "left by another program\r\n");
        panel.setResult(-1);
        handoff::handOffAndClose(services, panel, code);
        EXPECT_EQ(handOff(), std::string(1, static_cast<char>(code)));
        EXPECT_EQ(panel.result(), QDialog::Rejected);
    }
    EXPECT_TRUE(services.boxes.empty());
}

TEST_F(HandOffTest, FileThatCannotBeCreatedShowsItsBoxOnThePanelThenEndsFatally) {
    // A folder in the file's place makes creating it fail; the folder still being there afterwards
    // shows nothing removed it.
    fs::create_directory(dir / "vdm_out.txt");
    const ChildResult child = endingInChild([&] {
        services.answerOk();
        services.onBox = [&](const ui::RecordingServices::Box& box) {
            EXPECT_EQ(box.owner, &panel);
            EXPECT_EQ(box.title, catalogue::messageText(catalogue::kBoxTitle));
            EXPECT_EQ(box.type, ui::kBoxError);
        };
        handoff::handOffAndClose(services, panel, HandOffCode::Driving);
    });
    ASSERT_TRUE(child.finished);
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(child.report, "ended " + idText(catalogue::kCannotCreateHandOff));
    EXPECT_TRUE(fs::is_directory(dir / "vdm_out.txt"));
}

TEST_F(HandOffTest, FailedWriteIsCaughtNotReportedAsHandedOver) {
    // Writes to /dev/full fail for lack of space even though opening succeeds; the box hook checks
    // that the panel was not yet rejected when the box came up.
    fs::create_symlink("/dev/full", dir / "vdm_out.txt");
    panel.setResult(-1);
    const ChildResult child = endingInChild([&] {
        services.answerOk();
        services.onBox = [&](const ui::RecordingServices::Box&) {
            EXPECT_NE(panel.result(), QDialog::Rejected) << "closed as if handed over";
        };
        handoff::handOffAndClose(services, panel, HandOffCode::Trainer);
    });
    ASSERT_TRUE(child.finished);
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(child.report, "ended " + idText(catalogue::kCannotCreateHandOff));
}

TEST_F(HandOffTest, ExitCodeWritesZeroAndReturns) {
    // Five bytes replaced by the single "0" show the file is truncated, not overwritten in place.
    writeFile(dir / "vdm_out.txt", "22222");
    handoff::handOffExitCode(services);
    EXPECT_EQ(handOff(), "0");
    EXPECT_TRUE(services.boxes.empty());
}

TEST_F(HandOffTest, ExitCodeFailuresShowTheirOwnTextsWithNoOwner) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        catalogue::TextId textId;
    } cases[] = {
        {"cannot open", [&] { fs::create_directory(dir / "vdm_out.txt"); },
         catalogue::kCannotOpenHandOff},
        {"cannot write", [&] { fs::create_symlink("/dev/full", dir / "vdm_out.txt"); },
         catalogue::kCannotWriteHandOff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all because the previous case may have left a folder or a symlink where the file
        // goes.
        fs::remove_all(dir / "vdm_out.txt");
        c.arrange();
        const ChildResult child = endingInChild([&] {
            services.answerOk();
            services.onBox = [&](const ui::RecordingServices::Box& box) {
                // These boxes have no owner, unlike those of handOffAndClose, which belong to the
                // panel.
                EXPECT_EQ(box.owner, nullptr);
                EXPECT_EQ(box.title, catalogue::messageText(catalogue::kBoxTitle));
                EXPECT_EQ(box.type, ui::kBoxError);
            };
            handoff::handOffExitCode(services);
        });
        ASSERT_TRUE(child.finished);
        EXPECT_EQ(child.status, 0);
        EXPECT_EQ(child.report, "ended " + idText(c.textId));
    }
}

// The real end of the process: status 0 and "1" in the file, with nothing printed on the way.
// The child of a "fast" death test shares this test's folder.
TEST_F(HandOffTest, FatalExitEndsTheRealProcessWithStatusZero) {
    GTEST_FLAG_SET(death_test_style, "fast");
    // A prior "5" makes sure the "1" read afterwards comes from the exit.
    writeFile(dir / "vdm_out.txt", "5");
    EXPECT_EXIT(
        {
            ui::QtWindowServices real;
            handoff::fatalExit(real);
        },
        ::testing::ExitedWithCode(0), "^$");
    EXPECT_EQ(handOff(), "1");
}

TEST_F(HandOffTest, FatalExitIgnoresAFileItCannotWrite) {
    GTEST_FLAG_SET(death_test_style, "fast");
    // With a folder in its place the file cannot be written, yet the exit still has status 0 and
    // prints nothing.
    fs::create_directory(dir / "vdm_out.txt");
    EXPECT_EXIT(
        {
            ui::QtWindowServices real;
            handoff::fatalExit(real);
        },
        ::testing::ExitedWithCode(0), "^$");
    EXPECT_TRUE(fs::is_directory(dir / "vdm_out.txt"));
}

// Under the station's shell the fatal exit says so on the pipe the shell gave, so that its log
// can tell that "1" from the Return button; a value that names no pipe is passed over.
TEST_F(HandOffTest, FatalExitTellsTheShellOnItsPipeOnly) {
    GTEST_FLAG_SET(death_test_style, "fast");
    int shell[2];
    // Non-blocking, so the read below returns at once with -1 when nothing was told; hence the n >
    // 0 guard.
    ASSERT_EQ(pipe2(shell, O_NONBLOCK), 0);
    const int file = open((dir / "not-a-pipe").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(file, 0);
    struct Row {
        std::string value;
        std::string told;  // on the shell's pipe
    };
    // Only a descriptor that is the shell's pipe gets "f"; a regular file, stderr, a value with
    // trailing text and an empty value get nothing.
    const Row rows[] = {
        {std::to_string(shell[1]), "f"},
        {std::to_string(file), ""},
        {"2", ""},  // stderr
        {"7x", ""},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        // Set before EXPECT_EXIT so the child inherits it, and cleared after so the next row
        // starts clean.
        setenv(shellcontract::kFatalEndVariable, row.value.c_str(), 1);
        EXPECT_EXIT(
            {
                ui::QtWindowServices real;
                handoff::fatalExit(real);
            },
            ::testing::ExitedWithCode(0), "^$");
        unsetenv(shellcontract::kFatalEndVariable);
        char buffer[8];
        const ssize_t n = read(shell[0], buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer, n > 0 ? n : 0), row.told);
        EXPECT_EQ(handOff(), "1");
    }
    // The regular file's descriptor must not have been written to by any row.
    EXPECT_EQ(readFile(dir / "not-a-pipe"), "");
    close(shell[0]);
    close(shell[1]);
    close(file);
}

// In a read-only folder an ordinary user cannot replace the file: the box, the fatal exit, and
// the earlier decision stays as it was.
TEST_F(HandOffTest, ReadOnlyFolderLeavesTheOldFileUnchanged) {
    writeFile(dir / "vdm_out.txt", "2");
    // A read-only folder and file; the child runs as an ordinary user because a privileged one is
    // not stopped by these modes.
    chmod(dir.path().c_str(), 0555);
    chmod((dir / "vdm_out.txt").c_str(), 0444);
    const ChildResult child = endingInChild(
        [&] {
            services.answerOk();
            handoff::handOffAndClose(services, panel, HandOffCode::Leave);
        },
        true);
    // Permissions come back before any assertion, so a failure cannot leave a folder the temporary
    // directory cannot delete or a file that handOff cannot read.
    chmod(dir.path().c_str(), 0755);
    ASSERT_TRUE(child.finished);
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(child.report, "ended " + idText(catalogue::kCannotCreateHandOff));
    EXPECT_EQ(handOff(), "2");
}

}  // namespace
