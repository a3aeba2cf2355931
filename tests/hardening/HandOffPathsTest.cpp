// Bad files on the other roads out of the program: the trainer's password file, and a hand-off
// file that cannot be written when a panel button or the crash guard hands over. Each row runs
// in a child with a deadline.
#include "CrashGuard.h"
#include "MainPanelDialog.h"
#include "MessageCatalogue.h"
#include "PasswordState.h"
#include "Station.h"
#include "TrainerPasswordDialog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QTimer>

#include <csignal>
#include <functional>
#include <ostream>
#include <utility>

namespace fs = std::filesystem;

namespace {

// The boxes shown, in turn, named by their texts for the texts these roads use.
std::string boxNames(const ui::RecordingServices& services) {
    // Each box is named by the first-matching-text rule reversed: every pair is checked and the
    // last id whose catalogue text equals the box text wins, so a box whose text matches none of
    // these ids stays "unexpected".
    const std::pair<catalogue::TextId, const char*> known[] = {
        {catalogue::kCannotCreateHandOff, "create-hand-off"},
        {catalogue::kCannotOpenPasswordFile, "open-password"},
        {catalogue::kCannotReadPasswordFile, "read-password"},
        {catalogue::kBrokenPasswordFile, "broken-password"},
        {catalogue::kCannotOpenHandOff, "open-hand-off"},
        {catalogue::kCannotWriteHandOff, "write-hand-off"},
    };
    std::string names;
    for (const auto& box : services.boxes) {
        const char* name = "unexpected";
        for (const auto& [id, candidate] : known)
            if (box.text == catalogue::messageText(id)) name = candidate;
        // A space goes before every name, so no boxes give an empty string and two give e.g. "
        // open-password write-hand-off"; the rows' expected box strings start with that space.
        names += std::string(" ") + name;
    }
    return names;
}

// Whatever is at the path is removed first, because mkfifo fails on an existing name; a failed
// mkfifo records a fatal failure and returns from this helper only.
void pipeAt(const fs::path& path) {
    fs::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
}

// The file is four fixed leading bytes, then the password as a 32-bit little-endian value, then
// 0x5A padding up to length. For example, 4711 (0x1267) is stored as 67 12 00 00, length 8 adds no
// padding, and 10u << 20 pads to 10 MiB.
std::string passwordFile(std::int32_t password, std::size_t length) {
    // The length argument keeps the two zero bytes, which a constructor taking only a C string
    // would stop at.
    std::string bytes = std::string("\x3E\x89\x00\x00", 4);
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((static_cast<std::uint32_t>(password) >> (8 * i)) & 0xFF);
    bytes.resize(length, '\x5A');
    return bytes;
}

// ---- the password file ----

struct PasswordRow {
    const char* name;
    std::function<void(const fs::path& folder)> arrange;
    // Rows whose damage is a file permission set this; the folder is then opened to everyone and
    // the flag goes to runWithDeadline for the child.
    bool unprivileged;
    std::string outcome;                 // "waits <stored password>" or "ended"
    std::string boxes;                   // the boxes shown, by name
    std::optional<std::string> handOff;  // vdm_out.txt afterwards
};

// Only the name is printed for a parameter, since the arrange function has no useful printed form.
void PrintTo(const PasswordRow& row, std::ostream* os) {
    *os << row.name;
}

class PasswordFiles : public ::testing::TestWithParam<PasswordRow> {};

TEST_P(PasswordFiles, EndInTheirBoxesOrWaitForThePassword) {
    const PasswordRow& row = GetParam();
    Station station;
    if (row.unprivileged) station.openToEveryone();
    row.arrange(station.folder());

    // The child reports one of two ways: a fatal end calls onEnd, which reports "ended" with the
    // boxes; otherwise the returned "waits …" string is the report.
    const ChildResult child = runWithDeadline(
        [&] {
            ScopedCwd cwd(station.folder());
            ui::RecordingServices services;
            // Two boxes are answered, the most any row shows before the fatal end.
            services.answerOk(2);
            services.onEnd = [&](int) { reportToParent("ended |" + boxNames(services)); };
            trainer::PasswordState state;
            trainer::TrainerPasswordDialog dialog(services, state);
            // The zero-delay timer rejects the dialog as soon as its event loop runs, so a dialog
            // that passed the file checks returns instead of waiting for a typed password.
            QTimer::singleShot(0, &dialog, [&] { dialog.reject(); });
            dialog.exec();
            return "waits " + std::to_string(state.storedPassword) + " |" + boxNames(services);
        },
        kChildDeadline, row.unprivileged);
    ASSERT_TRUE(child.finished) << "the dialog hung";
    EXPECT_EQ(child.status, 0) << child.report;
    // The report is compared whole; a row expecting no boxes matches e.g. "waits 4711 |".
    EXPECT_EQ(child.report, row.outcome + " |" + row.boxes);
    // A row with nullopt needs station.file to find no vdm_out.txt at all.
    EXPECT_EQ(station.file("vdm_out.txt"), row.handOff);
}

const char* const kPassword = "vdmdat01.bin";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Files, PasswordFiles, ::testing::Values(
    PasswordRow{"a_folder", [](const fs::path& f) { fs::create_directory(f / kPassword); },
                false, "ended", " read-password", "1"},
    PasswordRow{"no_read_permission",
                [](const fs::path& f) {
                    writeFile(f / kPassword, passwordFile(4711, 8));
                    // With no permissions the password file exists but cannot be opened by the
                    // child.
                    fs::permissions(f / kPassword, fs::perms::none);
                },
                true, "ended", " open-password", "1"},
    PasswordRow{"ten_megabytes_with_the_magic",
                [](const fs::path& f) { writeFile(f / kPassword, passwordFile(4711, 10u << 20)); },
                false, "waits 4711", "", std::nullopt},
    PasswordRow{"endless_link_to_dev_zero",
                [](const fs::path& f) { fs::create_symlink("/dev/zero", f / kPassword); },
                false, "ended", " broken-password", "1"},
    PasswordRow{"named_pipe", [](const fs::path& f) { pipeAt(f / kPassword); },
                false, "ended", " read-password", "1"},
    // The hand-off of "0" fails too: its own box, then the fatal exit, which cannot write either.
    PasswordRow{"missing_and_hand_off_on_a_full_disk",
                [](const fs::path& f) { fs::create_symlink("/dev/full", f / "vdm_out.txt"); },
                false, "ended", " open-password write-hand-off", "-> /dev/full"},
    PasswordRow{"missing_and_hand_off_a_named_pipe",
                [](const fs::path& f) { pipeAt(f / "vdm_out.txt"); },
                false, "ended", " open-password open-hand-off", "<pipe>"},
    PasswordRow{"missing_and_hand_off_read_only",
                [](const fs::path& f) {
                    // The old "5" must survive: the read-only hand-off cannot be opened for
                    // writing.
                    writeFile(f / "vdm_out.txt", "5");
                    fs::permissions(f / "vdm_out.txt", kReadOnlyFile);
                },
                true, "ended", " open-password open-hand-off", "5"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// ---- a leaving button, and the crash guard, with a hand-off file that cannot be written ----

struct HandOffRow {
    const char* name;
    std::function<void(const fs::path& folder)> arrange;
    bool unprivileged;
    std::optional<std::string> handOff;  // vdm_out.txt afterwards, as it was before
};

void PrintTo(const HandOffRow& row, std::ostream* os) {
    *os << row.name;
}

class UnwritableHandOff : public ::testing::TestWithParam<HandOffRow> {};

// The box that tells the user, then the fatal exit with status 0; the old decision stays.
TEST_P(UnwritableHandOff, LeavingButtonShowsItsBoxAndEnds) {
    const HandOffRow& row = GetParam();
    Station station;
    if (row.unprivileged) station.openToEveryone();
    row.arrange(station.folder());
    ui::RecordingServices services;
    signin::SignInState signIn;
    trainer::PasswordState password;
    panel::MainPanelDialog panel(services, signIn, password);

    const ChildResult child = runWithDeadline(
        [&] {
            ScopedCwd cwd(station.folder());
            // onExit is expected to show one box, create-hand-off, before the fatal end.
            services.answerOk();
            services.onEnd = [&](int) { reportToParent("ended |" + boxNames(services)); };
            panel.onExit();
            // Reached only if onExit returned, which makes the report differ from the expected
            // "ended" string.
            return std::string("the panel went on");
        },
        kChildDeadline, row.unprivileged);
    ASSERT_TRUE(child.finished) << "the hand-off hung";
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(child.report, "ended | create-hand-off");
    EXPECT_EQ(station.file("vdm_out.txt"), row.handOff);
}

TEST_P(UnwritableHandOff, CrashGuardStillEndsWithStatusZero) {
    const HandOffRow& row = GetParam();
    Station station;
    if (row.unprivileged) station.openToEveryone();
    row.arrange(station.folder());

    const ChildResult child = runWithDeadline(
        [&] {
            // A folder that cannot be entered returns normally instead of raising the fault.
            if (chdir(station.folder().c_str()) != 0) return std::string("no station");
            const int quiet = open("/dev/null", O_WRONLY);
            // Standard error goes to /dev/null, which keeps anything the crash guard writes there
            // out of the test output.
            dup2(quiet, STDERR_FILENO);
            handoff::installCrashGuard();
            // The raised fault must reach the installed guard; status 0 means the guard ended the
            // process itself.
            std::raise(SIGSEGV);
            return std::string("the fault went unnoticed");
        },
        kChildDeadline, row.unprivileged);
    ASSERT_TRUE(child.finished) << "the crash guard hung";
    EXPECT_EQ(child.status, 0);
    // The guard's hand-off fails, so the file keeps the content the row put there.
    EXPECT_EQ(station.file("vdm_out.txt"), row.handOff);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Files, UnwritableHandOff, ::testing::Values(
    HandOffRow{"read_only_file",
               [](const fs::path& f) {
                   writeFile(f / "vdm_out.txt", "2");
                   // The child can read but not rewrite the file, so the earlier decision "2" must
                   // remain.
                   fs::permissions(f / "vdm_out.txt", kReadOnlyFile);
               },
               true, "2"},
    HandOffRow{"named_pipe", [](const fs::path& f) { pipeAt(f / "vdm_out.txt"); }, false,
               "<pipe>"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
