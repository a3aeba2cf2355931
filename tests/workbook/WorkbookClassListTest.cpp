// Which sheet holds the class list, and the cells it cannot take.
#include <gtest/gtest.h>

#include "Workbook.h"
#include "WorkbookClassList.h"

using workbook::Cell;
using workbook::CellKind;
using workbook::Sheet;

namespace {

// A text cell holding t.
Cell text(const char* t) {
    return {CellKind::Text, t};
}

// Sheets are shown unless hidden is passed.
Sheet sheet(const char* name, std::vector<std::vector<Cell>> rows, bool hidden = false) {
    return {name, hidden, std::move(rows)};
}

// The title sheet has a name heading but no record-book heading, and the hidden sheet is passed
// over although it has one. Sheet 2 has its header in its third row, index 2, so the search
// reaches past title rows and blank rows. Sheet 3 also qualifies but comes later.
TEST(WorkbookClassList, TheFirstShownSheetWithARecordBookColumnHoldsTheList) {
    workbook::Workbook book;
    book.sheets = {
        sheet("Титул", {{text("Автошкола")}, {text("ФИО"), text("Группа")}}),
        sheet("Старый", {{text("Зачетка"), text("ФИО")}}, true),
        sheet("Группа 1",
              {{text("Список группы ПДД-24/1")},
               {},
               {{}, text("ФИО"), text("№ зачётки"), text("Дата рождения"), text("Группа")}}),
        sheet("Группа 2", {{text("StBook")}}),
    };
    const workbook::ListSheet list = workbook::findListSheet(book);
    EXPECT_EQ(list.sheet, 2u);
    EXPECT_EQ(list.headerRow, 2u);
    // Indexed by sheet column, each entry holds the field that column fills: the blank column and
    // the birth date give nothing, ФИО gives 1, the record book gives 0, and Группа gives 3.
    const std::vector<std::optional<std::size_t>> columns = {std::nullopt, 1, 0, std::nullopt, 3};
    EXPECT_EQ(list.columns, columns);
}

TEST(WorkbookClassList, NoSheetWithARecordBookColumnNamesTheSheetsRead) {
    workbook::Workbook book;
    // The hidden sheet has a record-book heading but does not count; the message names only the
    // shown sheets it read and lists the accepted headings.
    book.sheets = {sheet("Лист1", {{text("ФИО")}}), sheet("Скрытый", {{text("StBook")}}, true),
                   sheet("Лист2", {})};
    try {
        workbook::findListSheet(book);
        // Reached only if no exception was thrown.
        ADD_FAILURE() << "found";
    } catch (const workbook::WorkbookError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("no sheet of the workbook has a record-book column"),
                  std::string::npos);
        EXPECT_NE(what.find("\"StBook\", \"Номер зачетки\""), std::string::npos) << what;
        EXPECT_NE(what.find("(sheets read: \"Лист1\", \"Лист2\")"), std::string::npos) << what;
    }
}

TEST(WorkbookClassList, CellsTheListCannotTakeAreNamed) {
    struct Row {
        const char* name;
        Cell cell;
        // With the header in row 5, Иванов is in row 6 and Петров in row 7, so every refused cell
        // in this table is named in row 7 with column letter A or B.
        std::size_t column;   // 0-based: 0 name, 1 record book (header in row 5), 2 passed over
        const char* refused;  // part of the message, or nullptr when the cell is taken
    };
    const Row rows[] = {
        {"date in the record-book column",
         {CellKind::Date, "12.03.2024"},
         1,
         "sheet \"Группа 1\", cell B7: a date (12.03.2024) where a record-book number belongs"},
        {"error in the record-book column",
         {CellKind::Error, "#N/A"},
         1,
         "sheet \"Группа 1\", cell B7: the formula's result is the error #N/A"},
        {"error in the name column",
         {CellKind::Error, "#REF!"},
         0,
         "sheet \"Группа 1\", cell A7: the formula's result is the error #REF!"},
        {"formula without its result",
         {CellKind::NoValue, ""},
         0,
         "cell A7: a formula whose result the workbook does not keep"},
        {"date in a column passed over", {CellKind::Date, "01.02.2003"}, 2, nullptr},
        {"error in a column passed over", {CellKind::Error, "#DIV/0!"}, 2, nullptr},
        {"date in the name column", {CellKind::Date, "01.02.2003"}, 0, nullptr},
        {"number in the record-book column", {CellKind::Number, "00123", 123}, 1, nullptr},
        {"fifteen digits in the record-book column",
         {CellKind::Number, "999999999999999", 999999999999999},
         1,
         nullptr},
        {"sixteen digits in the record-book column",
         {CellKind::Number, "1E+15", 1e15},
         1,
         "cell B7: a number of 16 digits where a record-book number belongs"},
        {"sixteen digits in the name column", {CellKind::Number, "1E+15", 1e15}, 0, nullptr},
        // Left to the class-list rules, which leave that one student out.
        {"text showing an exponent in the record-book column", text("1.23457E+11"), 1, nullptr},
        {"text showing an exponent in the name column", text("1,23457E+11"), 0, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Sheet s = sheet("Группа 1", {{text("Список")},
                                     {},
                                     {},
                                     {},
                                     {text("ФИО"), text("Номер зачетки"), text("Примечание")},
                                     {text("Иванов"), text("1"), {}}});
        // Only Петров's cell in the chosen column is replaced, so at most one cell is bad and it
        // lies in row 7.
        std::vector<Cell> row = {text("Петров"), text("2"), {}};
        row[r.column] = r.cell;
        s.rows.push_back(row);
        workbook::Workbook book;
        book.sheets = {s};
        // Built from the same book, so the list's header row and columns are the ones
        // refuseUnreadableCells checks against.
        const workbook::ListSheet list = workbook::findListSheet(book);
        if (!r.refused) {
            EXPECT_NO_THROW(workbook::refuseUnreadableCells(s, list));
            continue;
        }
        try {
            workbook::refuseUnreadableCells(s, list);
            ADD_FAILURE() << "taken";
        } catch (const workbook::WorkbookError& e) {
            EXPECT_NE(std::string(e.what()).find(r.refused), std::string::npos) << e.what();
        }
    }
}

// Every refused cell is told with its row, so a list can leave those students out.
TEST(WorkbookClassList, EachRefusedCellNamesItsRow) {
    // Cells are checked in rows below the header: Иванов's date is row 2, column 2 (B2), and the
    // error is row 4, column 1 (A4). Both are reported rather than stopping at the first, while
    // the exponent text and Петров's "7" pass.
    const Sheet s = sheet("Группа 1", {{text("ФИО"), text("Зачетка")},
                                       {text("Иванов"), {CellKind::Date, "12.03.2024", 45363}},
                                       {text("Петров"), text("7")},
                                       {{CellKind::Error, "#N/A"}, text("1,2E+11")}});
    workbook::Workbook book;
    book.sheets = {s};
    const auto problems = workbook::unreadableCells(s, workbook::findListSheet(book));
    std::vector<std::string> told;
    for (const workbook::CellProblem& p : problems)
        told.push_back(std::to_string(p.row) + "/" + std::to_string(p.column) + " " +
                       jetwrite::english(p.place));
    EXPECT_EQ(told, (std::vector<std::string>{"2/2 sheet \"Группа 1\", cell B2",
                                              "4/1 sheet \"Группа 1\", cell A4"}));
}

// A date in the header row or above it is no student's.
TEST(WorkbookClassList, CellsAboveTheHeaderAreNotChecked) {
    // The header is row 2 here, so the date and error in row 1 lie above it and are not checked.
    const Sheet s = sheet("Лист1", {{{CellKind::Date, "01.09.2024"}, {CellKind::Error, "#N/A"}},
                                    {text("StBook"), text("StName")}});
    workbook::Workbook book;
    book.sheets = {s};
    EXPECT_NO_THROW(workbook::refuseUnreadableCells(s, workbook::findListSheet(book)));
}

}  // namespace
