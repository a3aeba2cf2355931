/*
 * Helpers that run the external readers on a written file and build, from a Table, the output
 * those readers should give. mdbTool and readWithMdbReader start processes through runProcess,
 * turn a failed exit, a warning or unparsable output into a failed expectation of the calling
 * test, and still return what they got. readWithMdbReader installs mdb-reader at most once per
 * test process. expectedMdbExport and expectedJsonRows work from a table's Int32 and text cells.
 */
#include "Readers.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdlib>
#include <mutex>

#include "TempDir.h"
#include "Utf8.h"

// The path is fixed at build time through the JETWRITER_TOOL macro.
std::string jetwriterTool() {
    return JETWRITER_TOOL;
}

// Reads a file from the data folder beside the test sources.
std::string dataFile(const std::string& name) {
    return readFile(std::filesystem::path(JETWRITER_TEST_SOURCE_DIR) / "data" / name);
}

// Returns stdout even when a check failed, so the caller's comparison still runs and shows what
// the tool printed.
std::string mdbTool(const std::string& tool, const std::vector<std::string>& args) {
    const ProcessResult r = runProcess(tool, args);
    EXPECT_TRUE(r.finished && r.exitCode == 0) << tool << " failed: " << r.err;
    EXPECT_EQ(r.err, "") << tool << " warned";
    return r.out;
}

namespace {

// call_once runs the install script once, and its result is kept. Later calls repeat the EXPECT,
// so each test that needs mdb-reader fails, not only the first. The third ProcessOptions field
// bounds how long the script may run.
bool ensureMdbReader() {
    static std::once_flag once;
    static bool ok = false;
    static std::string problem;
    std::call_once(once, [] {
        const ProcessResult r = runProcess(
            "bash",
            {std::string(JETWRITER_TEST_SOURCE_DIR) + "/setup-mdb-reader.sh", JETWRITER_NPM_DIR},
            ProcessOptions{{}, {}, 600000});
        ok = r.finished && r.exitCode == 0;
        problem = r.finished ? r.err : "setup-mdb-reader.sh did not finish in time";
    });
    EXPECT_TRUE(ok) << "cannot install mdb-reader: " << problem;
    return ok;
}

}  // namespace

// Returns an empty object when mdb-reader cannot be installed; callers then find no data and their
// comparisons fail.
QJsonObject readWithMdbReader(const std::filesystem::path& file) {
    if (!ensureMdbReader()) return {};
    const ProcessResult r =
        runProcess("node", {std::string(JETWRITER_NPM_DIR) + "/read-mdb.mjs", file.string()});
    EXPECT_TRUE(r.finished && r.exitCode == 0) << "mdb-reader failed: " << r.err;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return doc.object();
}

// For example, the row {1, "a\"b", Null} prints as 1,"a""b", with a trailing comma. Header names
// are joined by commas without quotes.
std::string expectedMdbExport(const jetwrite::Table& table) {
    std::string out;
    for (std::size_t c = 0; c < table.columns.size(); ++c)
        out += (c ? "," : "") + table.columns[c].name;
    out += "\n";
    for (const auto& row : table.rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c) out += ",";
            if (!row[c]) continue;
            if (const auto* n = std::get_if<std::int32_t>(&*row[c])) {
                out += std::to_string(*n);
            } else if (const auto& s = std::get<std::string>(*row[c]); !s.empty()) {
                out += "\"";
                for (char ch : s) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
                out += "\"";
            }
        }
        out += "\n";
    }
    return out;
}

namespace {

// Built a character at a time: Qt's converters from UTF-8 and UCS-4 drop a leading U+FEFF,
// which is part of the value here.
QString exactQString(const std::string& utf8) {
    // Assumes valid UTF-8, since .value() on a failed decode does not return text. Code points
    // above U+FFFF become surrogate pairs: U+1F600 becomes D83D DE00.
    QString out;
    const std::vector<char32_t> cps = jetwrite::decodeUtf8(utf8).value();
    for (char32_t cp : cps) {
        if (QChar::requiresSurrogates(cp)) {
            out.append(QChar(QChar::highSurrogate(cp)));
            out.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            out.append(QChar(static_cast<char16_t>(cp)));
        }
    }
    return out;
}

}  // namespace

// Null gives JSON null, Int32 gives a number and text gives a string through exactQString, so a
// leading U+FEFF is kept.
QJsonArray expectedJsonRows(const jetwrite::Table& table) {
    QJsonArray rows;
    for (const auto& row : table.rows) {
        QJsonArray values;
        for (const auto& v : row) {
            if (!v)
                values.append(QJsonValue::Null);
            else if (const auto* n = std::get_if<std::int32_t>(&*v))
                values.append(*n);
            else
                values.append(exactQString(std::get<std::string>(*v)));
        }
        rows.append(values);
    }
    return rows;
}
