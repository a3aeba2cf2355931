// The reply an .xls reader's child sends comes from a process that parsed a school's file, so it
// is as hostile as the file. Whatever its bytes, the parent ends in a workbook within the limits
// or in a WorkbookError, and follows no length past the reply's end.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "Xls.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    workbook::Limits limits;
    limits.cells = 1000;
    limits.rows = 1000;
    limits.sheets = 10;
    try {
        const workbook::Workbook book = workbook::xlsReply(reply, limits);
        FUZZ_CHECK(book.format == workbook::Format::Xls);
        FUZZ_CHECK(book.sheets.size() <= limits.sheets);
        std::size_t rows = 0;
        std::size_t cells = 0;
        for (const workbook::Sheet& s : book.sheets) {
            rows += s.rows.size();
            for (const auto& row : s.rows) {
                FUZZ_CHECK(row.size() <= limits.columns);
                cells += row.size();
                for (const workbook::Cell& c : row)
                    FUZZ_CHECK(c.kind <= workbook::CellKind::NoValue);
            }
        }
        FUZZ_CHECK(rows <= limits.rows && cells <= limits.cells);
        // What was read is what is sent again.
        FUZZ_CHECK(workbook::xlsReplyOf(book) == reply);
    } catch (const workbook::WorkbookError& e) {
        // A refusal sent back keeps its texts through a second trip.
        if (!reply.empty() && reply[0] == 'E') {
            try {
                workbook::xlsReply(workbook::xlsReplyOf(e), limits);
                FUZZ_CHECK(false);
            } catch (const workbook::WorkbookError& again) {
                FUZZ_CHECK(std::string_view(again.what()) == e.what());
            }
        }
    }
    return 0;
}
