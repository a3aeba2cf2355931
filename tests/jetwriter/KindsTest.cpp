// What schools' files really hold, as the writer makes it: every number kind, memos on
// long-value pages, Access 97 and 2007 files, and rows that Access moved or deleted. Each file
// is read back by mdbtools and mdb-reader wherever those read it right.
#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

#include "JetWriter.h"
#include "Readers.h"
#include "TempDir.h"

using jetwrite::ColumnType;
using jetwrite::Currency;
using jetwrite::DateTime;
using jetwrite::Decimal;
using jetwrite::Format;
using jetwrite::Row;
using jetwrite::RowPlacement;
using jetwrite::Table;

namespace {

// -T sets the date format mdb-export uses, so DateTime cells print to the second as in
// kNumberKindsExport. Every case passes it, and cases without dates print the same with or without
// it.
const std::vector<std::string> kExportOptions = {"-T", "%Y-%m-%d %H:%M:%S"};

// Each number kind, a Boolean and a 20-character text. One row holds large or negative values, one
// holds small or zero values, and Row(10) is a row of ten Nulls. N's trailing 10 and 2 match its
// largest value, 99999999.99: ten digits, two after the point.
Table numberKinds() {
    return Table{
        "Kinds",
        {{"B", ColumnType::Byte},
         {"I", ColumnType::Integer},
         {"L", ColumnType::Long},
         {"S", ColumnType::Single},
         {"D", ColumnType::Double},
         {"C", ColumnType::Currency},
         {"N", ColumnType::Decimal, 0, 10, 2},
         {"T", ColumnType::DateTime},
         {"Y", ColumnType::Boolean},
         {"X", ColumnType::Text, 20}},
        {{255, -32768, 7, 1.5, 2.25, Currency{125000}, Decimal{"-12.5"}, DateTime{45000.5}, true,
          "Ёж"},
         {0, 32767, -7, -0.5, 1e-3, Currency{-1}, Decimal{"99999999.99"}, DateTime{0}, false, "x"},
         Row(10)}};
}

// Currency counts ten-thousandths, so 125000 prints as 12.5000 and -1 as -0.0001. DateTime counts
// days from 1899-12-30, so 0 is that midnight and 45000.5 is noon on 2023-03-15. Decimal keeps two
// places, so -12.5 prints as -12.50. In the Null row every field is empty except the Boolean,
// which prints 0.
const char* const kNumberKindsExport =
    "B,I,L,S,D,C,N,T,Y,X\n"
    "255,-32768,7,1.5,2.25,12.5000,-12.50,\"2023-03-15 12:00:00\",1,\"Ёж\"\n"
    "0,32767,-7,-0.5,0.001,-0.0001,99999999.99,\"1899-12-30 00:00:00\",0,\"x\"\n"
    ",,,,,,,,0,\n";

// mdb-reader gives Currency and Decimal as strings, dates as UTC ISO strings and the Boolean as
// true or false. The Null row's Boolean is false, not null.
const char* const kNumberKindsJson = R"([
    [255, -32768, 7, 1.5, 2.25, "12.5000", "-12.50", "2023-03-15T12:00:00.000Z", true, "Ёж"],
    [0, 32767, -7, -0.5, 0.001, "-0.0001", "99999999.99", "1899-12-30T00:00:00.000Z", false, "x"],
    [null, null, null, null, null, null, null, null, false, null]])";

// Jet3 has no DECIMAL; Cyrillic stays out because mdb-reader reads every Access 97 file as
// CP1252.
Table jet3Numbers() {
    // One filled row and one row of six Nulls. Currency{-50000} is -5.0000 in ten-thousandths.
    return Table{"Kinds",
                 {{"B", ColumnType::Byte},
                  {"I", ColumnType::Integer},
                  {"D", ColumnType::Double},
                  {"C", ColumnType::Currency},
                  {"Y", ColumnType::Boolean},
                  {"X", ColumnType::Text, 20}},
                 {{7, -2, 0.25, Currency{-50000}, true, "abc"}, Row(6)}};
}

// In the row, on one long-value page, and on a chain of them (both formats' pages).
Table memos(const std::string& letter) {
    // The run before each letter and "end" differs per row. The letter (Ж for Jet4, z for Jet3)
    // sits just before the tail, so the whole value must come back intact to match. Row 5 is Null
    // and row 6 is empty text, which expectedMdbExport prints alike, as nothing.
    return Table{"Memos",
                 {{"K", ColumnType::Long}, {"M", ColumnType::Memo}},
                 {{1, "short"},
                  {2, std::string(1000, 'a') + "end"},
                  {3, std::string(9000, 'b') + letter + "end"},
                  {4, std::string(20000, 'c') + letter + "end"},
                  {5, std::nullopt},
                  {6, ""}}};
}

// Placements may be shorter than rows or empty; withoutDeleted counts the rows without a placement
// as InPlace.
Table students(std::vector<Row> rows, std::vector<RowPlacement> placements = {}) {
    Table t{"Students",
            {{"StBook", ColumnType::Text, 50},
             {"StName", ColumnType::Text, 255},
             {"StNum", ColumnType::Text, 50},
             {"StCount", ColumnType::Long}},
            std::move(rows)};
    t.placements = std::move(placements);
    return t;
}

// Long names push the row past 256 bytes, where Jet3 needs its jump table.
Table jet3Cyrillic() {
    // The third row mixes a Null name, an empty number and a Null count. The case built from this
    // table gives no mdb-reader rows, for the CP1252 reason given at jet3Numbers.
    return students({{"ЗК-1", "Иванов Иван Иванович", "1", 10},
                     {"ЗК-2", std::string(120, 'x') + " Ёлкина", std::string(40, 'y'), 12},
                     {"ЗК-3", std::nullopt, "", std::nullopt}});
}

// Deleted rows alternate with live ones, so a reader must skip the second and fourth rows and keep
// only A1 and A3.
Table withDeleted() {
    return students({{"A1", "Alive One", "1", 1},
                     {"D2", "Deleted Two", "2", 2},
                     {"A3", "Alive Three", "3", 3},
                     {"D4", "Deleted Four", "4", 4}},
                    {RowPlacement::InPlace, RowPlacement::Deleted, RowPlacement::InPlace,
                     RowPlacement::Deleted});
}

// Takes the table by value and keeps only rows whose placement is InPlace, so any other placement
// drops the row. It clears placements, so the result is a plain table for expectedMdbExport,
// expectedJsonRows and the live count. For withDeleted this leaves A1 and A3.
Table withoutDeleted(Table t) {
    Table live = t;
    live.rows.clear();
    live.placements.clear();
    for (std::size_t i = 0; i < t.rows.size(); ++i) {
        const RowPlacement p = i < t.placements.size() ? t.placements[i] : RowPlacement::InPlace;
        if (p == RowPlacement::InPlace) live.rows.push_back(t.rows[i]);
    }
    return live;
}

// One parameter of the Kinds test: the format to write, the table and the outputs both readers
// must give, and the version mdb-ver must print.
struct KindsCase {
    const char* name;
    Format format;
    // A function rather than a Table, so each test run builds its own table.
    std::function<Table()> table;
    // What mdb-export prints, and the rows (JSON) mdb-reader returns; empty: mdb-reader is not
    // asked, as it misreads this file.
    std::function<std::string()> mdbExport;
    std::function<std::string()> readerRows;
    const char* version;  // mdb-ver
};

// Serialises the expected rows to text so they fit readerRows, which the test parses back.
std::string jsonRows(const Table& t) {
    return QJsonDocument(expectedJsonRows(t)).toJson().toStdString();
}

// Hand-written expectations for the number kinds, derived ones for memos and deleted rows. The
// name of each case becomes the test's name.
const KindsCase kCases[] = {
    {"NumberKindsJet4", Format::Jet4, numberKinds, [] { return kNumberKindsExport; },
     [] { return kNumberKindsJson; }, "JET4"},
    {"NumberKindsAce", Format::Ace, numberKinds, [] { return kNumberKindsExport; },
     [] { return kNumberKindsJson; }, "ACE12"},
    {"NumberKindsJet3", Format::Jet3, jet3Numbers,
     [] { return "B,I,D,C,Y,X\n7,-2,0.25,-5.0000,1,\"abc\"\n,,,,0,\n"; },
     [] {
         // The Jet3 rows: Currency as a string, and false for the Null row's Boolean.
         return R"([[7, -2, 0.25, "-5.0000", true, "abc"], [null, null, null, null, false, null]])";
     },
     "JET3"},
    {"MemosJet4", Format::Jet4, [] { return memos("Ж"); },
     [] { return expectedMdbExport(memos("Ж")); }, [] { return jsonRows(memos("Ж")); }, "JET4"},
    {"MemosJet3", Format::Jet3, [] { return memos("z"); },
     [] { return expectedMdbExport(memos("z")); }, [] { return jsonRows(memos("z")); }, "JET3"},
    {"CyrillicJet3", Format::Jet3, jet3Cyrillic, [] { return expectedMdbExport(jet3Cyrillic()); },
     nullptr, "JET3"},
    // Deleted rows (0xC000) are the one kind of left-behind row both readers pass over.
    {"DeletedRowsJet4", Format::Jet4, withDeleted,
     [] { return expectedMdbExport(withoutDeleted(withDeleted())); },
     [] { return jsonRows(withoutDeleted(withDeleted())); }, "JET4"},
    {"DeletedRowsJet3", Format::Jet3, withDeleted,
     [] { return expectedMdbExport(withoutDeleted(withDeleted())); },
     [] { return jsonRows(withoutDeleted(withDeleted())); }, "JET3"},
    {"DeletedRowsAce", Format::Ace, withDeleted,
     [] { return expectedMdbExport(withoutDeleted(withDeleted())); },
     [] { return jsonRows(withoutDeleted(withDeleted())); }, "ACE12"},
};

// gtest prints a failing parameter with this; the name stands in for the std::function members.
void PrintTo(const KindsCase& c, std::ostream* os) {
    *os << c.name;
}

class Kinds : public testing::TestWithParam<KindsCase> {};

// Writes the table, then checks the version, the exported text and the row count with mdbtools,
// and, unless readerRows is null, the rows with mdb-reader.
TEST_P(Kinds, ReadBackByTheIndependentReaders) {
    const KindsCase& c = GetParam();
    const Table table = c.table();
    TempDir dir;
    const std::string file = (dir / "kinds.mdb").string();
    jetwrite::Options options;
    options.format = c.format;
    jetwrite::writeDatabase(file, {table}, options);

    // mdb-ver prints the version followed by a newline.
    EXPECT_EQ(mdbTool("mdb-ver", {file}), std::string(c.version) + "\n");
    std::vector<std::string> args = kExportOptions;
    args.insert(args.end(), {file, table.name});
    EXPECT_EQ(mdbTool("mdb-export", args), c.mdbExport());
    // Deleted rows are not counted: the DeletedRows cases write four rows and expect 2.
    const std::size_t live = withoutDeleted(table).rows.size();
    EXPECT_EQ(mdbTool("mdb-count", {file, table.name}), std::to_string(live) + "\n");

    // CyrillicJet3 is the only case with null readerRows, so it stops here.
    if (!c.readerRows) return;
    // mdb-reader's output nests each table's result under data and the table's name.
    const QJsonObject got =
        readWithMdbReader(file)["data"].toObject()[QString::fromStdString(table.name)].toObject();
    EXPECT_EQ(got["rowCount"].toInteger(), static_cast<qint64>(live));
    QJsonParseError error;
    const QJsonDocument expected =
        QJsonDocument::fromJson(QByteArray::fromStdString(c.readerRows()), &error);
    // ASSERT stops the test if the expected JSON does not parse, instead of comparing against an
    // empty array.
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    // On failure, prints what mdb-reader returned in compact form.
    EXPECT_EQ(got["rows"].toArray(), expected.array())
        << QJsonDocument(got["rows"].toArray()).toJson(QJsonDocument::Compact).toStdString();
}

// The lambda names each instantiation after its case.
INSTANTIATE_TEST_SUITE_P(Writer, Kinds, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Calculated columns (Access 2010 and later), as Access writes them. Both independent readers
// take the stored type code for the result and miss the wrapper around each value, so they read
// the results wrongly: the test pins that down, so that a reader that learns them is noticed.
// Their properties (result type and expression) are what mdbtools reads right.
TEST(Calculated, MisreadByBothIndependentReadersTheirPropertiesReadRight) {
    // One plain column and six calculated ones. The row holds what Access would compute:
    // Len("Иванов") is 6, 6 / 4 is 1.5, CCur gives 1.5000 (Currency{15000}), CDec gives 1.5, and
    // Notes is StName twice.
    const Table table{
        "Calc",
        {{"Surname", ColumnType::Text},
         jetwrite::calculatedColumn("StName", ColumnType::Text, "[Surname] & \" И.\""),
         jetwrite::calculatedColumn("Lessons", ColumnType::Long, "Len([Surname])"),
         jetwrite::calculatedColumn("Fee", ColumnType::Double, "[Lessons] / 4"),
         jetwrite::calculatedColumn("Paid", ColumnType::Currency, "CCur([Fee])"),
         jetwrite::calculatedColumn("Rate", ColumnType::Decimal, "CDec([Fee])", 2),
         jetwrite::calculatedColumn("Notes", ColumnType::Memo, "[StName] & [StName]")},
        {{"Иванов", "Иванов И.", 6, 1.5, Currency{15000}, Decimal{"1.5"}, "Иванов И.Иванов И."}}};
    TempDir dir;
    const std::string file = (dir / "calc.accdb").string();
    jetwrite::Options options;
    options.format = Format::Ace;
    // Written as Ace, in a file named .accdb.
    jetwrite::writeDatabase(file, {table}, options);

    // mdb-prop prints a column's properties in an order of its own.
    const std::string props = mdbTool("mdb-prop", {file, "Calc"}) + "\n";
    // Returns one column's block, from its "name:" line through the first newline of the following
    // blank line. The "\n" appended to props gives the last block that blank line, provided the
    // output ends in a newline. An unknown column gives an empty string, so both checks below fail
    // and print all of props.
    const auto properties = [&](const std::string& column) {
        const std::size_t at = props.find("name: " + column + "\n");
        return at == std::string::npos ? std::string()
                                       : props.substr(at, props.find("\n\n", at) - at + 1);
    };
    // The result-type codes mdb-prop must print, paired in order with the columns of the table
    // above, along with each expression as written.
    const struct {
        const char* column;
        int resultType;
        const char* expression;
    } expected[] = {{"StName", 10, "[Surname] & \" И.\""}, {"Lessons", 4, "Len([Surname])"},
                    {"Fee", 7, "[Lessons] / 4"},           {"Paid", 5, "CCur([Fee])"},
                    {"Rate", 16, "CDec([Fee])"},           {"Notes", 12, "[StName] & [StName]"}};
    // mdb-prop indents each property with a tab, and each line must appear whole within its
    // column's block.
    for (const auto& e : expected) {
        const std::string got = properties(e.column);
        EXPECT_NE(got.find("\tResultType: " + std::to_string(e.resultType) + "\n"),
                  std::string::npos)
            << e.column << ":\n"
            << props;
        EXPECT_NE(got.find("\tExpression: " + std::string(e.expression) + "\n"), std::string::npos)
            << e.column << ":\n"
            << props;
    }

    // The correct reading in mdb-export -H -Q form: no header and no quotes around text.
    const std::string truth = "Иванов,Иванов И.,6,1.5,1.5000,1.5,Иванов И.Иванов И.";
    std::string exported = mdbTool("mdb-export", {"-H", "-Q", file, "Calc"});
    // The text before the first comma is the plain column, which must still read right.
    EXPECT_EQ(exported.substr(0, exported.find(',')), "Иванов");  // the plain column
    EXPECT_NE(exported, truth + "\n") << "mdb-export reads calculated columns now";
    // The first row of Calc as mdb-reader returns it.
    const QJsonArray row = readWithMdbReader(file)["data"]
                               .toObject()["Calc"]
                               .toObject()["rows"]
                               .toArray()
                               .at(0)
                               .toArray();
    EXPECT_EQ(row.at(0).toString().toStdString(), "Иванов");
    EXPECT_NE(row.at(1).toString().toStdString(), "Иванов И.")
        << "mdb-reader reads calculated columns now";
    // Lessons should be 6; mdb-reader is expected to give something else.
    EXPECT_NE(row.at(2).toInt(), 6);
}

}  // namespace
