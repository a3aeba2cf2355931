// The writer's own guarantees beyond what readers check: text in the form Access uses, the
// bookkeeping fields Access relies on when it adds rows, refusal of bad input, and a file that
// appears whole or not at all.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>

#include "CsvClassList.h"
#include "JetText.h"
#include "JetWriter.h"
#include "TempDir.h"
#include "Utf8.h"

using jetwrite::ColumnType;
using jetwrite::Row;
using jetwrite::Table;
namespace fs = std::filesystem;

namespace {

// A fixed creation time keeps databaseBytes reproducible, which the byte-for-byte comparisons in
// the later tests depend on.
const auto kFixedTime = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));

// Each int is narrowed to char, so values 0x80 to 0xFF can be written directly; for example,
// bytes({0xFF, 0xFE}) gives a two-character string.
std::string bytes(std::initializer_list<int> list) {
    std::string out;
    for (int b : list) out.push_back(static_cast<char>(b));
    return out;
}

// Reads a little-endian 16-bit value. Casting each byte to unsigned char first keeps bytes of 0x80
// and above from sign-extending. For example, 59 06 gives 0x0659. The caller must keep at + 1
// inside the string.
std::uint32_t u16(const std::string& b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

// Joins two 16-bit halves with the low half first, so the bytes 01 00 00 00 give 1.
std::uint32_t u32(const std::string& b, std::size_t at) {
    return u16(b, at) | u16(b, at + 2) << 16;
}

// Keeps the column definitions of the class-list table and swaps in the given rows. The rows in
// this file give four texts followed by two numbers, in column order.
Table students(std::vector<Row> rows) {
    Table t = classlist::studentsTable();
    t.rows = std::move(rows);
    return t;
}

// ---- Text forms ------------------------------------------------------------------------------

struct TextCase {
    const char* utf8;
    // nullopt means encodeJetText must refuse the text.
    std::optional<std::string> stored;
};

// In these cases, text whose characters all fit in one byte is stored as FF FE followed by one
// byte per character. The empty string stays empty. Cyrillic is stored as two little-endian bytes
// per character, and the emoji as its surrogate pair.
const TextCase kTextCases[] = {
    {"", std::string()},
    {"12345", bytes({0xFF, 0xFE, '1', '2', '3', '4', '5'})},
    {"café", bytes({0xFF, 0xFE, 'c', 'a', 'f', 0xE9})},
    // Two characters take four bytes in both forms; Access leaves them wide.
    {"G2", bytes({'G', 0, '2', 0})},
    {"Ан", bytes({0x10, 0x04, 0x3D, 0x04})},
    {"Ab Пр", bytes({'A', 0, 'b', 0, ' ', 0, 0x1F, 0x04, 0x40, 0x04})},
    {"Ѐ", bytes({0x00, 0x04})},
    {"😀", bytes({0x3D, 0xD8, 0x00, 0xDE})},
    // A leading U+FEFF would read as the FF FE marker, so the marker comes first and a 00
    // switches to wide characters.
    {"\xEF\xBB\xBFПр", bytes({0xFF, 0xFE, 0x00, 0xFF, 0xFE, 0x1F, 0x04, 0x40, 0x04})},
    {"\xEF\xBB\xBF"
     "abc",
     bytes({0xFF, 0xFE, 0x00, 0xFF, 0xFE, 'a', 0, 'b', 0, 'c', 0})},
    {"\xEF\xBB\xBFĀ", std::nullopt},
};

TEST(JetText, StoresTextInTheFormAccessUses) {
    for (const TextCase& c : kTextCases) {
        // Dereferencing decodeUtf8's result assumes that every utf8 entry is valid UTF-8. The
        // streamed input names the failing case.
        EXPECT_EQ(jetwrite::encodeJetText(*jetwrite::decodeUtf8(c.utf8)), c.stored) << c.utf8;
    }
    // A NUL in the middle of the text is refused outright rather than stored.
    const std::vector<char32_t> withNul = {U'a', U'\0', U'b'};
    EXPECT_EQ(jetwrite::encodeJetText(withNul), std::nullopt);
}

TEST(JetText, DatabaseHoldsLatinCompressedAndCyrillicWide) {
    const std::string db = jetwrite::databaseBytes(
        {students({{"12345", "Иванов", "ab1", "Группа", 1, 2}})}, {kFixedTime});
    // The record book number is expected in compressed form.
    EXPECT_NE(db.find(bytes({0xFF, 0xFE, '1', '2', '3', '4', '5'})), std::string::npos);
    EXPECT_NE(db.find(bytes({0xFF, 0xFE, 'a', 'b', '1'})), std::string::npos);
    EXPECT_NE(db.find(bytes({0x18, 0x04, 0x32, 0x04, 0x30, 0x04})), std::string::npos);  // Ива
    // The FF FE marker must never come before the Cyrillic surname.
    EXPECT_EQ(db.find(bytes({0xFF, 0xFE, 0x18, 0x04})), std::string::npos);
}

// ---- Bookkeeping -------------------------------------------------------------------------------

// Walks every page of the file and checks the fields no reader checks but Access relies on:
// free space of data pages, row counts, rows packed from the page end, owner pages, and the
// row count in the table definition.
TEST(WriterFile, DataPagesAndTableDefinitionsAreAccountedExactly) {
    Table t = classlist::studentsTable();
    // 30000 rows spread the table over many data pages. The rules i % 3 and i % 5 mix Latin with
    // Cyrillic names and insert a null group every fifth row, so the rows differ in length.
    for (int i = 0; i < 30000; ++i)
        t.rows.push_back({"B" + std::to_string(i), i % 3 ? "Иванов Иван" : "Ivanov Ivan",
                          std::to_string(i % 25), i % 5 ? Row::value_type("Группа") : std::nullopt,
                          i, -i});
    // A second, small table gives a second owner whose row count must also add up.
    const Table small{"Small", {{"A", ColumnType::Long}}, {{1}, {2}, {3}}};
    const std::string db = jetwrite::databaseBytes({t, small}, {kFixedTime});

    // The file must be a whole number of 4096-byte pages.
    ASSERT_EQ(db.size() % 4096, 0u);
    const std::size_t pages = db.size() / 4096;
    EXPECT_EQ(db[0], 0);
    EXPECT_EQ(db[0x14], 1);
    // The expected bytes are taken as given; the test only checks that the writer puts them at
    // this offset.
    EXPECT_EQ(db.substr(0x3E, 4), bytes({0xFB, 0x8A, 0xBC, 0x4E}));  // key 0 under the mask
    // The masked region starts with 00 01 00 00; the keystream starts B5 6F 03 62.
    EXPECT_EQ(db.substr(0x18, 4), bytes({0xB5, 0x6E, 0x03, 0x62}));

    // Sums the row counts of the data pages, keyed by the owner page number stored at offset 4.
    std::map<std::uint32_t, std::size_t> rowsByOwner;
    // Maps the page number of each table definition to the row count it declares at offset 16.
    std::map<std::uint32_t, std::uint32_t> tdefRows;
    // Page 0 is the header and is skipped.
    for (std::size_t p = 1; p < pages; ++p) {
        const std::string page = db.substr(p * 4096, 4096);
        // A page counts as a table definition when its type byte is 0x02, the value at offset 8 is
        // nonzero and the value at offset 12 equals 0x659. The continue keeps such pages out of
        // the data-page checks.
        if (page[0] == 0x02 && u32(page, 8) != 0 && u32(page, 12) == 0x659) {
            tdefRows[static_cast<std::uint32_t>(p)] = u32(page, 16);
            continue;
        }
        // Only pages of type 0x01 are treated as data pages; all other page types are ignored.
        if (page[0] != 0x01) continue;
        // The row count is read at offset 12, and the two-byte row offsets follow from offset 14.
        const std::size_t n = u16(page, 12);
        ASSERT_LE(n, 255u) << "page " << p;
        std::size_t end = 4096;
        std::size_t used = 0;
        // Rows must be packed downward from the end of the page. Each offset lies below the start
        // of the previous row and above the end of the offset table, and row i spans from its
        // offset to the previous start. For example, with offsets 4000 and 3900, used = 96 + 100 =
        // 196.
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t start = u16(page, 14 + 2 * i);
            ASSERT_LT(start, end) << "page " << p << " row " << i;
            ASSERT_GE(start, 14 + 2 * n) << "page " << p << " row " << i;
            used += end - start;
            end = start;
        }
        // With n = 2 and used = 196, the free space must be 4096 - 14 - 4 - 196 = 3882.
        EXPECT_EQ(u16(page, 2), 4096 - 14 - 2 * n - used) << "free space of page " << p;
        rowsByOwner[u32(page, 4)] += n;
    }
    ASSERT_EQ(tdefRows.size(), 3u);  // the catalogue and the two tables
    for (const auto& [tdef, count] : tdefRows)
        EXPECT_EQ(rowsByOwner[tdef], count) << "rows of the table defined on page " << tdef;
    EXPECT_EQ(tdefRows[2], 6u);  // four catalogue entries of its own, two tables
}

// The on-disk file must match databaseBytes exactly, and two builds from the same tables and time
// must give identical bytes.
TEST(WriterFile, SameTablesAndTimeGiveTheSameBytesOnDiskAndInMemory) {
    const std::vector<Table> tables = {students({{"1", "Иван", "2", "3", 4, 5}})};
    TempDir dir;
    jetwrite::writeDatabase(dir / "a.mdb", tables, {kFixedTime});
    EXPECT_EQ(readFile(dir / "a.mdb"), jetwrite::databaseBytes(tables, {kFixedTime}));
    EXPECT_EQ(jetwrite::databaseBytes(tables, {kFixedTime}),
              jetwrite::databaseBytes(tables, {kFixedTime}));
}

// ---- Bad input
// -----------------------------------------------------------------------------------

struct BadInput {
    const char* name;
    // The tables are built by a factory, so each test run constructs its own input.
    std::function<std::vector<Table>()> tables;
    // A substring of the expected error text, matched with find.
    const char* message;  // part of the error text
    // Jet4 is used unless a case needs the rules of another format.
    jetwrite::Format format = jetwrite::Format::Jet4;
};

// Each Ж is two bytes in UTF-8, so cyrillic(51) is 102 bytes but only 51 characters.
std::string cyrillic(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "Ж";
    return s;
}

Table oneColumn(const char* tableName, jetwrite::Column column, std::vector<Row> rows = {}) {
    return Table{tableName, {std::move(column)}, std::move(rows)};
}

// Each case must throw jetwrite::Error with a message that contains the case's message.
const BadInput kBadInputs[] = {
    {"TextTooLong",
     [] {
         return std::vector<Table>{students({{std::string(51, 'x'), "", "", "", 1, 1}})};
     },
     "table \"Students\", row 1, column \"StBook\": the text is 51 characters long; the column "
     "holds 50"},
    {"CyrillicCountsCharactersNotBytes",
     [] {
         // The first row, with exactly 50 characters, is accepted. The second row fails, and the
         // message shows that rows are numbered from 1.
         return std::vector<Table>{
             students({{cyrillic(50), "", "", "", 1, 1}, {cyrillic(51), "", "", "", 1, 1}})};
     },
     "row 2, column \"StBook\": the text is 51 characters long"},
    {"InvalidUtf8",
     [] {
         // 0xD0 is a lead byte with no continuation byte after it.
         return std::vector<Table>{students({{"ok", "\xD0", "", "", 1, 1}})};
     },
     "row 1, column \"StName\": the text is not valid UTF-8"},
    {"NulInText",
     [] {
         // The explicit length of 3 keeps the NUL, which the const char* constructor would stop
         // at.
         return std::vector<Table>{students({{std::string("a\0b", 3), "", "", "", 1, 1}})};
     },
     "column \"StBook\": the text holds a NUL character"},
    {"ByteOrderMarkWithUnstorableCharacter",
     [] {
         // This is the same text that kTextCases expects encodeJetText to refuse.
         return std::vector<Table>{students({{"\xEF\xBB\xBFĀ", "", "", "", 1, 1}})};
     },
     "column \"StBook\": text that starts with U+FEFF"},
    {"NumberInTextColumn",
     [] {
         return std::vector<Table>{students({{5, "", "", "", 1, 1}})};
     },
     "column \"StBook\": a number given for a TEXT column"},
    {"TextInLongColumn",
     [] {
         return std::vector<Table>{students({{"", "", "", "", "5", 1}})};
     },
     "column \"StCount\": text given for a LONG column"},
    {"RowWithTooFewValues",
     [] {
         // Five values for the six columns of the class-list table.
         return std::vector<Table>{students({{"", "", "", "", 1}})};
     },
     "table \"Students\", row 1: 5 values for 6 columns"},
    {"RowLargerThanAPage",
     [] {
         // Nine full columns of Cyrillic text take 9 x 510 bytes.
         Table t{"Big", {}, {}};
         Row row;
         for (int c = 0; c < 9; ++c) {
             t.columns.push_back({"C" + std::to_string(c), ColumnType::Text, 255});
             row.push_back(cyrillic(255));
         }
         // Only the start of the byte count is matched, so any per-row overhead beyond 9 x 510
         // bytes does not change the outcome.
         t.rows.push_back(row);
         return std::vector<Table>{t};
     },
     "table \"Big\", row 1: the row takes 4"},
    {"DuplicateColumnIgnoringCase",
     [] {
         return std::vector<Table>{
             Table{"T", {{"Имя", ColumnType::Text, 5}, {"иМЯ", ColumnType::Long}}, {}}};
     },
     "table \"T\", column \"иМЯ\": two columns have this name"},
    {"DuplicateTableIgnoringCase",
     [] {
         return std::vector<Table>{oneColumn("Students", {"A", ColumnType::Long}),
                                   oneColumn("STUDENTS", {"A", ColumnType::Long})};
     },
     "table \"STUDENTS\": two tables have this name"},
    {"SystemTableName", [] { return std::vector<Table>{oneColumn("MSysObjects", {"A"})}; },
     "names starting with MSys are kept"},
    {"EmptyTableName", [] { return std::vector<Table>{oneColumn("", {"A"})}; },
     "the name is empty"},
    {"NameTooLong", [] { return std::vector<Table>{oneColumn("T", {std::string(65, 'n')})}; },
     "the name is longer than 64 characters"},
    {"NameWithDot", [] { return std::vector<Table>{oneColumn("a.b", {"A"})}; },
     "table \"a.b\": the name holds a character not allowed"},
    {"NameWithLeadingSpace", [] { return std::vector<Table>{oneColumn("T", {" A"})}; },
     "the name starts with a space"},
    {"NoColumns",
     [] {
         return std::vector<Table>{Table{"T", {}, {}}};
     },
     "a table needs at least one column"},
    {"TooManyColumns",
     [] {
         Table t{"T", {}, {}};
         // 256 columns is one past the allowed 255.
         for (int c = 0; c < 256; ++c)
             t.columns.push_back({"C" + std::to_string(c), ColumnType::Long});
         return std::vector<Table>{t};
     },
     "more than 255 columns"},
    {"TextColumnOfZero",
     [] {
         // Together with the 256 case, this checks both ends of the allowed range of 1 to 255.
         return std::vector<Table>{oneColumn("T", {"A", ColumnType::Text, 0})};
     },
     "a text column holds 1 to 255 characters, not 0"},
    {"TextColumnOf256",
     [] {
         return std::vector<Table>{oneColumn("T", {"A", ColumnType::Text, 256})};
     },
     "not 256"},
    {"IntegerOutOfRange",
     [] {
         return std::vector<Table>{oneColumn("T", {"I", ColumnType::Integer}, {{40000}})};
     },
     "40000 is outside the INTEGER range -32768 to 32767"},
    {"NegativeByte",
     [] {
         return std::vector<Table>{oneColumn("T", {"B", ColumnType::Byte}, {{-1}})};
     },
     "-1 is outside the BYTE range 0 to 255"},
    {"FractionInLongColumn",
     [] {
         return std::vector<Table>{oneColumn("T", {"L", ColumnType::Long}, {{1.5}})};
     },
     "a fractional number given for a LONG column"},
    {"DecimalTooWide",
     [] {
         // DECIMAL(5, 2) leaves three digits before the point, and 1234.5 needs four.
         return std::vector<Table>{
             oneColumn("T", {"N", ColumnType::Decimal, 0, 5, 2}, {{jetwrite::Decimal{"1234.5"}}})};
     },
     "1234.5 does not fit DECIMAL(5, 2)"},
    {"DecimalWithComma",
     [] {
         return std::vector<Table>{
             oneColumn("T", {"N", ColumnType::Decimal, 0, 5, 2}, {{jetwrite::Decimal{"1,5"}}})};
     },
     "\"1,5\" is not a decimal number"},
    {"StaleCopyOfARowNotMovedTwice",
     [] {
         // The row is marked as moved once, yet a stale copy is given for row index 0.
         Table t = oneColumn("T", {"L", ColumnType::Long}, {{1}});
         t.placements = {jetwrite::RowPlacement::Moved};
         t.staleCopies[0] = {2};
         return std::vector<Table>{t};
     },
     "row 1: a stale copy is given, but the row is not moved twice"},
    {"CharacterOutsideTheCodePage",
     [] {
         // These characters are not in code page 1251, which the Jet3 case names.
         return std::vector<Table>{oneColumn("T", {"A", ColumnType::Text, 10}, {{"日本"}})};
     },
     "code page 1251 does not have", jetwrite::Format::Jet3},
    {"DecimalInAccess97",
     [] {
         return std::vector<Table>{oneColumn("T", {"N", ColumnType::Decimal})};
     },
     "Access 97 files have no DECIMAL columns", jetwrite::Format::Jet3},
    {"CalculatedColumnInAccess2000",
     [] {
         jetwrite::Column c{"Full", ColumnType::Text};
         c.calculated = true;
         return std::vector<Table>{oneColumn("T", c)};
     },
     "column \"Full\": calculated columns exist in Access 2010 and later files (.accdb) only"},
    {"CalculatedExpressionsBeyondWhatTheCatalogueHolds",
     [] {
         // Three calculated columns, each with a 1000-character expression, exceed what the
         // catalogue can hold in an Ace file.
         Table t{"T", {}, {}};
         for (int c = 0; c < 3; ++c) {
             jetwrite::Column column{"C" + std::to_string(c), ColumnType::Long};
             column.calculated = true;
             column.expression = std::string(1000, 'x');
             t.columns.push_back(column);
         }
         return std::vector<Table>{t};
     },
     "table \"T\": the calculated columns' names and expressions take", jetwrite::Format::Ace},
};

// Test output names each case instead of dumping its fields.
void PrintTo(const BadInput& c, std::ostream* os) {
    *os << c.name;
}

class WriterRefuses : public testing::TestWithParam<BadInput> {};

TEST_P(WriterRefuses, WithAClearMessageAndLeavesTheOldFile) {
    TempDir dir;
    // A file already at the target path must survive every refusal.
    writeFile(dir / "out.mdb", "old contents");
    try {
        jetwrite::Options options;
        options.format = GetParam().format;
        jetwrite::writeDatabase(dir / "out.mdb", GetParam().tables(), options);
        // This is reached only if writeDatabase returns without throwing. An exception other than
        // jetwrite::Error escapes the catch and fails the test.
        FAIL() << "no error";
    } catch (const jetwrite::Error& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
    EXPECT_EQ(readFile(dir / "out.mdb"), "old contents");
    // Exactly one directory entry means no temporary file was left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Test names come from the name fields, so each name must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Writer, WriterRefuses, testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Whole or nothing -------------------------------------------------------------------------

std::size_t entries(const fs::path& dir) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(WriterFile, ReplacesAnOldFileOnSuccess) {
    TempDir dir;
    writeFile(dir / "out.mdb", "old contents");
    const std::vector<Table> tables = {students({{"1", "Иван", "2", "3", 4, 5}})};
    jetwrite::writeDatabase(dir / "out.mdb", tables, {kFixedTime});
    EXPECT_EQ(readFile(dir / "out.mdb"), jetwrite::databaseBytes(tables, {kFixedTime}));
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(WriterFile, FailsCleanlyWhenThePlaceCannotTakeTheFile) {
    TempDir dir;
    fs::create_directory(dir / "taken.mdb");
    writeFile(dir / "taken.mdb" / "inside", "x");
    const std::vector<Table> tables = {students({})};

    // The three targets are a missing parent directory, a non-empty directory and a path ending in
    // a separator.
    EXPECT_THROW(jetwrite::writeDatabase(dir / "missing" / "out.mdb", tables), jetwrite::Error);
    EXPECT_THROW(jetwrite::writeDatabase(dir / "taken.mdb", tables), jetwrite::Error);
    EXPECT_THROW(jetwrite::writeDatabase(dir.path() / "", tables), jetwrite::Error);
    EXPECT_EQ(entries(dir.path()), 1u);  // no temporary file left behind
    // The directory that was in the way keeps its contents.
    EXPECT_EQ(readFile(dir / "taken.mdb" / "inside"), "x");
}

// A write that fails midway (here the file-size limit, as a full disk would) must throw and
// leave neither a partial database nor a temporary file. Run in a child so that the limit
// stays there.
TEST(WriterFile, FailedWriteMidwayLeavesNothing) {
    TempDir dir;
    writeFile(dir / "out.mdb", "old contents");
    Table t = classlist::studentsTable();
    // 20000 rows make the database larger than the 256 KiB limit set in the child.
    for (int i = 0; i < 20000; ++i)
        t.rows.push_back({"B" + std::to_string(i), "Иванов", "1", "Г", i, i});

    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Ignoring SIGXFSZ makes an oversized write fail with an error instead of killing the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        // The soft and hard limits are both set to 256 KiB.
        const rlimit limit{256 * 1024, 256 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            jetwrite::writeDatabase(dir / "out.mdb", {t});
        } catch (const jetwrite::Error& e) {
            // _exit skips the test framework's teardown in the child. The code 42 marks the
            // expected write error and 43 any other jetwrite::Error. A different exception would
            // end the child abnormally, so WIFEXITED would fail.
            _exit(std::strstr(e.what(), "cannot write") ? 42 : 43);
        }
        // Reaching this line means the write succeeded despite the limit, which gives status 0 and
        // fails the expectation.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42);
    EXPECT_EQ(readFile(dir / "out.mdb"), "old contents");
    EXPECT_EQ(entries(dir.path()), 1u);
}

}  // namespace
