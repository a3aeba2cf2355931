/*
 * Drives panel::onSignIn against a Station fixture: a monitor file whose third line picks drive C
 * or D, a students database written under the drives root, and the outputs db1.out and vdm_out.txt
 * in the station folder. RecordingServices keeps each message box and answers it with a queued OK,
 * and FakeSignInView holds the entry text and the label. A press that lets the sign-in go on runs
 * in this process through pressOk. A press that ends the process runs in a child through
 * pressOkToTheEnd, whose end hook checks boxes and state there before it reports back. Table tests
 * call startAgain between cases, so every case starts with no drives, no outputs and released
 * database objects.
 */
#include "Cp1251.h"
#include "CsvClassList.h"
#include "EncryptedFiles.h"
#include "FakeSignInView.h"
#include "Jet.h"
#include "JetWriter.h"
#include "MessageCatalogue.h"
#include "Process.h"
#include "RecordingServices.h"
#include "ScopedEnv.h"
#include "SignIn.h"
#include "Station.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The engine's own description, whose wording belongs to the database layer.
Box engineBox() {
    // expectBoxes takes kEngineBox as a marker: for such a box it checks only that the engine
    // showed it and that its text is not empty.
    return {kEngineBox, {}};
}

// A class list of only this header builds an empty Students table, which the "empty table" case
// uses.
const std::string kCsvHeader = "StBook,StName,StNum,GrNum,StCount,GrCount\n";

// A class list whose rows make the cases of the table below.
const std::string kRoster = kCsvHeader +
                            "\"12345\",\"Иванов Иван Иванович\",\"1\",\"Группа 1\",3,12\n"
                            "\"А-100\",\"Петрова Анна Сергеевна\",\"2\",\"Утренняя-2\",0,8\n"
                            "\"ab12\",\"Сидоров Пётр Алексеевич\",\"3\",\"Вечерняя\",-5,15\n"
                            "\"ЗК-2024/5\",\"Ёлкина Алёна\",\"4\",\"Выходного дня\",17,6\n"
                            "\"77\",\"Первый Дубль\",\"5\",\"Г1\",1,1\n"
                            "\"77\",\"Второй Дубль\",\"6\",\"Г2\",2,2\n"
                            "\"Dup\",\"Первый Регистр\",\"7\",\"Г3\",3,3\n"
                            "\"DUP\",\"Второй Регистр\",\"8\",\"Г4\",4,4\n"
                            "\"N1\",,\"9\",,,\n"
                            "\"min\",\"Мин\",\"10\",\"Г5\",-2147483648,2147483647\n";

// A station (its folder the current directory) and the sign-in's objects.
class SignInTest : public ::testing::Test {
protected:
    // Declared first because station and drives refer into it and cwd enters its folder, and
    // members are built in declaration order.
    Station place;
    const fs::path& station = place.folder();
    const fs::path& drives = place.drives();
    // Keeps the station folder current for the whole test, so the relative names db1.out,
    // vdm_out.txt and __monitor.txt resolve there.
    ScopedCwd cwd{station};
    // Records each box shown, answers with the queued number of OKs, and gives the onBox and onEnd
    // hooks used below.
    ui::RecordingServices services;
    FakeSignInView view;
    signin::SignInState state;
    // The database, table definition and recordset the sign-in opens. They stay open after a press
    // that does not end the run, and release closes them.
    signin::DatabaseObjects db;

    void monitor(const std::string& bytes) { place.monitor(bytes); }

    // Drive C by default, where the tests that write no monitor file of their own put the
    // database.
    fs::path databaseFile(const std::string& drive = "c") {
        return drives / drive / "dat_ulmo/as_dbase/trener/01/dbtrener.mdb";
    }

    // Builds the database with the station's own tool, as a school would from its class list.
    void makeDatabase(const fs::path& file, const std::string& csv) {
        // The tool returns an empty string on success and otherwise its problem text, which the
        // ASSERT then shows.
        const std::string problem = writeStudentsDatabase(csv, file);
        ASSERT_EQ(problem, "");
    }

    // Presses OK where the sign-in goes on; one that ends the process here aborts the tests.
    void pressOk(const std::string& typedUtf8) {
        view.entry = text::fromUtf8(typedUtf8);
        pressOkAgain();
    }
    // No new entry is typed, so the handler sees whatever the field holds after the last press.
    void pressOkAgain() { panel::onSignIn(services, view, state, db); }

    // Presses OK where the sign-in ends the process: in a child, where check looks at the run
    // at its end, answering the boxes expected with OK. The child must end with status 0.
    void pressOkToTheEnd(
        const std::string& typedUtf8, const std::vector<Box>& boxes,
        const std::function<void()>& check = [] {}) {
        // The lambda's result is the child's report only if pressOk comes back, which means the
        // sign-in went on instead of ending the process.
        const ChildResult child = runWithDeadline([&] {
            // One OK for each expected box, so every box returns and the handler goes on to its
            // end.
            services.answerOk(boxes.size());
            // The checks run in this hook because, once the child has exited, the parent can no
            // longer see services or state.
            services.onEnd = [&](int) {
                expectBoxes(boxes);
                check();
                reportToParent("ended");
            };
            pressOk(typedUtf8);
            return std::string("the sign-in went on");
        });
        ASSERT_TRUE(child.finished) << "the sign-in hung";
        // Status 0 together with the report "ended" shows the end hook ran; "the sign-in went on"
        // would mean the press returned.
        EXPECT_EQ(child.status, 0);
        EXPECT_EQ(child.report, "ended");
    }

    std::optional<std::string> fileIn(const fs::path& file) {
        // symlink_status looks at the link itself, so the /dev/full link at db1.out counts as a
        // file that is there.
        if (!fs::exists(fs::symlink_status(file))) return std::nullopt;
        return readFile(file);
    }

    void expectBoxes(const std::vector<Box>& expected) {
        // A wrong count stops the check before the loop would index past the recorded boxes.
        ASSERT_EQ(services.boxes.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE("box " + std::to_string(i));
            const ui::RecordingServices::Box& box = services.boxes[i];
            // The wording of engine boxes belongs to the database layer, so only where they came
            // from and that they have text is checked.
            if (expected[i].slot == kEngineBox) {
                EXPECT_TRUE(box.engine);
                EXPECT_FALSE(box.text.empty());
                continue;
            }
            // Each catalogue box is owned by the view's widget and has the catalogue caption and
            // the sign-in error type. Its text is the slot's text followed by the appended part,
            // such as a path or __monitor.txt.
            EXPECT_FALSE(box.engine);
            EXPECT_EQ(box.owner, &view.widget);
            EXPECT_EQ(box.title, catalogue::catalogue().caption);
            EXPECT_EQ(box.type, ui::kBoxSignInError);
            EXPECT_EQ(box.text,
                      catalogue::catalogue().slotTexts[expected[i].slot] + expected[i].appended);
        }
    }

    // A table's next case starts as a fresh station: no drives, no outputs, no sign-in yet.
    void startAgain() {
        // Removing the drives leaves no database from an earlier case for a Source::Missing case
        // to find.
        fs::remove_all(drives);
        for (const char* f : {"db1.out", "vdm_out.txt"}) fs::remove(station / f);
        // Clears the recorded boxes, the hooks and the queued OKs, and the state, so
        // signInAttempted is false again.
        services = {};
        state = {};
        // Closes what the last case left open; a release with nothing open is harmless, as the
        // last test shows.
        db.release();
    }

    // A fatal end: the process ended with "1" for the shell, and no sign-in record.
    void expectFatalEnd() {
        // vdm_out.txt holding exactly "1" marks the fatal end. A press that does not end the run
        // leaves no vdm_out.txt.
        EXPECT_EQ(fileIn(station / "vdm_out.txt"), "1");
        EXPECT_FALSE(fs::exists(fs::symlink_status(station / "db1.out")));
    }
};

// The entry field after a sign-in, UTF-8.
std::string shown(const std::string& name, const std::string& number, const std::string& group) {
    // For example, shown("Мин", "10", "Г5") gives the name, two spaces, then (№10 в группе "Г5").
    return name + "  (№" + number + " в группе \"" + group + "\")";
}

TEST_F(SignInTest, BlankEntryDoesNothingAndTheNextRealNumberIsSignedIn) {
    makeDatabase(databaseFile(), kRoster);
    // With no monitor file, a blank entry that got as far as choosing the drive would show a box.
    fs::remove(station / "__monitor.txt");  // a blank entry must not even look for it
    // Empty, spaces only, and NUL and space bytes. Each is kept in recordBookText but does not
    // count as an attempt.
    for (const std::string& blank : {std::string(), std::string("   "), std::string("\0 \0", 3)}) {
        view.entry = blank;
        pressOkAgain();
        EXPECT_EQ(state.recordBookText, blank);
        EXPECT_FALSE(state.signInAttempted);
    }
    EXPECT_TRUE(services.boxes.empty());
    EXPECT_FALSE(fileIn(station / "db1.out"));

    // The blank presses left nothing behind that stops the first real number from signing in.
    monitor("a\nb\n1\n");
    pressOk("12345");
    EXPECT_TRUE(state.signInAttempted);
    EXPECT_TRUE(fileIn(station / "db1.out"));
}

struct MonitorCase {
    const char* name;
    std::optional<std::string> monitor;  // nullopt: no monitor file
    catalogue::SlotId slot;                         // the message shown
    // Expected after the slot's text: the monitor file's name, or the database path for the drive
    // the file chose.
    std::string appended;
};

// Without a database on either drive, the path in the missing-database message shows which drive
// the monitor file chose.
TEST_F(SignInTest, MonitorFileChoosesTheDriveOrEndsTheRun) {
    // With a first line this long the file counts as wrong, although its third line is 1.
    const std::string chars100(100, 'x');
    // The third line picks the drive: 1 gives C, and 0, or even 0abc, gives D. An empty third line
    // is wrong, fewer than three lines or an empty file cannot be read, and CR LF line ends are
    // accepted.
    const MonitorCase cases[] = {
        {"no file", std::nullopt, catalogue::kCannotOpenMonitor, "__monitor.txt"},
        {"two lines", "a\r\nb\r\n", catalogue::kCannotReadMonitor, "__monitor.txt"},
        {"empty third line", "a\nb\n\n1\n", catalogue::kWrongMonitor, "__monitor.txt"},
        {"1 without line end", "a\nb\n1", catalogue::kNoDatabaseFile, kPathC},
        {"0abc", "a\nb\n0abc\n", catalogue::kNoDatabaseFile, kPathD},
        {"100 characters, a word, 1", chars100 + "\nword\n1\n", catalogue::kWrongMonitor,
         "__monitor.txt"},
        {"CR LF lines", "a\r\nb\r\n0\r\n", catalogue::kNoDatabaseFile, kPathD},
        {"empty file", "", catalogue::kCannotReadMonitor, "__monitor.txt"},
    };
    for (const MonitorCase& c : cases) {
        SCOPED_TRACE(c.name);
        startAgain();
        // Removed in every case, so a "no file" case is not answered by the file the previous case
        // wrote.
        fs::remove(station / "__monitor.txt");
        if (c.monitor) monitor(*c.monitor);

        // Neither drive has a database, so every case ends the run, and the one box shows the step
        // that stopped it.
        pressOkToTheEnd("12345", {{c.slot, c.appended}}, [&] {
            // The attempt is recorded although the run ends, and the label is left as it was.
            EXPECT_TRUE(state.signInAttempted);
            EXPECT_EQ(view.label, "label before sign-in");
        });
        expectFatalEnd();
    }
}

TEST_F(SignInTest, MonitorFileThatIsAFolderCannotBeRead) {
    fs::remove(station / "__monitor.txt");
    fs::create_directory(station / "__monitor.txt");
    // A folder at the monitor file's name is reported as unreadable, not as missing.
    pressOkToTheEnd("12345", {{catalogue::kCannotReadMonitor, "__monitor.txt"}});
    expectFatalEnd();
}

// With the matching monitor file, the database is found on D or on C, including in a folder "c:"
// whose components are all in upper case.
TEST_F(SignInTest, DatabaseIsFoundOnTheDriveTheMonitorFileNames) {
    struct Case {
        const char* name;
        std::string monitor;
        std::string folder;  // the database file, under the drives root
    } cases[] = {
        {"drive D", "a\nb\n0\n", "d/dat_ulmo/as_dbase/trener/01/dbtrener.mdb"},
        {"drive C", "a\nb\n1\n", "c/dat_ulmo/as_dbase/trener/01/dbtrener.mdb"},
        {"dosdevices, names in upper case", "a\nb\n1\n",
         "c:/DAT_ULMO/AS_DBASE/TRENER/01/DBTRENER.MDB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAgain();
        monitor(c.monitor);
        makeDatabase(drives / c.folder, kRoster);
        pressOk("12345");
        EXPECT_TRUE(services.boxes.empty());
        EXPECT_EQ(state.StName, text::fromUtf8("Иванов Иван Иванович"));
    }
}

// Where a case's database comes from: built from a class list, raw bytes, a file with only a
// Groups table, a StCount column of text, or no file at all.
enum class Source { ClassList, Bytes, NoStudentsTable, CountAsText, Missing };

// A Students table whose StCount column holds text instead of a long integer.
void writeCountAsText(const fs::path& file) {
    jetwrite::Table t = classlist::studentsTable();
    // Column 4, StCount, becomes 50-character text, and the single row holds the string "3" there.
    t.columns[4] = {"StCount", jetwrite::ColumnType::Text, 50};
    t.rows = {{std::string("12345"), std::string("Иванов"), std::string("1"), std::string("Г"),
               std::string("3"), std::int32_t{12}}};
    jetwrite::writeDatabase(file, {t});
}

struct SignInCase {
    const char* name;
    Source source;
    std::string content;  // the class list (UTF-8 CSV) or the file's bytes
    std::string typed;    // UTF-8
    // In the order shown. In a fatal case the engine's own box comes first.
    std::vector<Box> boxes;
    std::optional<std::string> record;  // db1.out, UTF-8; nullopt: not written
    std::string shown;                  // the entry field afterwards, UTF-8
    // True when the press ends the process; such cases go through pressOkToTheEnd.
    bool fatal = false;
};

TEST_F(SignInTest, LooksUpTheStudentAndWritesTheRecord) {
    // 4096 bytes of one letter, which the engine cannot open as a database.
    const std::string notADatabase(4096, 'n');
    jetwrite::Options ace;
    ace.format = jetwrite::Format::Ace;
    // A small valid database put behind a password. Opening it must fail just as opening any
    // unreadable file does.
    const std::string encrypted = testfiles::officeEncrypted(jetwrite::databaseBytes(
        {{"Students", {{"StBook", jetwrite::ColumnType::Text}}, {{std::string("12345")}}}}, ace));
    // clang-format off
    const SignInCase cases[] = {
        {"exact match", Source::ClassList, kRoster, "12345", {},
         "Иванов Иван Иванович\r\n1\r\nГруппа 1\r\n12345\r\n3\r\n12\r\n",
         shown("Иванов Иван Иванович", "1", "Группа 1")},
        {"Latin letters in other case, negative count", Source::ClassList, kRoster, "AB12", {},
         "Сидоров Пётр Алексеевич\r\n3\r\nВечерняя\r\nAB12\r\n-5\r\n15\r\n",
         shown("Сидоров Пётр Алексеевич", "3", "Вечерняя")},
        {"Cyrillic letters in other case", Source::ClassList, kRoster, "зк-2024/5", {},
         "Ёлкина Алёна\r\n4\r\nВыходного дня\r\nзк-2024/5\r\n17\r\n6\r\n",
         shown("Ёлкина Алёна", "4", "Выходного дня")},
        {"Cyrillic first letter", Source::ClassList, kRoster, "а-100", {},
         "Петрова Анна Сергеевна\r\n2\r\nУтренняя-2\r\nа-100\r\n0\r\n8\r\n",
         shown("Петрова Анна Сергеевна", "2", "Утренняя-2")},
        {"same number twice: the first", Source::ClassList, kRoster, "77", {},
         "Первый Дубль\r\n5\r\nГ1\r\n77\r\n1\r\n1\r\n", shown("Первый Дубль", "5", "Г1")},
        {"numbers differing in case: the first", Source::ClassList, kRoster, "dUP", {},
         "Первый Регистр\r\n7\r\nГ3\r\ndUP\r\n3\r\n3\r\n", shown("Первый Регистр", "7", "Г3")},
        {"Nulls read as empty and 0", Source::ClassList, kRoster, "n1", {},
         "\r\n9\r\n\r\nn1\r\n0\r\n0\r\n", shown("", "9", "")},
        {"extreme counts", Source::ClassList, kRoster, "MIN", {},
         "Мин\r\n10\r\nГ5\r\nMIN\r\n-2147483648\r\n2147483647\r\n", shown("Мин", "10", "Г5")},
        {"leading blank: not found", Source::ClassList, kRoster, " 12345", {{catalogue::kStudentNotFound, ""}},
         std::nullopt, " 12345"},
        {"trailing blank: not found", Source::ClassList, kRoster, "12345 ", {{catalogue::kStudentNotFound, ""}},
         std::nullopt, "12345 "},
        {"tab is content: not found", Source::ClassList, kRoster, "\t", {{catalogue::kStudentNotFound, ""}},
         std::nullopt, "\t"},
        {"unknown number", Source::ClassList, kRoster, "99999", {{catalogue::kStudentNotFound, ""}}, std::nullopt, "99999"},
        {"empty table", Source::ClassList, kCsvHeader, "12345", {{catalogue::kStudentNotFound, ""}}, std::nullopt, "12345"},
        {"no Students table", Source::NoStudentsTable, "", "12345", {engineBox(), {catalogue::kNoStudentsTable, ""}},
         std::nullopt, "12345", true},
        {"count column holding text", Source::CountAsText, "", "12345", {engineBox(), {catalogue::kCannotOpenStudents, ""}},
         std::nullopt, "12345", true},
        {"not a database", Source::Bytes, notADatabase, "12345", {engineBox(), {catalogue::kCannotOpenDatabase, kPathC}},
         std::nullopt, "12345", true},
        {"saved with a password", Source::Bytes, encrypted, "12345", {engineBox(), {catalogue::kCannotOpenDatabase, kPathC}},
         std::nullopt, "12345", true},
        {"empty file", Source::Bytes, "", "12345", {engineBox(), {catalogue::kCannotOpenDatabase, kPathC}}, std::nullopt,
         "12345", true},
        {"missing database file", Source::Missing, "", "12345", {{catalogue::kNoDatabaseFile, kPathC}}, std::nullopt,
         "12345", true},
    };
    // clang-format on
    for (const SignInCase& c : cases) {
        SCOPED_TRACE(c.name);
        startAgain();
        // Set before each press, so an unchanged label shows no sign-in took place. A found
        // student replaces it with the text of kSignedInLabel.
        view.label = "label before sign-in";

        switch (c.source) {
            case Source::ClassList: makeDatabase(databaseFile(), c.content); break;
            case Source::Bytes:
                fs::create_directories(databaseFile().parent_path());
                writeFile(databaseFile(), c.content);
                break;
            case Source::NoStudentsTable:
                fs::create_directories(databaseFile().parent_path());
                jetwrite::writeDatabase(databaseFile(),
                                         {{"Groups",
                                           {{"GrNum", jetwrite::ColumnType::Text, 100},
                                            {"GrCount", jetwrite::ColumnType::Long}},
                                           {{std::string("Группа 1"), std::int32_t{12}}}}});
                break;
            case Source::CountAsText:
                fs::create_directories(databaseFile().parent_path());
                writeCountAsText(databaseFile());
                break;
            // Nothing is written, so drive C has no database file.
            case Source::Missing: break;
        }

        // Fatal cases are checked in the child at its end and then by the files left behind. The
        // other cases carry on below in this process.
        if (c.fatal) {
            pressOkToTheEnd(c.typed, c.boxes, [&] {
                EXPECT_TRUE(state.signInAttempted);
                EXPECT_EQ(state.recordBookText, text::fromUtf8(c.typed));
            });
            expectFatalEnd();
            continue;
        }
        // A not-found box must be answered for the press to come back here.
        services.answerOk(c.boxes.size());
        pressOk(c.typed);
        expectBoxes(c.boxes);
        EXPECT_TRUE(state.signInAttempted);
        EXPECT_EQ(state.recordBookText, text::fromUtf8(c.typed));
        // A press that does not end the run never writes vdm_out.txt, whether the student was
        // found or not.
        EXPECT_FALSE(fileIn(station / "vdm_out.txt"));
        // A case that expects a record also expects the entry to show the student and the label to
        // change.
        const bool found = c.record.has_value();
        EXPECT_EQ(fileIn(station / "db1.out"),
                  found ? std::optional(text::fromUtf8(*c.record)) : std::nullopt);
        EXPECT_EQ(view.entry, text::fromUtf8(c.shown));
        EXPECT_EQ(view.label, found ? catalogue::messageText(catalogue::kSignedInLabel)
                                    : "label before sign-in");
        // After a press that does not end the run, found or not, all three database objects are
        // still open.
        ASSERT_TRUE(db.database && db.recordset && db.tableDef);
        EXPECT_TRUE(db.database->isOpen() && db.tableDef->isOpen() && db.recordset->isOpen());

        // A second press changes nothing, whatever the field holds now.
        const auto record = fileIn(station / "db1.out");
        const std::size_t boxes = services.boxes.size();
        pressOkAgain();
        // The entry now holds a number the table has, yet there is still no new box and db1.out is
        // unchanged. Only recordBookText takes the new text.
        pressOk("12345");
        EXPECT_EQ(services.boxes.size(), boxes);
        EXPECT_EQ(fileIn(station / "db1.out"), record);
        EXPECT_EQ(view.label, found ? catalogue::messageText(catalogue::kSignedInLabel)
                                    : "label before sign-in");
        EXPECT_EQ(state.recordBookText, text::fromUtf8("12345"));
    }
}

// Students tables as schools really have them, each signed in through the real helper: number
// kinds in every column, rows Access moved or deleted, and an Access 97 file.
struct SchoolFile {
    const char* name;
    std::vector<jetwrite::Column> columns;
    std::vector<jetwrite::Row> rows;
    // How each row lies in the file, by row index: in place, moved twice, moved then deleted, or
    // deleted.
    std::vector<jetwrite::RowPlacement> placements;
    // Old copies that moves left behind, by row index. The scan must return the row's current
    // values, not these.
    std::map<std::size_t, jetwrite::Row> staleCopies;
    jetwrite::Format format;
    const char* typed;                  // UTF-8
    std::optional<std::string> record;  // db1.out, UTF-8; nullopt: not found
};

// The Students table's columns with StNum and the counts of other kinds.
std::vector<jetwrite::Column> studentColumns(jetwrite::ColumnType stNum,
                                              jetwrite::ColumnType stCount,
                                              jetwrite::ColumnType grCount) {
    // In the class list's layout, columns 2, 4 and 5 are StNum, StCount and GrCount.
    std::vector<jetwrite::Column> columns = classlist::studentsTable().columns;
    columns[2].type = stNum;
    columns[4].type = stCount;
    columns[5].type = grCount;
    return columns;
}

// A school whose table keeps the name in parts: StName is Access's calculated column (surname &
// " " & first name), and so are the counts.
std::vector<jetwrite::Column> calculatedColumns() {
    using jetwrite::ColumnType;
    std::vector<jetwrite::Column> columns =
        studentColumns(ColumnType::Text, ColumnType::Long, ColumnType::Double);
    const auto calculate = [](jetwrite::Column& c, const char* expression) {
        c.calculated = true;
        c.expression = expression;
    };
    // StName is worked out from the two columns added at the end, so every row must also hold
    // Surname and FirstName, which named appends.
    calculate(columns[1], "[Surname] & \" \" & [FirstName]");
    calculate(columns[4], "Len([Surname])");
    calculate(columns[5], "[StCount] / 4");
    columns.push_back({"Surname", ColumnType::Text, 100});
    columns.push_back({"FirstName", ColumnType::Text, 100});
    return columns;
}

jetwrite::Row student(const std::string& book, const std::string& name, jetwrite::Value num,
                       jetwrite::Value count, jetwrite::Value groupCount) {
    // Every row gets the group Г1. The StNum and count values are given in the kind each case's
    // columns expect.
    return {book, name, std::move(num), std::string("Г1"), std::move(count), std::move(groupCount)};
}

jetwrite::Row named(jetwrite::Row row, const std::string& surname, const std::string& first) {
    row.push_back(surname);
    row.push_back(first);
    return row;
}

TEST_F(SignInTest, SignsInFromSchoolFilesOfEveryKind) {
    using jetwrite::ColumnType;
    using jetwrite::Currency;
    using jetwrite::Format;
    using P = jetwrite::RowPlacement;
    const std::string one = "1";
    // The layout of the edited-file cases: StNum as text and both counts as Long.
    const auto texts = studentColumns(ColumnType::Text, ColumnType::Long, ColumnType::Long);
    // A school that edited its list: row 2 moved twice (its stale copy holds old values), row 3
    // moved and then deleted, row 4 deleted in place; the same numbers again at the end.
    const std::vector<jetwrite::Row> edited = {
        student("A1", "Первый", one, 1, 1),    student("B2", "Новое Имя", one, 22, 2),
        student("C3", "Удалённый", one, 3, 3), student("D4", "Тоже удалённый", one, 4, 4),
        student("E5", "Последний", one, 5, 5), student("D4", "Живой", one, 44, 4),
    };
    // Placements are given for rows 0 to 3 only; rows 4 and 5 have none listed.
    const std::vector<P> placements = {P::InPlace, P::MovedTwice, P::MovedThenDeleted, P::Deleted};
    // Row 1's old copy has a different name and counts, so a scan that took it would give the
    // wrong record.
    const std::map<std::size_t, jetwrite::Row> stale = {
        {1, student("B2", "Старое Имя", one, 2, 2)}};
    // clang-format off
    const SchoolFile cases[] = {
        {"Integer and Byte counts",
         studentColumns(ColumnType::Text, ColumnType::Integer, ColumnType::Byte),
         {student("12345", "Иванов", one, -300, 0), student("777", "Петров", one, 32767, 255)},
         {}, {}, Format::Jet4, "777", "Петров\r\n1\r\nГ1\r\n777\r\n32767\r\n255\r\n"},
        {"Long StNum, Null StNum",
         studentColumns(ColumnType::Long, ColumnType::Long, ColumnType::Long),
         {student("1", "Без номера", std::nullopt, 1, 1),
          student("2", "С номером", std::int32_t{-2000000000}, 2, 2)},
         {}, {}, Format::Jet4, "2", "С номером\r\n-2000000000\r\nГ1\r\n2\r\n2\r\n2\r\n"},
        {"Double and Currency counts rounded half away from zero",
         studentColumns(ColumnType::Currency, ColumnType::Double, ColumnType::Currency),
         {student("x", "Дробный", Currency{125000}, -2.5, Currency{125000})},
         {}, {}, Format::Ace, "X", "Дробный\r\n12.5\r\nГ1\r\nX\r\n-3\r\n13\r\n"},
        {"moved twice: his current values", texts, edited, placements, stale, Format::Jet4, "b2",
         "Новое Имя\r\n1\r\nГ1\r\nb2\r\n22\r\n2\r\n"},
        {"moved then deleted: not found", texts, edited, placements, stale, Format::Jet4, "C3",
         std::nullopt},
        {"deleted, then added again: the live row", texts, edited, placements, stale, Format::Ace,
         "d4", "Живой\r\n1\r\nГ1\r\nd4\r\n44\r\n4\r\n"},
        {"after the edited rows", texts, edited, placements, stale, Format::Jet3, "E5",
         "Последний\r\n1\r\nГ1\r\nE5\r\n5\r\n5\r\n"},
        {"calculated name and counts", calculatedColumns(),
         {named(student("К-1", "Иванов Иван", one, 6, 1.5), "Иванов", "Иван"),
          named(student("К-2", "Ёлкина Алёна", one, 6, 2.5), "Ёлкина", "Алёна")},
         {}, {}, Format::Ace, "к-2", "Ёлкина Алёна\r\n1\r\nГ1\r\nк-2\r\n6\r\n3\r\n"},
        {"Access 97, Cyrillic record-book number in other case", texts,
         {student("ЗК-1", "Ёлкина", one, 1, 1), student("ЖЯ-2", "Юрьев", one, 2, 2)},
         {}, {}, Format::Jet3, "жя-2", "Юрьев\r\n1\r\nГ1\r\nжя-2\r\n2\r\n2\r\n"},
    };
    // clang-format on
    for (const SchoolFile& c : cases) {
        SCOPED_TRACE(c.name);
        startAgain();
        fs::create_directories(databaseFile().parent_path());
        jetwrite::Options options;
        options.format = c.format;
        // Each case writes its own file in its format, so files of the Jet3, Jet4 and Ace formats
        // all pass through the same sign-in.
        jetwrite::writeDatabase(databaseFile(),
                                 {{"Students", c.columns, c.rows, c.placements, c.staleCopies}},
                                 options);

        // Only a not-found case shows a box, so only then is an OK queued.
        if (!c.record) services.answerOk();
        pressOk(c.typed);
        if (c.record) {
            // If a box does appear, its text is printed, to show which step refused the file.
            EXPECT_TRUE(services.boxes.empty())
                << (services.boxes.empty() ? "" : text::toUtf8(services.boxes[0].text));
        } else {
            expectBoxes({{catalogue::kStudentNotFound, ""}});
        }
        // Counts are written as whole numbers rounded half away from zero. Double -2.5 gives -3
        // and Currency{125000}, shown as 12.5 in StNum, gives 13 as GrCount. Calculated counts
        // work the same way: the stored 2.5 gives 3.
        EXPECT_EQ(fileIn(station / "db1.out"),
                  c.record ? std::optional(text::fromUtf8(*c.record)) : std::nullopt);
    }
}

// A column of a kind the sign-in cannot use is refused at the recordset's open, its description
// naming the column and the kind: a date, and a Yes/No that Access calculates.
TEST_F(SignInTest, ColumnOfAnUnusableKindIsNamedWithItsKind) {
    using jetwrite::ColumnType;
    // A calculated Yes/No column that takes StCount's place.
    const jetwrite::Column yesNo =
        jetwrite::calculatedColumn("StCount", ColumnType::Boolean, "[GrCount] > 0");
    std::vector<jetwrite::Column> calculated =
        studentColumns(ColumnType::Text, ColumnType::Long, ColumnType::Long);
    calculated[4] = yesNo;
    const struct {
        std::vector<jetwrite::Column> columns;
        jetwrite::Value count;
        jetwrite::Format format;
        const char* kind;
    } cases[] = {
        {studentColumns(ColumnType::Text, ColumnType::DateTime, ColumnType::Long),
         jetwrite::DateTime{45000.5}, jetwrite::Format::Jet4, "Дата/время"},
        {calculated, true, jetwrite::Format::Ace, "Логический"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        startAgain();
        fs::create_directories(databaseFile().parent_path());
        jetwrite::Options options;
        options.format = c.format;
        jetwrite::writeDatabase(
            databaseFile(),
            {{"Students", c.columns, {student("1", "Иванов", std::string("1"), c.count, 1)}}},
            options);
        // The engine's box comes first and the catalogue's kCannotOpenStudents box follows it.
        pressOkToTheEnd("1", {engineBox(), {catalogue::kCannotOpenStudents, ""}}, [&] {
            ASSERT_FALSE(services.boxes.empty());
            // The exact wording of the engine box is checked here, which expectBoxes does not do
            // for engine boxes.
            EXPECT_EQ(text::toUtf8(services.boxes[0].text),
                      "ОШИБКА\n\nСтолбец \"StCount\" имеет тип \"" + std::string(c.kind) +
                          "\": программа не может прочитать его значения.");
        });
        expectFatalEnd();
    }
}

TEST_F(SignInTest, RecordThatCannotBeCreatedEndsTheRun) {
    makeDatabase(databaseFile(), kRoster);
    // A folder at db1.out means the record cannot be created.
    fs::create_directory(station / "db1.out");
    pressOkToTheEnd("12345", {{catalogue::kCannotCreateRecord, ""}},
                    [&] { EXPECT_EQ(view.label, "label before sign-in"); });
    // Checked here instead of with expectFatalEnd, whose check that db1.out is gone would fail on
    // the folder that stays.
    EXPECT_EQ(fileIn(station / "vdm_out.txt"), "1");
    EXPECT_TRUE(fs::is_directory(station / "db1.out"));
}

TEST_F(SignInTest, FullDiskLeavesNoPartialRecord) {
    makeDatabase(databaseFile(), kRoster);
    fs::create_symlink("/dev/full", station / "db1.out");
    bool openWhileShown = false;
    // Notes whether db1.out still exists at the moment the box is shown, to show the user is told
    // before the file is discarded.
    services.onBox = [&](const ui::RecordingServices::Box&) {
        openWhileShown = fs::exists(fs::symlink_status(station / "db1.out"));
    };
    pressOkToTheEnd("12345", {{catalogue::kCannotWriteRecord, ""}}, [&] {
        EXPECT_TRUE(openWhileShown);  // the user is told before anything is cleaned up
        EXPECT_EQ(view.label, "label before sign-in");
    });
    // Here expectFatalEnd also shows the link to /dev/full was removed after the box.
    expectFatalEnd();
}

// A long class list: the scan reads the numbers in batches, and a match past the first batch,
// or in the very last row, must still be found in table order.
TEST_F(SignInTest, FindsStudentsDeepInALongClassList) {
    std::string csv = kCsvHeader;
    // 10000 rows; row i has record book ZKi, StNum i, group Г followed by i/25, StCount i and
    // GrCount 25.
    for (int i = 0; i < 10000; ++i) {
        const std::string n = std::to_string(i);
        csv += "\"ZK" + n + "\",\"Студент " + n + "\",\"" + n + "\",\"Г" + std::to_string(i / 25) +
               "\"," + n + ",25\n";
    }
    makeDatabase(databaseFile(), csv);
    // Read once, then written again for each case by place.database, because startAgain removes
    // the drives.
    const std::string database = readFile(databaseFile());
    // zk4097 lies past the first batch and zK9999 is the last row. Both are typed in another case
    // than ZK, and the record keeps them as typed; for zk4097 the group is Г163, since 4097/25 is
    // 163.
    for (const char* typed : {"zk4097", "zK9999"}) {
        SCOPED_TRACE(typed);
        startAgain();
        place.database(database);
        pressOk(typed);
        EXPECT_TRUE(services.boxes.empty());
        const std::string n = std::string(typed).substr(2);
        EXPECT_EQ(fileIn(station / "db1.out"),
                  text::fromUtf8("Студент " + n + "\r\n" + n + "\r\nГ" +
                                   std::to_string(std::stoi(n) / 25) + "\r\n" + typed + "\r\n" + n +
                                   "\r\n25\r\n"));
    }
}

// The technician sees which Linux folder was searched, in his language; the box keeps its text.
TEST_F(SignInTest, MissingDatabaseNamesTheSearchedPathOnStderr) {
    struct Case {
        std::optional<std::string> lcAll, lang;
        const char* line;
    } cases[] = {
        {std::nullopt, "C.UTF-8", "rulevion-menu: database file not found: "},
        {std::nullopt, "ru_RU.UTF-8", "rulevion-menu: файл базы данных не найден: "},
        {"en_GB.UTF-8", "ru_RU.UTF-8", "rulevion-menu: database file not found: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // LC_ALL wins over LANG. With LC_MESSAGES unset and no LC_ALL, LANG decides, so ru_RU
        // gives the Russian line and C gives the English one.
        ScopedEnv lcAll("LC_ALL", c.lcAll);
        ScopedEnv lcMessages("LC_MESSAGES", std::nullopt);
        ScopedEnv lang("LANG", c.lang);
        startAgain();
        // The child inherits the captured stderr.
        ::testing::internal::CaptureStderr();
        pressOkToTheEnd("12345", {{catalogue::kNoDatabaseFile, kPathC}});
        const std::string err = ::testing::internal::GetCapturedStderr();
        // The line ends with the full host path under the drives root, while the box keeps the
        // Windows path.
        EXPECT_EQ(err,
                  c.line + (drives / "c/dat_ulmo/as_dbase/trener/01/dbtrener.mdb").string() + "\n");
        expectFatalEnd();
    }
}

// An engine failure after the first two opens: here the last data page of the table is wiped, so
// the rows the table promises cannot all be read. The recordset's open reads them all and fails.
TEST_F(SignInTest, EngineFailureDuringTheScanEndsTheRunWithoutARecord) {
    std::string csv = kCsvHeader;
    // 3000 rows make a table many pages long.
    for (int i = 0; i < 3000; ++i)
        csv += "\"B" + std::to_string(100000 + i) + "\",\"Имя\",\"1\",\"Г\",1,1\n";
    makeDatabase(databaseFile(), csv);
    std::string bytes = readFile(databaseFile());
    constexpr std::size_t kPage = 4096;
    // Starts from the file's last whole 4096-byte page and steps back to the last page whose first
    // byte is 0x01.
    std::size_t last = bytes.size() / kPage - 1;
    while (last > 0 && bytes[last * kPage] != 0x01) --last;  // the last data page
    // Makes sure the page found lies well past the start of the file.
    ASSERT_GT(last, 10u);
    // The whole page is zeroed, so rows the table counts cannot be read.
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(last * kPage), kPage, '\0');
    writeFile(databaseFile(), bytes);

    pressOkToTheEnd("B102999", {engineBox(), {catalogue::kCannotOpenStudents, ""}}, [&] {
        // The table definition is open and only the recordset failed, so the engine's error came
        // at the recordset's open.
        ASSERT_TRUE(db.recordset && db.tableDef);
        EXPECT_TRUE(db.tableDef->isOpen());
        EXPECT_FALSE(db.recordset->isOpen());  // the scan at the open found the damage
        EXPECT_EQ(view.label, "label before sign-in");
        // The entry still shows what was typed; nothing of a found student was shown.
        EXPECT_EQ(view.entry, "B102999");
    });
    expectFatalEnd();
}

TEST_F(SignInTest, ReleaseClosesAndFreesTheDatabaseObjects) {
    makeDatabase(databaseFile(), kRoster);
    // A successful sign-in leaves all three objects open.
    pressOk("12345");
    ASSERT_TRUE(db.database && db.recordset && db.tableDef);
    // release must close all three objects and leave every pointer empty.
    db.release();
    EXPECT_FALSE(db.database || db.recordset || db.tableDef);
    db.release();  // twice is harmless, as the panel's teardown may follow a release
}

}  // namespace
