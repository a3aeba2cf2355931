/*
 * Turns the bytes of a CSV class list into the students table. The text is first decoded to UTF-8
 * and a separator is chosen; then a Scanner splits the text into rows of cells, and
 * readClassListRows maps those rows onto the table. The separator is guessed from the first
 * non-empty line and tested by scanning the whole text with it for a row that names a record-book
 * column; other separators are tried only when that scan finds none. A Scanner keeps its place and
 * line count between calls to next, so each scan needs a fresh one.
 */
#include "CsvClassList.h"

#include "CsvError.h"
#include "TextEncoding.h"

namespace classlist {
namespace {

using Field = ClassListCell;

// The separator the header line uses most, outside quotes.
char findSeparator(std::string_view s) {
    // Leading line ends are skipped, so an empty first line does not leave every count at zero.
    std::size_t pos = 0;
    while (pos < s.size() && (s[pos] == '\n' || s[pos] == '\r')) ++pos;
    std::size_t counts[3] = {0, 0, 0};
    const char kSeparators[3] = {',', ';', '\t'};
    bool inQuotes = false;
    for (; pos < s.size(); ++pos) {
        const char c = s[pos];
        // A doubled quote toggles twice and so leaves the state as it was; a line end inside
        // quotes does not end the header line.
        if (c == '"') inQuotes = !inQuotes;
        if (inQuotes) continue;
        if (c == '\n' || c == '\r') break;
        for (int i = 0; i < 3; ++i)
            if (c == kSeparators[i]) ++counts[i];
    }
    // Ties go to the earlier separator in the order comma, semicolon, tab, and a line with none of
    // them gives comma. Example: "a;b;c,d" counts one comma and two semicolons, so semicolon wins.
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (counts[i] > counts[best]) best = i;
    return kSeparators[best];
}

// Splits the text into records of fields. Line numbers count every line end, also those
// inside quoted fields.
class Scanner : public ClassListRows {
public:
    Scanner(std::string_view s, char separator) : s_(s), sep_(separator) {}

    // The next record, skipping empty lines; false at the end of the text.
    bool next(ClassListRow& row) override {
        while (pos_ < s_.size() && isLineEnd(s_[pos_])) skipLineEnd();
        if (pos_ >= s_.size()) return false;
        row.cells.clear();
        row.line = line_;
        for (;;) {
            // Columns are numbered from 1 for messages. A separator just before the line end makes
            // one more empty bare field: "a,\n" gives "a" and an empty field that reads as Null.
            row.cells.push_back(readField(row.cells.size() + 1));
            if (pos_ < s_.size() && s_[pos_] == sep_) {
                ++pos_;
                continue;
            }
            // At the end of the text with no line end, the record is returned as it stands.
            if (pos_ < s_.size()) skipLineEnd();
            return true;
        }
    }

    void nameColumns(const std::vector<std::string>& names) override { columnNames = names; }

private:
    std::vector<std::string> columnNames;

    static bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

    void skipLineEnd() {
        // CR LF is one line end, and so is a lone CR or a lone LF; each of them moves the line
        // count by one.
        if (s_[pos_] == '\r' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '\n') ++pos_;
        ++pos_;
        ++line_;
    }

    std::string nameOf(std::size_t column) const {
        // Columns past the named ones get no name, and the error then gives only the column
        // number.
        return column <= columnNames.size() ? columnNames[column - 1] : std::string();
    }

    CsvError error(std::size_t line, std::size_t column, const char* text,
                   std::vector<std::string> args = {}) const {
        return CsvError(line, column, nameOf(column), {text, std::move(args)});
    }

    Field readField(std::size_t column) {
        Field f;
        f.line = line_;
        if (pos_ < s_.size() && s_[pos_] == '"') {
            f.quoted = true;
            ++pos_;
            for (;;) {
                // Text that runs out before the closing quote throws with the line the field began
                // on, not the last line.
                if (pos_ >= s_.size())
                    throw error(f.line, column,
                                JW_TR("jetwriter",
                                      "the closing double quote is missing; add it after the "
                                      "text"));
                const char c = s_[pos_];
                if (c == '"') {
                    // Two quotes in a row stand for one quote in the text and do not close it.
                    if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '"') {
                        f.text.push_back('"');
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                // Lines are counted as skipLineEnd counts them: LF, or a CR not followed by LF. So
                // a CR LF inside quotes adds one line, not two.
                if (c == '\n' || (c == '\r' && !(pos_ + 1 < s_.size() && s_[pos_ + 1] == '\n')))
                    ++line_;
                f.text.push_back(c);
                ++pos_;
            }
            // After the closing quote, only a separator, a line end or the end of the text may
            // follow.
            if (pos_ < s_.size() && s_[pos_] != sep_ && !isLineEnd(s_[pos_])) {
                // Quoted text over several lines is most often a closing quote forgotten
                // where it began.
                if (f.line != line_)
                    throw error(f.line, column,
                                JW_TR("jetwriter",
                                      "the closing double quote seems to be missing: the quoted "
                                      "text runs on to line %1 and goes on after a quote there; "
                                      "add the quote where the text ends"),
                                {std::to_string(line_)});
                throw error(line_, column,
                            JW_TR("jetwriter",
                                  "text after the closing double quote (a quote inside quoted "
                                  "text is written twice: \"\")"));
            }
            return f;
        }
        const std::size_t start = pos_;
        // A bare field runs to the separator or the line end and keeps its blanks; trimming is
        // left to readClassListRows.
        while (pos_ < s_.size() && s_[pos_] != sep_ && !isLineEnd(s_[pos_])) {
            if (s_[pos_] == '"')
                throw error(line_, column,
                            JW_TR("jetwriter",
                                  "a double quote in a field that does not start with one (put "
                                  "the whole field in double quotes and write the quote twice)"));
            ++pos_;
        }
        f.text.assign(s_.substr(start, pos_ - start));
        return f;
    }

    std::string_view s_;
    char sep_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
};

}  // namespace

ClassList readClassList(std::string_view bytes) {
    ClassList list;
    DecodedText decoded = decodeClassList(bytes);
    list.encoding = decoded.encoding;
    const std::string& text = decoded.utf8;
    // The first line's separator, unless a title line above the header misleads it: then the
    // first of the others under which a line names a record-book column.
    const char firstGuess = findSeparator(text);
    list.separator = firstGuess;
    // A trial succeeds only when some row names a record-book column. A CsvError under a separator
    // that breaks the quoting counts as a failed trial, not as an error.
    auto findsHeader = [&](char separator) {
        Scanner scanner(text, separator);
        ClassListRow row;
        try {
            while (scanner.next(row))
                if (namesRecordBook(row.cells)) return true;
        } catch (const CsvError&) {
        }
        return false;
    };
    // Other separators are tried in the order comma, semicolon, tab, and the first that finds a
    // header wins. When none does, the first guess stays and its errors are the ones reported.
    if (!findsHeader(firstGuess))
        for (const char other : {',', ';', '\t'})
            if (other != firstGuess && findsHeader(other)) {
                list.separator = other;
                break;
            }
    Scanner scanner(text, list.separator);
    readClassListRows(scanner, list);
    return list;
}

jetwrite::Table readStudentsCsv(std::string_view bytes) {
    return readClassList(bytes).table;
}

}  // namespace classlist
