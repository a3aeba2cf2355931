// Files that are no workbook, damaged workbooks and workbook bombs: each ends in a message that
// says what the file is or which limit it passed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Workbook.h"
#include "WorkbookFiles.h"

using workbook::FileKind;

namespace {

// A one-sheet workbook in the ods form, whose rows are given as the sheet's XML.
std::string ods(const std::string& rows) {
    OdsBook b;
    b.sheets = {{"Группа 1", rows}};
    return b.bytes();
}

// A one-sheet workbook in the xlsx form, optionally with a shared-strings table.
std::string xlsxSheet(const std::string& sheetData, std::vector<std::string> strings = {}) {
    XlsxBook b;
    b.sheets = {{"Группа 1", sheetData}};
    b.strings = std::move(strings);
    return b.bytes();
}

// Each row must be recognised by fileKind and refused by readWorkbook. The message must contain
// the told text, and its catalogue text must be the one refusal gives for that kind.
TEST(WorkbookRefusal, EachKindOfFileIsKnownBySignatureAndTold) {
    struct Row {
        const char* name;
        std::string bytes;
        FileKind kind;
        const char* told;  // part of the message
    };
    const std::string xlsx = xlsxSheet("");
    const Row rows[] = {
        {"xlsb", zipOf({{"[Content_Types].xml", "<Types/>"}, {"xl/workbook.bin", "\x83\x01"}}),
         FileKind::Xlsb, "Excel binary workbook (.xlsb)"},
        {"docx", zipOf({{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", "<w/>"}}),
         FileKind::OtherDocument, "office document but no spreadsheet"},
        {"odt",
         zipOf({{"mimetype", "application/vnd.oasis.opendocument.text", true},
                {"content.xml", "<x/>"}}),
         FileKind::OtherDocument, "office document but no spreadsheet"},
        {"zip", zipOf({{"list.csv", "StBook,StName\n1,a\n"}}), FileKind::Zip,
         "zip archive but neither"},
        {"cut xlsx", xlsx.substr(0, xlsx.size() / 2), FileKind::DamagedZip, "damaged or cut short"},
        {"pdf", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n", FileKind::Pdf, "PDF document"},
        {"rtf", "{\\rtf1\\ansi Список}", FileKind::Rtf, "Rich Text"},
        {"html", "\xEF\xBB\xBF  <!DOCTYPE html><html><table>", FileKind::Markup, "web page"},
        {"xml 2003", "<?xml version=\"1.0\"?><Workbook>", FileKind::Markup, "web page"},
        {"png", "\x89PNG\r\n\x1A\n", FileKind::Image, "picture"},
        {"gzip", "\x1F\x8B\x08\x00", FileKind::Archive, "compressed archive"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(workbook::fileKind(r.bytes), r.kind);
        try {
            workbook::readWorkbook(r.bytes);
            ADD_FAILURE() << "read";
        } catch (const workbook::WorkbookError& e) {
            EXPECT_NE(std::string(e.what()).find(r.told), std::string::npos) << e.what();
            EXPECT_STREQ(e.text().text, workbook::refusal(r.kind).text);
        }
    }
    // The three readable kinds are only classified here, without a full read.
    EXPECT_EQ(workbook::fileKind(xlsx), FileKind::Xlsx);
    EXPECT_EQ(workbook::fileKind(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)),
              FileKind::Xls);
    EXPECT_EQ(workbook::fileKind(ods("")), FileKind::Ods);
    // Text that merely starts like a signature's first bytes is still text.
    for (const char* text : {"StBook;StName\r\n", "PK;ФИО\n", "<5;a\n", "%;x\n", ""})
        EXPECT_EQ(workbook::fileKind(text), FileKind::Text) << text;
}

// Each message names the part and, where XML was parsed, the line.
TEST(WorkbookRefusal, DamagedWorkbooksNameThePart) {
    struct Row {
        const char* name;
        std::string bytes;
        const char* told;
    };
    const Row rows[] = {
        {"unclosed element", xlsxSheet("<row><c><v>1</v></row>"),
         "part \"xl/worksheets/sheet1.xml\" is no valid XML (line 1: "},
        {"entity declarations",
         zipOf({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", true},
                {"content.xml",
                 "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\">]><x>&a;</x>"}}),
         "part \"content.xml\" declares entities (line 1)"},
        {"shared string out of range", xlsxSheet("<row><c t=\"s\"><v>3</v></c></row>", {"a"}),
         "names a text it does not hold (line 1)"},
        {"number that is none", xlsxSheet("<row><c><v>1,5</v></c></row>"),
         "holds a number that is none (line 1)"},
        {"cell name that is none", xlsxSheet("<row><c r=\"7C\"><v>1</v></c></row>"),
         "holds a cell name that is none (line 1)"},
        {"ods without content",
         zipOf({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", true}}),
         "part \"content.xml\" is missing"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        try {
            workbook::readWorkbook(r.bytes);
            ADD_FAILURE() << "read";
        } catch (const workbook::WorkbookError& e) {
            EXPECT_NE(std::string(e.what()).find(r.told), std::string::npos) << e.what();
        }
    }
}

// Each limit with a workbook just past it, and the same workbook read under a limit just above.
TEST(WorkbookRefusal, BombsEndAtTheirLimit) {
    struct Row {
        const char* name;
        std::string bytes;
        workbook::Limits past;
        workbook::Limits within;
        const char* told;
    };
    workbook::Limits defaults;
    const auto with = [&](auto set) {
        workbook::Limits l = defaults;
        set(l);
        return l;
    };
    // Two MiB of one repeated letter deflate to a few KiB; one cell takes at most 4096 of them.
    const std::string cellText(4000, 'x');
    std::string bigRows;
    // 525 cells of 4000 letters make 2,100,000 bytes before any tags, which is over 2 MiB
    // (2,097,152 bytes). That puts the sheet past 1 MiB per part and 2 MiB in all, but under 3
    // MiB.
    for (int i = 0; i < 525; ++i)
        bigRows += "<row><c t=\"inlineStr\"><is><t>" + cellText + "</t></is></c></row>";
    std::string sheets;
    // Eleven sheets, one more than the limit of 10 in the past row.
    for (int i = 0; i < 11; ++i)
        sheets += "<table:table table:name=\"s" + std::to_string(i) + "\"/>";
    std::string deep;
    // Forty nested spans inside the cell's paragraph take the depth past 40 but keep it under 64.
    for (int i = 0; i < 40; ++i) deep += "<text:span>";
    deep += "x";
    for (int i = 0; i < 40; ++i) deep += "</text:span>";
    // 101 shared strings, one past the limit of 100.
    std::vector<std::string> strings(101, "s");
    const Row rows[] = {
        {"part inflates past its limit", xlsxSheet(bigRows),
         with([](auto& l) { l.partBytes = 1 << 20; }), with([](auto& l) { l.partBytes = 3 << 20; }),
         "part \"xl/worksheets/sheet1.xml\" inflates to more than 1 MiB"},
        {"all parts past their limit", xlsxSheet(bigRows),
         with([](auto& l) { l.totalBytes = 2 << 20; }),
         with([](auto& l) { l.totalBytes = 3 << 20; }), "parts inflate to more than 2 MiB in all"},
        {"deep nesting",
         ods("<table:table-row><table:table-cell office:value-type=\"string\"><text:p>" + deep +
             "</text:p></table:table-cell></table:table-row>"),
         with([](auto& l) { l.xmlDepth = 40; }), with([](auto& l) { l.xmlDepth = 64; }),
         "nests elements more than 40 deep"},
        {"many shared strings", xlsxSheet("", strings),
         with([](auto& l) { l.sharedStrings = 100; }), with([](auto& l) { l.sharedStrings = 101; }),
         "more than 100 different texts"},
        {"repeated rows of cells",
         ods("<table:table-row table:number-rows-repeated=\"1000\"><table:table-cell "
             "table:number-columns-repeated=\"10\" office:value-type=\"string\"><text:p>a</text:p>"
             "</table:table-cell></table:table-row>"),
         with([](auto& l) { l.cells = 9999; }), with([](auto& l) { l.cells = 10000; }),
         "more than 9999 cells"},
        {"one cell in the last column", xlsxSheet("<row r=\"9\"><c r=\"XFD9\"><v>1</v></c></row>"),
         with([](auto& l) { l.cells = 16383; }), with([](auto& l) { l.cells = 16384; }),
         "more than 16383 cells"},
        {"long text repeated",
         ods("<table:table-row table:number-rows-repeated=\"1000\"><table:table-cell "
             "table:number-columns-repeated=\"2\" office:value-type=\"string\"><text:p>" +
             cellText + "</text:p></table:table-cell></table:table-row>"),
         with([](auto& l) { l.textBytes = 7 << 20; }), with([](auto& l) { l.textBytes = 8 << 20; }),
         "more than 7 MiB of text"},
        {"long cell of spaces",
         ods("<table:table-row><table:table-cell office:value-type=\"string\"><text:p>a"
             "<text:s text:c=\"1000\"/><text:s text:c=\"1000\"/></text:p></table:table-cell>"
             "</table:table-row>"),
         with([](auto& l) { l.cellChars = 2000; }), with([](auto& l) { l.cellChars = 2001; }),
         "a cell of the workbook holds more than 2000 characters"},
        {"long shared string", xlsxSheet("", {std::string(3000, 'x') + "_x0041_"}),
         with([](auto& l) { l.cellChars = 3006; }), with([](auto& l) { l.cellChars = 3007; }),
         "a cell of the workbook holds more than 3006 characters"},
        {"long number text", xlsxSheet("<row><c><v>" + std::string(2999, '0') + "1</v></c></row>"),
         with([](auto& l) { l.cellChars = 2999; }), with([](auto& l) { l.cellChars = 3000; }),
         "a cell of the workbook holds more than 2999 characters"},
        {"many sheets",
         zipOf({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", true},
                {"content.xml",
                 "<office:document-content "
                 "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                 "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\">"
                 "<office:body><office:spreadsheet>" +
                     sheets +
                     "</office:spreadsheet></office:body>"
                     "</office:document-content>"}}),
         with([](auto& l) { l.sheets = 10; }), with([](auto& l) { l.sheets = 11; }),
         "more than 10 sheets"},
        {"many zip entries",
         [] {
             // The mimetype and content parts plus 98 empty ones make 100 entries.
             std::vector<ZipEntry> parts = {
                 {"mimetype", "application/vnd.oasis.opendocument.spreadsheet", true},
                 {"content.xml", "<x/>"}};
             for (int i = 0; i < 98; ++i) parts.push_back({"p" + std::to_string(i), ""});
             return zipOf(parts);
         }(),
         with([](auto& l) { l.zipEntries = 99; }), with([](auto& l) { l.zipEntries = 100; }),
         "zip archive of more than 99 parts"},
        {"rows in all sheets",
         [] {
             // Each sheet has 59 empty repeated rows and one filled row, 60 in all, so two sheets
             // make 120; empty repeated rows count.
             const std::string rows =
                 "<table:table-row table:number-rows-repeated=\"59\"/><table:table-row>"
                 "<table:table-cell office:value-type=\"string\"><text:p>a</text:p>"
                 "</table:table-cell></table:table-row>";
             OdsBook b;
             b.sheets = {{"1", rows}, {"2", rows}};
             return b.bytes();
         }(),
         with([](auto& l) { l.rows = 119; }), with([](auto& l) { l.rows = 120; }),
         "more than 119 rows in all"},
        {"row past the last", xlsxSheet("<row><c r=\"A1048577\"><v>1</v></c></row>"), defaults,
         with([](auto& l) { l.rows = 1048577; }), "past row 1048576 or column 16384"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        try {
            workbook::readWorkbook(r.bytes, r.past);
            ADD_FAILURE() << "read";
        } catch (const workbook::WorkbookError& e) {
            EXPECT_NE(std::string(e.what()).find(r.told), std::string::npos) << e.what();
        }
        EXPECT_NO_THROW(workbook::readWorkbook(r.bytes, r.within));
    }
}

// The zip's end record, last in the file as the zip library writes it, stating `entries` and
// followed by a comment that holds `comment`.
std::string withEndRecord(const std::string& zip, unsigned entries, const std::string& comment) {
    // The zip passed in must end in a 22-byte end record with no comment. The counts on the disk
    // and in all go at offsets 8 and 10, and the comment length goes at 20. Each is written low
    // byte first and cut to 16 bits.
    std::string out = zip;
    const std::size_t end = out.size() - 22;
    const auto put16 = [&](std::size_t at, std::size_t v) {
        out[at] = static_cast<char>(v & 0xFF);
        out[at + 1] = static_cast<char>(v >> 8 & 0xFF);
    };
    put16(end + 8, entries);
    put16(end + 10, entries);
    put16(end + 20, comment.size());
    return out + comment;
}

// Reads the total entry count at offset 10 of the end record, which is only right while no comment
// follows it.
unsigned entriesOf(const std::string& zip) {
    return static_cast<unsigned char>(zip[zip.size() - 12]) |
           static_cast<unsigned char>(zip[zip.size() - 11]) << 8;
}

// libzip reads the central directory of every end record it finds in the zip's tail, the
// comment included, before it settles on one; each counts against the cap on entries.
TEST(WorkbookRefusal, EveryEndRecordInTheZipsTailCountsAgainstTheCap) {
    // Limits with every default except the cap on entries.
    const auto with = [](std::size_t entries) {
        workbook::Limits l;
        l.zipEntries = entries;
        return l;
    };
    const std::string xlsx = xlsxSheet("<row><c><v>1</v></c></row>");
    const unsigned parts = entriesOf(xlsx);
    // A copy of the genuine end record, placed in a comment to act as a second end record.
    const std::string record = xlsx.substr(xlsx.size() - 22);  // with no comment of its own
    struct Row {
        const char* name;
        std::string bytes;
        workbook::Limits past;
        workbook::Limits within;
    };
    const Row rows[] = {
        // The end record states more than the cap, one in its comment the few entries there are.
        {"the true count hidden in the comment",
         withEndRecord(xlsx, 20'000, record),
         {},
         with(20'000 + parts)},
        // Each record states no more than the cap, but libzip reads all four directories.
        {"three more records in the comment", withEndRecord(xlsx, parts, record + record + record),
         with(4 * parts - 1), with(4 * parts)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // readingOf gives "read" on success and otherwise the refusal message.
        const std::string past = readingOf(r.bytes, r.past);
        EXPECT_NE(
            past.find("zip archive of more than " + std::to_string(r.past.zipEntries) + " parts"),
            std::string::npos)
            << past;
        EXPECT_EQ(readingOf(r.bytes, r.within), "read");
    }
    // A zip64 locator before a record, in a file too short to hold the end record it points to
    // (at offset 100): refused for the count the record states, not taken past the file's end.
    std::string shortZip64 = std::string("PK\x07\x08", 4) + std::string(4, '\0') +
                             std::string("PK\x06\x07", 4) + std::string(4, '\0') + "d" +
                             std::string(7, '\0') + std::string(4, '\0');
    shortZip64 += std::string("PK\x05\x06", 4) + std::string(4, '\0') + std::string(4, '\xFF') +
                  std::string(10, '\0');
    // The 10000 in the message is the default cap on entries, which the end record's entry fields
    // exceed.
    EXPECT_NE(readingOf(shortZip64).find("zip archive of more than 10000 parts"),
              std::string::npos);
}

// The default limits stop a sheet of a hundred million cells in well under a second's work: it
// is a few hundred bytes, and reading ends at the millionth cell.
TEST(WorkbookRefusal, DefaultLimitsStopAHugeRepeatedSheet) {
    // 1048576 repeated rows of 16384 repeated cells, the largest counts a sheet can name, written
    // in under 2000 bytes.
    const std::string bomb =
        ods("<table:table-row table:number-rows-repeated=\"1048576\"><table:table-cell "
            "table:number-columns-repeated=\"16384\" office:value-type=\"string\"><text:p>a"
            "</text:p></table:table-cell></table:table-row>");
    EXPECT_LT(bomb.size(), 2000u);
    try {
        workbook::readWorkbook(bomb);
        ADD_FAILURE() << "read";
    } catch (const workbook::WorkbookError& e) {
        // The refusal comes at the default cap of 1000000 cells, long before the repeats are
        // expanded in full.
        EXPECT_NE(std::string(e.what()).find("more than 1000000 cells"), std::string::npos)
            << e.what();
    }
}

}  // namespace
