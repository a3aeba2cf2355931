/*
 * Turns the caller's columns and values into the bytes Jet stores: column definitions, stored
 * names and one stored form per value. storedValue checks that a value's carrier matches the
 * column's type and range, then hands it to the text, whole-number, decimal, currency, date or
 * yes/no encoding. calculatedValue builds on storedValue and wraps its result for calculated
 * columns. All text first passes codePoints, then goes to the code page for Jet3 or the Unicode
 * encodings otherwise. Every rejection is thrown as Error, prefixed with the text `where()`
 * returns.
 */
#include "JetValues.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "JetText.h"
#include "Utf8.h"

namespace jetwrite {
namespace {

// 28 digits always fit the 96-bit magnitude a decimal keeps, since 10^28 is below 2^96.
constexpr int kMaxDecimalPrecision = 28;
constexpr std::size_t kMaxCompressedMemoChars = 1024;  // longer memos Access keeps uncompressed
// What Access gives a calculated number column: the wrapper and the largest value it may hold.
constexpr std::uint16_t kCalculatedNumberBytes = 39;
// wrapCalculated puts 16 zero bytes, a 4-byte length, the value and 3 zero bytes together. A
// decimal's 16-byte inner form thus wraps to 16 + 4 + 16 + 3 = 39 bytes, the same as
// kCalculatedNumberBytes.
constexpr std::size_t kWrapperHead = 16;
constexpr std::size_t kWrapperTail = 3;

const char* typeName(ColumnType t) {
    switch (t) {
        case ColumnType::Text: return "TEXT";
        case ColumnType::Long: return "LONG";
        case ColumnType::Byte: return "BYTE";
        case ColumnType::Integer: return "INTEGER";
        case ColumnType::Single: return "SINGLE";
        case ColumnType::Double: return "DOUBLE";
        case ColumnType::Currency: return "CURRENCY";
        case ColumnType::Decimal: return "DECIMAL";
        case ColumnType::Memo: return "MEMO";
        case ColumnType::DateTime: return "DATETIME";
        case ColumnType::Boolean: return "BOOLEAN";
    }
    return "?";
}

const char* carrierName(const Value& v) {
    static const char* const kNames[] = {
        "text",      "a number", "a fractional number", "a currency amount",
        "a decimal", "a date",   "a yes/no value"};
    // Indexed by the alternative the Value holds, so this order must follow the variant's order:
    // text, whole number, double, Currency, Decimal, DateTime, bool.
    return kNames[v->index()];
}

std::vector<char32_t> codePoints(const std::string& utf8, const Where& where) {
    // NUL is refused here with its own message, because the Jet text encoders would only return
    // nothing for it.
    auto cps = decodeUtf8(utf8);
    if (!cps) throw Error(where() + ": the text is not valid UTF-8");
    if (std::find(cps->begin(), cps->end(), U'\0') != cps->end())
        throw Error(where() + ": the text holds a NUL character");
    return *cps;
}

std::string inCodePage(const std::vector<char32_t>& cps, const PageFormat& f,
                       const Where& where) {
    auto bytes = encodeCodePage(cps, f.codePage);
    if (!bytes)
        throw Error(where() + ": the text holds a character that code page " +
                    std::to_string(f.codePage) + " does not have");
    return *bytes;
}

// The digits of a decimal's text scaled to `scale` places, as a 128-bit magnitude.
unsigned __int128 decimalMagnitude(const std::string& text, const Column& c, bool& negative,
                                   const Where& where) {
    std::string_view s = text;
    negative = !s.empty() && s.front() == '-';
    if (negative) s.remove_prefix(1);
    const std::size_t point = s.find('.');
    const std::string_view whole = s.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : s.substr(point + 1);
    const auto digits = [](std::string_view d) {
        return std::all_of(d.begin(), d.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    };
    // Rejects "", ".5", "5.", "+5" and any other non-digit character; only a leading '-' is
    // allowed.
    if (whole.empty() || !digits(whole) || !digits(fraction) ||
        (point != std::string_view::npos && fraction.empty()))
        throw Error(where() + ": \"" + text + "\" is not a decimal number");
    // For an all-zero whole part such as "000", find_first_not_of gives npos and min turns it into
    // the length, so it counts as no digits.
    const std::size_t lead = std::min(whole.find_first_not_of('0'), whole.size());
    // Example for DECIMAL(5,2): "-012.5" has 2 significant whole digits (at most 3) and 1 fraction
    // digit (at most 2), so it passes.
    if (whole.size() - lead > static_cast<std::size_t>(c.precision - c.scale) ||
        fraction.size() > static_cast<std::size_t>(c.scale))
        throw Error(where() + ": " + text + " does not fit DECIMAL(" + std::to_string(c.precision) +
                    ", " + std::to_string(c.scale) + ")");
    unsigned __int128 m = 0;
    for (char ch : whole) m = m * 10 + static_cast<unsigned>(ch - '0');
    // Pads the fraction to `scale` digits. Tracing "-012.5" with scale 2: the whole part gives 12,
    // then 125, then 1250.
    for (int i = 0; i < c.scale; ++i)
        m = m * 10 + (static_cast<std::size_t>(i) < fraction.size()
                          ? static_cast<unsigned>(fraction[i] - '0')
                          : 0u);
    // A zero such as "-0.00" is never stored with the sign set.
    if (m == 0) negative = false;
    return m;
}

// Sign byte, then the magnitude as four little-endian 32-bit words, the most significant first.
std::string decimalBytes(unsigned __int128 m, bool negative) {
    // 17 bytes. For example, 1250 gives 00, then twelve zero bytes, then E2 04 00 00.
    std::string b(1, negative ? '\x80' : '\0');
    for (int word = 3; word >= 0; --word)
        b += le32(static_cast<std::uint32_t>(m >> (32 * word)));
    return b;
}

std::string wholeNumber(std::int32_t v, const Column& c, const Where& where) {
    const auto outside = [&](const char* range) {
        return Error(where() + ": " + std::to_string(v) + " is outside the " + typeName(c.type) +
                     " range " + range);
    };
    switch (c.type) {
        // Every int32 fits a LONG as is.
        case ColumnType::Long: return le32(static_cast<std::uint32_t>(v));
        case ColumnType::Integer:
            if (v < -32768 || v > 32767) throw outside("-32768 to 32767");
            return le16(static_cast<std::uint32_t>(v) & 0xFFFF);
        case ColumnType::Byte:
            if (v < 0 || v > 255) throw outside("0 to 255");
            return std::string(1, static_cast<char>(v));
        // Large whole numbers may round when converted to float.
        case ColumnType::Single: return leFloat(static_cast<float>(v));
        case ColumnType::Double: return leDouble(v);
        case ColumnType::Currency:
            // The multiplication is done in 64 bits, so even 2147483647 * 10000 cannot overflow
            // before the cast.
            return le64(static_cast<std::uint64_t>(std::int64_t{v} * 10000));
        case ColumnType::Decimal: {
            bool negative = false;
            // Goes through the decimal text path, so the precision rules apply: 12345 in
            // DECIMAL(4,0) throws.
            return decimalBytes(decimalMagnitude(std::to_string(v), c, negative, where), negative);
        }
        default: break;
    }
    throw Error(where() + ": a whole number given for a " + typeName(c.type) + " column");
}

}  // namespace

std::uint8_t typeCode(ColumnType t) {
    switch (t) {
        case ColumnType::Text: return kText;
        case ColumnType::Long: return kLong;
        case ColumnType::Byte: return kByte;
        case ColumnType::Integer: return kInt;
        case ColumnType::Single: return kFloat;
        case ColumnType::Double: return kDouble;
        case ColumnType::Currency: return kMoney;
        case ColumnType::Decimal: return kNumeric;
        case ColumnType::Memo: return kMemo;
        case ColumnType::DateTime: return kDateTime;
        case ColumnType::Boolean: return kBoolean;
    }
    // Reached only for a value outside the enumerators.
    return kText;
}

std::string storedName(const std::string& utf8, const PageFormat& f, const Where& where) {
    const auto cps = codePoints(utf8, where);
    if (f.jet3) return inCodePage(cps, f, where);
    // Names are never compressed. A name that starts with U+FEFF is stored as an empty string,
    // because encodeJetTextPlain refuses it.
    return encodeJetTextPlain(cps).value_or(std::string());
}

ColumnDef columnDefinition(const Column& c, const PageFormat& f, const Where& where) {
    // number, varIndex and fixedOffset stay 0 here; layOut assigns them.
    ColumnDef d;
    d.storedName = storedName(c.name, f, where);
    d.type = typeCode(c.type);
    // Files with a version byte below 2 are refused.
    if (c.calculated) {
        if (f.version < 2)
            throw Error(where() +
                        ": calculated columns exist in Access 2010 and later files (.accdb) only");
        d.calculated = true;
        // A calculated number or yes/no column takes the 39-byte wrapper size. The Decimal branch
        // below leaves this length alone, while the Text branch overwrites it.
        if (c.type != ColumnType::Text && c.type != ColumnType::Memo)
            d.length = kCalculatedNumberBytes;
    }
    if (c.type == ColumnType::Text) {
        if (c.maxChars < 1 || c.maxChars > 255)
            throw Error(where() + ": a text column holds 1 to 255 characters, not " +
                        std::to_string(c.maxChars));
        // For example, 50 characters becomes 50 bytes in Jet3 and 100 in later formats.
        d.length = static_cast<std::uint16_t>(f.jet3 ? c.maxChars : 2 * c.maxChars);  // in bytes
    } else if (c.type == ColumnType::Decimal) {
        if (f.jet3) throw Error(where() + ": Access 97 files have no DECIMAL columns");
        if (c.precision < 1 || c.precision > kMaxDecimalPrecision || c.scale < 0 ||
            c.scale > c.precision)
            throw Error(where() + ": DECIMAL(" + std::to_string(c.precision) + ", " +
                        std::to_string(c.scale) + ") is not a decimal's size (precision 1 to 28, " +
                        "scale 0 to precision)");
        d.precision = static_cast<std::uint8_t>(c.precision);
        d.scale = static_cast<std::uint8_t>(c.scale);
    }
    return d;
}

std::string storedText(const std::string& utf8, const PageFormat& f, bool memo,
                       const Where& where) {
    const auto cps = codePoints(utf8, where);
    if (f.jet3) return inCodePage(cps, f, where);
    auto bytes =
        memo && cps.size() > kMaxCompressedMemoChars ? encodeJetTextPlain(cps) : encodeJetText(cps);
    if (!bytes)
        throw Error(where() +
                    ": text that starts with U+FEFF cannot be stored (unless short and without "
                    "a character whose low byte is 0, such as U+0100)");
    return *bytes;
}

std::optional<std::string> storedValue(const Column& c, const Value& value,
                                       const PageFormat& f, const Where& where) {
    const auto wrong = [&] {
        return Error(where() + ": " + carrierName(value) + " given for a " + typeName(c.type) +
                     " column");
    };
    if (c.type == ColumnType::Text) {
        const auto* s = std::get_if<std::string>(&*value);
        if (!s) throw wrong();
        const auto cps = codePoints(*s, where);
        // Counted in UTF-16 units, so a character outside the Basic Multilingual Plane uses two of
        // maxChars.
        const std::size_t length = utf16Length(cps);
        if (length > static_cast<std::size_t>(c.maxChars))
            throw Error(where() + ": the text is " + std::to_string(length) +
                        " characters long; the column holds " + std::to_string(c.maxChars));
        return storedText(*s, f, false, where);
    }
    if (const auto* n = std::get_if<std::int32_t>(&*value)) return wholeNumber(*n, c, where);
    if (const auto* d = std::get_if<double>(&*value)) {
        if (c.type == ColumnType::Double) return leDouble(*d);
        if (c.type == ColumnType::Single) {
            // Only finite values are checked. Infinities and NaN pass to the float conversion
            // unchanged.
            if (std::isfinite(*d) && std::fabs(*d) > std::numeric_limits<float>::max())
                throw Error(where() + ": " + std::to_string(*d) + " is too large for a SINGLE");
            return leFloat(static_cast<float>(*d));
        }
        throw wrong();
    }
    if (const auto* m = std::get_if<Currency>(&*value)) {
        if (c.type != ColumnType::Currency) throw wrong();
        // tenThousandths is stored as given; no scaling happens here.
        return le64(static_cast<std::uint64_t>(m->tenThousandths));
    }
    if (const auto* d = std::get_if<Decimal>(&*value)) {
        if (c.type != ColumnType::Decimal) throw wrong();
        bool negative = false;
        const auto m = decimalMagnitude(d->text, c, negative, where);
        return decimalBytes(m, negative);
    }
    if (const auto* t = std::get_if<DateTime>(&*value)) {
        if (c.type != ColumnType::DateTime) throw wrong();
        return leDouble(t->days);
    }
    if (const auto* b = std::get_if<bool>(&*value)) {
        if (c.type != ColumnType::Boolean) throw wrong();
        // Yes becomes an empty stored value and No becomes nothing, matching StoredRow, where a
        // Boolean lives only in its null-mask bit.
        return *b ? std::optional<std::string>(std::string()) : std::nullopt;
    }
    throw wrong();
}

std::string wrapCalculated(const std::string& value) {
    return std::string(kWrapperHead, '\0') + le32(static_cast<std::uint32_t>(value.size())) +
           value + std::string(kWrapperTail, '\0');
}

std::string calculatedValue(const Column& c, const Value& value, const PageFormat& f,
                            const Where& where) {
    // A calculated yes/no column needs an actual byte inside the wrapper, FF for Yes or 00 for No,
    // so it skips storedValue's empty-or-nothing form.
    if (c.type == ColumnType::Boolean) {
        const auto* b = std::get_if<bool>(&*value);
        if (!b)
            throw Error(where() + ": " + carrierName(value) + " given for a " + typeName(c.type) +
                        " column");
        return wrapCalculated(std::string(1, *b ? '\xFF' : '\0'));
    }
    const std::optional<std::string> given = storedValue(c, value, f, where);
    // Any missing stored form becomes an empty payload inside the wrapper.
    const std::string stored = given ? *given : std::string();
    if (c.type != ColumnType::Decimal) return wrapCalculated(stored);
    // Its own scale and sign, then the 96-bit magnitude: the top 32 bits, then the low 64, each
    // little-endian. The stored form's first word is always 0 within 28 digits.
    return wrapCalculated(le16(14) + static_cast<char>(c.scale) + stored.substr(0, 1) +
                          stored.substr(5, 4) + stored.substr(13, 4) + stored.substr(9, 4));
}

}  // namespace jetwrite
