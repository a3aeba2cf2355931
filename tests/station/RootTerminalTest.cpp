// Root's terminal against what root runs for others: a child as another user can neither reach
// the terminal nor push keys into root's shell, and setup's hidden prompt leaves the terminal as
// it found it, whatever ends it. Each runs on a pseudo-terminal of its own.
#include <gtest/gtest.h>

#include "ChildAsUser.h"
#include "Pty.h"
#include "StationTool.h"
#include "StationUser.h"
#include "TempDir.h"

#include <QProcessEnvironment>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Expands to a bare if statement whose GTEST_SKIP returns from the test body, so it only works as
// the first statement of a test. It is ended by the caller's semicolon.
#define REQUIRE_ROOT() \
    if (geteuid() != 0) GTEST_SKIP() << "only root can run a child as another user"

// What a child learns of its terminal and session, said on stdout and stderr.
const char* const kProbe =
    "if ( : </dev/tty ) 2>/dev/null; then echo tty:reachable; else echo tty:none; fi\n"
    "set -- $(cat /proc/$$/stat); [ \"$6\" = \"$$\" ] && echo own-session:yes || echo "
    "own-session:no\n"
    "[ -t 0 ] && echo stdin:tty || echo stdin:other\n"
    "echo uid:$(id -u)\n"
    "echo stderr:reaches >&2\n"
    "exit 7\n";

// Reports the same five facts as kProbe, but from inside the calling process rather than a shell.
// open uses O_NOCTTY so the probe itself cannot take on /dev/tty as a controlling terminal. ENXIO,
// the error for a process with no controlling terminal, is told apart from other failures so that
// an unexpected error is not counted as "none".
int probeInProcess() {
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
    std::printf("tty:%s\n", tty >= 0 ? "reachable" : errno == ENXIO ? "none" : "other-error");
    // The process leads its own session only if it started a new one, which is what cuts it off
    // from root's controlling terminal.
    std::printf("own-session:%s\n", getsid(0) == getpid() ? "yes" : "no");
    std::printf("stdin:%s\n", isatty(STDIN_FILENO) ? "tty" : "other");
    std::printf("uid:%u\n", static_cast<unsigned>(getuid()));
    std::fprintf(stderr, "stderr:reaches\n");
    // A distinctive exit code, so that the caller's "status:7" line shows the child's own result
    // was passed back.
    return 7;
}

// Each case runs a way root starts something as another user inside a PtyProcess, so the pty
// stands in for root's terminal. The child's stdout and stderr must still land in that terminal's
// output.
TEST(StationRootTerminal, AChildAsAnotherUserHasNoTerminalOfRootsAndItsOutputReachesRoot) {
    REQUIRE_ROOT();
    struct Case {
        const char* name;
        // The test expects 7 here, the probe's exit code, so the value must be the exit code
        // itself and not a raw wait status, which for exit 7 would read 1792.
        std::function<int()> asNobody;  // what root runs, in the pty, returning the child's status
    };
    const Case cases[] = {
        {"check_switching_to_the_stations_user",
         [] {
             return station::runAsUser({QStringLiteral("nobody"), 65534, 65534, {}, {}},
                                       probeInProcess);
         }},
        {"setup_starting_a_program",
         [] {
             return station::runProgramInOwnSession(
                 station::nobody(), QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QString::fromLatin1(kProbe)},
                 QProcessEnvironment::systemEnvironment(), QStringLiteral("/"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda runs in the pty's child and always returns 0. Only the printed status line is
        // checked, never the pty child's own exit.
        PtyProcess root([&] {
            const int status = c.asNobody();
            std::printf("status:%d\n", status);
            return 0;
        });
        ASSERT_TRUE(root.started());
        // Nothing here means the wait timed out and the child was killed. Once it returns,
        // output() holds everything written.
        const std::optional<int> end = root.waitForEnd();
        ASSERT_TRUE(end) << root.output();
        const std::string& out = root.output();
        // tty:none says the child cannot open a terminal, stdin:other says root's pty is not its
        // stdin, and stderr:reaches says its errors still come back to root.
        for (const char* said : {"tty:none", "own-session:yes", "stdin:other", "uid:65534",
                                 "stderr:reaches", "status:7"})
            EXPECT_NE(out.find(said), std::string::npos) << said << "\n" << out;
    }
}

// setup as a technician runs it, asking for the password on its terminal.
struct PromptRun {
    TempDir dir;
    // Computed from dir, so dir must be declared first. Members are initialised in declaration
    // order.
    fs::path root = dir / "root";
    std::unique_ptr<PtyProcess> setup;
    std::string before;

    PromptRun() {
        fs::create_directories(root);
        // The snapshot is taken before setup starts, so anything setup leaves in root shows up as
        // a difference.
        before = folderState(root);
        setup = std::make_unique<PtyProcess>(
            STATION_TOOL, std::vector<std::string>{"setup", "--root", root.string()},
            stationEnvironment({}), dir.path());
    }

    // The prompt shown and the echo off: what is typed now is hidden.
    bool atHiddenPrompt(const std::string& prompt) {
        if (!setup->waitFor(prompt)) return false;
        // The prompt can appear before echo is switched off. This polls the flag up to 1000 × 10
        // ms = 10 s before deciding.
        for (int i = 0; i < 1000 && (setup->terminal().c_lflag & ECHO); ++i) usleep(10000);
        return !(setup->terminal().c_lflag & ECHO);
    }
};

TEST(StationRootTerminal, TheHiddenPromptGivesTheEchoBackWhateverSignalEndsIt) {
    REQUIRE_ROOT();
    struct Case {
        const char* name;
        int signal;
        // Control keys are typed through the pty's line discipline, which turns them into the
        // signal; the others are sent with kill.
        const char* keys;  // typed; else the signal is sent
    };
    const Case cases[] = {
        {"ctrl_c", SIGINT, "\x03"},
        {"ctrl_backslash", SIGQUIT, "\x1c"},
        {"terminated", SIGTERM, nullptr},
        {"hung_up", SIGHUP, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PromptRun run;
        ASSERT_TRUE(run.atHiddenPrompt("The trainer's password (digits): ")) << run.setup->output();
        if (c.keys)
            run.setup->type(c.keys);
        else
            kill(run.setup->pid(), c.signal);
        const std::optional<int> end = run.setup->waitForEnd();
        ASSERT_TRUE(end) << run.setup->output();
        // Setup must die of the very signal, not exit with a code.
        EXPECT_TRUE(WIFSIGNALED(*end) && WTERMSIG(*end) == c.signal) << run.setup->output();
        // The pty outlives the process here, so its ECHO flag shows what setup left behind.
        EXPECT_TRUE(run.setup->terminal().c_lflag & ECHO) << run.setup->output();
        EXPECT_EQ(folderState(run.root), run.before);
    }
}

TEST(StationRootTerminal, TheHiddenPromptRefusesWithoutSayingWhatWasTyped) {
    REQUIRE_ROOT();
    struct Case {
        const char* name;
        std::string typed;
        const char* message;
        std::vector<std::string> neverShown;
    };
    // 300 characters, 44 over the 256 limit named in the expected message.
    const std::string longLine(300, '4');
    const Case cases[] = {
        {"letters", "4711x\n4711x\n", "the password is not digits only", {"4711x"}},
        // Refused whole: not cut into a first password and a second.
        {"line_longer_than_the_limit",
         longLine + "\n",
         "the line typed is longer than 256 characters",
         {"The same password again", "4444"}},
        {"two_passwords", "4711\n4712\n", "the two passwords differ", {"4711", "4712"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PromptRun run;
        // After the prompt, echo is off, so nothing typed below could show up through the
        // terminal's own echo.
        ASSERT_TRUE(run.atHiddenPrompt("The trainer's password (digits): ")) << run.setup->output();
        run.setup->type(c.typed);
        const std::optional<int> end = run.setup->waitForEnd();
        ASSERT_TRUE(end) << run.setup->output();
        const std::string& out = run.setup->output();
        EXPECT_TRUE(WIFEXITED(*end) && WEXITSTATUS(*end) == 1) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        for (const std::string& hidden : c.neverShown)
            EXPECT_EQ(out.find(hidden), std::string::npos) << hidden << "\n" << out;
        EXPECT_TRUE(run.setup->terminal().c_lflag & ECHO) << out;
        EXPECT_EQ(folderState(run.root), run.before);
    }
}

}  // namespace
