// Files read exactly as their rows are meant to be: the shared fixtures (written by an
// independent writer and by Access itself), files our writer makes, and rows moved or deleted
// as Access marks them.
#include "CaseFold.h"
#include "Cp1251.h"
#include "Encryption.h"
#include "JetReader.h"
#include "PageFile.h"
#include "ReaderTestFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <sstream>
#include <utility>

using jet::reader::Failure;
using jet::reader::File;
using jet::reader::ReadError;
using jet::reader::Table;
using readertest::dataFile;

namespace {

using Cell = std::optional<std::string>;  // UTF-8; nullopt is Null
using Rows = std::vector<std::vector<Cell>>;

// The fixtures' CSV: a header, quoted texts with doubled quotes, bare integers, a bare empty
// field for Null.
Rows readCsv(const std::filesystem::path& csv) {
    // Reads the whole CSV, drops the first line as the header and turns each later line into one
    // row. Each getline is one row, so a quoted text cannot hold a line break. An empty line gives
    // one Null cell.
    std::istringstream in(readFile(csv));
    std::string line;
    std::getline(in, line);
    Rows rows;
    while (std::getline(in, line)) {
        std::vector<Cell> row;
        std::size_t i = 0;
        for (;;) {
            // A field that opens with a quote is text up to its closing quote, and a doubled quote
            // inside gives one quote: "a""b" reads as a"b. A quoted empty field "" stays an empty
            // string, which is how an empty text is told apart from Null.
            if (i < line.size() && line[i] == '"') {
                std::string text;
                for (++i; i < line.size(); ++i) {
                    // The doubled quote is tested before the closing one, so the first quote of a
                    // pair is not taken as the end. The extra increment steps over the second
                    // quote.
                    if (line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                        text += '"';
                        ++i;
                    } else if (line[i] == '"') {
                        // After the closing quote, i points at the comma or at the end of the
                        // line, and the loop's final step moves past it.
                        ++i;
                        break;
                    } else {
                        text += line[i];
                    }
                }
                row.emplace_back(text);
            } else {
                // A bare field runs to the next comma, or to the end of the line when there is
                // none (npos as the length takes the rest). In "5,,7", at i=2 the comma is at 2,
                // so the field is empty and becomes Null. After that i moves to 3 and "7" is read
                // up to the end.
                const std::size_t end = line.find(',', i);
                const std::string bare = line.substr(i, end == std::string::npos ? end : end - i);
                row.push_back(bare.empty() ? Cell{} : Cell{bare});
                i = end == std::string::npos ? line.size() : end;
            }
            // A line ending in a comma still yields a last Null field. For "1,", i becomes 2 after
            // the comma, the bare read finds no comma, and it pushes an empty field as Null.
            if (i >= line.size()) break;
            ++i;  // the comma
        }
        rows.push_back(row);
    }
    return rows;
}

// Every value of every row as text (UTF-8) and, for number columns, as a number.
Rows readAll(Table& t) {
    // Builds rows in the same form readCsv returns, so the two compare directly. Along the way it
    // checks that the accessors agree: a Null reads as empty text, and a number column's number
    // prints as its text.
    Rows rows;
    for (std::uint32_t r = 0; r < t.rowCount(); ++r) {
        std::vector<Cell> row;
        for (std::size_t c = 0; c < t.columns().size(); ++c) {
            // The reader's text is turned into UTF-8 here so it compares with the UTF-8 CSV and
            // inline rows.
            const std::string text = text::toUtf8(t.text(r, c));
            // The text is read before the Null test so that Null cells are also checked to read as
            // "".
            if (t.isNull(r, c)) {
                EXPECT_EQ(text, "") << "row " << r << " column " << c;
                row.emplace_back();
                continue;
            }
            // Only column types the reader accepts as longs get the number check. Other kinds are
            // compared by text alone.
            if (jet::reader::readableAsLong(t.columns()[c].type)) {
                EXPECT_EQ(std::to_string(t.number(r, c)), text) << "row " << r << " column " << c;
            }
            row.emplace_back(text);
        }
        rows.push_back(row);
    }
    return rows;
}

// One fixture database and the table to read from it, with paths resolved through dataFile. The
// expected rows come from a CSV, or from inlineRows when csv is null. Empty inlineRows means the
// table must have no rows, as for students_empty.
struct FixtureCase {
    const char* file;
    const char* table;
    const char* csv;  // nullptr: `inlineRows`
    Rows inlineRows;
};

class FixtureFile : public ::testing::TestWithParam<FixtureCase> {};

// Both the rows read and the count in the table's definition must match the expected number. A
// file whose live rows disagree with its definition fails even when every value matches.
TEST_P(FixtureFile, ReadsEveryRowAsMeant) {
    const FixtureCase& c = GetParam();
    File file(dataFile(c.file).string());
    Table t = file.table(text::fromUtf8(c.table));
    const Rows expected = c.csv ? readCsv(dataFile(c.csv)) : c.inlineRows;
    EXPECT_EQ(t.rowCount(), expected.size());
    EXPECT_EQ(t.definedRowCount(), expected.size());
    EXPECT_EQ(readAll(t), expected);
}

// The search's comparison agrees with the text every value reads as.
TEST_P(FixtureFile, TextComparesAsItReads) {
    // Every text-readable cell must match its own text and its folded form. It must not match that
    // text with a character added or with its first character dropped.
    const FixtureCase& c = GetParam();
    File file(dataFile(c.file).string());
    Table t = file.table(text::fromUtf8(c.table));
    for (std::uint32_t row = 0; row < t.rowCount(); ++row)
        for (std::size_t column = 0; column < t.columns().size(); ++column) {
            // Columns the reader cannot give as text are skipped, since asking for their text
            // would throw.
            if (!jet::reader::readableAsText(t.columns()[column].type)) continue;
            const std::string text = t.text(row, column);
            EXPECT_TRUE(t.textEquals(row, column, text)) << row << " " << column;
            EXPECT_TRUE(t.textEquals(row, column, text::folded(text))) << row << " " << column;
            EXPECT_FALSE(t.textEquals(row, column, text + "x")) << row << " " << column;
            // The empty case is skipped because substr(1) on an empty string throws out_of_range.
            if (!text.empty())
                EXPECT_FALSE(t.textEquals(row, column, text.substr(1))) << row << " " << column;
        }
}

// The two live rows of the del-test files, each with two text columns. Any deleted row that was
// read would show up as an extra row.
const Rows kAccessRows = {{"z", "y"}, {"v", "u"}};

// One CSV checks the small students file in three formats, so each must read the same. The Groups
// case passes its Cyrillic table name through fromUtf8 like every other name.
INSTANTIATE_TEST_SUITE_P(
    SharedFixtures, FixtureFile,
    ::testing::Values(
        FixtureCase{"jet/students_small.mdb", "Students", "jet/students_small.csv", {}},
        FixtureCase{"jet/students_v2003.mdb", "Students", "jet/students_small.csv", {}},
        FixtureCase{"jet/students_v2007.accdb", "Students", "jet/students_small.csv", {}},
        FixtureCase{"jet/students_nulls.mdb", "Students", "jet/students_nulls.csv", {}},
        FixtureCase{"jet/students_big.mdb", "Students", "jet/students_big.csv", {}},
        FixtureCase{"jet/students_empty.mdb", "Students", nullptr, {}},
        FixtureCase{"jet/no_students_table.mdb",
                    "Groups",
                    nullptr,
                    {{"Группа 1", "12"}, {"Группа 2Б", "10"}}},
        FixtureCase{"access/delTestV1997.mdb", "Table", nullptr, kAccessRows},
        FixtureCase{"access/delTestV2000.mdb", "Table", nullptr, kAccessRows},
        FixtureCase{"access/delTestV2010.accdb", "Table", nullptr, kAccessRows}));

// Each del-test file must report the format of its file version.
TEST(AccessFiles, FormatsAreTold) {
    EXPECT_EQ(File(dataFile("access/delTestV1997.mdb").string()).format(), File::Format::Jet3);
    EXPECT_EQ(File(dataFile("access/delTestV2000.mdb").string()).format(), File::Format::Jet4);
    EXPECT_EQ(File(dataFile("access/delTestV2010.accdb").string()).format(), File::Format::Ace);
}

// 18 rows in place, 15 deleted, 5 moved (pointers on page 48 to hidden data on five pages).
TEST(AccessFiles, MovedRowsAreReadOnceThroughTheirPointers) {
    // MSysAccessStorage is a system table, so it is reached through systemTable. table() refuses
    // system tables. 23 is the 18 rows in place plus the 5 moved ones.
    File file(dataFile("access/delTestV2010.accdb").string());
    Table t = file.systemTable("MSysAccessStorage");
    ASSERT_EQ(t.rowCount(), 23u);
    EXPECT_EQ(t.definedRowCount(), 23u);
    // The Id column is found by name, not by position.
    std::size_t id = 0;
    while (t.columns()[id].name != "Id") ++id;
    // The ids go into a set. If a moved row were read both through its pointer and at its hidden
    // data, a duplicate id would leave the set smaller than 23, or rowCount would go over 23.
    std::set<std::int32_t> ids;
    for (std::uint32_t r = 0; r < t.rowCount(); ++r) ids.insert(t.number(r, id));
    EXPECT_EQ(ids.size(), 23u);
    for (const std::int32_t moved : {89, 90, 91, 92, 93}) EXPECT_TRUE(ids.count(moved)) << moved;
}

// Every table Access and the independent writer made, their own system tables included (deleted
// rows, moved rows, Booleans sharing a fixed offset, Nulls in every kind of column), reads
// every value and finds as many live rows as its definition counts.
TEST(AccessFiles, EveryTableReadsAsManyRowsAsItsDefinitionCounts) {
    // For each file, every table listed in MSysObjects is opened. Its row count is checked against
    // its definition, and every text-readable cell is read, so any ReadError thrown on the way
    // fails the test.
    for (const char* name :
         {"access/delTestV1997.mdb", "access/delTestV2000.mdb", "access/delTestV2010.accdb",
          "jet/students_v2003.mdb", "jet/students_v2007.accdb", "jet/students_big.mdb"}) {
        File file(dataFile(name).string());
        Table catalogue = file.systemTable("MSysObjects");
        // The catalogue's columns are found by name. A column that is missing would leave its
        // index at 0.
        std::size_t nameColumn = 0, typeColumn = 0, flagsColumn = 0;
        for (std::size_t c = 0; c < catalogue.columns().size(); ++c) {
            const std::string& column = catalogue.columns()[c].name;
            if (column == "Name") nameColumn = c;
            if (column == "Type") typeColumn = c;
            if (column == "Flags") flagsColumn = c;
        }
        int tables = 0;
        for (std::uint32_t r = 0; r < catalogue.rowCount(); ++r) {
            // Only catalogue rows whose Type has its low seven bits equal to 1 are counted as
            // tables here. Other rows are passed over.
            if ((catalogue.number(r, typeColumn) & 0x7F) != 1) continue;
            const std::string table = catalogue.text(r, nameColumn);
            // A row whose Flags share any bit with the mask is opened as a system table.
            const bool system =
                (static_cast<std::uint32_t>(catalogue.number(r, flagsColumn)) & 0x80000002u) != 0;
            // rfind(prefix, 0) == 0 is a starts-with test. A flagged row whose name does not start
            // with MSys is not opened.
            if (system && table.rfind("MSys", 0) != 0) continue;  // hidden tables of other kinds
            Table t = system ? file.systemTable(table) : file.table(table);
            EXPECT_EQ(t.rowCount(), t.definedRowCount()) << name << " " << table;
            for (std::uint32_t row = 0; row < t.rowCount(); ++row)
                for (std::size_t c = 0; c < t.columns().size(); ++c)
                    if (jet::reader::readableAsText(t.columns()[c].type)) t.text(row, c);
            ++tables;
        }
        // Each file must yield at least five tables this way, so a catalogue scan that finds
        // almost nothing still fails.
        EXPECT_GE(tables, 5) << name;
    }
}

// Numbers as numbers: the CSV prints them as its reader does (trailing zeros of the scale,
// exponents), the reader without either.
bool sameNumber(const std::string& kind, const std::string& csv, const std::string& ours) {
    // Single and Double values are compared after parsing, so two printings of the same value
    // compare equal. Single is parsed as float, at Single's precision.
    if (kind.rfind("Single", 0) == 0) return std::stof(csv) == std::stof(ours);
    if (kind.rfind("Double", 0) == 0) return std::stod(csv) == std::stod(ours);
    // Other kinds are compared as text once trailing zeros after a point are trimmed. "12.50"
    // becomes "12.5", "7.0000" becomes "7", and "-0.00" becomes "-0", which then reads as "0".
    auto plain = [](std::string s) {
        if (s.find('.') != std::string::npos) {
            // Trimming happens only when a point is present, so integers such as "100" keep their
            // zeros. The point itself stops the search, so the result is never npos here.
            s.erase(s.find_last_not_of('0') + 1);
            if (s.back() == '.') s.pop_back();
        }
        return s == "-0" ? std::string("0") : s;
    };
    return plain(csv) == plain(ours);
}

// Calculated columns (Access 2010 and later): each read as its result type from inside its
// wrapper, as the independent reader's CSV has them; the two Yes/No results are a kind no caller
// can read as text or a number.
TEST(AccessFiles, CalculatedColumnsReadAsTheirResults) {
    // The CSV's first line names the columns and the second gives each column's kind. Every later
    // line is one row, read at the same row index.
    File file(dataFile("access/calcFieldTestV2010.accdb").string());
    Table t = file.table("Table1");
    std::istringstream csv(readFile(dataFile("access/calcFieldTestV2010.Table1.csv")));
    std::string header, kinds;
    std::getline(csv, header);
    std::getline(csv, kinds);
    // Quotes only switch whether a comma splits, and they are dropped from the field.
    auto split = [](const std::string& line) {
        std::vector<std::string> fields;
        std::string field;
        bool quoted = false;
        for (const char ch : line) {
            if (ch == '"')
                quoted = !quoted;
            else if (ch == ',' && !quoted)
                fields.push_back(std::exchange(field, {}));
            else
                field += ch;
        }
        fields.push_back(field);
        return fields;
    };
    const std::vector<std::string> names = split(header);
    const std::vector<std::string> types = split(kinds);
    std::vector<std::size_t> at;
    // CSV columns are matched to table columns by name, so their order may differ. The assertion
    // stops the test before a missing column's index is ever used.
    for (const std::string& name : names) {
        std::size_t c = 0;
        while (c < t.columns().size() && t.columns()[c].name != name) ++c;
        ASSERT_LT(c, t.columns().size()) << name;
        at.push_back(c);
    }
    // There must be exactly 4 rows, so every CSV line's index r is a row the table has.
    ASSERT_EQ(t.rowCount(), 4u);
    std::string line;
    for (std::uint32_t r = 0; std::getline(csv, line); ++r) {
        const std::vector<std::string> values = split(line);
        ASSERT_EQ(values.size(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string ours = text::toUtf8(t.text(r, at[i]));
            // Text and Memo results must match exactly. Every other kind goes through sameNumber.
            if (types[i].rfind("Text", 0) == 0 || types[i].rfind("Memo", 0) == 0)
                EXPECT_EQ(ours, values[i]) << names[i] << " row " << r;
            else
                EXPECT_TRUE(sameNumber(types[i], values[i], ours))
                    << names[i] << " row " << r << ": " << values[i] << " read as " << ours;
        }
    }
    // Both Yes/No results must be typed Boolean, and asking for their text must throw
    // TableUnreadable rather than return something.
    for (const char* yesNo : {"IsRich", "BoolTest"}) {
        std::size_t c = 0;
        while (t.columns()[c].name != yesNo) ++c;
        // A column's type is a raw byte, hence the cast of the enum.
        EXPECT_EQ(t.columns()[c].type, static_cast<std::uint8_t>(jet::reader::ColumnType::Boolean));
        try {
            t.text(0, c);
            ADD_FAILURE() << yesNo << " read as text";
        } catch (const ReadError& e) {
            EXPECT_EQ(e.failure(), Failure::TableUnreadable) << e.what();
        }
    }
}

// The file holds Students with 3 rows and Группы with 2, written in that order.
TEST(TableLookup, TableNamesFoldCaseAsTheCatalogueDoes) {
    TempDir dir;
    auto groups = readertest::students(2);
    groups.name = "Группы";
    const auto path =
        readertest::written({readertest::students(3), groups}).save(dir.path(), "two.mdb");
    File file(path.string());
    // tableNames lists user tables in the reader's own encoding, so the Cyrillic name goes through
    // fromUtf8.
    EXPECT_EQ(file.tableNames(),
              (std::vector<std::string>{"Students", text::fromUtf8("Группы")}));
    EXPECT_EQ(file.table("sTuDeNtS").rowCount(), 3u);
    // Case folding covers Cyrillic letters as well, so "гРУППЫ" finds Группы.
    EXPECT_EQ(file.table(text::fromUtf8("гРУППЫ")).rowCount(), 2u);
    try {
        // table() searches user tables only, so MSysObjects gives TableNotFound even though it
        // exists.
        file.table("MSysObjects");  // a system table is not a user table
        FAIL() << "found";
    } catch (const ReadError& e) {
        EXPECT_EQ(e.failure(), Failure::TableNotFound);
    }
    // systemTable also folds case, so both spellings reach the same catalogue.
    EXPECT_EQ(file.systemTable("msysobjects").rowCount(),
              file.systemTable("MSysObjects").definedRowCount());
}

// Failing to open a path is told apart from opening something that is not a database.
TEST(TableLookup, FilesThatAreNoDatabaseAreToldApart) {
    TempDir dir;
    // 8192 bytes of 'x' and a zero-length file both open as files but must be rejected as
    // NotADatabase. A missing path and a directory must give CannotOpenFile.
    writeFile(dir / "text.mdb", std::string(8192, 'x'));
    writeFile(dir / "empty.mdb", "");
    const struct {
        std::filesystem::path path;
        Failure failure;
    } cases[] = {{dir / "missing.mdb", Failure::CannotOpenFile},
                 {dir.path(), Failure::CannotOpenFile},
                 {dir / "text.mdb", Failure::NotADatabase},
                 {dir / "empty.mdb", Failure::NotADatabase}};
    // Each case must throw. If one opens, it is reported and the loop goes on to the rest.
    for (const auto& c : cases) {
        try {
            File file(c.path.string());
            ADD_FAILURE() << c.path << " opened";
        } catch (const ReadError& e) {
            EXPECT_EQ(e.failure(), c.failure) << c.path << ": " << e.what();
        }
    }
}

// Our writer's files, small and big enough for a usage map on its own bitmap page.
TEST(WriterFiles, RoundTripEveryValue) {
    // The counts cover no rows, one row, and the larger tables the lead comment names.
    for (const int count : {0, 1, 700, 30000}) {
        const jetwrite::Table written = readertest::students(count);
        TempDir dir;
        const auto path = readertest::written({written}).save(dir.path(), "s.mdb");
        File file(path.string());
        Table t = file.table("Students");
        ASSERT_EQ(t.rowCount(), static_cast<std::uint32_t>(count));
        std::string text;
        for (std::uint32_t r = 0; r < t.rowCount(); ++r) {
            const auto& row = written.rows[r];
            // Columns 0–3 are text and are compared as text. Columns 4 and 5 hold int32 values and
            // are compared as numbers.
            for (std::size_t c = 0; c < 4; ++c) {
                // textInto reuses one string for every read. The full comparison with the expected
                // text means any content left from an earlier read would fail.
                t.textInto(r, c, text);
                // A Null cell is expected to read as "", and isNull must say which one it was.
                const std::string expected =
                    row[c] ? text::fromUtf8(std::get<std::string>(*row[c])) : "";
                ASSERT_EQ(text, expected) << "row " << r << " column " << c;
                ASSERT_EQ(t.isNull(r, c), !row[c]);
            }
            ASSERT_EQ(t.number(r, 4), std::get<std::int32_t>(*row[4]));
            ASSERT_EQ(t.number(r, 5), std::get<std::int32_t>(*row[5]));
        }
    }
}

// Calculated columns as our writer makes them (as Access does): every result kind read from
// inside its wrapper, memos in the row, on a long-value page and on a chain; a Yes/No result
// is a kind no caller reads as text.
TEST(WriterFiles, CalculatedColumnsOfEveryResultKind) {
    using jetwrite::ColumnType;
    using jetwrite::Currency;
    using jetwrite::Decimal;
    // These Notes values and the 1000-character one differ in length, from a few characters to
    // over nine thousand, to cover the memo placements the lead comment names.
    const std::string longName = "Ёлкина " + std::string(240, 'x');
    const std::string chained = std::string(9000, 'b') + "Ж" + "end";
    // Column order is Surname, eight calculated columns, then First, so Passed is column 8. The
    // stored results do not follow the formulas: Lessons is 12 for Иванов. So the reader must give
    // back what is stored, not evaluate the expression.
    jetwrite::Table table{
        "Calc",
        {{"Surname", ColumnType::Text},
         jetwrite::calculatedColumn("StName", ColumnType::Text, "[Surname] & \" \" & [First]"),
         jetwrite::calculatedColumn("Lessons", ColumnType::Long, "Len([Surname])"),
         jetwrite::calculatedColumn("Fee", ColumnType::Double, "[Lessons] / 4"),
         jetwrite::calculatedColumn("Paid", ColumnType::Currency, "CCur([Fee])"),
         jetwrite::calculatedColumn("Rate", ColumnType::Decimal, "CDec([Fee])", 4),
         jetwrite::calculatedColumn("Notes", ColumnType::Memo, "[Surname] & [Surname]"),
         jetwrite::calculatedColumn("Small", ColumnType::Integer, "-5"),
         jetwrite::calculatedColumn("Passed", ColumnType::Boolean, "[Lessons] > 2"),
         {"First", ColumnType::Text}},
        {{"Иванов", "Иванов Иван", 12, 2.5, Currency{-1234567},
          Decimal{"-123456789012345678901234.5678"}, "коротко", -5, true, "Иван"},
         {"Ёлкина", longName, INT32_MIN, 1e-3, Currency{0}, Decimal{"0.0001"}, chained, 32767,
          false, "Алёна"},
         {"Петров", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
          std::nullopt, std::nullopt, std::nullopt, std::nullopt},
         {"Сидоров", "", 0, -0.5, Currency{70000}, Decimal{"7"}, std::string(1000, 'm') + "Ю", 0,
          true, ""}}};
    TempDir dir;
    File file(
        readertest::written({table}, jetwrite::Format::Ace).save(dir.path(), "c.accdb").string());
    Table t = file.table("Calc");
    ASSERT_EQ(t.rowCount(), 4u);
    // Currency is stored in units of 1/10000, so Currency{-1234567} reads "-123.4567" and
    // Currency{70000} reads "7". Row 2's Nulls read as "". Only columns 0–7 are compared, which
    // leaves out Passed and First.
    const std::vector<std::vector<std::string>> expected = {
        {"Иванов", "Иванов Иван", "12", "2.5", "-123.4567", "-123456789012345678901234.5678",
         "коротко", "-5"},
        {"Ёлкина", longName, "-2147483648", "0.001", "0", "0.0001", chained, "32767"},
        {"Петров", "", "", "", "", "", "", ""},
        {"Сидоров", "", "0", "-0.5", "7", "7", std::string(1000, 'm') + "Ю", "0"}};
    for (std::uint32_t r = 0; r < expected.size(); ++r) {
        for (std::size_t c = 0; c < expected[r].size(); ++c)
            EXPECT_EQ(text::toUtf8(t.text(r, c)), expected[r][c])
                << "row " << r << " column " << c;
        // Only row 2 is Null in StName. Row 3's empty text reads the same "" but is not Null.
        EXPECT_EQ(t.isNull(r, 1), r == 2);
        // A Null Lessons on row 2 reads as the number 0, the same as row 3's stored 0.
        EXPECT_EQ(t.number(r, 2), r == 1 ? INT32_MIN : r == 0 ? 12 : 0);
    }
    EXPECT_EQ(t.columns()[6].type, static_cast<std::uint8_t>(jet::reader::ColumnType::Memo));
    EXPECT_EQ(t.columns()[8].type, static_cast<std::uint8_t>(jet::reader::ColumnType::Boolean));
    // As with Access's own file, the Boolean result throws TableUnreadable when asked for text.
    try {
        t.text(0, 8);
        ADD_FAILURE() << "a Yes/No result read as text";
    } catch (const ReadError& e) {
        EXPECT_EQ(e.failure(), Failure::TableUnreadable) << e.what();
    }
}

// Row "a" puts both int32 extremes in the count columns. Row "b" has an empty but not Null text,
// and a Null count.
TEST(WriterFiles, ExtremeLongsAndNulls) {
    auto table = readertest::students(0);
    // Empty braces here are Null cells, so columns 1–3 of row "a" are Null.
    table.rows.push_back({"a", {}, {}, {}, std::int32_t{INT32_MIN}, std::int32_t{INT32_MAX}});
    table.rows.push_back({"b", std::string(""), {}, {}, {}, std::int32_t{-1}});
    TempDir dir;
    File file(readertest::written({table}).save(dir.path(), "x.mdb").string());
    Table t = file.table("Students");
    EXPECT_EQ(t.text(0, 4), "-2147483648");
    EXPECT_EQ(t.number(0, 4), INT32_MIN);
    EXPECT_EQ(t.number(0, 5), INT32_MAX);
    EXPECT_TRUE(t.isNull(0, 1));
    EXPECT_FALSE(t.isNull(1, 1));  // an empty text is not Null
    EXPECT_TRUE(t.isNull(1, 4));
    EXPECT_EQ(t.number(1, 4), 0);
    EXPECT_EQ(t.text(1, 4), "");
}

using readertest::setMaskedHeader;

// Access 97 keeps text in the code page its header names. The file's two live values "z" and
// "v" become the bytes of Cyrillic letters in code page 866, or 1251 (no code page named).
TEST(Jet3Text, ReadInTheHeadersCodePage) {
    // For code page 0 and 1251 the letters are the same, since 1251 is what a file naming no code
    // page is read in.
    const struct {
        std::uint16_t codePage;
        const char* z;
        const char* v;
    } cases[] = {{866, "З", "р"}, {0, "‡", "а"}, {1251, "‡", "а"}};
    for (const auto& c : cases) {
        // Each case starts from a fresh copy of the fixture, so the patches never build on each
        // other.
        std::string bytes = readFile(dataFile("access/delTestV1997.mdb"));
        // The check stops the test if the fixture's bytes at the fixed offset are not what the
        // patches below expect to overwrite.
        ASSERT_EQ(bytes.substr(0xFFF8, 3), "\x02zy");
        bytes[0xFFF9] = '\x87';
        bytes[0xFFF1] = '\xE0';
        // The header's code page is set in its masked form, and the two patched bytes are then
        // read through it.
        setMaskedHeader(bytes, 0x3C, c.codePage, 2, true);
        TempDir dir;
        writeFile(dir / "97.mdb", bytes);
        File file((dir / "97.mdb").string());
        // The lower-case name "table" relies on table lookup folding case.
        Table t = file.table("table");
        ASSERT_EQ(t.rowCount(), 2u);
        EXPECT_EQ(text::toUtf8(t.text(0, 0)), c.z) << c.codePage;
        EXPECT_EQ(text::toUtf8(t.text(1, 0)), c.v) << c.codePage;
    }
}

// Access 97 rows longer than 256 bytes keep one-byte offsets and a jump table that adds 256
// from the entry it names on; its size follows from the row's size, so its last entry may be a
// dummy (FF). Page 31 of the Access 97 file is rewritten with such a row and a short one.
TEST(Jet3Text, LongRowsReadThroughTheJumpTable) {
    // Each case builds a 2048-byte page 31 by hand. It is cleared from offset 8, then gets a row
    // count and two little-endian 16-bit slot offsets, with both rows packed against the page's
    // end.
    const struct {
        std::size_t b;
        std::string trailer;  // end of data, offsets of 1 and 0, jump table, count, mask
    } cases[] = {{100, std::string("\x2D\xC9\x01\x02\x02\x03", 6)},  // the end is 301
                 {50, std::string("\xFB\xC9\x01\xFF\x02\x03", 6)}};  // 251: a dummy jump
    for (const auto& c : cases) {
        std::string bytes = readFile(dataFile("access/delTestV1997.mdb"));
        // Jet3 pages are 2048 bytes, so page 31 starts at byte 63488.
        const std::size_t page = 31 * 2048;
        ASSERT_EQ(bytes.substr(page + 0x7F8, 3), "\x02zy");
        const std::string a(200, 'z'), b(c.b, 'y');
        const std::string longRow = "\x02" + a + b + c.trailer;
        const std::string shortRow("\x02vu\x03\x02\x01\x02\x03", 8);
        // The page is cleared from offset 8 on, so no old slot or row data can be read.
        std::fill(bytes.begin() + page + 8, bytes.begin() + page + 2048, '\0');
        bytes[page + 8] = 2;  // rows on the page
        // With b=100 the long row is 1+200+100+6 = 307 bytes, so first is 1741 and second is 1733.
        // With b=50 they are 1791 and 1783.
        const std::size_t first = 2048 - longRow.size(), second = first - shortRow.size();
        bytes.replace(page + first, longRow.size(), longRow);
        bytes.replace(page + second, shortRow.size(), shortRow);
        // Slot offsets are stored low byte first: 1741 is 0x06CD, written as CD then 06.
        bytes[page + 10] = static_cast<char>(first & 0xFF);
        bytes[page + 11] = static_cast<char>(first >> 8);
        bytes[page + 12] = static_cast<char>(second & 0xFF);
        bytes[page + 13] = static_cast<char>(second >> 8);
        TempDir dir;
        writeFile(dir / "97.mdb", bytes);
        Table t = File((dir / "97.mdb").string()).table("Table");
        ASSERT_EQ(t.rowCount(), 2u);
        EXPECT_EQ(t.text(0, 0), a);
        EXPECT_EQ(t.text(0, 1), b);
        EXPECT_EQ(t.text(1, 0), "v");
        EXPECT_EQ(t.text(1, 1), "u");
    }
}

// With a database key every page after the first is RC4-masked with key ^ page number.
TEST(WriterFiles, PagesMaskedWithADatabaseKeyAreRead) {
    // A database key is set in the header, then every page from 1 on is masked with RC4 under key
    // ^ page number. Page 0 stays plain.
    auto file = readertest::written({readertest::students(300)});
    const std::uint32_t key = 0x5A17C0DEu;
    setMaskedHeader(file.bytes, 0x3E, key, 4, false);
    for (std::uint32_t n = 1; n < file.pageCount(); ++n) {
        // For page 1 the key is 0x5A17C0DF, used as the little-endian bytes DF C0 17 5A.
        const std::uint32_t k = key ^ n;
        const std::uint8_t pageKey[4] = {
            static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k >> 8),
            static_cast<std::uint8_t>(k >> 16), static_cast<std::uint8_t>(k >> 24)};
        // RC4 is a keystream XOR, so one call masks the page in place, and the reader's run with
        // the same key unmasks it.
        jet::reader::detail::rc4(pageKey, 4, file.page(n), readertest::JetBytes::kPage);
    }
    TempDir dir;
    // Reading all 300 rows and the last row's values shows every masked page was unmasked with its
    // own key.
    Table t = File(file.save(dir.path(), "key.mdb").string()).table("Students");
    ASSERT_EQ(t.rowCount(), 300u);
    EXPECT_EQ(t.text(299, 0), "B299");
    EXPECT_EQ(t.number(299, 5), -299);
}

// Rows moved and deleted as Access marks them, made by patching one data page of our writer's
// file: slot flags 0x4000 (pointer), 0x8000 (moved data), 0xC000 (deleted, or a chain step).
struct MovedCase {
    // One way of patching the writer's first data page of Students, and the StBook values the live
    // rows must then read as.
    const char* name;
    // A plain function pointer, which the cases' lambdas, capturing nothing, convert to.
    void (*patch)(readertest::JetBytes&, std::uint32_t page);
    std::vector<std::string> books;  // StBook of each live row, in table order
};

class MovedRows : public ::testing::TestWithParam<MovedCase> {};

TEST_P(MovedRows, ReadAsMeant) {
    // Six rows, B0 to B5, one per slot on the table's first data page. dataPages(...).at(0) throws
    // if the table has no data page.
    auto bytes = readertest::written({readertest::students(6)});
    const std::uint32_t page = bytes.dataPages(bytes.firstTableDefPage()).at(0);
    GetParam().patch(bytes, page);
    TempDir dir;
    File file(bytes.save(dir.path(), "m.mdb").string());
    Table t = file.table("Students");
    std::vector<std::string> books;
    // A pointer resolved to the wrong slot would show up as a row whose numbers or name do not
    // belong with its StBook.
    for (std::uint32_t r = 0; r < t.rowCount(); ++r) {
        books.push_back(t.text(r, 0));
        // Every value of a row comes from that row: the counts written beside "B<i>" are i, -i.
        const int i = std::stoi(books.back().substr(1));
        EXPECT_EQ(t.number(r, 4), i);
        EXPECT_EQ(t.number(r, 5), -i);
        EXPECT_EQ(text::toUtf8(t.text(r, 1)), "Имя " + std::to_string(i));
    }
    EXPECT_EQ(books, GetParam().books);
}

// In "deleted", slot 1 is flagged deleted, so B1 is missing and the rest keep their order.
INSTANTIATE_TEST_SUITE_P(AsAccessMarksThem, MovedRows,
                         ::testing::Values(MovedCase{"deleted",
                                                     [](readertest::JetBytes& b, std::uint32_t p) {
                                                         b.setSlotFlags(p, 1, 0xC000);
                                                     },
                                                     {"B0", "B2", "B3", "B4", "B5"}},
                                           MovedCase{"moved",
                                                     [](readertest::JetBytes& b, std::uint32_t p) {
                                                         // Slot 0 becomes a pointer to slot 3, which holds
                                                         // moved data. So the first row reads B3, and slot 3
                                                         // is not read again as a row of its own.
                                                         b.setSlotFlags(p, 0, 0x4000);
                                                         b.pointTo(p, 0, p, 3);
                                                         b.setSlotFlags(p, 3, 0x8000);
                                                     },
                                                     {"B3", "B1", "B2", "B4", "B5"}},
                                           MovedCase{"movedTwice",
                                                     [](readertest::JetBytes& b, std::uint32_t p) {
                                                         // Slot 0 points to slot 2, a chain step, which
                                                         // points to slot 4, the moved data. The first row
                                                         // reads B4, and neither slot 2 nor slot 4 is listed
                                                         // by itself.
                                                         b.setSlotFlags(p, 0, 0x4000);
                                                         b.pointTo(p, 0, p, 2);
                                                         b.setSlotFlags(p, 2, 0xC000);
                                                         b.pointTo(p, 2, p, 4);
                                                         b.setSlotFlags(p, 4, 0x8000);
                                                     },
                                                     {"B4", "B1", "B3", "B5"}},
                                           MovedCase{"movedThenDeleted",
                                                     [](readertest::JetBytes& b, std::uint32_t p) {
                                                         // Slot 0 is flagged deleted while still pointing at
                                                         // slot 3. Both B0 and the moved data B3 drop out.
                                                         b.setSlotFlags(p, 0, 0xC000);
                                                         b.pointTo(p, 0, p, 3);
                                                         b.setSlotFlags(p, 3, 0x8000);
                                                     },
                                                     {"B1", "B2", "B4", "B5"}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
