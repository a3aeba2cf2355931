// A Windows program's header is read by the station check from a file anyone may have written.
// Any bytes must give a reading or a refusal, the same from memory and from a file, and a
// reading keeps within the reader's caps.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "FuzzCheck.h"
#include "PeImage.h"

namespace {

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const pe::Reading reading = pe::readImage(std::as_bytes(std::span(data, size)));
    if (reading) {
        const std::vector<std::string>& imports = reading.image.imports;
        FUZZ_CHECK(imports.size() <= pe::kMaxImportDescriptors);
        for (std::size_t i = 0; i < imports.size(); ++i) {
            FUZZ_CHECK(!imports[i].empty() && imports[i].size() < pe::kMaxNameLength);
            FUZZ_CHECK(std::none_of(imports[i].begin(), imports[i].end(), [](char c) {
                return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
            }));
            for (std::size_t j = 0; j < i; ++j) FUZZ_CHECK(lower(imports[j]) != lower(imports[i]));
        }
        FUZZ_CHECK((reading.image.machine == pe::Machine::I386) ==
                   (reading.image.machineCode == 0x14c));
    } else {
        FUZZ_CHECK(reading.image.imports.empty());
        FUZZ_CHECK(reading.refusal != pe::Refusal::CannotRead);
    }

    // The same bytes as a file: the reader reads them with pread, a piece at a time.
    static const int fd = memfd_create("program", 0);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(ftruncate(fd, 0) == 0);
    FUZZ_CHECK(pwrite(fd, data, size, 0) == static_cast<ssize_t>(size));
    const pe::Reading fromFile = pe::readImage(fd);
    FUZZ_CHECK(fromFile.refusal == reading.refusal);
    FUZZ_CHECK(fromFile.image.imports == reading.image.imports);
    return 0;
}
