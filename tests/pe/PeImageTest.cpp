// The Windows program's header as the station check reads it: real programs read as they are,
// and damaged or hostile files refused with the reason, never read past their end.
#include <gtest/gtest.h>

#include "PeBuilder.h"
#include "PeImage.h"
#include "Process.h"
#include "TempDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using pe::Machine;
using pe::Refusal;
using petest::PeImage;
using petest::PeShape;

namespace {

// Views the string's bytes as a byte span, the form readImage takes.
pe::Reading read(const std::string& bytes) {
    return pe::readImage(std::as_bytes(std::span(bytes.data(), bytes.size())));
}

// Builds a good image, lets the case change fields or bytes, and returns the result.
std::string damaged(const PeShape& shape, const std::function<void(PeImage&)>& change) {
    PeImage image = petest::buildPe(shape);
    change(image);
    return image.bytes;
}

TEST(PeImage, ReadsAnI386GuiProgramWithItsImports) {
    const pe::Reading r = read(petest::buildPe({}).bytes);
    ASSERT_TRUE(r) << pe::describe(r.refusal);
    EXPECT_EQ(r.image.machine, Machine::I386);
    EXPECT_FALSE(r.image.pe32Plus);
    EXPECT_EQ(r.image.subsystem, pe::Subsystem::Gui);
    EXPECT_EQ(r.image.imports, (std::vector<std::string>{"KERNEL32.dll", "USER32.dll"}));
}

TEST(PeImage, ReadsAnAmd64ConsoleProgram) {
    const pe::Reading r =
        read(petest::buildPe({.machine = 0x8664, .subsystem = 3, .imports = {"msvcrt.dll"}}).bytes);
    ASSERT_TRUE(r) << pe::describe(r.refusal);
    EXPECT_EQ(r.image.machine, Machine::Amd64);
    EXPECT_TRUE(r.image.pe32Plus);
    EXPECT_EQ(r.image.subsystem, pe::Subsystem::Console);
    EXPECT_EQ(r.image.imports, std::vector<std::string>{"msvcrt.dll"});
}

TEST(PeImage, ADllNamedByManyDescriptorsIsOneImport) {
    // Older linkers write a descriptor per object file that used the DLL.
    const pe::Reading r = read(
        petest::buildPe({.imports = {"kernel32.dll", "KERNEL32.DLL"}, .descriptors = 900}).bytes);
    ASSERT_TRUE(r) << pe::describe(r.refusal);
    EXPECT_EQ(r.image.imports, std::vector<std::string>{"kernel32.dll"});
}

TEST(PeImage, AProgramWithoutImportsHasNone) {
    const pe::Reading r =
        read(damaged({}, [](PeImage& pe) { pe.put32(pe.importEntryAt, 0); }));
    ASSERT_TRUE(r) << pe::describe(r.refusal);
    EXPECT_TRUE(r.image.imports.empty());
}

struct Refused {
    const char* name;
    std::string bytes;
    Refusal refusal;
};

// Each case is a good image cut at a structural point or with one field changed, paired with the
// refusal expected first.
std::vector<Refused> refusedCases() {
    const PeImage good = petest::buildPe({});
    std::vector<Refused> cases = {
        {"empty_file", "", Refusal::NoMzHeader},
        {"one_byte", "M", Refusal::NoMzHeader},
        {"text_file", "exercises=wine 'C:\\dat_ulmo\\vdm.exe'\n" + std::string(200, 'x'),
         Refusal::NoMzHeader},
        {"mz_cut_in_the_dos_header", good.bytes.substr(0, 40), Refusal::HeaderCutShort},
        {"cut_before_the_pe_header", good.bytes.substr(0, 0x40), Refusal::NoPeHeader},
        {"cut_in_the_coff_header", good.bytes.substr(0, 0x48), Refusal::HeaderCutShort},
        {"cut_in_the_optional_header", good.bytes.substr(0, 0x80), Refusal::HeaderCutShort},
        {"cut_in_the_section_table", good.bytes.substr(0, good.sectionHeaderAt + 20),
         Refusal::SectionTableOutsideFile},
        {"cut_before_the_import_table", good.bytes.substr(0, good.sectionOffset),
         Refusal::ImportTableOutsideFile},
        {"cut_in_a_name", good.bytes.substr(0, good.namesAt[1] + 3),
         Refusal::ImportNameWithoutEnd},
        {"e_lfanew_past_the_end",
         damaged({}, [](PeImage& pe) { pe.put32(0x3c, 0xfffffff0); }), Refusal::NoPeHeader},
        {"dos_program", damaged({}, [](PeImage& pe) { pe.put32(0x40, 0x12345678); }),
         Refusal::NoPeHeader},
        {"sixteen_bit_program", damaged({}, [](PeImage& pe) { pe.put16(0x40, 0x454e); }),
         Refusal::SixteenBit},
        {"optional_header_neither_pe32_nor_pe32_plus",
         damaged({}, [](PeImage& pe) { pe.put16(0x58, 0x107); }), Refusal::BadOptionalHeader},
        {"optional_header_too_short",
         damaged({}, [](PeImage& pe) { pe.put16(0x54, 40); }), Refusal::BadOptionalHeader},
        {"i386_with_a_64_bit_optional_header",
         damaged({}, [](PeImage& pe) { pe.put16(0x58, 0x20b); }), Refusal::MachineMismatch},
        {"huge_number_of_sections",
         damaged({}, [](PeImage& pe) { pe.put16(pe.sectionCountAt, 0xffff); }),
         Refusal::TooManySections},
        {"sections_past_the_end",
         damaged({}, [](PeImage& pe) { pe.put16(pe.sectionCountAt, 96); }),
         Refusal::SectionTableOutsideFile},
        {"import_rva_outside_every_section",
         damaged({}, [](PeImage& pe) { pe.put32(pe.importEntryAt, 0x9000); }),
         Refusal::ImportTableOutsideFile},
        {"import_rva_near_the_top",
         damaged({}, [](PeImage& pe) { pe.put32(pe.importEntryAt, 0xfffffffc); }),
         Refusal::ImportTableOutsideFile},
        {"section_data_past_the_end",
         damaged({}, [](PeImage& pe) { pe.put32(pe.sectionHeaderAt + 20, 0x7ffffe00); }),
         Refusal::ImportTableOutsideFile},
        // The section is larger in memory than in the file: the table there is zeros the
        // loader makes, which the file does not hold.
        {"import_table_in_zero_fill",
         damaged({}, [](PeImage& pe) {
             // Raises the section's size in memory so the import address lands inside the section
             // but past the data the file holds for it.
             pe.put32(pe.sectionHeaderAt + 8, 0x4000);
             pe.put32(pe.importEntryAt, pe.sectionRva + 0x3000);
         }),
         Refusal::ImportTableOutsideFile},
        {"descriptors_without_terminator",
         petest::buildPe({.descriptors = 5000, .terminated = false}).bytes,
         Refusal::ImportTableWithoutEnd},
        {"name_rva_outside_the_file",
         damaged({}, [](PeImage& pe) { pe.put32(pe.descriptorsAt + 12, 0x00900000); }),
         Refusal::ImportNameOutsideFile},
        {"name_runs_to_the_end_of_the_file",
         damaged({}, [](PeImage& pe) {
             // The last four bytes become a name with no terminator, and the descriptor's name
             // address is pointed at them.
             const std::size_t last = pe.bytes.size() - 4;
             pe.bytes.replace(last, 4, "ABCD");
             pe.put32(pe.descriptorsAt + 12, pe.rvaOf(last));
         }),
         Refusal::ImportNameWithoutEnd},
        {"name_longer_than_any_path",
         damaged({.imports = {std::string(300, 'A') + ".dll"}}, [](PeImage&) {}),
         Refusal::ImportNameWithoutEnd},
        {"empty_name",
         damaged({}, [](PeImage& pe) { pe.bytes[pe.namesAt[0]] = '\0'; }),
         Refusal::ImportNameInvalid},
        {"name_with_a_newline",
         damaged({}, [](PeImage& pe) { pe.bytes[pe.namesAt[0] + 2] = '\n'; }),
         Refusal::ImportNameInvalid},
    };
    return cases;
}

// Makes gtest print the case name instead of dumping its bytes.
void PrintTo(const Refused& c, std::ostream* out) { *out << c.name; }

class PeImageRefuses : public testing::TestWithParam<Refused> {};

TEST_P(PeImageRefuses, TheFileWithTheReason) {
    const pe::Reading r = read(GetParam().bytes);
    EXPECT_EQ(r.refusal, GetParam().refusal)
        << "got: " << pe::describe(r.refusal) << "; wanted: " << pe::describe(GetParam().refusal);
    // A refused file also yields no imports at all.
    EXPECT_TRUE(r.image.imports.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, PeImageRefuses, testing::ValuesIn(refusedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PeImage, AFileReadsAsItsBytesDo) {
    TempDir dir;
    const PeImage image = petest::buildPe({.imports = {"a.dll", "b.dll", "c.dll"}});
    writeFile(dir / "vdm.exe", image.bytes);
    // Reading from a file must give the same imports as reading the same bytes from memory.
    const pe::Reading fromFile = pe::readImageFile((dir / "vdm.exe").string());
    ASSERT_TRUE(fromFile) << pe::describe(fromFile.refusal);
    EXPECT_EQ(fromFile.image.imports, read(image.bytes).image.imports);

    // Cut two bytes into the third name, so the file ends before that name's terminator.
    writeFile(dir / "cut.exe", image.bytes.substr(0, image.namesAt[2] + 2));
    EXPECT_EQ(pe::readImageFile((dir / "cut.exe").string()).refusal,
              Refusal::ImportNameWithoutEnd);
    EXPECT_EQ(pe::readImageFile((dir / "missing.exe").string()).refusal, Refusal::CannotOpen);
    // A directory opens but is not a plain file.
    EXPECT_EQ(pe::readImageFile(dir.path().string()).refusal, Refusal::NotAPlainFile);
}

// A pipe in the program's place, with nobody writing to it, must not hold the check up.
TEST(PeImage, APipeIsRefusedWithoutWaiting) {
    TempDir dir;
    const fs::path fifo = dir / "vdm.exe";
    // A FIFO with no writer: reading it would block, so the check must refuse it before reading.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(pe::readImageFile(fifo.string()).refusal, Refusal::NotAPlainFile);
}

// A program as a Windows compiler makes it, where one is installed.
TEST(PeImage, ReadsAProgramMadeByMinGW) {
    // Filled in when the build is configured; empty when no compiler was found, and the test is
    // skipped.
    const std::string compiler = RV_MINGW_I686_GCC;
    if (compiler.empty())
        GTEST_SKIP() << "i686-w64-mingw32-gcc was not found when the build was configured "
                        "(Debian: apt install gcc-mingw-w64-i686)";
    TempDir dir;
    // GetTickCount, snprintf and MessageBoxA pull in the three DLLs checked below.
    writeFile(dir / "hello.c",
              "#include <windows.h>\n#include <stdio.h>\n"
              "int WINAPI WinMain(HINSTANCE i, HINSTANCE p, LPSTR c, int s) {\n"
              "    char text[32];\n"
              "    snprintf(text, sizeof text, \"%lu\", GetTickCount());\n"
              "    return MessageBoxA(NULL, text, \"hello\", MB_OK);\n}\n");
    const ProcessResult built = runProcess(
        compiler, {"-mwindows", "-o", (dir / "hello.exe").string(), (dir / "hello.c").string()});
    ASSERT_TRUE(built.finished && built.exitCode == 0) << built.err;

    const pe::Reading r = pe::readImageFile((dir / "hello.exe").string());
    ASSERT_TRUE(r) << pe::describe(r.refusal);
    EXPECT_EQ(r.image.machine, Machine::I386);
    EXPECT_EQ(r.image.subsystem, pe::Subsystem::Gui);
    // Names are compared lowercased, since the linker's spelling of DLL names is not fixed.
    std::vector<std::string> lower;
    for (std::string name : r.image.imports) {
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        lower.push_back(name);
    }
    // Only presence is checked: the compiler may add other imports.
    for (const char* dll : {"kernel32.dll", "msvcrt.dll", "user32.dll"})
        EXPECT_NE(std::find(lower.begin(), lower.end(), dll), lower.end()) << dll;
}

}  // namespace
