/*
 * Reads a Windows program's headers and the DLL names in its import table, from memory or from an
 * open descriptor through Source, so one Parser serves both. parse goes from the MZ header to the
 * PE signature and COFF header, then the optional header, the section table and last the import
 * descriptors, stopping at the first Refusal; run then clears the image so a refused Reading holds
 * nothing partial. map turns RVAs into file spans using the sections and headersSize_ that parse
 * stores first, so imports are read only after the section table.
 */
#include "PeImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

namespace pe {
namespace {

constexpr std::uint16_t kMachineI386 = 0x14c;
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kPe32 = 0x10b;
constexpr std::uint16_t kPe32Plus = 0x20b;
constexpr std::uint64_t kDescriptorSize = 20;
constexpr std::uint64_t kSectionSize = 40;
constexpr std::uint64_t kFileHeaderSize = 24;  // "PE\0\0" and the COFF header

// Little-endian whatever the host's byte order: bytes 4D 5A read as 0x5A4D, the value parse
// compares against for "MZ".
std::uint16_t u16(const std::byte* p) {
    return static_cast<std::uint16_t>(std::to_integer<unsigned>(p[0]) |
                                      std::to_integer<unsigned>(p[1]) << 8);
}
std::uint32_t u32(const std::byte* p) {
    return static_cast<std::uint32_t>(u16(p)) | static_cast<std::uint32_t>(u16(p + 2)) << 16;
}

// Where the bytes come from. Offsets are checked against size() before a read, so a read that
// fails is the file's fault (it shrank, or the disk failed), not the header's.
class Source {
public:
    virtual ~Source() = default;
    virtual std::uint64_t size() const = 0;
    virtual bool read(std::uint64_t offset, std::span<std::byte> out) = 0;

    // Checked as length <= size() - offset after offset <= size(), so no sum is formed that could
    // wrap. Offset 2^64 - 1 with length 2 is refused rather than wrapping to 1.
    bool holds(std::uint64_t offset, std::uint64_t length) const {
        return offset <= size() && length <= size() - offset;
    }
};

class MemorySource : public Source {
public:
    explicit MemorySource(std::span<const std::byte> bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    // A range that runs past the end is refused whole, and nothing is copied.
    bool read(std::uint64_t offset, std::span<std::byte> out) override {
        if (!holds(offset, out.size())) return false;
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
        return true;
    }

private:
    std::span<const std::byte> bytes_;
};

class FileSource : public Source {
public:
    FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    std::uint64_t size() const override { return size_; }
    // pread leaves the descriptor's offset alone. A short read continues at offset + done, and
    // EINTR retries. A return of 0 means the file ended before the size fstat gave, and it fails
    // like an error.
    bool read(std::uint64_t offset, std::span<std::byte> out) override {
        if (!holds(offset, out.size())) return false;
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done,
                                      static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    int fd_;
    std::uint64_t size_;
};

struct Section {
    std::uint32_t virtualAddress;
    std::uint32_t virtualSize;
    std::uint32_t rawSize;
    std::uint32_t rawOffset;
};

// Bytes of the file that an RVA stands for: where they start and how many follow before the
// section's data in the file ends.
struct Span {
    std::uint64_t offset;
    std::uint64_t length;
};

class Parser {
public:
    explicit Parser(Source& source) : source_(source) {}

    Reading run() {
        Reading reading;
        reading.refusal = parse(reading.image);
        if (reading.refusal != Refusal::None) reading.image = Image();
        return reading;
    }

private:
    Refusal parse(Image& image) {
        std::array<std::byte, 64> dos{};
        // A file shorter than 64 bytes is still read as far as it goes. So a short file without
        // "MZ" is reported as NoMzHeader, and only a short file that has it is reported as
        // HeaderCutShort.
        const std::size_t dosRead = std::min<std::uint64_t>(source_.size(), dos.size());
        if (!source_.read(0, std::span(dos).first(dosRead))) return Refusal::CannotRead;
        if (dosRead < 2 || u16(dos.data()) != 0x5a4d) return Refusal::NoMzHeader;  // "MZ"
        if (dosRead < dos.size()) return Refusal::HeaderCutShort;
        const std::uint64_t peOffset = u32(dos.data() + 0x3c);

        std::array<std::byte, kFileHeaderSize> coff{};
        // Only four bytes are needed first, so an NE program is told apart from a missing PE
        // header before the full 24 bytes have to be in the file.
        if (!source_.holds(peOffset, 4)) return Refusal::NoPeHeader;
        if (!source_.read(peOffset, std::span(coff).first(4))) return Refusal::CannotRead;
        if (u16(coff.data()) == 0x454e) return Refusal::SixteenBit;      // "NE"
        if (u32(coff.data()) != 0x00004550) return Refusal::NoPeHeader;  // "PE\0\0"
        if (!source_.holds(peOffset, coff.size())) return Refusal::HeaderCutShort;
        if (!source_.read(peOffset, coff)) return Refusal::CannotRead;

        image.machineCode = u16(coff.data() + 4);
        image.machine = image.machineCode == kMachineI386    ? Machine::I386
                        : image.machineCode == kMachineAmd64 ? Machine::Amd64
                                                             : Machine::Other;
        const std::uint16_t sectionCount = u16(coff.data() + 6);
        const std::uint16_t optionalSize = u16(coff.data() + 20);

        // The optional header as far as the data directories, and the import table's entry.
        const std::uint64_t optionalOffset = peOffset + kFileHeaderSize;
        std::array<std::byte, 128> optional{};
        // At most 128 bytes are read, whatever size the header declares. optionalSize < 2 is
        // refused before the magic is read. The size check below then keeps the directory count
        // inside what was read.
        const std::uint64_t optionalRead = std::min<std::uint64_t>(optionalSize, optional.size());
        if (optionalSize < 2) return Refusal::BadOptionalHeader;
        if (!source_.holds(optionalOffset, optionalRead)) return Refusal::HeaderCutShort;
        if (!source_.read(optionalOffset, std::span(optional).first(optionalRead)))
            return Refusal::CannotRead;
        const std::uint16_t magic = u16(optional.data());
        if (magic != kPe32 && magic != kPe32Plus) return Refusal::BadOptionalHeader;
        image.pe32Plus = magic == kPe32Plus;
        // This is the offset of the data directories in the optional header. The count sits in the
        // four bytes before it, and each entry is 8 bytes, with the import entry's RVA at +8. For
        // PE32+ the import entry ends at 112 + 16 = 128, exactly the buffer's size; a header too
        // short for that entry yields no imports.
        const std::uint64_t directories = image.pe32Plus ? 112 : 96;
        if (optionalSize < directories) return Refusal::BadOptionalHeader;
        // A 32-bit machine with the 64-bit optional header, or the reverse, is refused; machines
        // counted as Other are not checked.
        if ((image.machine == Machine::I386 && image.pe32Plus) ||
            (image.machine == Machine::Amd64 && !image.pe32Plus))
            return Refusal::MachineMismatch;
        image.subsystemCode = u16(optional.data() + 68);
        image.subsystem = image.subsystemCode == 2   ? Subsystem::Gui
                          : image.subsystemCode == 3 ? Subsystem::Console
                                                     : Subsystem::Other;
        headersSize_ = u32(optional.data() + 60);
        const std::uint32_t directoryCount = u32(optional.data() + directories - 4);
        // The import table is the second directory; a header with fewer imports nothing.
        std::uint32_t importRva = 0;
        if (directoryCount >= 2 && optionalSize >= directories + 16)
            importRva = u32(optional.data() + directories + 8);

        // The count is checked before reading, so the table always fits the 96 × 40 = 3840-byte
        // array. The byte count is computed in 64 bits.
        if (sectionCount > kMaxSections) return Refusal::TooManySections;
        // The section table follows the optional header's declared size, not the 128 bytes that
        // were read of it.
        const std::uint64_t tableOffset = optionalOffset + optionalSize;
        if (!source_.holds(tableOffset, sectionCount * kSectionSize))
            return Refusal::SectionTableOutsideFile;
        std::array<std::byte, kMaxSections * kSectionSize> table{};
        if (!source_.read(tableOffset, std::span(table).first(sectionCount * kSectionSize)))
            return Refusal::CannotRead;
        for (std::size_t i = 0; i < sectionCount; ++i) {
            const std::byte* s = table.data() + i * kSectionSize;
            sections_.push_back({u32(s + 12), u32(s + 8), u32(s + 16), u32(s + 20)});
        }

        if (importRva == 0) return Refusal::None;
        return readImports(importRva, image.imports);
    }

    // The file's bytes behind an RVA, as the loader maps them: a section's data, or the headers
    // below the first section.
    std::optional<Span> map(std::uint64_t rva) const {
        // The first section in table order whose extent holds the RVA decides; extent is
        // virtualSize, or rawSize when virtualSize is 0. Example: VA 0x1000, virtualSize 0x800,
        // rawSize 0x600, rawOffset 0x400. RVA 0x1100 gives offset 0x500 and length 0x500, cut
        // short if the file ends sooner. RVA 0x1700 lies in the zero-filled tail past rawSize and
        // maps to nothing, without the headers being tried.
        for (const Section& s : sections_) {
            const std::uint64_t extent = s.virtualSize != 0 ? s.virtualSize : s.rawSize;
            if (rva < s.virtualAddress || rva - s.virtualAddress >= extent) continue;
            const std::uint64_t delta = rva - s.virtualAddress;
            const std::uint64_t inFile = std::min<std::uint64_t>(extent, s.rawSize);
            if (delta >= inFile) return std::nullopt;  // zero-filled, not in the file
            const std::uint64_t offset = std::uint64_t{s.rawOffset} + delta;
            if (offset >= source_.size()) return std::nullopt;
            return Span{offset, std::min(inFile - delta, source_.size() - offset)};
        }
        // An RVA that no section holds maps to the same file offset when it lies below
        // headersSize_, with the length clipped to the file.
        if (rva < headersSize_ && rva < source_.size())
            return Span{rva, std::min<std::uint64_t>(headersSize_, source_.size()) - rva};
        return std::nullopt;
    }

    // The descriptors up to the first without a name or a thunk table, where Wine's loader
    // stops too.
    Refusal readImports(std::uint64_t rva, std::vector<std::string>& names) {
        // Each descriptor is mapped on its own. A span shorter than 20 bytes means the descriptor
        // is cut off by its section's end. Reaching 1024 descriptors without a terminator is
        // refused.
        for (std::size_t i = 0;; ++i) {
            if (i == kMaxImportDescriptors) return Refusal::ImportTableWithoutEnd;
            const std::optional<Span> at = map(rva + i * kDescriptorSize);
            if (!at || at->length < kDescriptorSize) return Refusal::ImportTableOutsideFile;
            std::array<std::byte, kDescriptorSize> d{};
            if (!source_.read(at->offset, d)) return Refusal::CannotRead;
            const std::uint32_t nameRva = u32(d.data() + 12);
            const std::uint32_t thunks = u32(d.data() + 16);
            // The name RVA is at offset 12 and the thunk table at 16; either one being 0 ends the
            // table.
            if (nameRva == 0 || thunks == 0) return Refusal::None;
            std::string name;
            if (const Refusal r = readName(nameRva, name); r != Refusal::None) return r;
            // ASCII case is ignored through lower, so ABC.DLL after abc.dll is dropped and the
            // first spelling is kept. std::equal over both ranges also compares the lengths.
            const bool seen = std::any_of(names.begin(), names.end(), [&](const std::string& n) {
                return std::equal(n.begin(), n.end(), name.begin(), name.end(),
                                  [](char a, char b) { return lower(a) == lower(b); });
            });
            if (!seen) names.push_back(std::move(name));
        }
    }

    Refusal readName(std::uint64_t rva, std::string& name) {
        const std::optional<Span> at = map(rva);
        if (!at) return Refusal::ImportNameOutsideFile;
        // Reads the smaller of 256 bytes and what the span holds, and the NUL must fall inside
        // that. So a name is at most 255 characters, and a name that runs to the section's end
        // without a NUL is refused.
        std::array<char, kMaxNameLength> buffer{};
        const std::size_t length =
            static_cast<std::size_t>(std::min<std::uint64_t>(at->length, buffer.size()));
        if (!source_.read(at->offset, std::as_writable_bytes(std::span(buffer).first(length))))
            return Refusal::CannotRead;
        const auto end = std::find(buffer.begin(), buffer.begin() + length, '\0');
        if (end == buffer.begin() + length) return Refusal::ImportNameWithoutEnd;
        name.assign(buffer.begin(), end);
        // Bytes below 0x20 and 0x7F are refused. Bytes of 0x80 and above are kept as they are, so
        // non-ASCII names pass.
        const bool control = std::any_of(name.begin(), name.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
        });
        if (name.empty() || control) return Refusal::ImportNameInvalid;
        return Refusal::None;
    }

    // ASCII only and independent of the locale, unlike std::tolower.
    static char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

    Source& source_;
    std::vector<Section> sections_;
    std::uint32_t headersSize_ = 0;
};

}  // namespace

const char* describe(Refusal refusal) {
    switch (refusal) {
        case Refusal::None: return "a Windows program";
        case Refusal::CannotOpen: return "the file cannot be opened";
        case Refusal::NotAPlainFile: return "not a plain file";
        case Refusal::CannotRead: return "the file cannot be read";
        case Refusal::NoMzHeader: return "not a Windows program: no MZ header";
        case Refusal::NoPeHeader: return "not a Windows program: an MS-DOS program, no PE header";
        case Refusal::SixteenBit: return "a 16-bit Windows program";
        case Refusal::HeaderCutShort: return "the file ends inside the program's header";
        case Refusal::BadOptionalHeader: return "the PE header's optional header is damaged";
        case Refusal::MachineMismatch:
            return "the PE header's machine does not match its optional header";
        case Refusal::TooManySections: return "the header claims more sections than Windows loads";
        case Refusal::SectionTableOutsideFile: return "the section table lies outside the file";
        case Refusal::ImportTableOutsideFile: return "the import table lies outside the file";
        case Refusal::ImportTableWithoutEnd: return "the import table has no end";
        case Refusal::ImportNameOutsideFile: return "an imported DLL's name lies outside the file";
        case Refusal::ImportNameWithoutEnd: return "an imported DLL's name has no end";
        case Refusal::ImportNameInvalid:
            return "an imported DLL's name is empty or holds control characters";
    }
    return "unknown";
}

const char* machineName(Machine machine) {
    switch (machine) {
        case Machine::I386: return "i386";
        case Machine::Amd64: return "AMD64";
        case Machine::Other: return "other";
    }
    return "other";
}

Reading readImage(std::span<const std::byte> bytes) {
    MemorySource source(bytes);
    return Parser(source).run();
}

Reading readImage(int fd) {
    // The size is taken once from fstat, so a file that shrinks afterwards fails a read as
    // CannotRead. A directory, FIFO or device is refused before any read.
    struct stat st {};
    if (::fstat(fd, &st) != 0) return {Refusal::CannotRead, {}};
    if (!S_ISREG(st.st_mode)) return {Refusal::NotAPlainFile, {}};
    FileSource source(fd, static_cast<std::uint64_t>(st.st_size));
    return Parser(source).run();
}

Reading readImageFile(const std::string& path) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; readImage then refuses it as
    // not a plain file. The descriptor is closed whatever the result.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {Refusal::CannotOpen, {}};
    Reading reading = readImage(fd);
    ::close(fd);
    return reading;
}

}  // namespace pe
