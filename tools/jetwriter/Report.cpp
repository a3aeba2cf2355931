/*
 * Builds the text printed after a class list has been written: what was written and read, then the
 * list's notes grouped by kind under their headings. section keeps the notes of the given kinds,
 * prints at most kLinesPerKind of each kind through noteLine, and sums the rest into one "... and
 * N more" line per kind. noteLine places a note by CSV line and column when the sheet name is
 * empty, otherwise by sheet row or cell. lockedOutLine and the at-risk count close the report. The
 * empty sheet name marks a CSV list, and it picks the wording throughout.
 */
#include "Report.h"

#include <algorithm>
#include <map>

#include "Translate.h"
#include "Workbook.h"
#include "WorkbookClassList.h"

namespace jetwriter {
namespace {

using classlist::ClassList;
using classlist::ClassListNote;
using jetwrite::Message;

// A long list with the same fault on every line still gives a report one can read.
constexpr std::size_t kLinesPerKind = 10;

using Kind = ClassListNote::Kind;

// Any separator other than ';' and tab is named as a comma.
std::string separatorName(char c) {
    switch (c) {
        case ';': return translated(JW_TR("jetwriter", "semicolon"));
        case '\t': return translated(JW_TR("jetwriter", "tab"));
        default: return translated(JW_TR("jetwriter", "comma"));
    }
}

// Column 0 means that the note concerns a whole row, so only the row is named.
std::string noteLine(const ClassListNote& n, const std::string& sheet) {
    Message where;
    if (sheet.empty())
        where = classlist::CsvError(n.line, n.column, n.columnName, {}).where();
    else if (n.column == 0)
        where = workbook::rowPlace(sheet, n.line);
    else
        where = workbook::cellPlace(sheet, n.line, n.column);
    // The two-space indent sets each note under the heading printed before its section.
    return "  " + translated(where) + ": " + translated(n.text) + "\n";
}

std::string section(const ClassList& list, const std::string& sheet,
                    std::initializer_list<Kind> kinds) {
    std::string out;
    // shown counts every note of a kind that has been seen, including those not printed. With 13
    // DigitsLost notes, the first 10 are printed and the other 3 become one "... and 3 more" line.
    std::map<Kind, std::size_t> shown;
    std::map<Kind, std::size_t> left;
    for (const ClassListNote& n : list.notes) {
        if (std::find(kinds.begin(), kinds.end(), n.kind) == kinds.end()) continue;
        if (shown[n.kind]++ < kLinesPerKind)
            out += noteLine(n, sheet);
        else
            ++left[n.kind];
    }
    // The "more" lines come after all printed lines, in the map's order of kinds rather than note
    // order. A kind within the limit has no entry in left, so it gets no such line.
    for (const auto& [kind, count] : left)
        out += "  " +
               translatedCount(JW_TR_N("jetwriter", "... and %n more line(s) like these"), count) +
               "\n";
    return out;
}

std::size_t count(const ClassList& list, Kind kind) {
    return static_cast<std::size_t>(std::count_if(list.notes.begin(), list.notes.end(),
                                                  [&](const auto& n) { return n.kind == kind; }));
}

// Who cannot sign in, by line and name, so the technician can tell the instructor.
std::string lockedOutLine(const ClassList& list, const std::string& sheet) {
    // An empty result leaves the report without this sentence at all.
    const std::vector<ClassListNote> out = classlist::studentsLockedOut(list);
    if (out.empty()) return {};
    std::string which;
    for (std::size_t i = 0; i < out.size() && i < kLinesPerKind; ++i) {
        const Message place =
            sheet.empty() ? Message{JW_TR("jetwriter", "line %1"), {std::to_string(out[i].line)}}
                          : Message{JW_TR("jetwriter", "row %1"), {std::to_string(out[i].line)}};
        if (!which.empty()) which += ", ";
        // A student with no name is shown by place alone; otherwise as the place followed by the
        // name in brackets.
        which += out[i].student.empty() ? translated(place)
                                        : translated(JW_TR("jetwriter", "%1 (%2)"),
                                                     {translated(place), out[i].student});
    }
    // With 13 students locked out, ten places are listed, then " and 3 more", while %n in the
    // sentence below is the full 13.
    if (out.size() > kLinesPerKind)
        which += translatedCount(JW_TR_N("jetwriter", " and %n more"), out.size() - kLinesPerKind);
    return translatedCount(JW_TR_N("jetwriter", "%n student(s) cannot sign in: %1."), out.size(),
                           {which}) +
           "\n";
}

}  // namespace

std::string classListReport(const ClassList& list, const std::string& csvPath,
                            const std::string& outPath, const std::string& sheet) {
    // The first line counts the table rows actually written. The second line names the encoding
    // and separator for a CSV, or only the sheet for a workbook.
    std::string out =
        translatedCount(JW_TR_N("jetwriter", "Wrote %n student(s) to \"%1\" (table Students)."),
                        list.table.rows.size(), {outPath}) +
        "\n" +
        (sheet.empty() ? translated(JW_TR("jetwriter",
                                          "Read the class list \"%1\": encoding %2, separator %3."),
                                    {csvPath, translated(encodingName(list.encoding)),
                                     separatorName(list.separator)})
                       : translated(JW_TR("jetwriter", "Read the workbook \"%1\": sheet \"%2\"."),
                                    {csvPath, sheet})) +
        "\n";
    // Lists seldom have the counts: no warning, one line.
    for (const ClassListNote& n : list.notes)
        if (n.kind == Kind::CountsMissing) out += translated(n.text) + "\n";
    // Above-header lines and empty lines are counted together as lines; passed-over columns are
    // counted apart.
    const std::size_t columns = count(list, Kind::ColumnPassedOver);
    const std::size_t lines = count(list, Kind::EmptyLine) + count(list, Kind::AboveHeader);
    // The heading is printed only when something was passed over. It is followed by the notes of
    // all three kinds in one section.
    if (columns + lines > 0)
        out += translated(JW_TR("jetwriter", "Passed over: columns: %1, lines: %2."),
                          {std::to_string(columns), std::to_string(lines)}) +
               "\n" +
               section(list, sheet, {Kind::AboveHeader, Kind::ColumnPassedOver, Kind::EmptyLine});
    const std::string lost = section(list, sheet, {Kind::DigitsLost});
    // These students were not written. The advice depends on the source: a CSV has already lost
    // the digits, so the workbook itself is asked for; in a workbook, the cells hold text showing
    // an exponent.
    if (!lost.empty())
        out += translated(JW_TR("jetwriter",
                                "Not written (their record-book numbers have lost "
                                "their digits):")) +
               "\n" + lost + "  " +
               translated(sheet.empty()
                              ? JW_TR("jetwriter",
                                      "Give the workbook (.xlsx, .ods, .xls) itself, or format "
                                      "the column as text in the spreadsheet, type these numbers "
                                      "again and save the list anew.")
                              : JW_TR("jetwriter",
                                      "These cells hold text that shows an exponent: type the "
                                      "numbers again into cells formatted as text.")) +
               "\n";
    // The notes of these kinds do not stop a student from being written. They are only listed for
    // the technician to check.
    const std::string check = section(list, sheet,
                                      {Kind::ColumnMissing, Kind::BlanksTrimmed, Kind::NoRecordBook,
                                       Kind::Duplicate, Kind::DamagedNumber});
    if (!check.empty())
        out +=
            translated(JW_TR("jetwriter", "To check (these students are written all the same):")) +
            "\n" + check;
    out += lockedOutLine(list, sheet);
    // studentsAtRisk returns a count; zero adds nothing to the report.
    if (const std::size_t atRisk = classlist::studentsAtRisk(list))
        out += translatedCount(JW_TR_N("jetwriter",
                                       "%n student(s) may not be able to sign in with the number "
                                       "on their card."),
                               atRisk) +
               "\n";
    return out;
}

}  // namespace jetwriter
