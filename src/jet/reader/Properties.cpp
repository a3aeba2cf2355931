/*
 * Reads a Jet property block that starts with the "MR2" marker and returns owner-name and one-byte
 * ResultType pairs. A bounded Cursor walks the block chunk by chunk. A name-list chunk supplies
 * the names that later values point to by index, so it must come before the values that use it.
 * Every other chunk opens with a map name, which is taken as the owner, followed by values. Only
 * column-value chunks holding a one-byte ResultType are kept.
 */
#include "Properties.h"

#include "Bytes.h"
#include "CaseFold.h"
#include "TextDecoding.h"

namespace jet::reader::detail {

namespace {

constexpr std::uint16_t kNameList = 0x80;
constexpr std::uint16_t kColumnValues = 0x01;
constexpr std::uint8_t kByteType = 0x02;

// A bounded cursor over the block: every read is checked against its end first.
struct Cursor {
    const std::uint8_t* at;
    const std::uint8_t* end;
    std::size_t left() const { return static_cast<std::size_t>(end - at); }
    const std::uint8_t* take(std::size_t n) {
        if (n > left()) damaged("property block cut short");
        const std::uint8_t* p = at;
        at += n;
        return p;
    }
    std::uint16_t u16v() { return u16(take(2)); }
    std::uint32_t u32v() { return u32(take(4)); }
    // Takes n bytes from this cursor and returns a cursor limited to them, so reads inside a chunk
    // or value cannot run into the next one.
    Cursor sub(std::size_t n) {
        const std::uint8_t* p = take(n);
        return {p, p + n};
    }
    std::string name() {
        const std::uint16_t length = u16v();
        std::string out;
        appendStoredText(std::string_view(reinterpret_cast<const char*>(take(length)), length),
                         out);
        return out;
    }
};

}  // namespace

std::vector<std::pair<std::string, std::uint8_t>> calculatedResultTypes(std::string_view block) {
    std::vector<std::pair<std::string, std::uint8_t>> out;
    const auto* data = reinterpret_cast<const std::uint8_t*>(block.data());
    Cursor c{data, data + block.size()};
    // Jet3's "KKD" blocks come from files that have no calculated columns.
    const std::uint8_t* magic = c.take(4);
    if (magic[0] != 'M' || magic[1] != 'R' || magic[2] != '2' || magic[3] != 0)
        damaged("property block of an unknown kind");
    std::vector<std::string> names;
    while (c.left() > 0) {
        const std::uint32_t length = c.u32v();
        const std::uint16_t type = c.u16v();
        // The 4-byte length and 2-byte type count toward the chunk's length, so 6 means an empty
        // body.
        if (length < 6) damaged("property chunk too short");
        Cursor chunk = c.sub(length - 6);
        if (type == kNameList) {
            // A later name list replaces the earlier one instead of extending it.
            names.clear();
            while (chunk.left() > 0) names.push_back(chunk.name());
            continue;
        }
        if (chunk.left() == 0) continue;
        const std::uint32_t nameBlock = chunk.u32v();
        if (nameBlock < 4) damaged("property map name too short");
        Cursor mapName = chunk.sub(nameBlock - 4);
        // An empty map name gives an empty owner.
        const std::string owner = mapName.left() > 0 ? mapName.name() : std::string();
        while (chunk.left() > 0) {
            const std::uint16_t valueLength = chunk.u16v();
            if (valueLength < 8) damaged("property value too short");
            // valueLength counts its own 2 bytes; the minimum of 8 is those plus flags (1), type
            // (1), name index (2) and data size (2).
            Cursor value = chunk.sub(valueLength - 2u);
            value.take(1);  // flags
            const std::uint8_t dataType = *value.take(1);
            const std::uint16_t nameIndex = value.u16v();
            const std::uint16_t dataSize = value.u16v();
            const std::uint8_t* bytes = value.take(dataSize);
            if (nameIndex >= names.size()) damaged("property of no name");
            if (type == kColumnValues && dataType == kByteType && dataSize == 1 &&
                text::equalIgnoringCase(names[nameIndex], "ResultType"))
                out.emplace_back(owner, bytes[0]);
        }
    }
    return out;
}

}  // namespace jet::reader::detail
