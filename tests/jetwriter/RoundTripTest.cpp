// Databases from the writer, read back by two independent readers: mdbtools (the library the
// station itself uses) and the npm package mdb-reader.
#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>

#include <climits>
#include <functional>

#include "CsvClassList.h"
#include "JetWriter.h"
#include "Readers.h"
#include "TempDir.h"

using jetwrite::Column;
using jetwrite::ColumnType;
using jetwrite::Row;
using jetwrite::Table;

namespace {

// Latin names with diacritics (Müller, Zoë) sit among the Cyrillic ones, so text that is not
// Cyrillic is wide too.
const char* const kSurnames[] = {"Иванов", "Петрова", "Сидоров", "Ёлкина", "Кузнецов", "Müller"};
const char* const kNames[] = {"Иван", "Анна", "Пётр", "Алёна", "Дмитрий", "Zoë"};

// For example, i = 3 gives "B100003", a Null name (3 % 7 == 3), "4", "Группа 1", -7 and 25. The
// fourth field cycles 1 to 25, the group changes every 25 rows, and the fifth value runs from -10
// to 39.
Row studentRow(int i) {
    Row row = {std::string("B") + std::to_string(100000 + i),
               std::string(kSurnames[i % 6]) + " " + kNames[(i / 6) % 6] + " " + std::to_string(i),
               std::to_string(i % 25 + 1),
               "Группа " + std::to_string(i / 25 + 1),
               i % 50 - 10,
               25};
    if (i % 7 == 3) row[1] = std::nullopt;
    if (i % 11 == 5) row[3] = std::string();
    if (i % 13 == 6) row[5] = std::nullopt;
    return row;
}

// The column layout comes from classlist::studentsTable; only the rows change.
Table students(std::vector<Row> rows) {
    Table t = classlist::studentsTable();
    t.rows = std::move(rows);
    return t;
}

Table manyStudents(int n) {
    Table t = classlist::studentsTable();
    for (int i = 0; i < n; ++i) t.rows.push_back(studentRow(i));
    return t;
}

std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// One round-trip case: the tables to write, and whether mdb-export can be compared for them.
struct RoundTripCase {
    const char* name;
    std::function<std::vector<Table>()> tables;
    bool mdbtoolsReadsAll = true;  // false: text libmdb cannot give back (outside UCS-2)
};

// Each case writes its tables with default options, read back as JET4.
const RoundTripCase kCases[] = {
    {"CyrillicInEveryColumn",
     [] {
         return std::vector<Table>{students({
             {"ЗК-2024/5", "Кузнецов Дмитрий Ёжиков", "пятый", "Группа 2Б", 1, 10},
             {"А-100", "Петрова Анна Сергеевна", "№ 2", "Утренняя-2", 0, 8},
         })};
     }},
    {"EmptyTextsAndNulls",
     [] {
         return std::vector<Table>{students({
             {"", "", "", "", std::nullopt, std::nullopt},
             {std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, 0},
             {"N3", "", "3", std::nullopt, 0, 3},
             {std::nullopt, "Петров Пётр", std::nullopt, "", std::nullopt, 3},
         })};
     }},
    {"Int32Extremes",
     [] {
         return std::vector<Table>{students({
             {"min", "x", "1", "g", INT32_MIN, INT32_MAX},
             {"max", "y", "2", "g", INT32_MAX, INT32_MIN},
             {"neg", "z", "3", "g", -1, -5},
         })};
     }},
    {"NoRows", [] { return std::vector<Table>{students({})}; }},
    {"OneRow",
     [] {
         return std::vector<Table>{students({{"12345", "Иванов Иван", "1", "Г1", 3, 12}})};
     }},
    {"LatinCompressedAndCyrillicWide",
     [] {
         return std::vector<Table>{students({
             {"12345", "Ivanov Ivan", "ab", "Group 1", 1, 1},
             {"00789", "Ёлкина Алёна", "Ж", "Группа 1", 2, 2},
             {"café", "Ab Пр x", "G2", "Zoë Müller", 3, 3},
         })};
     }},
    {"TextAtFullLength",
     [] {
         return std::vector<Table>{students({
             {repeated("Ж", 50), repeated("Щ", 255), repeated("я", 50), repeated("Ю", 100), 7, 7},
             {repeated("z", 50), repeated("a", 255), repeated("0", 50), repeated("é", 100), 8, 8},
         })};
     }},
    {"QuotesCommasLineBreaks",
     [] {
         // The hex escape is split from "abc" because a, b and c are hex digits and would
         // otherwise extend \xBF. The leading U+FEFF in two cells is what exactQString keeps.
         return std::vector<Table>{students({
             {"a\"b", "x,y", "line1\nline2", "\"quoted\"", 1, 2},
             {"tab\there", "\xEF\xBB\xBFПр",
              "\xEF\xBB\xBF"
              "abc",
              "  spaces  ", 3, 4},
         })};
     }},
    {"TwoTables",
     [] {
         Table groups{"Groups",
                      {{"GrNum", ColumnType::Text, 100}, {"GrCount", ColumnType::Long}},
                      {{"Группа 1", 12}, {"Группа 2Б", 10}, {std::nullopt, std::nullopt}}};
         // 600 students beside a second table, so the readers must keep two tables' rows apart.
         return std::vector<Table>{manyStudents(600), groups};
     }},
    {"FiftyThousandRows", [] { return std::vector<Table>{manyStudents(50000)}; }},
    {"OnlyLongColumns",
     [] {
         // A table with no text column at all, with each column Null in some row.
         return std::vector<Table>{Table{"Numbers",
                                         {{"A", ColumnType::Long}, {"B", ColumnType::Long}},
                                         {{1, std::nullopt}, {std::nullopt, -2}, {INT32_MIN, 0}}}};
     }},
    {"OnlyTextColumns",
     [] {
         // A single text column holding Cyrillic, Null, empty and Latin values.
         return std::vector<Table>{Table{
             "Words", {{"W", ColumnType::Text, 10}}, {{"один"}, {std::nullopt}, {""}, {"two"}}}};
     }},
    {"ColumnsBeyondOnePage",
     [] {
         // 150 columns with long names: the table definition spans several pages, and the
         // null mask is 19 bytes.
         Table t{"Wide", {}, {}};
         for (int c = 0; c < 150; ++c) {
             const std::string name = "Колонка_номер_" + std::to_string(c) + "_с_длинным_именем";
             t.columns.push_back({name, c % 3 == 2 ? ColumnType::Long : ColumnType::Text, 20});
         }
         for (int r = 0; r < 3; ++r) {
             Row row;
             for (int c = 0; c < 150; ++c) {
                 // The Nulls shift by one column per row, so each column is Null in some rows and
                 // filled in others. Long cells hold c * 1000 + r.
                 if ((c + r) % 5 == 0)
                     row.push_back(std::nullopt);
                 else if (c % 3 == 2)
                     row.push_back(c * 1000 + r);
                 else
                     row.push_back("з" + std::to_string(c) + "-" + std::to_string(r));
             }
             t.rows.push_back(row);
         }
         return std::vector<Table>{t};
     }},
    {"SeventyTables",
     [] {
         // More usage-map rows than one page holds, and a catalogue over two pages.
         std::vector<Table> tables;
         // Cyrillic table names, each table holding one row.
         for (int i = 0; i < 70; ++i) {
             tables.push_back(Table{"Таблица_" + std::to_string(i),
                                    {{"Name", ColumnType::Text, 30}, {"N", ColumnType::Long}},
                                    {{"строка " + std::to_string(i), i}}});
         }
         return tables;
     }},
    {"OutsideUcs2",
     [] {
         // Both strings hold code points above U+FFFF. mdbtoolsReadsAll false skips only the
         // mdb-export comparison; the row count and mdb-reader are still checked.
         return std::vector<Table>{students({{"x😀y", "𝄞 music", "1", "g", 1, 1}})};
     },
     false},
};

void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

// Wrapped in an array, because a QJsonDocument holds only an object or an array, not a bare value.
std::string asText(const QJsonValue& v) {
    return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).toStdString();
}

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

// The column list mdb-reader reports: text size is two bytes per character, so maxChars 50 gives
// 100, and Long is always 4.
QJsonArray columnsJson(const Table& t) {
    QJsonArray out;
    for (const Column& c : t.columns) {
        const bool text = c.type == ColumnType::Text;
        out.append(QJsonObject{{"name", QString::fromStdString(c.name)},
                               {"type", text ? "text" : "long"},
                               {"size", text ? 2 * c.maxChars : 4}});
    }
    return out;
}

TEST_P(RoundTrip, BothReadersGiveBackEveryValue) {
    const std::vector<Table> tables = GetParam().tables();
    TempDir dir;
    const std::string file = (dir / "test.mdb").string();
    jetwrite::writeDatabase(file, tables);

    std::string names;
    QJsonArray jsonNames;
    for (const Table& t : tables) {
        names += t.name + "\n";
        jsonNames.append(QString::fromStdString(t.name));
    }
    EXPECT_EQ(mdbTool("mdb-ver", {file}), "JET4\n");
    // -1 lists one table per line, in the order they were written.
    EXPECT_EQ(mdbTool("mdb-tables", {"-1", file}), names);
    for (const Table& t : tables) {
        EXPECT_EQ(mdbTool("mdb-count", {file, t.name}), std::to_string(t.rows.size()) + "\n");
        if (GetParam().mdbtoolsReadsAll) {
            EXPECT_EQ(mdbTool("mdb-export", {file, t.name}), expectedMdbExport(t)) << t.name;
        }
    }

    // mdb-reader must list the same tables in order and report no password.
    const QJsonObject read = readWithMdbReader(file);
    EXPECT_EQ(read["tables"].toArray(), jsonNames);
    EXPECT_EQ(read["password"], QJsonValue::Null);
    for (const Table& t : tables) {
        const QJsonObject got = read["data"][QString::fromStdString(t.name)].toObject();
        EXPECT_EQ(got["columns"].toArray(), columnsJson(t)) << t.name;
        EXPECT_EQ(got["rowCount"].toInteger(), static_cast<qint64>(t.rows.size())) << t.name;
        const QJsonArray rows = got["rows"].toArray();
        const QJsonArray expected = expectedJsonRows(t);
        ASSERT_EQ(rows.size(), expected.size()) << t.name;
        // The ASSERT stops at the first differing row and prints it beside the expected row.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            ASSERT_EQ(rows[i], expected[i])
                << t.name << ", row " << i + 1 << ": " << asText(rows[i]) << " instead of "
                << asText(expected[i]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Writer, RoundTrip, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
