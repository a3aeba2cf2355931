#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Small Windows programs for the tests: an MZ header, the PE header, one section holding the
// import table, the thunk tables and the DLLs' names. Offsets it used are kept, so a test can
// damage the image where it means to.
namespace petest {

struct PeShape {
    std::uint16_t machine = 0x14c;  // i386; 0x8664 AMD64
    std::uint16_t subsystem = 2;    // GUI; 3 console
    std::vector<std::string> imports{"KERNEL32.dll", "USER32.dll"};
    // Descriptors written, cycling through the imports; 0: one per import.
    std::size_t descriptors = 0;
    bool terminated = true;  // the all-zero descriptor that ends the table
};

struct PeImage {
    std::string bytes;
    std::size_t sectionCountAt = 0;    // NumberOfSections, 16 bits
    std::size_t importEntryAt = 0;     // the import directory's RVA, 32 bits
    std::size_t sectionHeaderAt = 0;   // the one section's header
    std::size_t descriptorsAt = 0;     // the first import descriptor
    std::vector<std::size_t> namesAt;  // each import's name
    std::uint32_t sectionRva = 0x1000;
    std::size_t sectionOffset = 0x200;

    void put16(std::size_t at, std::uint16_t v) {
        bytes[at] = static_cast<char>(v & 0xff);
        bytes[at + 1] = static_cast<char>(v >> 8);
    }
    void put32(std::size_t at, std::uint32_t v) {
        put16(at, static_cast<std::uint16_t>(v & 0xffff));
        put16(at + 2, static_cast<std::uint16_t>(v >> 16));
    }
    std::uint32_t rvaOf(std::size_t offset) const {
        return static_cast<std::uint32_t>(offset - sectionOffset) + sectionRva;
    }
};

inline PeImage buildPe(const PeShape& shape) {
    PeImage pe;
    const bool plus = shape.machine == 0x8664;
    const std::size_t optionalSize = plus ? 240 : 224;
    const std::size_t peAt = 0x40;
    const std::size_t count = shape.descriptors ? shape.descriptors : shape.imports.size();
    const std::size_t tableSize = (count + (shape.terminated ? 1 : 0)) * 20;
    // The section: descriptors, one thunk table (an empty one is enough for the header's
    // reader), then the names.
    const std::size_t thunksAt = tableSize;
    std::size_t namesSize = 0;
    for (const std::string& name : shape.imports) namesSize += name.size() + 1;
    const std::size_t rawSize = (thunksAt + 8 + namesSize + 0x1ff) & ~std::size_t{0x1ff};

    pe.bytes.assign(pe.sectionOffset + rawSize, '\0');
    pe.bytes[0] = 'M';
    pe.bytes[1] = 'Z';
    pe.put32(0x3c, peAt);
    pe.bytes.replace(peAt, 4, std::string("PE\0\0", 4));
    pe.put16(peAt + 4, shape.machine);
    pe.sectionCountAt = peAt + 6;
    pe.put16(pe.sectionCountAt, 1);
    pe.put16(peAt + 20, static_cast<std::uint16_t>(optionalSize));
    pe.put16(peAt + 22, plus ? 0x0022 : 0x0102);  // executable, large-address-aware / 32-bit

    const std::size_t opt = peAt + 24;
    pe.put16(opt, plus ? 0x20b : 0x10b);
    pe.put32(opt + 16, pe.sectionRva);           // entry point
    pe.put32(opt + 32, 0x1000);                  // section alignment
    pe.put32(opt + 36, 0x200);                   // file alignment
    pe.put32(opt + 56, pe.sectionRva + 0x1000);  // size of image
    pe.put32(opt + 60, 0x200);                   // size of headers
    pe.put16(opt + 68, shape.subsystem);
    const std::size_t directories = opt + (plus ? 112 : 96);
    pe.put32(directories - 4, 16);
    pe.importEntryAt = directories + 8;
    pe.put32(pe.importEntryAt, pe.sectionRva);
    pe.put32(pe.importEntryAt + 4, static_cast<std::uint32_t>(tableSize));

    pe.sectionHeaderAt = opt + optionalSize;
    pe.bytes.replace(pe.sectionHeaderAt, 6, ".idata");
    pe.put32(pe.sectionHeaderAt + 8, static_cast<std::uint32_t>(rawSize));  // virtual size
    pe.put32(pe.sectionHeaderAt + 12, pe.sectionRva);
    pe.put32(pe.sectionHeaderAt + 16, static_cast<std::uint32_t>(rawSize));
    pe.put32(pe.sectionHeaderAt + 20, static_cast<std::uint32_t>(pe.sectionOffset));
    pe.put32(pe.sectionHeaderAt + 36, 0xc0000040);  // initialised data, read, write

    std::size_t nameAt = pe.sectionOffset + thunksAt + 8;
    for (const std::string& name : shape.imports) {
        pe.namesAt.push_back(nameAt);
        pe.bytes.replace(nameAt, name.size(), name);
        nameAt += name.size() + 1;
    }
    pe.descriptorsAt = pe.sectionOffset;
    for (std::size_t i = 0; i < count && !shape.imports.empty(); ++i) {
        const std::size_t d = pe.descriptorsAt + i * 20;
        pe.put32(d, pe.rvaOf(pe.sectionOffset + thunksAt));
        pe.put32(d + 12, pe.rvaOf(pe.namesAt[i % shape.imports.size()]));
        pe.put32(d + 16, pe.rvaOf(pe.sectionOffset + thunksAt));
    }
    return pe;
}

}  // namespace petest
