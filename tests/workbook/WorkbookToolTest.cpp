// rulevion-jetwriter given the workbook itself, as a technician gives the school's list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CsvClassList.h"
#include "Readers.h"
#include "TempDir.h"
#include "WorkbookFiles.h"

namespace fs = std::filesystem;

namespace {

using jetwrite::Row;

// env unsets LC_ALL, LC_MESSAGES and LANGUAGE and sets only LANG, so the message language follows
// lang alone; the default "C" gives English.
ProcessResult tool(const std::vector<std::string>& args, const std::string& lang = "C") {
    std::vector<std::string> all = {"-u", "LC_ALL",   "-u",           "LC_MESSAGES",
                                    "-u", "LANGUAGE", "LANG=" + lang, jetwriterTool()};
    all.insert(all.end(), args.begin(), args.end());
    return runProcess("env", all);
}

// Six values in the students table's column order; the last two are always null, and number and
// group are null when not given.
Row student(const char* book, const char* name, std::optional<std::string> number = {},
            std::optional<std::string> group = {}) {
    return {std::string(book),
            std::string(name),
            number ? jetwrite::Value(*number) : std::nullopt,
            group ? jetwrite::Value(*group) : std::nullopt,
            std::nullopt,
            std::nullopt};
}

// Shared strings of the xlsx cases, by index.
const std::vector<std::string> kStrings = {
    "Список группы ПДД-24/1",  // 0
    "№ п/п",                   // 1
    "ФИО",                     // 2
    "Номер зачетки",           // 3
    "Группа",                  // 4
    "Иванов Иван",             // 5
    "Ёлкина Алёна",            // 6
    "ПДД-24/1",                // 7
    "ЗК-0042",                 // 8
    "Автошкола «Руль»",        // 9
};

// Styles: s="1" is "00000", s="2" the short date, s="3" an exponent ("0.00E+00").
std::string xlsx(std::vector<XlsxBook::Sheet> sheets) {
    // Here s="3" maps to built-in id 11 for the exponent style; the order must match the style
    // comment above.
    XlsxBook b;
    b.sheets = std::move(sheets);
    b.strings = kStrings;
    b.numberFormats = {0, 164, 14, 11};
    b.customFormats = {{164, "00000"}};
    return b.bytes();
}

// The class list as Excel keeps it: a title, an empty row, the header in row 3, the record-book
// numbers in column C; `row7` is the third student's row.
std::string groupSheet(const std::string& row7) {
    // Rows 2 and 6 are missing, so the reader must cope with a gap after the title and one inside
    // the list. Column A's 1 to 3 become the students' numbers and column D their group. C4 is 123
    // under "00000", giving "00123", and C5 is text kept as is. row7 must be the C7 cell, since it
    // is placed between B7 and D7.
    return R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>
              <row r="3"><c r="A3" t="s"><v>1</v></c><c r="B3" t="s"><v>2</v></c><c r="C3" t="s"><v>3</v></c><c r="D3" t="s"><v>4</v></c></row>
              <row r="4"><c r="A4"><v>1</v></c><c r="B4" t="s"><v>5</v></c><c r="C4" s="1"><v>123</v></c><c r="D4" t="s"><v>7</v></c></row>
              <row r="5"><c r="A5"><v>2</v></c><c r="B5" t="s"><v>6</v></c><c r="C5" t="s"><v>8</v></c><c r="D5" t="s"><v>7</v></c></row>
              <row r="7"><c r="A7"><v>3</v></c><c r="B7" t="inlineStr"><is><t>Петров Пётр</t></is></c>)" +
           row7 + R"(<c r="D7" t="s"><v>7</v></c></row>)";
}

std::string workbookFile(const char* name) {
    // The data directory is taken from the RV_TEST_DATA environment variable.
    return readFile(fs::path(std::getenv("RV_TEST_DATA")) / "workbooks" / name);
}

// text is inserted unescaped, so callers can pass markup such as <text:s/>.
std::string odsCell(const std::string& text) {
    return "<table:table-cell office:value-type=\"string\"><text:p>" + text +
           "</text:p></table:table-cell>";
}

// Each report part is looked for as a substring of the tool's standard output, in any order.
struct Good {
    const char* name;
    std::string bytes;
    std::vector<Row> students;
    std::vector<std::string> report;  // parts of the report, in English
};

std::vector<Good> goodWorkbooks() {
    // The students of groupSheet when C7 yields "00077"; the number field comes from column A.
    const std::vector<Row> group = {
        student("00123", "Иванов Иван", "1", "ПДД-24/1"),
        student("ЗК-0042", "Ёлкина Алёна", "2", "ПДД-24/1"),
        student("00077", "Петров Пётр", "3", "ПДД-24/1"),
    };
    // Headers vary from case to case, and the list may sit on any sheet after a title sheet. The
    // expected rows say which cells become students, and the report parts say which sheet was
    // read.
    return {
        {"XlsxZeroPaddedTextAndTitleRow",
         xlsx({{"Группа 1", groupSheet(R"(<c r="C7" s="1"><v>77</v></c>)")}}),
         group,
         {"Wrote 3 student(s)", "Read the workbook", ": sheet \"Группа 1\"."}},
        {"XlsxListOnTheSecondSheet",
         xlsx({{"Титул", R"(<row><c t="s"><v>9</v></c></row>)"},
               {"Группа 1", groupSheet(R"(<c r="C7" s="1"><v>77</v></c>)")}}),
         group,
         {": sheet \"Группа 1\"."}},
        {"XlsxFormulasGiveTheirSavedResults",
         xlsx({{"Группа 1",
                groupSheet(R"(<c r="C7" t="str"><f>TEXT(A7*77/3,"00000")</f><v>00077</v></c>)")}}),
         group,
         {"Wrote 3 student(s)"}},
        // Numbers held as numbers without a format lose their leading zeros in the workbook too.
        {"XlsxShortNumberAmongLongOnesIsReported",
         xlsx({{"Лист1", R"(<row><c t="s"><v>3</v></c><c t="s"><v>2</v></c></row>
                          <row><c><v>12345</v></c><c t="s"><v>5</v></c></row>
                          <row><c><v>23456</v></c><c t="s"><v>6</v></c></row>
                          <row><c><v>34567</v></c><c t="s"><v>5</v></c></row>
                          <row><c><v>123</v></c><c t="s"><v>6</v></c></row>)"}}),
         {student("12345", "Иванов Иван"), student("23456", "Ёлкина Алёна"),
          student("34567", "Иванов Иван"), student("123", "Ёлкина Алёна")},
         {"Wrote 4 student(s)",
          "sheet \"Лист1\", cell A5: the record-book number \"123\" is shorter than most (5 "
          "digits)"}},
        // Text that shows an exponent kept only what it shows: that student is left out, the
        // rest of the class written, and the report ends with who cannot sign in.
        {"XlsxTextInExponentFormLeavesOneStudentOut",
         xlsx({{"Группа 1",
                groupSheet(R"(<c r="C7" t="inlineStr"><is><t>1,23457E+11</t></is></c>)")}}),
         {group[0], group[1]},
         {"Wrote 2 student(s)", "Not written (their record-book numbers have lost their digits):",
          "sheet \"Группа 1\", cell C7: the record-book number \"1,23457E+11\" is in exponent "
          "form",
          "type the numbers again into cells formatted as text",
          "\n1 student(s) cannot sign in: row 7 (Петров Пётр).\n"}},
        // A number shown with an exponent still holds all its digits, and they are its number.
        {"XlsxNumberShownWithAnExponent",
         xlsx({{"Группа 1", groupSheet(R"(<c r="C7" s="3"><v>123456789012</v></c>)")}}),
         {group[0], group[1], student("123456789012", "Петров Пётр", "3", "ПДД-24/1")},
         {"Wrote 3 student(s)"}},
        {"OdsNumberShownWithAnExponent",
         [] {
             // The shown text is in exponent form, but office:value gives the full twelve digits.
             OdsBook b;
             b.sheets = {
                 {"Группа 1",
                  "<table:table-row>" + odsCell("StBook") + odsCell("StName") +
                      R"(</table:table-row><table:table-row><table:table-cell office:value-type="float" office:value="123456789012"><text:p>1.23457E+11</text:p></table:table-cell>)" +
                      odsCell("Иванов Иван") + "</table:table-row>"}};
             return b.bytes();
         }(),
         {student("123456789012", "Иванов Иван")},
         {"Wrote 1 student(s)"}},
        // As a school keeps it: saved by the spreadsheet as Excel 97-2003.
        {"XlsSavedByTheSpreadsheet",
         workbookFile("list.xls"),
         {student("00123", "Иванов Иван Иванович", "1", "ПДД-24/1"),
          student("123456789012", "Петрова Анна Сергеевна", "2", "ПДД-24/1"),
          student("ЗК-7", "Сидоров Пётр", "3", "ПДД-24/1"),
          student("2024017", "Ким Ольга", "4", "ПДД-24/1")},
         {"Wrote 4 student(s)", ": sheet \"Группа 1\"."}},
        {"OdsRepeatedCellsAndAHiddenSheet",
         [] {
             // The hidden sheet "Старый" also has a StBook header, yet the students and the named
             // sheet come only from "Группа 2". Its 1021 trailing empty columns and 1048574 empty
             // rows add no students.
             OdsBook b;
             b.sheets = {
                 {"Старый", "<table:table-row>" + odsCell("StBook") + "</table:table-row>", true},
                 {"Группа 2",
                  "<table:table-row>" + odsCell("Зачётная книжка") + odsCell("Курсант") +
                      odsCell("Группа") +
                      R"(</table:table-row>
                      <table:table-row><table:table-cell office:value-type="float" office:value="5"><text:p>00005</text:p></table:table-cell>)" +
                      odsCell("Сидоров<text:s/>Семён") +
                      R"(<table:table-cell table:number-columns-repeated="1021"/></table:table-row>
                      <table:table-row table:number-rows-repeated="1048574"><table:table-cell table:number-columns-repeated="1024"/></table:table-row>)"}};
             return b.bytes();
         }(),
         {student("00005", "Сидоров Семён")},
         {"Wrote 1 student(s)", ": sheet \"Группа 2\"."}},
    };
}

// Every file is saved as list.xlsx whatever its real format, so the tool must tell xlsx, ods and
// xls apart by content. Success needs exit code 0 and empty standard error. The written Students
// table is then exported and compared with studentsTable() holding the expected rows.
TEST(WorkbookTool, EveryStudentOfTheWorkbookIsWritten) {
    for (const Good& c : goodWorkbooks()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFile(dir / "list.xlsx", c.bytes);
        const std::string out = (dir / "db.mdb").string();
        const ProcessResult r = tool({"students", (dir / "list.xlsx").string(), out});
        ASSERT_TRUE(r.finished && r.exitCode == 0) << r.err;
        EXPECT_EQ(r.err, "");
        jetwrite::Table expected = classlist::studentsTable();
        expected.rows = c.students;
        EXPECT_EQ(mdbTool("mdb-export", {out, "Students"}), expectedMdbExport(expected));
        for (const std::string& part : c.report)
            EXPECT_NE(r.out.find(part), std::string::npos) << part << "\nin:\n" << r.out;
    }
}

// told and toldRu are each looked for as substrings of standard error.
struct Bad {
    const char* name;
    std::string bytes;
    const char* told;    // part of the message in English
    const char* toldRu;  // the same under a Russian locale
};

// Traces: 45363 under the short date is 12.03.2024, and 1234567890123456789 counts 19 digits. The
// damaged file is eight leading bytes and 504 zero bytes, 512 in all. The last case repeats one
// filled cell over 1048575 rows by 16384 columns through attributes, so a small file expands past
// the one-million-cell limit.
std::vector<Bad> badFiles() {
    return {
        {"DateInTheRecordBookColumn",
         xlsx({{"Группа 1", groupSheet(R"(<c r="C7" s="2"><v>45363</v></c>)")}}),
         "sheet \"Группа 1\", cell C7: a date (12.03.2024) where a record-book number belongs",
         "лист «Группа 1», ячейка C7: дата (12.03.2024) вместо номера зачетки"},
        {"FormulaErrorInTheRecordBookColumn",
         xlsx({{"Группа 1",
                groupSheet(R"(<c r="C7" t="e"><f>VLOOKUP(B7,X!A:B,2,0)</f><v>#N/A</v></c>)")}}),
         "sheet \"Группа 1\", cell C7: the formula's result is the error #N/A",
         "лист «Группа 1», ячейка C7: результат формулы — ошибка #N/A"},
        {"NumberPastFifteenDigits",
         xlsx({{"Лист1", R"(<row><c t="s"><v>3</v></c><c t="s"><v>2</v></c></row>
                          <row><c><v>1234567890123456789</v></c><c t="s"><v>5</v></c></row>)"}}),
         "sheet \"Лист1\", cell A2: a number of 19 digits where a record-book number belongs",
         "лист «Лист1», ячейка A2: число из 19 цифр вместо номера зачетки"},
        {"NoSheetWithARecordBookColumn", xlsx({{"Титул", R"(<row><c t="s"><v>9</v></c></row>)"}}),
         "no sheet of the workbook has a record-book column", "ни на одном листе книги нет"},
        {"DamagedExcelOldWorkbook",
         std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'),
         "the Excel 97-2003 workbook (.xls) is damaged and cannot be read",
         "книга Excel 97-2003 (.xls) повреждена"},
        {"ExcelOldWorkbookWithAPassword", workbookFile("password.xls"),
         "the workbook is protected by a password", "книга защищена паролем"},
        {"Bomb",
         [] {
             // A header row and then one repeated row.
             OdsBook b;
             b.sheets = {
                 {"Группа 1",
                  "<table:table-row>" + odsCell("StBook") + odsCell("StName") +
                      "</table:table-row><table:table-row table:number-rows-repeated="
                      "\"1048575\"><table:table-cell table:number-columns-repeated=\"16384\" "
                      "office:value-type=\"string\"><text:p>x</text:p></table:table-cell>"
                      "</table:table-row>"}};
             return b.bytes();
         }(),
         "the workbook has more than 1000000 cells", "в книге больше 1000000 ячеек"},
    };
}

// Each bad file is run under both "C" and a Russian locale. Both runs must exit with 1, name the
// problem on standard error and leave no db.mdb behind, so nothing may be written before reading
// fails.
TEST(WorkbookTool, WhatCannotBeReadIsToldAndNothingWritten) {
    for (const Bad& c : badFiles()) {
        for (const auto& [lang, told] :
             {std::pair{"C", c.told}, std::pair{"ru_RU.UTF-8", c.toldRu}}) {
            SCOPED_TRACE(std::string(c.name) + " " + lang);
            TempDir dir;
            writeFile(dir / "list.xlsx", c.bytes);
            const ProcessResult r =
                tool({"students", (dir / "list.xlsx").string(), (dir / "db.mdb").string()}, lang);
            ASSERT_TRUE(r.finished);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_NE(r.err.find(told), std::string::npos) << r.err;
            EXPECT_FALSE(fs::exists(dir / "db.mdb"));
        }
    }
}

}  // namespace
