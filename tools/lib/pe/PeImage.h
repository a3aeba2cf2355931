#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The header of a Windows program (a PE image): what it runs on and which DLLs it needs. The
// file is the school's and anyone may have written it, so every offset is checked against the
// file, the tables read are capped, and at most a few hundred kilobytes are read whatever the
// file claims. No Qt: the caller translates the refusals.
namespace pe {

enum class Machine { I386, Amd64, Other };

enum class Subsystem { Gui, Console, Other };

struct Image {
    Machine machine = Machine::Other;
    std::uint16_t machineCode = 0;  // as the header gives it, for the other machines
    bool pe32Plus = false;          // the 64-bit optional header
    Subsystem subsystem = Subsystem::Other;
    std::uint16_t subsystemCode = 0;
    // The DLLs the import table names, as written, in its order; a DLL named twice (in any
    // letter case) is kept once.
    std::vector<std::string> imports;
};

// Why a file is not read as a Windows program.
enum class Refusal {
    None,
    CannotOpen,
    NotAPlainFile,
    CannotRead,
    NoMzHeader,
    NoPeHeader,  // an MS-DOS program, or the PE header is missing or past the end
    SixteenBit,  // a 16-bit Windows program (NE): no PE header to read
    HeaderCutShort,
    BadOptionalHeader,
    MachineMismatch,
    TooManySections,
    SectionTableOutsideFile,
    ImportTableOutsideFile,
    ImportTableWithoutEnd,
    ImportNameOutsideFile,
    ImportNameWithoutEnd,
    ImportNameInvalid,
};

// The refusal in a short English sentence, e.g. "not a Windows program: no MZ header".
const char* describe(Refusal refusal);

// "i386", "AMD64" or "other".
const char* machineName(Machine machine);

// The caps on what a file may make us read. Windows loads no more than 96 sections; a real
// program imports a few dozen DLLs, each named in well under MAX_PATH characters.
inline constexpr std::size_t kMaxSections = 96;
inline constexpr std::size_t kMaxImportDescriptors = 1024;
inline constexpr std::size_t kMaxNameLength = 256;  // with its NUL

struct Reading {
    Refusal refusal = Refusal::None;
    Image image;  // when refusal is None

    explicit operator bool() const { return refusal == Refusal::None; }
};

Reading readImage(std::span<const std::byte> bytes);

// Reads with pread from the descriptor's start; the descriptor's offset is left alone.
Reading readImage(int fd);

// Opens without waiting on the file: a pipe or a device is refused, never read. Links are
// followed: the caller reads as the user the program runs as.
Reading readImageFile(const std::string& path);

}  // namespace pe
