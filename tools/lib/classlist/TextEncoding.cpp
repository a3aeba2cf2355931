/*
 * Finds how a class list's bytes are encoded and converts them to UTF-8. A byte-order mark chooses
 * UTF-8 or UTF-16; without one, bytes that are valid UTF-8 are kept as they are and anything else
 * is read as CP1251. Decoding errors throw CsvError with the line reached so far. That line is
 * counted in the UTF-8 produced up to the fault, since line ends pass through the conversion
 * unchanged.
 */
#include "TextEncoding.h"

#include "Cp1251.h"
#include "CsvError.h"
#include "Utf8.h"

namespace classlist {
namespace {

// The line that the next character of `done` starts on.
std::size_t lineAtEnd(std::string_view done) {
    // Counts lines as the CSV scanner does: LF, or a CR not followed by LF, so a CR LF pair adds
    // one.
    std::size_t line = 1;
    for (std::size_t i = 0; i < done.size(); ++i)
        if (done[i] == '\n' || (done[i] == '\r' && !(i + 1 < done.size() && done[i + 1] == '\n')))
            ++line;
    return line;
}

std::string fromUtf16(std::string_view bytes, bool littleEndian) {
    std::string out;
    out.reserve(bytes.size());
    // One 16-bit unit from two bytes; callers keep i + 1 inside the bytes.
    const auto unit = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return littleEndian ? (b << 8 | a) : (a << 8 | b);
    };
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        char32_t u = unit(i);
        // A high surrogate followed by a low one forms one character; example: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate at the end, or before
        // anything but a low one, falls through to the error below, as does a low one alone.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                text::appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF)
            throw CsvError(lineAtEnd(out), 0, "",
                           {JW_TR("jetwriter",
                                  "the Unicode text holds a broken character (a lone UTF-16 "
                                  "surrogate); save the file again from the spreadsheet"),
                            {}});
        text::appendUtf8(out, u);
    }
    // A single byte left over means the last unit is cut.
    if (i < bytes.size())
        throw CsvError(lineAtEnd(out), 0, "",
                       {JW_TR("jetwriter",
                              "the Unicode text ends in the middle of a character; the file "
                              "is cut short, save it again from the spreadsheet"),
                        {}});
    return out;
}

std::string fromCp1251(std::string_view bytes) {
    std::string out;
    // Cyrillic letters take two bytes in UTF-8, hence room for twice the input.
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const char32_t cp = text::toCodePoint(static_cast<unsigned char>(c));
        // toCodePoint gives 0xFFFD only for the byte CP1251 leaves unassigned, the one the message
        // names.
        if (cp == 0xFFFD)
            throw CsvError(lineAtEnd(out), 0, "",
                           {JW_TR("jetwriter",
                                  "the file is neither UTF-8 nor CP1251 (byte 0x98 is no "
                                  "character there); save it as \"CSV UTF-8\" or as Unicode "
                                  "text"),
                            {}});
        text::appendUtf8(out, cp);
    }
    return out;
}

}  // namespace

jetwrite::Message encodingName(Encoding e) {
    switch (e) {
        case Encoding::Utf8: return {JW_TR("jetwriter", "UTF-8"), {}};
        case Encoding::Utf8WithBom: return {JW_TR("jetwriter", "UTF-8 with byte-order mark"), {}};
        case Encoding::Utf16Le: return {JW_TR("jetwriter", "UTF-16 LE (Unicode text)"), {}};
        case Encoding::Utf16Be: return {JW_TR("jetwriter", "UTF-16 BE (Unicode text)"), {}};
        case Encoding::Cp1251: return {JW_TR("jetwriter", "CP1251 (Windows Cyrillic)"), {}};
    }
    // Reached only for a value outside the enumeration.
    return {"?", {}};
}

DecodedText decodeClassList(std::string_view bytes) {
    // The UTF-8 mark is tested first; it cannot be mistaken for a UTF-16 mark, which starts with
    // 0xFF or 0xFE.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return {Encoding::Utf8WithBom, std::string(bytes.substr(3))};
    if (bytes.substr(0, 2) == "\xFF\xFE")
        return {Encoding::Utf16Le, fromUtf16(bytes.substr(2), true)};
    if (bytes.substr(0, 2) == "\xFE\xFF")
        return {Encoding::Utf16Be, fromUtf16(bytes.substr(2), false)};
    // Only wholly valid UTF-8 stays UTF-8; one invalid byte anywhere makes the whole file CP1251,
    // in which every byte but one is a character.
    if (!jetwrite::firstInvalidUtf8(bytes)) return {Encoding::Utf8, std::string(bytes)};
    return {Encoding::Cp1251, fromCp1251(bytes)};
}

}  // namespace classlist
