/*
 * Checks the students table of a Jet database and reports on the student numbers in its first
 * configured column. It counts the rows and lists blank, space-padded, duplicate and damaged
 * numbers. inspectStudents opens database, table and recordset in turn, so a thrown jet::Error is
 * reported together with the stage it stopped at. For a column error it also names the column.
 */
#include "StudentsDatabase.h"

#include "CaseFold.h"
#include "StudentLookup.h"

#include <algorithm>
#include <set>

namespace station {
namespace {

using Stage = StudentsReport::Stage;

std::string columnOf(const jet::Error& error) {
    const bool aboutAColumn = error.code() == jet::Error::Code::ColumnNotFound ||
                              error.code() == jet::Error::Code::ColumnWrongKind;
    // Only the column errors carry a column name in their subject; any other error gives an empty
    // name.
    return aboutAColumn ? error.subject() : std::string();
}

void readNumbers(jet::Recordset& records, StudentsReport& report) {
    report.count = records.recordCount();
    // An empty table leaves every list empty and does not move the recordset at all.
    if (report.count < 1) return;
    std::set<std::string> seen;
    std::vector<std::string> numbers;
    records.moveFirst();
    for (; !records.isEof(); records.moveNext()) {
        // The first of the student columns is the one that holds the number.
        const jet::FieldValue value = records.value(signin::studentColumns().front().name);
        const std::string& number = value.text;
        if (signin::isBlankEntry(number)) {
            ++report.blank;
            continue;
        }
        // A padded number is still checked for duplicates and damage below, so one number can
        // appear in several lists.
        if (number.front() == ' ' || number.back() == ' ') report.padded.push_back(number);
        // Numbers are compared after case folding, and the first one of a set is not listed:
        // "ab1", "AB1", "Ab1" list the last two.
        if (!seen.insert(text::folded(number)).second) report.duplicates.push_back(number);
        numbers.push_back(number);
    }
    // The views point into numbers, which lives until this function returns; each d.index indexes
    // numbers in the same order.
    const std::vector<std::string_view> views(numbers.begin(), numbers.end());
    for (const classlist::DamagedNumber& d : classlist::findNumberDamage(views))
        report.damaged.push_back({numbers[d.index], d.damage});
}

}  // namespace

StudentsReport inspectStudents(const std::string& hostPath, const jet::Limits& limits) {
    StudentsReport report;
    jet::Database database(limits);
    jet::TableDef table(database);
    jet::Recordset records(database);
    // The stage moves on only after each step succeeds, so a throw is charged to the step that was
    // running.
    Stage stage = Stage::Database;
    try {
        database.open(hostPath);
        stage = Stage::Table;
        table.open(kStudentsTable);
        stage = Stage::Columns;
        records.open(table, signin::studentColumns());
        stage = Stage::Rows;
        readNumbers(records, report);
    } catch (const jet::Error& error) {
        report.failedAt = stage;
        report.error = error;
        if (stage == Stage::Columns) report.badColumn = columnOf(error);
    }
    return report;
}

}  // namespace station
