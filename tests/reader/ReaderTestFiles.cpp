/*
 * Builds test inputs for the reader: a students table, writer-made databases held as bytes, and
 * in-place patches to those bytes. JetBytes finds a page by multiplying its number by pageSize.
 * firstTableDefPage and dataPages scan pages from 3 on by their first byte, and slot,
 * setSlotFlags, rowData and pointTo read and rewrite row-table entries, so a test finds a table's
 * data pages before it patches rows. setMaskedHeader decodes the masked header, edits it and
 * encodes it again.
 */
#include "ReaderTestFiles.h"

#include "CsvClassList.h"
#include "Encryption.h"
#include "PageFile.h"
#include "TempDir.h"

#include <cstdlib>
#include <stdexcept>

namespace readertest {

// Throws when the variable is missing rather than returning a relative path, so a test fails at
// once instead of reading from the working directory.
std::filesystem::path dataFile(const std::string& relative) {
    const char* dir = std::getenv("RV_TEST_DATA");
    if (!dir) throw std::runtime_error("RV_TEST_DATA is not set");
    return std::filesystem::path(dir) / relative;
}

jetwrite::Table students(int rows) {
    jetwrite::Table t = classlist::studentsTable();
    for (int i = 0; i < rows; ++i) {
        jetwrite::Value num;
        // Odd rows leave num default-constructed, which the header documents as Null.
        if (i % 2 == 0) num = std::to_string(i);
        t.rows.push_back({"B" + std::to_string(i), "Имя " + std::to_string(i), num,
                          std::string("Группа"), std::int32_t{i}, std::int32_t{-i}});
    }
    return t;
}

JetBytes written(const std::vector<jetwrite::Table>& tables, jetwrite::Format format) {
    jetwrite::Options options;
    // A fixed creation time of the clock's epoch keeps that stamp the same on every run.
    options.created = std::chrono::system_clock::time_point{};
    options.format = format;
    JetBytes file{jetwrite::databaseBytes(tables, options)};
    // JetBytes assumes 4096-byte pages, so a Jet3 file must be set to 2048 or every page offset
    // would be wrong.
    if (format == jetwrite::Format::Jet3) file.pageSize = 2048;
    return file;
}

std::uint32_t JetBytes::firstTableDefPage() const {
    // Pages 0 to 2 are skipped, and the first later page whose first byte is 0x02 is taken.
    for (std::uint32_t n = 3; n < pageCount(); ++n)
        if (static_cast<std::uint8_t>(bytes[std::size_t{n} * pageSize]) == 0x02) return n;
    throw std::runtime_error("no table definition");
}

std::vector<std::uint32_t> JetBytes::dataPages(std::uint32_t tdef) {
    std::vector<std::uint32_t> pages;
    for (std::uint32_t n = 3; n < pageCount(); ++n) {
        const std::uint8_t* p = page(n);
        // The owner is the little-endian 32-bit value in bytes 4 to 7. A page counts as tdef's
        // when its first byte is 0x01 and this matches.
        const std::uint32_t owner = p[4] | (p[5] << 8) | (p[6] << 16) | (std::uint32_t{p[7]} << 24);
        if (p[0] == 0x01 && owner == tdef) pages.push_back(n);
    }
    return pages;
}

std::uint16_t JetBytes::slot(std::uint32_t n, std::uint32_t row) {
    const std::uint8_t* p = page(n) + rowTable() + 2 * row;
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

void JetBytes::setSlotFlags(std::uint32_t n, std::uint32_t row, std::uint16_t flags) {
    // The low 13 bits give the row's offset in the page, and the top three are replaced by flags.
    // For example, slot 0x8F00 with flags 0x4000 becomes 0x4F00.
    const std::uint16_t v = static_cast<std::uint16_t>((slot(n, row) & 0x1FFF) | flags);
    std::uint8_t* p = page(n) + rowTable() + 2 * row;
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

std::uint8_t* JetBytes::rowData(std::uint32_t n, std::uint32_t row) {
    return page(n) + (slot(n, row) & 0x1FFF);
}

void JetBytes::pointTo(std::uint32_t n, std::uint32_t row, std::uint32_t toPage,
                       std::uint32_t toRow) {
    std::uint8_t* r = rowData(n, row);
    // Writes the row number in byte 0 and the page in bytes 1 to 3, low byte first. Page 0x0105,
    // row 2 gives 02 05 01 00.
    r[0] = static_cast<std::uint8_t>(toRow);
    r[1] = static_cast<std::uint8_t>(toPage);
    r[2] = static_cast<std::uint8_t>(toPage >> 8);
    r[3] = static_cast<std::uint8_t>(toPage >> 16);
}

std::filesystem::path JetBytes::save(const std::filesystem::path& dir,
                                     const std::string& name) const {
    const auto path = dir / name;
    writeFile(path, bytes);
    return path;
}

void setMaskedHeader(std::string& bytes, std::size_t offset, std::uint32_t value, int size,
                     bool jet3) {
    static const std::uint8_t key[4] = {0xC7, 0xDA, 0x39, 0x6B};
    auto* region = reinterpret_cast<std::uint8_t*>(bytes.data()) + 0x18;
    const std::size_t length = jet3 ? 126 : 128;
    // RC4 with the same key undoes itself, so the first call decodes the region and the second
    // encodes it again after the edit. offset is absolute in the file and is written little-endian
    // over size bytes.
    jet::reader::detail::rc4(key, 4, region, length);
    for (int i = 0; i < size; ++i)
        region[offset - 0x18 + i] = static_cast<std::uint8_t>(value >> (8 * i));
    jet::reader::detail::rc4(key, 4, region, length);
}

}  // namespace readertest
