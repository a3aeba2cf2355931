/*
 * Checks the sign-in record. formatSignInRecord turns a SignInState into six lines, each ending in
 * CR LF: name, number, group, the typed record-book text and the two counts. SignInRecordFile
 * writes that text to db1.out in the current directory through create, write and close, or removes
 * the file with discard. Each test runs in a temporary folder made current by ScopedCwd, so
 * db1.out there is the file checked.
 */
#include "Cp1251.h"
#include "SignInRecord.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

namespace fs = std::filesystem;
using signin::formatSignInRecord;
using signin::SignInRecordFile;

namespace {

// StBook gets a value that no expected record contains, so a record built from StBook instead of
// the typed text would fail.
signin::SignInState student(std::string name, std::string number, std::string group,
                            std::string typed, std::int32_t stCount, std::int32_t grCount) {
    signin::SignInState s;
    s.StName = text::fromUtf8(name);
    s.StNum = text::fromUtf8(number);
    s.GrNum = text::fromUtf8(group);
    s.recordBookText = text::fromUtf8(typed);
    s.StBook = "not written";
    s.StCount = stCount;
    s.GrCount = grCount;
    return s;
}

TEST(SignInRecordTest, SixLinesEndingInCrLf) {
    // Blanks around the typed text are kept, empty fields give empty lines, and each CR or LF
    // inside a text becomes one space, so "Иванов\r\nИван" gives two spaces.
    struct Case {
        const char* name;
        signin::SignInState state;
        std::string expected;  // UTF-8
    } cases[] = {
        {"ordinary", student("Иванов Иван", "1", "Группа 1", "12345", 3, 12),
         "Иванов Иван\r\n1\r\nГруппа 1\r\n12345\r\n3\r\n12\r\n"},
        {"typed text kept with its blanks", student("Ёлкина", "4", "Б", "  ab12 ", -5, 0),
         "Ёлкина\r\n4\r\nБ\r\n  ab12 \r\n-5\r\n0\r\n"},
        {"empty texts", student("", "", "", "x", 0, 0), "\r\n\r\n\r\nx\r\n0\r\n0\r\n"},
        {"extreme counts", student("a", "b", "c", "d", INT32_MIN, INT32_MAX),
         "a\r\nb\r\nc\r\nd\r\n-2147483648\r\n2147483647\r\n"},
        // A line end inside a text would push every later line down for the exercise programs.
        {"line ends inside texts", student("Иванов\r\nИван", "1\n", "\rГ", "7", 1, 2),
         "Иванов  Иван\r\n1 \r\n Г\r\n7\r\n1\r\n2\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatSignInRecord(c.state), text::fromUtf8(c.expected));
    }
}

TEST(SignInRecordTest, WrittenFileHoldsExactlyTheRecord) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    // The old content is longer than the new record, so the exact comparison shows nothing of it
    // is left after the record.
    writeFile(dir / "db1.out", std::string(1000, 'z'));  // a longer record of someone else
    const signin::SignInState s = student("Пётр", "3", "Вечерняя", "AB12", -5, 15);
    SignInRecordFile record;
    ASSERT_TRUE(record.create());
    ASSERT_TRUE(record.write(s));
    ASSERT_TRUE(record.close());
    EXPECT_EQ(readFile(dir / "db1.out"), formatSignInRecord(s));
}

TEST(SignInRecordTest, FullDiskIsSeenBeforeTheCloseAndTheFileCanBeDiscarded) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    // Every write to /dev/full fails for lack of space. write must report it itself, and discard
    // must then remove the link.
    fs::create_symlink("/dev/full", dir / "db1.out");
    SignInRecordFile record;
    ASSERT_TRUE(record.create());
    EXPECT_FALSE(record.write(student("a", "b", "c", "d", 1, 2)));
    record.discard();
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "db1.out")));
}

TEST(SignInRecordTest, FolderInTheFilesPlaceCannotBeCreated) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    fs::create_directory(dir / "db1.out");
    SignInRecordFile record;
    // A folder at db1.out makes create fail, a write after it fails too, and the folder is left
    // standing.
    EXPECT_FALSE(record.create());
    EXPECT_FALSE(record.write(student("a", "b", "c", "d", 1, 2)));
    EXPECT_TRUE(fs::is_directory(dir / "db1.out"));
}

}  // namespace
