/*
 * Shared helpers for the Jet reader tests. They locate the helper binary and the test data through
 * environment variables that ctest sets, and load expected rows from a CSV file. They read every
 * row of a recordset into the same StudentRow shape, so expected and actual rows compare directly.
 * OpenStudents opens a file's table Students with the sign-in's columns, and noChildren checks
 * that no helper process is left behind.
 */
#include "JetTestSupport.h"

#include "AddressSanitizer.h"
#include "Cp1251.h"
#include "TempDir.h"

#include <sys/wait.h>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace jettest {
namespace {

// Only an unset variable throws; one that is set but empty returns "", so the paths built from it
// start at "/".
std::string env(const char* name) {
    const char* v = std::getenv(name);
    if (!v)
        throw std::runtime_error(std::string(name) + " is not set; run the tests through ctest");
    return v;
}

// Splits one CSV line; a field that was quoted keeps its quotes so Null and "" differ.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // A doubled quote inside a quoted field stands for one literal quote, so the field
            // "a""b" becomes "a"b", keeping its outer quotes.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                cur += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
                cur += '"';
            } else {
                cur += c;
            }
        } else if (c == '"') {
            quoted = true;
            cur += '"';
        } else if (c == ',') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last field is pushed even when empty, so "a," yields two fields.
    out.push_back(cur);
    return out;
}

// A quoted field loses its outer quotes and is converted from UTF-8 to CP1251. An unquoted field
// reads as empty, so both an unquoted empty field and "" give "".
std::string text(const std::string& field) {
    if (field.size() >= 2 && field.front() == '"')
        return text::fromUtf8(field.substr(1, field.size() - 2));
    return {};
}

std::int32_t number(const std::string& field) {
    // An empty field reads as 0; any other text goes through std::stoi, which throws when it does
    // not start with a number.
    return field.empty() ? 0 : std::stoi(field);
}

}  // namespace

jet::Limits realHelper() {
    jet::Limits limits;
    // Only the helper path is set; every other limit keeps its default.
    limits.helperPath = env("RV_BIN_DIR") + "/rulevion-jetread";
    return limits;
}

std::filesystem::path dataFile(const std::string& relative) {
    return std::filesystem::path(env("RV_TEST_DATA")) / relative;
}

std::vector<StudentRow> readCsv(const std::filesystem::path& csv) {
    std::istringstream in(readFile(csv));
    std::string line;
    std::getline(in, line);  // header
    std::vector<StudentRow> rows;
    while (std::getline(in, line)) {
        // Blank lines, such as one after the last row, are skipped rather than read as a row.
        if (line.empty()) continue;
        const std::vector<std::string> f = fields(line);
        // Each row must have six fields, in the order StBook, StName, StNum, GrNum, StCount,
        // GrCount.
        if (f.size() != 6) throw std::runtime_error("bad CSV line: " + line);
        rows.push_back(
            {text(f[0]), text(f[1]), text(f[2]), text(f[3]), number(f[4]), number(f[5])});
    }
    return rows;
}

std::vector<StudentRow> readAllRows(jet::Recordset& records) {
    std::vector<StudentRow> rows;
    // Starts from the first row wherever the recordset stood, and leaves it at EOF.
    records.moveFirst();
    while (!records.isEof()) {
        StudentRow r;
        r.StBook = records.value("StBook").text;
        r.StName = records.value("StName").text;
        r.StNum = records.value("StNum").text;
        r.GrNum = records.value("GrNum").text;
        r.StCount = records.value("StCount").number;
        r.GrCount = records.value("GrCount").number;
        rows.push_back(r);
        records.moveNext();
    }
    return rows;
}

OpenStudents::OpenStudents(const std::filesystem::path& file, jet::Limits limits)
    : db(std::move(limits)), table(db), records(db) {
    // The database, the table and the recordset are opened in that order, each needing the one
    // before; any failure throws out of the constructor.
    db.open(file.string());
    table.open("Students");
    records.open(table, signin::studentColumns());
}

bool helperLimitsAddressSpace() {
#ifdef RV_ADDRESS_SANITIZER
    return false;
#else
    return true;
#endif
}

bool noChildren() {
    int status = 0;
    // With WNOHANG, a running child gives 0 and an unreaped one gives its pid; only having no
    // child at all gives -1 with ECHILD. A finished child is reaped by this call.
    return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

std::string utf8(const std::string& cp1251) {
    // Converts CP1251 to UTF-8 so that failure messages are readable.
    return text::toUtf8(cp1251);
}

}  // namespace jettest
