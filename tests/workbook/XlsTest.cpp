// Excel 97-2003 workbooks (.xls) as a spreadsheet saves them: read into the same sheets and the
// same class list as the .xlsx and .ods the same spreadsheet saved from the same list.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "AddressSanitizer.h"
#include "TempDir.h"
#include "Workbook.h"
#include "WorkbookClassList.h"
#include "WorkbookFiles.h"
#include "Xls.h"

namespace {

std::string workbookFile(const char* name) {
    return readFile(std::filesystem::path(std::getenv("RV_TEST_DATA")) / "workbooks" / name);
}

using Rows = std::vector<std::vector<std::string>>;

// What a reader's sheets say: name, then each cell as kind and text.
std::vector<std::pair<std::string, Rows>> sheetsOf(const workbook::Workbook& book) {
    std::vector<std::pair<std::string, Rows>> out;
    for (const workbook::Sheet& s : book.sheets) {
        Rows rows;
        for (const auto& row : s.rows) {
            auto& r = rows.emplace_back();
            for (const workbook::Cell& c : row)
                r.push_back(std::to_string(static_cast<int>(c.kind)) + ":" + c.text);
        }
        out.emplace_back(s.name, rows);
    }
    return out;
}

TEST(Xls, ReadsAsTheSameSheetsAsTheXlsxAndOdsOfTheSameList) {
    const workbook::Workbook xls = workbook::readWorkbook(workbookFile("list.xls"));
    EXPECT_EQ(xls.format, workbook::Format::Xls);
    ASSERT_EQ(xls.sheets.size(), 2u);
    EXPECT_EQ(xls.sheets[1].rows.at(4).at(1).text, "123456789012");  // shown as 1,23457E+11
    EXPECT_EQ(xls.sheets[1].rows.at(4).at(1).kind, workbook::CellKind::Number);
    for (const char* other : {"list.xlsx", "list.ods"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(sheetsOf(xls), sheetsOf(workbook::readWorkbook(workbookFile(other))));
    }
}

TEST(Xls, GivesTheSameClassListAsTheXlsx) {
    std::string xlsSheet;
    std::string xlsxSheet;
    const classlist::ClassList xls =
        workbook::readWorkbookClassList(workbookFile("list.xls"), xlsSheet);
    const classlist::ClassList xlsx =
        workbook::readWorkbookClassList(workbookFile("list.xlsx"), xlsxSheet);
    EXPECT_EQ(xlsSheet, "Группа 1");
    EXPECT_EQ(xlsSheet, xlsxSheet);
    EXPECT_EQ(xls.table.rows, xlsx.table.rows);
    EXPECT_EQ(xls.table.rows.size(), 4u);
}

TEST(Xls, PasswordsAndDamageAreToldApart) {
    const std::string list = workbookFile("list.xls");
    const std::string ole(list.substr(0, 512));  // the compound file's header alone
    std::string encryptedXlsx = ole;
    for (const char c : std::string("EncryptedPackage")) encryptedXlsx += {c, '\0'};
    struct Row {
        const char* name;
        std::string bytes;
        const char* told;
    };
    const Row rows[] = {
        {"xls with a password", workbookFile("password.xls"),
         "the workbook is protected by a password"},
        {"xlsx with a password", encryptedXlsx, "the workbook is protected by a password"},
        {"cut in half", list.substr(0, list.size() / 2),
         "the Excel 97-2003 workbook (.xls) is damaged and cannot be read"},
        {"header alone", ole, "the Excel 97-2003 workbook (.xls) is damaged and cannot be read"},
        {"signature alone", list.substr(0, 8),
         "the Excel 97-2003 workbook (.xls) is damaged and cannot be read"},
    };
    for (const Row& r : rows)
        EXPECT_NE(readingOf(r.bytes).find(r.told), std::string::npos) << r.name;
}

// The same budget as the other formats: past a limit, reading stops with its message.
TEST(Xls, ReadWithinTheLimits) {
    const std::string list = workbookFile("list.xls");
    workbook::Limits few;
    few.cells = 20;
    EXPECT_NE(readingOf(list, few).find("more than 20 cells"), std::string::npos);
    few = {};
    few.sheets = 1;
    EXPECT_NE(readingOf(list, few).find("more than 1 sheets"), std::string::npos);
    few = {};
    few.cellChars = 20;  // "Петрова Анна Сергеевна" is 22
    EXPECT_NE(readingOf(list, few).find("more than 20 characters"), std::string::npos);
}

constexpr const char* kDamagedReply =
    "the Excel 97-2003 workbook (.xls) is damaged and cannot be read (reply); open it in the "
    "spreadsheet and save it again";

std::string told(std::string_view reply, const workbook::Limits& limits = {}) {
    try {
        workbook::xlsReply(reply, limits);
        return "read";
    } catch (const workbook::WorkbookError& e) {
        return e.what();
    }
}

std::string number(std::uint64_t n) {
    return std::string(reinterpret_cast<const char*>(&n), sizeof n);
}

std::string text(const std::string& s) {
    return number(s.size()) + s;
}

// What the child sends is checked as it is read: a reply made to lie is refused as damage, never
// followed to an address or past its end.
TEST(Xls, AReplyThatDoesNotAddUpIsRefused) {
    const workbook::Workbook book = workbook::readWorkbook(workbookFile("list.xls"));
    const std::string good = workbook::xlsReplyOf(book);
    EXPECT_EQ(sheetsOf(workbook::xlsReply(good, {})), sheetsOf(book));
    for (std::size_t n = 0; n < good.size(); ++n)
        ASSERT_EQ(told(good.substr(0, n)), kDamagedReply) << n << " bytes";

    const std::string emptyPlace = text("") + number(0);
    const std::string oneCell =
        "W" + number(1) + text("a") + number(1) + number(1) + number(1) + text("x") + number(0);
    struct Row {
        const char* name;
        std::string reply;
        std::string told;
    };
    const Row rows[] = {
        // An address where the text was, as the child sent it before: now a length past the end.
        {"an address for a text", "E" + number(0x7f0000001000) + number(0) + emptyPlace,
         kDamagedReply},
        {"a text longer than the reply", "E" + emptyPlace + number(1000) + "abc" + number(0),
         kDamagedReply},
        {"a text longer than any message",
         "E" + emptyPlace + text(std::string(2000, 'x')) + number(0), kDamagedReply},
        {"ten arguments",
         [&] {
             std::string r = "E" + emptyPlace + text("%1") + number(10);
             for (int i = 0; i < 10; ++i) r += text("a");
             return r;
         }(),
         kDamagedReply},
        {"a count of arguments past the end", "E" + emptyPlace + text("%1") + number(~0ull),
         kDamagedReply},
        {"sheets past the end", "W" + number(1'000'000), kDamagedReply},
        {"rows past the end", "W" + number(1) + text("a") + number(1u << 30), kDamagedReply},
        {"a kind no cell has",
         "W" + number(1) + text("a") + number(1) + number(1) + number(99) + text("") + number(0),
         kDamagedReply},
        {"bytes after the workbook", oneCell + "?", kDamagedReply},
        {"no reply's mark", "X" + number(0), kDamagedReply},
        {"a text that holds a zero", "E" + emptyPlace + text(std::string("a\0b", 3)) + number(0),
         kDamagedReply},
        {"a workbook as sent", oneCell, "read"},
        {"a refusal as sent",
         "E" + text("sheet \"%1\", cell %2") + number(2) + text("a") + text("B2") + text("no %1") +
             number(1) + text("name"),
         "sheet \"a\", cell B2: no name"},
    };
    for (const Row& r : rows) EXPECT_EQ(told(r.reply), r.told) << r.name;

    // Rebuilt within the same limits as the child read it: a child that claims to have kept
    // within them does not make the parent keep more.
    workbook::Limits one;
    one.cells = 0;
    EXPECT_NE(told(oneCell, one).find("more than 0 cells"), std::string::npos);
}

std::string gRootOnly;  // a file only root may read

// Runs in the child once it has given up its rights: each check that fails is sent back as the
// child's refusal.
void checkRights(int reply) {
    std::string failed;
    const auto check = [&](bool ok, const char* what) {
        if (!ok) failed += std::string(failed.empty() ? "" : ", ") + what;
    };
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    const bool wasRoot = !gRootOnly.empty();
    check(!wasRoot || (uid == 65534 && geteuid() == 65534), "uid");
    check(!wasRoot || (gid == 65534 && getegid() == 65534), "gid");
    check(!wasRoot || getgroups(0, nullptr) == 0, "groups");
    check(prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 1, "no new privileges");
    check(getsid(0) == getpid(), "own session");
    struct stat st {};
    check(fstat(STDIN_FILENO, &st) == 0 && st.st_rdev == makedev(1, 3), "stdin on /dev/null");
    check(fstat(STDOUT_FILENO, &st) == 0 && st.st_rdev == makedev(1, 3), "stdout on /dev/null");
    int open = 0;
    for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) open += fstat(fd, &st) == 0;
    check(open == 2, "only the file and the reply open");
    if (wasRoot) {
        const int fd = ::open(gRootOnly.c_str(), O_RDONLY);
        check(fd < 0 && errno == EACCES, "root's file refused");
    }
    if (failed.empty()) return;
    const std::string r = workbook::xlsReplyOf(workbook::WorkbookError({"child: %1", {failed}}));
    (void)!write(reply, r.data(), r.size());
    _exit(0);
}

// The child keeps nothing of a caller's: as root it reads as nobody, without groups, in a session
// of its own, with nothing of the caller's open; and it still reads the workbook.
TEST(Xls, TheChildGivesUpTheCallersRights) {
    TempDir dir;
    const int held = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);  // left open to the child
    ASSERT_GE(held, 0);
    if (geteuid() == 0) {
        gRootOnly = dir / "root-only";
        writeFile(gRootOnly, "secret");
        ASSERT_EQ(chmod(gRootOnly.c_str(), 0600), 0);
    }
    workbook::XlsChildHooks hooks;
    hooks.unprivileged = checkRights;
    try {
        const workbook::Workbook book =
            workbook::readXls(workbookFile("list.xls"), workbook::Limits{}, hooks);
        EXPECT_EQ(book.sheets.size(), 2u);
    } catch (const workbook::WorkbookError& e) {
        ADD_FAILURE() << e.what();
    }
    close(held);
    gRootOnly.clear();
}

// Once FreeXL has the file, any call but reading it, writing the reply and exiting ends the
// child, and the parent refuses the file; the reply pipe itself still carries a reply.
TEST(Xls, TheSandboxedChildCanOnlyReplyAndExit) {
    const std::string list = workbookFile("list.xls");
    struct Row {
        const char* name;
        void (*sandboxed)(int reply);
        std::string told;
    };
    const std::string stopped =
        "made its reader attempt a system call that reading a file "
        "never needs";
    const Row rows[] = {
        {"open a file", [](int) { (void)::open("/dev/null", O_RDONLY); }, stopped},
#ifndef RV_ADDRESS_SANITIZER
        // The instrumented build lets any fd be written: its runtime probes memory through a
        // pipe of its own.
        {"write elsewhere", [](int) { (void)!write(STDOUT_FILENO, "x", 1); }, stopped},
#endif
        {"make a socket", [](int) { (void)socket(AF_UNIX, SOCK_STREAM, 0); }, stopped},
        {"start a program",
         [](int) {
             char* const argv[] = {const_cast<char*>("true"), nullptr};
             execv("/bin/true", argv);
         },
         stopped},
        {"reply with a lie",
         [](int reply) {
             const std::string r = "E" + number(0x7f0000001000) + number(0);
             (void)!write(reply, r.data(), r.size());
             _exit(0);
         },
         kDamagedReply},
        {"nothing", [](int) {}, "read"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        workbook::XlsChildHooks hooks;
        hooks.sandboxed = r.sandboxed;
        std::string outcome = "read";
        try {
            workbook::readXls(list, workbook::Limits{}, hooks);
        } catch (const workbook::WorkbookError& e) {
            outcome = e.what();
        }
        EXPECT_NE(outcome.find(r.told), std::string::npos) << outcome;
    }
}

}  // namespace
